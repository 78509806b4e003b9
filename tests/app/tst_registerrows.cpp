// Every register used as an office uses it: rows deleted at every place of the list, with and without the rows
// that depend on them, in the stored and in a sorted order; a record added or edited stays the current one. What
// the grid shows, what the store holds and which row is current agree after every step, on files and on a server.
#include "registersfixture.h"
#include "clock.h"
#include "contractorsarea.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdauta.h"
#include "fdkontr.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fl44.h"
#include "fleetarea.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QPushButton>
#include <QTabWidget>


class TestRegisterRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init() { m_backends.choose(); }
    void deleteAtEveryPlace_data();
    void deleteAtEveryPlace();
    void writtenRowStaysCurrent_data();
    void writtenRowStaysCurrent();
    void nextAbsenceGoesToTheAddedEmployee();

private:
    RegisterBackends m_backends;
};

void TestRegisterRows::deleteAtEveryPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("dependents");
    QTest::addColumn<bool>("sorted");
    const char* const withDependents[] = {"employees", "personnel files", "vehicles"};
    const char* const without[] = {"contractors", "lateness", "sick leave", "leave", "employment"};
    for (const char* place : {"first", "middle", "last", "only"}) {
        for (bool sorted : {false, true}) {
            const char* order = sorted ? "sorted" : "stored";
            for (const char* name : withDependents)
                for (bool dependents : {true, false})
                    QTest::addRow("%s, %s, %s, %s", name, place, dependents ? "with dependents" : "alone", order)
                        << QString::fromLatin1(name) << QString::fromLatin1(place) << dependents << sorted;
            for (const char* name : without)
                QTest::addRow("%s, %s, %s", name, place, order)
                    << QString::fromLatin1(name) << QString::fromLatin1(place) << false << sorted;
        }
    }
}

// The row the user picked is gone from the grid and from the store, the rows that depend on it stay under its key
// (no other record takes that key), nothing is said, and the row next to it where it was shown is current.
void TestRegisterRows::deleteAtEveryPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, place);
    QFETCH(bool, dependents);
    QFETCH(bool, sorted);
    RecordingMessages messages;
    const int n = place == QLatin1String("only") ? 1 : 3;
    Register r = registerOf(name, n, dependents);
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    Dataset& rows = r.rows(f);
    if (sorted) // the other way round: what is shown next is not what the dataset holds next
        grid->sortRowsBy(0, Qt::DescendingOrder);
    Connection& file = r.onFleet ? f.fdb->aDConnection4 : f.fdb->adConnection1;
    const QString labels = QStringLiteral("select %1 from %2").arg(r.label, r.table);
    const QStringList storedBefore = f.stored(file, labels);
    const QString counted = r.dependents.isEmpty() ? QString() : f.stored(file, r.dependents).join(',');
    QStringList before = shownLabels(grid);
    QCOMPARE(before.size(), n);

    const int at = place == QLatin1String("first") ? 0 : place == QLatin1String("middle") ? 1 : n - 1;
    clickRow(grid, at);
    QCOMPARE(rows.fieldValue(r.label).toString().isEmpty(), false);
    const QString picked = before[at];
    r.remove(f);

    QCOMPARE(messages.texts(), QStringList());
    QStringList expected = before;
    expected.removeAt(at);
    QCOMPARE(shownLabels(grid), expected);
    QStringList stored;
    for (const QString& value : f.stored(file, labels))
        stored << shownOf(value);
    QStringList storedExpected;
    for (const QString& value : storedBefore)
        if (shownOf(value) != picked)
            storedExpected << shownOf(value);
    QCOMPARE(stored, storedExpected);
    if (!counted.isEmpty())
        QCOMPARE(f.stored(file, r.dependents).join(','), counted);
    // The neighbour where the row was shown: the one after it, or at the end the one before.
    if (expected.isEmpty()) {
        QCOMPARE(rows.recordCount(), 0);
        QVERIFY(!grid->currentIndex().isValid());
    } else {
        const QString next = expected[std::min(at, static_cast<int>(expected.size()) - 1)];
        QCOMPARE(grid->currentIndex().data().toString(), next);
        QCOMPARE(grid->datasetModel()->datasetRow(grid->currentIndex().row()), rows.currentRow());
        QCOMPARE(shownOf(rows.fieldValue(r.label).toString()), next);
    }
    r.afterwards(f);
    QCOMPARE(messages.texts(), QStringList());
}

