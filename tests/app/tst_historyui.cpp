// The history as the user meets it, through the window: "Cofnij" under a register right after an add, an Ok or a
// delete; "Historia zmian" in a record's dialog and for a whole register; the bin on "Ustawienia". On files and on a
// server; none of it without the extended features.
#include "binwindow.h"
#include "fdpolisa.h"
#include "historywindow.h"
#include "modalseam.h"
#include "policylists.h"
#include "recordingmessages.h"
#include "registersfixture.h"
#include "undobar.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QToolButton>

namespace
{

// Every row of a table with its key, as the store holds it.
QStringList tableDump(Registers& f, const Register& r)
{
    Connection& file = r.onFleet ? f.fdb->aDConnection4 : f.fdb->adConnection1;
    return f.stored(file, QStringLiteral("select rowid, * from %1 order by rowid").arg(r.table));
}

QStringList storedLabels(Registers& f, const Register& r)
{
    Connection& file = r.onFleet ? f.fdb->aDConnection4 : f.fdb->adConnection1;
    QStringList labels;
    const QString where = r.shownWhere.isEmpty() ? QString() : QStringLiteral(" where ") + r.shownWhere;
    for (const QString& v : f.stored(file, QStringLiteral("select %1 from %2%3").arg(r.label, r.table, where)))
        labels << shownOf(v);
    labels.sort();
    return labels;
}

QStringList sortedLabels(const DBGrid* grid)
{
    QStringList labels = shownLabels(grid);
    labels.sort();
    return labels;
}

// The bar of the work area the register is on.
UndoBar* barOf(Registers& f, const QString& name)
{
    if (name == QLatin1String("contractors"))
        return f.gl->contractors()->undoBar();
    if (name == QLatin1String("personnel files"))
        return f.gl->personnelFiles()->undoBar();
    if (name == QLatin1String("vehicles"))
        return f.gl->fleet()->undoBar();
    return f.gl->employees()->undoBar();
}

// The lines a history window shows, "what|column|was|is" each.
QStringList historyLines(const HistoryWindow& w)
{
    QStringList lines;
    const QAbstractItemModel* m = w.list()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        lines << QStringList{m->index(r, 3).data().toString(), m->index(r, 6).data().toString(),
                             m->index(r, 7).data().toString(), m->index(r, 8).data().toString()}
                     .join('|');
    return lines;
}

} // namespace

class TestHistoryUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void cleanup()
    {
        ModalSeam<HistoryWindow>::answerer() = {};
        ModalSeam<BinWindow>::answerer() = {};
    }
    void undoTakesBackWhatWasDone_data();
    void undoTakesBackWhatWasDone();
    void ctrlZInTheRegister();
    void changesShownInTheDialog();
    void registerHistoryNarrowedByPerson();
    void policyHistoryInItsDialog();
    void binBringsBackAnEmployeeWithHerAbsences();
    void undoRefusedWhenAnotherDeskChangedTheRecord();
    void nothingOfItWithoutTheOption();

private:
    RegisterBackends m_backends;
};

void TestHistoryUi::undoTakesBackWhatWasDone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("told");
    const std::pair<const char*, const char*> registers[] = {
        {"employees", "Nowicka Zofia"}, {"contractors", "Omega SA"}, {"personnel files", "Nowicka Zofia"},
        {"vehicles", "Opel"},           {"lateness", "15.03.2026"},  {"leave", "17.08.2026"},
    };
    for (const auto& [name, label] : registers)
        for (const char* action : {"add", "edit", "delete middle", "delete last"})
            QTest::addRow("%s, %s", name, action)
                << QString::fromLatin1(name) << QString::fromLatin1(action) << QString::fromUtf8(label)
                << QString::fromUtf8(qstrcmp(action, "add") == 0    ? "Dodano"
                                     : qstrcmp(action, "edit") == 0 ? "Zapisano zmiany"
                                                                    : "Usunięto");
}

