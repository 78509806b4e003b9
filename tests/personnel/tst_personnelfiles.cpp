#include "appfixture.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fakta.h"
#include "fieldlinks.h"
#include "gridcut.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QPushButton>
#include <QTabWidget>

namespace
{

struct Files : AppFixture {
    explicit Files(const QString& seed = {}) : AppFixture(Editions::halvik)
    {
        if (!seed.isEmpty())
            AppFixture::seed(QStringLiteral("halvik.db"), seed);
        akta = std::make_unique<Takta>(*fdb, gl.get());
        zatrud = std::make_unique<Tzatrud>(*fdb, gl.get());
        Dialogs d;
        d.akta = akta.get();
        d.zatrud = zatrud.get();
        start(d);
    }
    PersonnelFilesArea& area() { return *gl->personnelFiles(); }
    QStringList rows(const QString& sql) { return stored(fdb->adConnection1, sql); }
    void withFile(QPushButton* button, std::function<void()> work)
    {
        whenShown(akta.get(), std::move(work));
        button->click();
    }
    // Adds an employment entry from inside the file dialog.
    void addEntry(const QString& employer)
    {
        whenShown(zatrud.get(), [this, employer] {
            QTest::keyClicks(zatrud->editPRACODAWCA, employer);
            zatrud->okButton()->click();
        });
        akta->AdvGlowButton15->click();
    }
    std::unique_ptr<Takta> akta;
    std::unique_ptr<Tzatrud> zatrud;
};

} // namespace

class TestPersonnelFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void layout();
    void newFileEntriesAreWrittenFirst();
    void cancelledNewFileTakesItsEntries();
    void editShowsTheFilesEntries();
    void okWithoutChangeAdvancesTheCounter();
    void deleteLeavesTheEntries();
    void emptyRegisterAndEmptyHistory();
    void reopensOnTheFirstPageKeepingTheEducationPage();
    void usedWithRows();

private:
    RegisterBackends m_backends;
};

void TestPersonnelFiles::layout()
{
    Files f;
    QCOMPARE(f.area().DBGrid5->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAZWISKO  I IMIE"));
    QStringList pages;
    for (int i = 0; i < f.akta->PageControl1->count(); ++i)
        pages << f.akta->PageControl1->tabText(i);
    QCOMPARE(pages, QStringList({"Dane podstawowe", "Zatrudnienie", "Edukacja", "Wojsko", "Inne"}));
    QCOMPARE(f.akta->educationPages->count(), 4);
    QCOMPARE(f.akta->historyGrid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("DO"));
    QVERIFY(f.akta->findChild<DBMemo*>("KURSY")->lineWrapMode() == QPlainTextEdit::NoWrap);
    QCOMPARE(f.akta->findChild<DBEdit*>("NIP")->accessibleName(), QStringLiteral("NIP"));
    QCOMPARE(f.zatrud->windowTitle(), QStringLiteral("Zatrudnienie"));
    QCOMPARE(f.zatrud->editPRACODAWCA->nextInFocusChain(), f.zatrud->editSTANOWISKO);
}

void TestPersonnelFiles::newFileEntriesAreWrittenFirst()
{
    Files f;
    f.withFile(f.area().AdvGlowButton15, [&] {
        QCOMPARE(f.akta->PageControl1->currentIndex(), 0);
        QTest::keyClicks(f.akta->findChild<DBEdit*>("NAZWISKOIMIE"), "Nowak Jan");
        f.akta->PageControl1->setCurrentIndex(1);
        f.addEntry("Firma A");
        f.addEntry("Firma B");
        QCOMPARE(f.rows("select id, PRACODAWCA from zatrudnienie order by rowid"),
                 QStringList({"1|Firma A", "1|Firma B"}));
        QCOMPARE(f.rows("select count(*) from akta"), QStringList{"0"});
        QCOMPARE(f.fdb->adzatr.recordCount(), 2);
        f.akta->okButton()->click();
    });
    QCOMPARE(f.rows("select id, NAZWISKOIMIE from akta"), QStringList{"1|Nowak Jan"});
    QCOMPARE(f.counter(), QStringLiteral("2"));
    QCOMPARE(f.fdb->adakta.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Nowak Jan")); // not re-read
}

void TestPersonnelFiles::cancelledNewFileTakesItsEntries()
{
    Files f;
    f.withFile(f.area().AdvGlowButton15, [&] {
        f.addEntry("Porzucona");
        f.akta->cancelButton()->click();
    });
    QCOMPARE(f.rows("select count(*) from zatrudnienie"), QStringList{"0"});
    QCOMPARE(f.rows("select count(*) from akta"), QStringList{"0"});
    // A server takes the identifier when the file is added, and keeps it taken when the file is abandoned.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("1"));
    // The next file gets the same identifier (on a file) and a clean history.
    f.withFile(f.area().AdvGlowButton15, [&] {
        QCOMPARE(f.fdb->adzatr.recordCount(), 0);
        f.akta->okButton()->click();
    });
}

void TestPersonnelFiles::editShowsTheFilesEntries()
{
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (12, 'A'), (13, 'B');"
            "INSERT INTO zatrudnienie (id, PRACODAWCA) VALUES (12, 'X'), (13, 'Y'), (12, 'Z')");
    f.withFile(f.area().AdvGlowButton17, [&] {
        QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 12);
        QCOMPARE(f.fdb->adzatr.recordCount(), 2);
        QCOMPARE(f.akta->historyGrid->model()->index(1, 0).data().toString(), QStringLiteral("Z"));
        // Editing and deleting an entry write at once and keep the file's identifier.
        f.whenShown(f.zatrud.get(), [&] {
            QTest::keyClicks(f.zatrud->editSTANOWISKO, "kierowca");
            f.zatrud->okButton()->click();
        });
        f.akta->AdvGlowButton17->click();
        f.akta->AdvGlowButton16->click();
        f.akta->cancelButton()->click();
    });
    QCOMPARE(f.rows("select id, PRACODAWCA, STANOWISKO from zatrudnienie order by rowid"),
             QStringList({"13|Y|", "12|Z|"}));
}