void TestRegisterRows::writtenRowStaysCurrent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("label"); // what is typed: a name, or a date for the lists of dates
    const std::pair<const char*, const char*> registers[] = {
        {"employees", "Nowicka Zofia"}, {"contractors", "Omega SA"}, {"personnel files", "Nowicka Zofia"},
        {"vehicles", "Opel"},           {"lateness", "15.03.2026"},  {"sick leave", "01.01.2026"},
        {"leave", "17.08.2026"},        {"employment", "Odlewnia"},
    };
    for (const auto& [name, label] : registers)
        for (const char* order : {"stored", "sorted", "searched"})
            for (bool adding : {true, false}) {
                if (qstrcmp(order, "searched") == 0 && !registerOf(QString::fromLatin1(name), 3, false).searchable)
                    continue; // a list with no search line
                QTest::addRow("%s, %s, %s", name, order, adding ? "added" : "edited")
                    << QString::fromLatin1(name) << QString::fromLatin1(order) << adding << QString::fromUtf8(label);
            }
}

// After Ok the record just added, or just edited, is the current one and in sight, whatever order the grid shows
// and whatever it searches; the store holds it as typed.
void TestRegisterRows::writtenRowStaysCurrent()
{
    QFETCH(QString, name);
    QFETCH(QString, order);
    QFETCH(bool, adding);
    QFETCH(QString, label);
    Register r = registerOf(name, 3, false);
    RecordingMessages messages;
    Registers f(r.personnel, r.fleet, true);
    DBGrid* grid = r.open(f);
    Dataset& rows = r.rows(f);
    if (order == QLatin1String("sorted"))
        grid->sortRowsBy(0, Qt::DescendingOrder);
    if (order == QLatin1String("searched")) {
        // A text that the typed label does not hold: the grid shows the row only once the search is dropped.
        auto* search = grid->window()->findChild<QLineEdit*>(grid->objectName() + QStringLiteral("Search"));
        QVERIFY(search);
        QTest::keyClicks(search, shownLabels(grid).at(1).left(3));
        QCOMPARE(shownLabels(grid).size(), 1);
    }
    // Edited: the row in the middle of what is shown (or the only row the search shows).
    clickRow(grid, grid->model()->rowCount() > 1 ? 1 : 0);
    Connection& file = r.onFleet ? f.fdb->aDConnection4 : f.fdb->adConnection1;
    const QString labels = QStringLiteral("select %1 from %2").arg(r.label, r.table);
    const qsizetype before = f.stored(file, labels).size();
    r.write(f, label, adding);

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(shownOf(rows.fieldValue(r.label).toString()), label);
    QVERIFY(grid->currentIndex().isValid());
    QCOMPARE(grid->currentIndex().data().toString(), label);
    QCOMPARE(grid->datasetModel()->datasetRow(grid->currentIndex().row()), rows.currentRow());
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    QStringList stored;
    for (const QString& value : f.stored(file, labels))
        stored << shownOf(value);
    QCOMPARE(stored.count(label), 1);
    QCOMPARE(stored.size(), before + (adding ? 1 : 0));
    r.afterwards(f);
}

// The trap of a register read again after Ok: the next absence typed went to its first employee. The added
// employee stays current, and the lateness typed next is hers.
void TestRegisterRows::nextAbsenceGoesToTheAddedEmployee()
{
    RecordingMessages messages;
    Register r = registerOf(QStringLiteral("employees"), 3, true);
    Registers f(r.personnel, r.fleet, true);
    r.open(f);
    r.write(f, QStringLiteral("Testowy Adam"), true);
    const QString id =
        f.stored(f.fdb->adConnection1, "select id from pracownicy where NAZWISKOIMIE = 'Testowy Adam'").join(',');
    QCOMPARE(id, QStringLiteral("50"));
    EmployeesArea& a = *f.gl->employees();
    a.PageControl2->setCurrentIndex(0);
    f.whenShown(f.spozn.get(), [&f] { f.spozn->okButton()->click(); });
    a.AdvGlowButton20->click();
    QCOMPARE(f.stored(f.fdb->adConnection1, "select count(*) from spoznienia where idprac = 50"), QStringList{"1"});
    QCOMPARE(messages.texts(), QStringList());
}

QTEST_MAIN(TestRegisterRows)
#include "tst_registerrows.moc"