// Typed in, saved with Ok or deleted: the bar says what was done, and "Cofnij" gives back every row as it was,
// with its key; the grid shows what the store holds, and nothing is said but what the bar says.
void TestHistoryUi::undoTakesBackWhatWasDone()
{
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(QString, label);
    QFETCH(QString, told);
    RecordingMessages messages;
    Register r = registerOf(name, 3, true);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    UndoBar* bar = barOf(f, name);
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    const QStringList before = tableDump(f, r);
    if (action == QLatin1String("add")) {
        r.write(f, label, true);
    } else if (action == QLatin1String("edit")) {
        clickRow(grid, 1);
        r.write(f, label, false);
    } else {
        clickRow(grid, action.endsWith(QLatin1String("middle")) ? 1 : 2);
        r.remove(f);
    }
    QVERIFY(tableDump(f, r) != before);
    QVERIFY(bar->isVisible());
    QVERIFY2(bar->label()->text().startsWith(told), qPrintable(bar->label()->text()));
    QCOMPARE(bar->undoButton()->accessibleName(), QStringLiteral("Cofnij: ") + bar->label()->text());

    QTest::mouseClick(bar->undoButton(), Qt::LeftButton);
    QCOMPARE(tableDump(f, r), before);
    QCOMPARE(sortedLabels(grid), storedLabels(f, r));
    QVERIFY2(bar->label()->text().startsWith(QStringLiteral("Cofnięto: ")), qPrintable(bar->label()->text()));
    QVERIFY(!bar->undoButton()->isVisible());
    QCOMPARE(messages.texts(), QStringList());
    if (action.startsWith(QLatin1String("delete"))) // the record is back, and it is the current one
        QCOMPARE(grid->datasetModel()->datasetRow(grid->currentIndex().row()), r.rows(f).currentRow());
}

// Ctrl+Z where the register has the focus does what "Cofnij" does.
void TestHistoryUi::ctrlZInTheRegister()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, true);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    const QStringList before = tableDump(f, r);
    clickRow(grid, 2);
    r.remove(f);
    QCOMPARE(f.gl->employees()->undoBar()->label()->text(), QStringLiteral("Usunięto pracownika „Cichy Piotr”"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tableDump(f, r), before);
    QCOMPARE(messages.texts(), QStringList());
}

// The record's dialog shows its changes newest first, in the words of its inputs, was → is.
void TestHistoryUi::changesShownInTheDialog()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, false);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    clickRow(grid, 1); // Borek Jan, Magazynier
    f.whenShown(f.dprac.get(), [&] {
        retype(f.dprac->DBEdit4, QStringLiteral("Kierownik"));
        f.dprac->okButton()->click();
    });
    f.gl->employees()->AdvGlowButton5->click();
    f.whenShown(f.dprac.get(), [&] {
        retype(f.dprac->DBEdit4, QStringLiteral("Kierownik magazynu"));
        retype(f.dprac->DBEdit2, QStringLiteral("26"));
        f.dprac->okButton()->click();
    });
    f.gl->employees()->AdvGlowButton5->click();

    QStringList shown;
    QString title;
    ModalSeam<HistoryWindow>::answerer() = [&](HistoryWindow& w) {
        shown = historyLines(w);
        title = w.windowTitle();
    };
    f.whenShown(f.dprac.get(), [&] {
        auto* history = f.dprac->findChild<QPushButton*>(QStringLiteral("HistoryButton"));
        QVERIFY(history);
        QTest::mouseClick(history, Qt::LeftButton);
        f.dprac->cancelButton()->click();
    });
    f.gl->employees()->AdvGlowButton5->click();
    QCOMPARE(title, QStringLiteral("Historia zmian – Borek Jan"));
    // The seed came in beside the program: the history starts with the program's own changes.
    QCOMPARE(shown, QStringList({"Zmieniono|Stanowisko|Kierownik|Kierownik magazynu", "Zmieniono|Liczba dni urlopu||26",
                                 "Zmieniono|Stanowisko|Magazynier|Kierownik"}));
    QCOMPARE(messages.texts(), QStringList());
}