void TestPersonnelFiles::okWithoutChangeAdvancesTheCounter()
{
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (5, 'A')");
    f.setCounter(6); // as an installation in use holds it: past the stored file
    f.withFile(f.area().AdvGlowButton17, [&] { f.akta->okButton()->click(); });
    // Where two desks take identifiers, an edit leaves the counter alone.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("6") : QStringLiteral("7"));
    QCOMPARE(f.rows("select id, NAZWISKOIMIE from akta"), QStringList{"5|A"});
}

void TestPersonnelFiles::deleteLeavesTheEntries()
{
    RecordingMessages messages;
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (5, 'A');"
            "INSERT INTO zatrudnienie (id, PRACODAWCA) VALUES (5, 'X')");
    f.area().AdvGlowButton16->click();
    QCOMPARE(f.rows("select count(*) from akta"), QStringList{"0"});
    QCOMPARE(f.rows("select id, PRACODAWCA from zatrudnienie"), QStringList{"5|X"});
    QVERIFY(messages.shown.isEmpty());
}

void TestPersonnelFiles::emptyRegisterAndEmptyHistory()
{
    RecordingMessages messages;
    Files f;
    f.area().AdvGlowButton17->click();
    QCOMPARE(messages.texts(), QStringList{"Wybierz pracownika"});
    messages.clear();
    f.area().AdvGlowButton16->click(); // silent
    f.withFile(f.area().AdvGlowButton15, [&] {
        f.akta->AdvGlowButton17->click(); // no entries: nothing
        f.akta->AdvGlowButton16->click();
        QVERIFY(!f.zatrud->isVisible());
        f.akta->cancelButton()->click();
    });
    QVERIFY(messages.shown.isEmpty());
}

void TestPersonnelFiles::reopensOnTheFirstPageKeepingTheEducationPage()
{
    Files f("INSERT INTO akta (id, NAZWISKOIMIE) VALUES (5, 'A')");
    f.withFile(f.area().AdvGlowButton17, [&] {
        f.akta->PageControl1->setCurrentIndex(2);
        f.akta->educationPages->setCurrentIndex(2);
        f.akta->PageControl1->setCurrentIndex(3);
        f.akta->cancelButton()->click();
    });
    f.withFile(f.area().AdvGlowButton17, [&] {
        QCOMPARE(f.akta->PageControl1->currentIndex(), 0);
        QCOMPARE(f.akta->educationPages->currentIndex(), 2);
        f.akta->cancelButton()->click();
    });
    // A double-click on a row opens the file as "Edytuj" does.
    f.whenShown(f.akta.get(), [&] {
        QCOMPARE(f.fdb->adakta.state(), Dataset::State::Edit);
        f.akta->cancelButton()->click();
    });
    emit f.area().DBGrid5->rowDoubleClicked();
}