// The register's history, narrowed by a person: only that person's changes.
void TestHistoryUi::registerHistoryNarrowedByPerson()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("contractors"), 3, false);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    r.write(f, QStringLiteral("Omega SA"), true);
    // Another person's change, made beside the program.
    Connection& store = f.registers(f.fdb->adConnection1);
    if (store.isServer())
        QCOMPARE(serverRows(store.params(), "create role ksiegowa login; grant all on kontrahenci to ksiegowa; "
                                            "select 'ok'"),
                 QStringList{"ok"});
    clickRow(grid, 0);
    QStringList all, hers;
    ModalSeam<HistoryWindow>::answerer() = [&](HistoryWindow& w) {
        all = historyLines(w);
        const int who = w.whoFilter()->findText(store.isServer() ? QStringLiteral("rendo") : History::currentLogin());
        QVERIFY(who > 0);
        w.whoFilter()->setCurrentIndex(who);
        w.reload();
        hers = historyLines(w);
        w.whoFilter()->setCurrentIndex(0);
        w.fromFilter()->setDate(QDate::currentDate().addDays(1));
        w.reload();
        QCOMPARE(w.list()->model()->rowCount(), 0); // nothing tomorrow
    };
    auto* button = f.gl->findChild<QPushButton*>(QStringLiteral("HistoryButton2"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(all.contains(QStringLiteral("Dodano|Nazwa firmy||Omega SA")));
    QCOMPARE(hers, all);
    QCOMPARE(messages.texts(), QStringList());
}

// A policy's own dialog, inside the vehicle card, shows that policy's changes.
void TestHistoryUi::policyHistoryInItsDialog()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("vehicles"), 3, true);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    clickRow(grid, 0); // Fiat WE 111, with its OC
    const auto inCard = [&](const std::function<void()>& work) {
        f.whenShown(f.dauta.get(), [&] {
            f.dauta->PageControl1->setCurrentIndex(5);
            work();
        });
        f.gl->fleet()->AdvGlowButton42->click();
    };
    Tdpolisa* policy = f.dauta->policies()->dialog();
    inCard([&] {
        clickRow(f.dauta->ocList, 0);
        f.dauta->findChild<QToolButton*>(QStringLiteral("ocEdit"))->click();
        retype(policy->EditUbezp, QStringLiteral("TUiR Warta"));
        policy->okButton()->click();
        f.dauta->AdvGlowButton25->click();
    });
    QStringList shown;
    ModalSeam<HistoryWindow>::answerer() = [&](HistoryWindow& w) { shown = historyLines(w); };
    inCard([&] {
        clickRow(f.dauta->ocList, 0);
        f.dauta->findChild<QToolButton*>(QStringLiteral("ocEdit"))->click();
        QTest::mouseClick(policy->findChild<QPushButton*>(QStringLiteral("HistoryButton")), Qt::LeftButton);
        policy->cancelButton()->click();
        f.dauta->cancelButton()->click();
    });
    QCOMPARE(shown, QStringList{"Zmieniono|Ubezpieczyciel|PZU SA|TUiR Warta"});
    QCOMPARE(messages.texts(), QStringList());
}