// Files and their employment entries with rows in them: add, add with two entries and "Anuluj", typing into
// the middle file and the middle entry (also picked dates), deleting the middle ones; grids and file agree.
void TestPersonnelFiles::usedWithRows()
{
    Files f("INSERT INTO akta (id, NAZWISKOIMIE, MIEJSCEZAMELD, DATAURODZ) VALUES (1, 'Adamska Anna', 'Kraków', "
            "'1980-02-03'), (2, 'Borek Jan', 'Gdańsk', '1985-04-05'), (3, 'Cichy Piotr', 'Łódź', '1990-06-07');"
            "INSERT INTO zatrudnienie (id, PRACODAWCA, STANOWISKO, OD) VALUES (2, 'Alfa', 'a', '2001-01-01'), "
            "(1, 'Obca', 'x', '2001-01-01'), (2, 'Beta', 'b', '2005-01-01'), (2, 'Gamma', 'c', '2010-01-01')");
    f.setCounter(10);
    f.gl->showWorkArea(3);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid5;
    auto agree = [&] {
        QCOMPARE(sorted(gridRows(grid)), sorted(f.rows("select NAZWISKOIMIE, MIEJSCEZAMELD, NRDOW, NIP, PESEL, "
                                                       "TELEFON, EMAIL from akta")));
        QCOMPARE(grid->currentIndex().row(), f.fdb->adakta.currentRow());
        QVERIFY(unique(f.rows("select id from akta")));
        QCOMPARE(cutCells(grid), QStringList()); // NIP, PESEL, the identity card and the telephone whole
    };
    auto entriesAgree = [&](int file) {
        QCOMPARE(sorted(gridRows(f.akta->historyGrid)),
                 sorted(f.rows(QString("select PRACODAWCA, STANOWISKO, strftime('%d.%m.%Y', OD), "
                                       "strftime('%d.%m.%Y', DOZAT) from zatrudnienie where id = %1")
                                   .arg(file))));
        QCOMPARE(f.akta->historyGrid->currentIndex().row(), f.fdb->adzatr.currentRow());
        QCOMPARE(cutCells(f.akta->historyGrid), QStringList()); // "OD" and "DO" dates whole
    };

    f.withFile(f.area().AdvGlowButton15, [&] {
        QTest::keyClicks(f.akta->findChild<DBEdit*>("NAZWISKOIMIE"), "Dudek Ewa");
        f.akta->okButton()->click();
    });
    QCOMPARE(f.rows("select id from akta where NAZWISKOIMIE = 'Dudek Ewa'"), QStringList{"10"});
    QCOMPARE(f.counter(), QStringLiteral("11"));
    agree();

    // A new file with two entries, abandoned: both entries go, nobody else's.
    clickRow(grid, 1);
    f.withFile(f.area().AdvGlowButton15, [&] {
        f.akta->PageControl1->setCurrentIndex(1);
        f.addEntry("Porzucona 1");
        f.addEntry("Porzucona 2");
        QCOMPARE(f.rows("select count(*) from zatrudnienie where id = 11"), QStringList{"2"});
        f.akta->cancelButton()->click();
    });
    QCOMPARE(f.rows("select count(*) from zatrudnienie where id = 11"), QStringList{"0"});
    QCOMPARE(f.rows("select count(*) from zatrudnienie"), QStringList{"4"});
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("12") : QStringLiteral("11")); // the server's is taken
    QCOMPARE(f.fdb->adakta.recordCount(), 4);
    agree();

    clickRow(grid, rowOf(grid, "Borek Jan"));
    QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 2);
    f.withFile(f.area().AdvGlowButton17, [&] {
        retype(f.akta->findChild<DBEdit*>("MIEJSCEZAMELD"), "Poznań");
        pickDate(f.akta->findChild<DBDatePicker*>("DATAURODZ"), 2);
        f.akta->PageControl1->setCurrentIndex(1);
        entriesAgree(2);
        clickRow(f.akta->historyGrid, 1);
        f.whenShown(f.zatrud.get(), [&] {
            retype(f.zatrud->editSTANOWISKO, "kierownik");
            pickDate(f.zatrud->dateOD, 1);
            f.zatrud->okButton()->click();
        });
        f.akta->AdvGlowButton17->click();
        QCOMPARE(f.rows("select PRACODAWCA, STANOWISKO, OD from zatrudnienie where id = 2 and PRACODAWCA = 'Beta'"),
                 QStringList{"Beta|kierownik|2005-01-02"});
        entriesAgree(2);
        f.whenShown(f.zatrud.get(), [&] {
            QTest::keyClicks(f.zatrud->editPRACODAWCA, "Porzucona");
            f.zatrud->cancelButton()->click();
        });
        f.akta->AdvGlowButton15->click();
        entriesAgree(2);
        clickRow(f.akta->historyGrid, 1);
        f.akta->AdvGlowButton16->click();
        QCOMPARE(f.rows("select PRACODAWCA from zatrudnienie where id = 2 order by rowid"),
                 QStringList({"Alfa", "Gamma"}));
        entriesAgree(2);
        f.akta->okButton()->click();
    });
    QCOMPARE(f.rows("select MIEJSCEZAMELD, DATAURODZ from akta where id = 2"), QStringList{"Poznań|1985-04-07"});
    QCOMPARE(f.counter(), QStringLiteral("12"));
    agree();

    clickRow(grid, rowOf(grid, "Cichy Piotr"));
    QCOMPARE(f.fdb->adakta.fieldValue("id").toInt(), 3);
    f.area().AdvGlowButton16->click();
    QCOMPARE(f.rows("select id from akta order by id"), QStringList({"1", "2", "10"}));
    agree();
}

QTEST_MAIN(TestPersonnelFiles)
#include "tst_personnelfiles.moc"