// A deleted employee waits in the bin; "Przywróć" brings her back with her key, and her absences are hers again;
// "Opróżnij kosz" asks first.
void TestHistoryUi::binBringsBackAnEmployeeWithHerAbsences()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, true);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    const QStringList before = tableDump(f, r);
    clickRow(grid, 1);
    r.remove(f);
    f.gl->employees()->undoBar()->findChild<QToolButton*>(QStringLiteral("DBGrid1UndoClose"))->click();

    QStringList listed;
    ModalSeam<BinWindow>::answerer() = [&](BinWindow& bin) {
        const QAbstractItemModel* m = bin.list()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            listed << m->index(row, 3).data().toString() + '|' + m->index(row, 4).data().toString();
        bin.list()->setCurrentIndex(m->index(0, 0));
        QTest::mouseClick(bin.restoreButton(), Qt::LeftButton);
        QCOMPARE(bin.list()->model()->rowCount(), 0);
    };
    auto* kosz = f.gl->findChild<QToolButton*>(QStringLiteral("KoszButton1"));
    QVERIFY(kosz);
    kosz->click();
    QCOMPARE(listed, QStringList{"Pracownicy|Borek Jan"});
    QCOMPARE(tableDump(f, r), before);
    QCOMPARE(sortedLabels(grid), storedLabels(f, r));
    clickRow(grid, rowOf(grid, QStringLiteral("Borek Jan")));
    QCOMPARE(f.fdb->adspoz.recordCount(), 1); // her lateness, under her identifier
    QCOMPARE(f.fdb->adurlopy.recordCount(), 1);

    // Deleted again, then the bin emptied: asked first (No keeps it), then recorded.
    r.remove(f);
    messages.answers.enqueue(QMessageBox::No);
    messages.answers.enqueue(QMessageBox::Yes);
    int left = -1;
    ModalSeam<BinWindow>::answerer() = [&](BinWindow& bin) {
        QTest::mouseClick(bin.emptyButton(), Qt::LeftButton);
        QCOMPARE(bin.list()->model()->rowCount(), 1);
        QTest::mouseClick(bin.emptyButton(), Qt::LeftButton);
        left = bin.list()->model()->rowCount();
    };
    kosz->click();
    QCOMPARE(left, 0);
    QCOMPARE(messages.shown.size(), 2);
    QVERIFY(messages.shown[0].text.startsWith(QStringLiteral("Opróżnić kosz?")));
    QCOMPARE(f.stored(f.fdb->adConnection1, "select opis from historia_zdarzenia order by _klucz desc limit 1"),
             QStringList{"Opróżniono kosz"});
}

// Another desk changed the record after this desk's change: "Cofnij" is refused with who did it, and nothing is
// written.
void TestHistoryUi::undoRefusedWhenAnotherDeskChangedTheRecord()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("server"))
        return; // one desk to a file
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, false);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    clickRow(grid, 1);
    r.write(f, QStringLiteral("Nowicka Zofia"), false);
    UndoBar* bar = f.gl->employees()->undoBar();
    QVERIFY(bar->isOffering());
    const QStringList params = f.registers(f.fdb->adConnection1).params();
    QCOMPARE(serverRows(params, "update pracownicy set forma = 'Kierowca' where \"NAZWISKOIMIE\" = 'Nowicka Zofia'; "
                                "select 'ok'"),
             QStringList{"ok"});
    const QStringList now = tableDump(f, r);
    QTest::mouseClick(bar->undoButton(), Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().contains(QStringLiteral("rekord zmieniono później")), qPrintable(messages.last()));
    QCOMPARE(tableDump(f, r), now);
    QVERIFY(bar->isOffering()); // still there, for after the user looked
}

// Without the extended features the window is as designed: no bar, no history buttons, no bin; the history is kept
// all the same.
void TestHistoryUi::nothingOfItWithoutTheOption()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, false);
    Registers f(r.personnel, r.fleet, false);
    DBGrid* grid = r.open(f);
    clickRow(grid, 2);
    r.remove(f);
    QVERIFY(!f.gl->employees()->undoBar());
    QVERIFY(f.gl->findChildren<UndoBar*>().isEmpty());
    QVERIFY(!f.gl->findChild<QPushButton*>(QStringLiteral("HistoryButton1")));
    auto* kosz = f.gl->findChild<QToolButton*>(QStringLiteral("KoszButton1"));
    QVERIFY(!kosz || !kosz->isVisible());
    QVERIFY(!f.dprac->findChild<QPushButton*>(QStringLiteral("HistoryButton")));
    QCOMPARE(f.stored(f.fdb->adConnection1, "select operacja from historia where tabela = 'pracownicy'"),
             QStringList{"D"});
    QCOMPARE(messages.texts(), QStringList());
}

QTEST_MAIN(TestHistoryUi)
#include "tst_historyui.moc"
