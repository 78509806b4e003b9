/*
 * Drives the vehicle card by simulated clicks and typing, then compares what its policy lists show
 * with what the SQLite file holds. Each test builds a Fleet, which seeds a database file, creates
 * the card and starts the area; withVehicle or withCard then opens the card and runs a lambda
 * while it is shown. Policy changes made in the lambda stay pending in the datasets until
 * AdvGlowButton25 (the card's "Ok") stores them or AdvGlowButton26 ("Anuluj") drops them, so the
 * file is mostly checked after the lambda. Expected default dates hang on the pinned day
 * 2026-03-10, and expected new identifiers on the counter the fixture sets.
 */
#include "appfixture.h"
#include "clock.h"
#include "databackup.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fdpolisa.h"
#include "fieldlinks.h"
#include "fleetarea.h"
#include "policyinput.h"
#include "policylists.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace
{

// Three vehicles, each with policies of its own; the file has the tie column.
const char* const fleetRows =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP, PRZEBIEG) VALUES (11, 'WE 111', 'Fiat', 'Ducato', '120000'),"
    " (12, 'WE 222', 'Ford', 'Transit', '80 500'), (13, 'WE 333', 'Iveco', 'Daily', NULL);"
    "INSERT INTO oc (IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES (11, '2026-04-01', 'PZU SA', 'OC-11', "
    "1500),"
    " (12, '2026-05-01', 'TUiR Warta', 'OC-12', 1200.5), (13, '2026-06-01', 'Allianz', 'OC-13', 900),"
    " (11, '2025-04-01', 'PZU SA', 'OC-11-stara', 1400);"
    "INSERT INTO ac (IDAUTA, WAZNA, UBEZP, NR, WART) VALUES (11, '2026-04-01', 'PZU SA', 'AC-11', 2500),"
    " (12, '2026-05-01', 'TUiR Warta', 'AC-12', 3100);"
    "INSERT INTO nw (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (12, '2026-05-01', 'TUiR Warta', 'NW-12', 99.99);"
    "INSERT INTO wineta (IDAUTA, WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES (13, '2026-03-20', 'ASFINAG', 'AT-13', "
    "456.3);";

// The same policies in a file of an older installation: the four tables have no tie column.
const char* const olderRows =
    "INSERT INTO auta (id, NRREJ, MARKA) VALUES (11, 'WE 111', 'Fiat'), (12, 'WE 222', 'Ford');"
    "INSERT INTO oc (WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART) VALUES ('2026-04-01', 'PZU SA', 'OC-1', 1500),"
    " ('2026-05-01', 'TUiR Warta', 'OC-2', 1200.5);"
    "INSERT INTO ac (WAZNA, UBEZP, NR, WART) VALUES ('2026-04-01', 'PZU SA', 'AC-1', 2500);"
    "INSERT INTO nw (WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES ('2026-05-01', 'TUiR Warta', 'NW-1', 99.99);"
    "INSERT INTO wineta (WAZNA, UBEZP, NRPOLISY, WARTOSC) VALUES ('2026-03-20', 'ASFINAG', 'AT-1', 456.3);";

// The fixture of all the tests: a seeded file, the card and shortcuts to its widgets. The two
// switches are separate: tied decides whether the seeded tables have IDAUTA, extended whether the
// program runs with the policy features. fleetRows names IDAUTA in its inserts, so it needs tied;
// olderRows goes with tied = false, and with extended on the column is there once the constructor
// is done.
struct Fleet : AppFixture {
    Fleet(bool extended, const char* rows, bool tied = true) : AppFixture(Editions::transport)
    {
        Connection c(QStringLiteral("seed"), Connection::Schema::Fleet);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
        c.connect();
        // The columns have to come before the rows, because the inserts of fleetRows fill IDAUTA
        // and would fail on a table without it.
        if (tied)
            addExtendedColumns(c);
        c.exec(QString::fromUtf8(rows));
        // The seeding connection is closed before the card is made and the area started, so they
        // meet a finished file.
        c.disconnect();
        card = std::make_unique<Tdauta>(*fdb, gl.get());
        gl->setFeatures({false, extended});
        Dialogs d;
        // Dialogs gets a plain pointer; the card stays owned by this fixture.
        d.dauta = card.get();
        start(d);
        // Starts above the seeded ids 11 to 13. The next vehicle added and stored gets 20, and
        // three "Ok" clicks of the card bring the counter to 23; both numbers are expected by
        // tests below.
        setCounter(20);
    }
    FleetArea& area() { return *gl->fleet(); }
    // policies() is null with the extended option off (pagesShown checks this), so lists() and
    // dialog() may be called only in a Fleet built with extended = true.
    PolicyLists& lists() { return *card->policies(); }
    Tdpolisa& dialog() { return *lists().dialog(); }
    QToolButton* button(const char* name) { return card->findChild<QToolButton*>(name); }
    // Inputs are found by object name, which is the name of their database column. The type has to
    // fit as well: a date column needs input<DBDatePicker>, since the default DBEdit would not
    // match it and findChild would return null.
    template <typename T = DBEdit> T* input(const char* field) { return card->findChild<T*>(field); }

    // Opens the card on the vehicle with the given id ("Edytuj") and runs work inside it.
    void withVehicle(qint64 id, std::function<void()> work)
    {
        // The row is looked up by id in the dataset and clicked at the same position in the grid,
        // so the seeding order does not matter to the callers.
        Dataset& cars = fdb->adauta;
        for (int row = 0; row < cars.recordCount(); ++row)
            if (cars.value(row, cars.columnIndex("id")).toLongLong() == id)
                clickRow(area().DBGrid6, row);
        // Stops here if the click did not make the wanted vehicle current. A failed QCOMPARE
        // returns from the function it stands in, so the card is then not opened on another
        // vehicle.
        QCOMPARE(fdb->adauta.fieldValue("id").toLongLong(), id);
        withCard(area().AdvGlowButton42, std::move(work));
    }
    void withCard(QPushButton* button, std::function<void()> work)
    {
        // The hook is set before the click, because the click is what shows the card. Callers rely
        // on the card being closed again when withCard returns: they read the file right after it.
        whenShown(card.get(), [this, work] {
            // Tab indexes count hidden pages too, so 5 stays the page with the policy buttons, but
            // with the option off it may not be visible and the card is left on its own page.
            if (card->PageControl1->isTabVisible(5))
                card->PageControl1->setCurrentIndex(5);
            // The work may also leave the card open on purpose: typedOverAStoredDate returns early
            // after a refused policy date, or has "Ok" refused by the card, and leaves the closing
            // to the reject below.
            work();
            if (card->isVisible()) // a failed check left it open
                card->reject();
        });
        button->click();
    }

    static QStringList listRows(const DBGrid* grid) { return policyListRows(grid); }
    // The same columns as the file holds them, for a vehicle and the rows tied to none.
    QStringList fileList(const char* table, const char* until, const char* insurer, const char* number,
                         const char* value, qint64 vehicle)
    {
        // Gives rows in the form listRows uses, so the two can be compared as text: OC-12 with
        // 1200.5 becomes "2026-05-01|TUiR Warta|OC-12|1200.50|12". printf would turn a null amount
        // into 0.00, hence the case; a null IDAUTA becomes an empty last field. The "%.2f" is no
        // place marker for arg, as no digit follows its percent sign.
        return fileRows(fdb->aDConnection4,
                        QString("select %2, %3, %4, case when %5 is null then '' else printf('%.2f', %5) end, "
                                "ifnull(IDAUTA, '') from %1 where IDAUTA = %6 or IDAUTA is null order by rowid")
                            .arg(table, until, insurer, number, value)
                            .arg(vehicle));
    }
    QStringList ocFile(qint64 vehicle)
    {
        return fileList("oc", "WAZNADO", "UBEZPIECZYCIEL", "NRPOLISY", "WART", vehicle);
    }

    // Fills the open policy dialog and confirms it, so the dialog is closed afterwards unless a
    // value was refused. The date is typed as digits without dots, "15052027" for 15 May 2027; an
    // empty date leaves the one the dialog shows.
    void typePolicy(const QString& date, const QString& insurer, const QString& number, const QString& value)
    {
        ::typePolicy(dialog(), date, insurer, number, value);
    }
    // Being a member of the derived struct, the card is destroyed before the AppFixture base and
    // so before the fdb and gl it was built with.
    std::unique_ptr<Tdauta> card;
};

} // namespace

class TestPolicies : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row as well as each plain test. The pinned day gives the default end
    // of a new policy (2027-03-09) and the reading date filled in with a new mileage (2026-03-10).
    void init() { Clock::setToday(QDate(2026, 3, 10)); }
    // Hands over a null date, so that the pinned day is not carried into whatever runs next.
    void cleanup() { Clock::setToday({}); }
    void pagesShown_data();
    void pagesShown();
    void addEditDeleteThroughTheButtons();
    void cancelOfTheCardDropsPolicyChanges();
    void listsFollowTheOpenVehicle();
    void newVehicleGetsItsPolicies();
    void emptyListAsksToChoose();
    void amountsInZloty_data();
    void amountsInZloty();
    void olderFileKeepsEveryRow_data();
    void olderFileKeepsEveryRow();
    void restoredOlderFileIsTiedAgain();
    void lowerMileageAsks_data();
    void lowerMileageAsks();
    void inspectionIsStored();
    void typedOverAStoredDate_data();
    void typedOverAStoredDate();
};

void TestPolicies::pagesShown_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("extended") << true;
    QTest::newRow("as designed") << false;
}

// With the option off the card is as designed: three pages, lists of whole tables, buttons without action.
void TestPolicies::pagesShown()
{
    QFETCH(bool, extended);
    // Declared before the Fleet, so it is in place while the fixture starts and is still there
    // when the card is destroyed.
    RecordingMessages messages;
    Fleet f(extended, fleetRows);
    QStringList shown;
    // Hidden tabs keep their place in count(), so each one is asked whether it is visible before
    // its title is taken.
    for (int i = 0; i < f.card->PageControl1->count(); ++i)
        if (f.card->PageControl1->isTabVisible(i))
            shown << f.card->PageControl1->tabText(i);
    QCOMPARE(shown, extended ? QStringList({"Ogólne", "Dane techniczne", "Eksploatacja", "Ubezpieczenia/Winiety",
                                            "Koszty", "Serwis", "Ewidencja przebiegu", "Uwagi", "Załączniki"})
                             : QStringList({"Ogólne", "Dane techniczne", "Uwagi"}));
    // The fifth column, index 4, is the one that names the vehicle a policy is tied to.
    QCOMPARE(f.card->ocList->model()->columnCount(), extended ? 5 : 4);
    QCOMPARE(f.card->policies() != nullptr, extended);
    // Watches the model for the rest of the test and reports a failure if its signals and row
    // counts disagree while the card filters and releases the rows. Declared after f, it goes away
    // before the model does.
    QAbstractItemModelTester tester(f.card->ocList->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.withVehicle(12, [&] {
        // Extended, the list holds just OC-12 for this vehicle; as designed, it holds the whole
        // table, which is four rows.
        QCOMPARE(f.card->ocList->model()->rowCount(), extended ? 1 : 4);
        f.button("ocAdd")->click();
        f.button("ocEdit")->click();
        f.button("ocDelete")->click();
        // The dialog is looked up first, because with the option off there may be none to ask.
        // With it on, the dialog opened by "ocAdd" has to survive the two clicks after it.
        QCOMPARE(f.card->findChild<Tdpolisa*>() && f.card->findChild<Tdpolisa*>()->isVisible(), extended);
        if (extended) {
            QCOMPARE(f.button("ocEdit")->accessibleName(), QStringLiteral("Edytuj"));
            QCOMPARE(f.button("ocAdd")->accessibleName(), QStringLiteral("Dodaj: Polisa OC"));
            QCOMPARE(f.input("PRZEBIEG")->accessibleName(), QStringLiteral("Przebieg (km)"));
            QCOMPARE(f.input<DBDatePicker>("BADANIEDO")->accessibleName(),
                     QStringLiteral("Badanie techniczne ważne do"));
            f.dialog().cancelButton()->click();
        }
        f.card->AdvGlowButton26->click();
    });
    // A cancelled dialog and the clicks on the other two buttons must leave no pending change
    // behind.
    QCOMPARE(f.fdb->adoc.pendingCount(), 0);
    QCOMPARE(f.fdb->adoc.recordCount(), 4); // after the card the dataset is whole again
    QVERIFY(messages.shown.isEmpty());
}

// Add, edit and delete an OC policy of the middle vehicle through the small buttons; each is stored by the card's
// "Ok", and the list and the file agree.
void TestPolicies::addEditDeleteThroughTheButtons()
{
    RecordingMessages messages;
    Fleet f(true, fleetRows);
    // rowid is part of the snapshot, so a row deleted and written again under another rowid would
    // show as a difference too.
    const QStringList before = f.fileRows(f.fdb->aDConnection4, "select rowid, * from oc order by rowid");
    f.withVehicle(12, [&] {
        QCOMPARE(Fleet::listRows(f.card->ocList), f.ocFile(12));
        f.button("ocAdd")->click();
        QCOMPARE(f.dialog().windowTitle(), QStringLiteral("Polisa OC"));
        QCOMPARE(f.dialog().LabelPojazd->text(), QStringLiteral("Pojazd: Ford Transit (WE 222)"));
        // A year's cover counts its first day: 2026-03-10 plus one year less one day is
        // 2027-03-09.
        QCOMPARE(f.dialog().EditWazna->date(), QDate(2027, 3, 9)); // a year from today
        // The typed "1234,5" appears in three forms from here on: 1234.50 in the list rows, 1234.5
        // in the file and "1234,50 zł" in the dialog when it is opened again.
        f.typePolicy("15052027", "Ergo Hestia", "EH/2027/5", "1234,5");
        QVERIFY(!f.dialog().isVisible());
        // Sorted, so the check does not depend on where the list puts a new row.
        QCOMPARE(sorted(Fleet::listRows(f.card->ocList)), QStringList({"2026-05-01|TUiR Warta|OC-12|1200.50|12",
                                                                       "2027-05-15|Ergo Hestia|EH/2027/5|1234.50|12"}));
        // Nothing is written before the card's "Ok".
        QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select rowid, * from oc order by rowid"), before);
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select IDAUTA, WAZNADO, UBEZPIECZYCIEL, NRPOLISY, WART from oc "
                                              "where NRPOLISY = 'EH/2027/5'"),
             QStringList{"12|2027-05-15|Ergo Hestia|EH/2027/5|1234.5"});

    f.withVehicle(12, [&] {
        QCOMPARE(f.card->ocList->model()->rowCount(), 2);
        // The buttons work on the current row, so it has to be clicked first. It is found by its
        // policy number, as its position is not fixed.
        clickRow(f.card->ocList, policyRow(f.card->ocList, "EH/2027/5"));
        f.button("ocEdit")->click();
        QCOMPARE(f.dialog().EditUbezp->text(), QStringLiteral("Ergo Hestia"));
        QCOMPARE(f.dialog().EditWartosc->text(), QStringLiteral("1234,50 zł"));
        // The end date is left alone and the amount is typed with a grouping space; the file then
        // holds the number 2000.0.
        f.typePolicy(QString(), "Ergo Hestia SA", "EH/2027/5", "2 000");
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(
        f.fileRows(f.fdb->aDConnection4, "select IDAUTA, UBEZPIECZYCIEL, WART from oc where NRPOLISY = 'EH/2027/5'"),
        QStringList{"12|Ergo Hestia SA|2000.0"});

    f.withVehicle(12, [&] {
        clickRow(f.card->ocList, policyRow(f.card->ocList, "OC-12"));
        f.button("ocDelete")->click();
        QCOMPARE(Fleet::listRows(f.card->ocList), QStringList{"2027-05-15|Ergo Hestia SA|EH/2027/5|2000.00|12"});
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.ocFile(12), QStringList{"2027-05-15|Ergo Hestia SA|EH/2027/5|2000.00|12"});
    // The other vehicles' policies are untouched.
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select count(*) from oc where IDAUTA <> 12"), QStringList{"3"});
    QCOMPARE(f.counter(), QStringLiteral("23")); // every "Ok" of the card advances the counter, as before
    QVERIFY(messages.shown.isEmpty());
}

// Leaves an added and an edited row in oc, a deleted one in ac and an added one in wineta, all
// pending, and then cancels the card. The file must equal its snapshot, the datasets must have
// nothing pending, and a second opening must list the stored rows, which shows that the lists
// forgot the changes as well.
void TestPolicies::cancelOfTheCardDropsPolicyChanges()
{
    RecordingMessages messages;
    Fleet f(true, fleetRows);
    const QString all = "select rowid, * from %1 order by rowid";
    QStringList before;
    for (const PolicyTable& t : policyTables())
        before << f.fileRows(f.fdb->aDConnection4, all.arg(t.table));
    f.withVehicle(11, [&] {
        f.button("ocAdd")->click();
        f.typePolicy("01012028", "Nowy", "N-1", "10");
        clickRow(f.card->ocList, 0);
        f.button("ocEdit")->click();
        f.typePolicy(QString(), "Zmieniony", "Z-1", "20");
        clickRow(f.card->acList, 0);
        f.button("acDelete")->click();
        QCOMPARE(f.card->acList->model()->rowCount(), 0);
        f.button("winetaAdd")->click();
        // The amount may be left empty: the row is accepted and the list grows to one.
        f.typePolicy("01012028", "GDDKiA", "W-1", "");
        QCOMPARE(f.card->winetaList->model()->rowCount(), 1);
        f.card->AdvGlowButton26->click();
    });
    QStringList after;
    for (const PolicyTable& t : policyTables()) {
        after << f.fileRows(f.fdb->aDConnection4, all.arg(t.table));
        // The address difference is the index of t in the table list, and dataset() takes that
        // index. It works only while t is a reference into the same contiguous list that data()
        // points to; a copy in the loop would break it.
        QCOMPARE(f.lists().dataset(&t - policyTables().data()).pendingCount(), 0);
    }
    QCOMPARE(after, before);
    f.withVehicle(11, [&] {
        QCOMPARE(Fleet::listRows(f.card->ocList), f.ocFile(11));
        QCOMPARE(f.card->acList->model()->rowCount(), 1);
        QCOMPARE(f.card->winetaList->model()->rowCount(), 0);
        f.card->AdvGlowButton26->click();
    });
    QVERIFY(messages.shown.isEmpty());
}

void TestPolicies::listsFollowTheOpenVehicle()
{
    Fleet f(true, fleetRows);
    // The counts are for oc, ac, nw and wineta in that order. Vehicles are opened as 11, 13, 12,
    // so the lists have to move both forwards and backwards, and a count can drop to zero and rise
    // again.
    const std::pair<qint64, QList<int>> expected[] = {{11, {2, 1, 0, 0}}, {13, {1, 0, 0, 1}}, {12, {1, 1, 1, 0}}};
    for (const auto& [vehicle, counts] : expected) {
        // The init captures copy the two structured bindings, because before C++20 a lambda cannot
        // capture such names directly.
        f.withVehicle(vehicle, [&, vehicle = vehicle, counts = counts] {
            const DBGrid* grids[] = {f.card->ocList, f.card->acList, f.card->nwList, f.card->winetaList};
            for (int i = 0; i < 4; ++i) {
                // The grids above have to stand in the same order as policyTables(), as one index
                // serves both.
                const PolicyTable& t = policyTables()[i];
                QCOMPARE(grids[i]->model()->rowCount(), counts[i]);
                QCOMPARE(Fleet::listRows(grids[i]),
                         f.fileList(t.table, t.until, t.insurer, t.number, t.value, vehicle));
            }
            // listRows gives the tie as an identifier, but the user sees the registration number.
            // Row 0 exists for each of the three vehicles, since each has an OC policy.
            QCOMPARE(f.lists().shownText(f.card->ocList->model()->index(0, 4)), f.input("NRREJ")->text());
            f.card->AdvGlowButton26->click();
        });
    }
}

// A vehicle added with "Dodaj " gets policies under the identifier it will be stored with; "Anuluj" leaves
// neither.
void TestPolicies::newVehicleGetsItsPolicies()
{
    Fleet f(true, fleetRows);
    // First round, cancelled: the new vehicle starts with empty lists, and the policy added to it
    // must not reach the file. The count of 1 afterwards is the seeded NW-12.
    f.withCard(f.area().AdvGlowButton40, [&] {
        for (const DBGrid* g : {f.card->ocList, f.card->acList, f.card->nwList, f.card->winetaList})
            QCOMPARE(g->model()->rowCount(), 0);
        f.button("nwAdd")->click();
        f.typePolicy("30062027", "Compensa", "NW-20", "80");
        f.card->AdvGlowButton26->click();
    });
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select count(*) from nw"), QStringList{"1"});
    f.withCard(f.area().AdvGlowButton40, [&] {
        // The registration number is on another page than the policy buttons, so the test goes to
        // page 0 to type it and back to 5.
        f.card->PageControl1->setCurrentIndex(0);
        QTest::keyClicks(f.input("NRREJ"), "WE 444");
        f.card->PageControl1->setCurrentIndex(5);
        f.button("nwAdd")->click();
        // The dialog takes the number just typed, though the vehicle is not stored yet; with no
        // make or type entered, the number stands alone without brackets.
        QCOMPARE(f.dialog().LabelPojazd->text(), QStringLiteral("Pojazd: WE 444"));
        f.typePolicy("30062027", "Compensa", "NW-20", "80");
        f.card->AdvGlowButton25->click();
    });
    // The join finds a row only if vehicle and policy were stored under the same identifier. It is
    // 20, the fixture's starting value, so the cancelled round did not use one up.
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select a.id, a.NRREJ, n.NRPOLISY, n.WAZNA from nw n join auta a on "
                                              "a.id = n.IDAUTA where n.NRPOLISY = 'NW-20'"),
             QStringList{"20|WE 444|NW-20|2027-06-30"});
}

// Vehicle 11 has no rows in nw and wineta, so there is nothing to edit or delete. Each click has
// to give one message and open no dialog, and the vignette list has a wording of its own.
void TestPolicies::emptyListAsksToChoose()
{
    RecordingMessages messages;
    Fleet f(true, fleetRows);
    f.withVehicle(11, [&] {
        f.button("nwEdit")->click();
        f.button("nwDelete")->click();
        f.button("winetaEdit")->click();
        QVERIFY(!f.dialog().isVisible());
        f.card->AdvGlowButton26->click();
    });
    QCOMPARE(messages.texts(), QStringList({"Wybierz polisę", "Wybierz polisę", "Wybierz winietę"}));
}

void TestPolicies::amountsInZloty_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused with a message
    QTest::addColumn<QString>("shown");
    QTest::newRow("comma") << "1234,5"
                           << "1234.5" << QString::fromUtf8("1234,50 zł");
    QTest::newRow("grouped, with zł") << QString::fromUtf8("12 345,67 zł") << "12345.67"
                                      << QString::fromUtf8("12\u00a0345,67 zł");
    QTest::newRow("dot") << "99.9"
                         << "99.9" << QString::fromUtf8("99,90 zł");
    // The file holds amounts as floating point numbers, so a whole 250 reads back as "250.0".
    QTest::newRow("whole") << "250"
                           << "250.0" << QString::fromUtf8("250,00 zł");
    // A third decimal is refused, not rounded.
    QTest::newRow("three decimals") << "1,255"
                                    << ""
                                    << "";
    QTest::newRow("words") << "sto"
                           << ""
                           << "";
}

void TestPolicies::amountsInZloty()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    RecordingMessages messages;
    Fleet f(true, fleetRows);
    // Vehicle 13 has no AC policy in the seed, so list row 0 and the query at the end can only be
    // about the amount typed here.
    f.withVehicle(13, [&] {
        f.button("acAdd")->click();
        f.typePolicy("01022027", "Link4", "L-1", typed);
        if (stored.isEmpty()) {
            QCOMPARE(messages.texts(), QStringList{QString::fromUtf8("„%1” nie jest kwotą w złotych. Wpisz wartość z "
                                                                     "najwyżej dwoma miejscami po przecinku, np. "
                                                                     "1 234,50.")
                                                       .arg(typed)});
            // A refusal keeps the dialog open with nothing added to the list; it is cancelled by
            // hand so that the card can still be confirmed.
            QVERIFY(f.dialog().isVisible());
            QCOMPARE(f.card->acList->model()->rowCount(), 0);
            f.dialog().cancelButton()->click();
        } else {
            QCOMPARE(f.lists().shownText(f.card->acList->model()->index(0, 3)), shown);
        }
        // The card is confirmed in the refused case as well, which shows that the refused amount
        // does not slip into the file with its "Ok".
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select WART from ac where IDAUTA = 13"),
             stored.isEmpty() ? QStringList{} : QStringList{stored});
}

void TestPolicies::olderFileKeepsEveryRow_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("extended") << true;
    QTest::newRow("as designed") << false;
}

// A file of an older installation: every row shows in every vehicle's lists, marked as tied to none, and nothing
// in the rows changes until the user ties one with "Edytuj".
void TestPolicies::olderFileKeepsEveryRow()
{
    QFETCH(bool, extended);
    // The registers' own tables (the history of their changes is kept beside them in any case).
    const QString schema = "select name, sql from sqlite_master where name not like 'historia%' order by name";
    QStringList schemaBefore, rowsBefore;
    {
        // The baseline comes from a separate file that gets the same schema and rows but is never
        // opened by the program. The connection is declared after the directory, so it is closed
        // before the directory is removed.
        QTemporaryDir scratch;
        Connection c(QStringLiteral("old"), Connection::Schema::Fleet);
        c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + scratch.filePath("auta.db")});
        c.connect();
        c.exec(QString::fromUtf8(olderRows));
        schemaBefore = AppFixture::fileRows(c, schema);
        for (const PolicyTable& t : policyTables())
            rowsBefore << AppFixture::fileRows(c, QString("select rowid, * from %1 order by rowid").arg(t.table));
    }
    RecordingMessages messages;
    Fleet f(extended, olderRows, false);
    QStringList rowsAfter;
    // Columns are named here instead of using *, because the extended start adds IDAUTA to these
    // tables. The four names in this order are the whole of an older row, so the result still
    // compares with the snapshot.
    for (const PolicyTable& t : policyTables())
        rowsAfter << f.fileRows(f.fdb->aDConnection4, QString("select rowid, %1, %2, %3, %4 from %5 order by rowid")
                                                          .arg(t.until, t.insurer, t.number, t.value, t.table));
    QCOMPARE(rowsAfter, rowsBefore);
    if (!extended) {
        QCOMPARE(f.fileRows(f.fdb->aDConnection4, schema), schemaBefore); // not even a column is added
        f.withVehicle(11, [&] {
            QCOMPARE(f.card->ocList->model()->rowCount(), 2);
            f.card->AdvGlowButton26->click();
        });
        QVERIFY(messages.shown.isEmpty());
        return;
    }
    // The column was added but left null: no row is assigned to a vehicle on the user's behalf.
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select count(*) from oc where IDAUTA is not null"), QStringList{"0"});
    // Rows tied to no vehicle belong to each vehicle's list, so 11 and 12 both see the two OC
    // policies and the one vignette.
    for (qint64 vehicle : {11, 12})
        f.withVehicle(vehicle, [&] {
            QCOMPARE(f.card->ocList->model()->rowCount(), 2);
            QCOMPARE(f.card->winetaList->model()->rowCount(), 1);
            QCOMPARE(f.lists().shownText(f.card->ocList->model()->index(1, 4)), QStringLiteral("nieprzypisana"));
            f.card->AdvGlowButton26->click();
        });

    // Vehicle 12 takes the second OC policy.
    f.withVehicle(12, [&] {
        clickRow(f.card->ocList, 1);
        f.button("ocEdit")->click();
        QCOMPARE(f.dialog().LabelPojazd->text(),
                 QString::fromUtf8("Ta pozycja nie jest przypisana do żadnego pojazdu. „Ok” przypisze ją do pojazdu "
                                   "Ford (WE 222)."));
        QCOMPARE(f.dialog().EditWazna->date(), QDate(2026, 5, 1));
        // No field is changed: "Ok" alone ties the row. The list names WE 222 at once, while the
        // file follows with the card's "Ok".
        f.dialog().okButton()->click();
        QCOMPARE(f.lists().shownText(f.card->ocList->model()->index(1, 4)), QStringLiteral("WE 222"));
        f.card->AdvGlowButton25->click();
    });
    // The empty field in "1||2026-04-01" is the null IDAUTA of the policy that was not touched.
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select rowid, IDAUTA, WAZNADO, NRPOLISY, WART from oc order by rowid"),
             QStringList({"1||2026-04-01|OC-1|1500.0", "2|12|2026-05-01|OC-2|1200.5"}));
    // OC-2 now belongs to vehicle 12 and has left the list of 11; OC-1 is still shown there with
    // an empty tie.
    f.withVehicle(11, [&] {
        QCOMPARE(Fleet::listRows(f.card->ocList), QStringList{"2026-04-01|PZU SA|OC-1|1500.00|"});
        f.card->AdvGlowButton26->click();
    });
    QVERIFY(messages.shown.isEmpty());
}

// A backup of an older installation restored into one with the extended features: its tables gain the tie column
// again and the card ties its rows.
void TestPolicies::restoredOlderFileIsTiedAgain()
{
    RecordingMessages messages;
    // The archive lies outside both fixtures' own directories, so it outlasts the first Fleet,
    // which is gone before the second one is built.
    QTemporaryDir out;
    const QString archive = out.filePath("stara.zip");
    {
        Fleet older(false, olderRows, false);
        QVERIFY(older.gl->dataBackup()->backUpTo(archive));
    }
    // Starts with tables that already have IDAUTA; the restore replaces them with tables that lack
    // it, so the column has to be added once more while the program is running.
    Fleet f(true, fleetRows);
    QVERIFY(f.gl->dataBackup()->restoreFrom(archive));
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select count(*) from pragma_table_info('oc') where name = 'IDAUTA'"),
             QStringList{"1"});
    f.withVehicle(11, [&] {
        QCOMPARE(f.card->ocList->model()->rowCount(), 2);
        clickRow(f.card->ocList, 0);
        f.button("ocEdit")->click();
        f.dialog().okButton()->click();
        f.card->AdvGlowButton25->click();
    });
    // The numbers OC-1 and OC-2 come from the backup, not from fleetRows, so they also prove that
    // the restore took place. Just the row confirmed in the dialog is tied.
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select NRPOLISY, ifnull(IDAUTA, '') from oc order by rowid"),
             QStringList({"OC-1|11", "OC-2|"}));
}

void TestPolicies::lowerMileageAsks_data()
{
    QTest::addColumn<qint64>("vehicle");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("stored");
    // %1 is the mileage typed and %2 the one stored. The stored column of the rows below reads
    // "mileage|reading date", an empty date meaning that nothing was written.
    const QString question = QString::fromUtf8("Przebieg %1 km jest mniejszy niż ostatnio zapisany (%2 km). Zapisać "
                                               "mniejszy przebieg?");
    QTest::newRow("higher") << qint64(11) << "121500" << true << QStringList{} << "121500|2026-03-10";
    QTest::newRow("lower, kept") << qint64(11) << "12000" << true
                                 << QStringList{question.arg("12\u00a0000", "120\u00a0000")} << "12000|2026-03-10";
    // The seeded mileage is the text "80 500", with a space, and still counts as 80500, so 80 000
    // is lower. After the refusal the text is unchanged, space included, and the reading date is
    // still empty.
    QTest::newRow("lower, refused") << qint64(12) << "80 000 km" << false
                                    << QStringList{question.arg("80\u00a0000", "80\u00a0500")} << "80 500|";
    // Vehicle 13 has a null mileage; with nothing to compare against, even 5 raises no question.
    QTest::newRow("first reading") << qint64(13) << "5" << true << QStringList{} << "5|2026-03-10";
}

void TestPolicies::lowerMileageAsks()
{
    QFETCH(qint64, vehicle);
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    QFETCH(QStringList, asked);
    QFETCH(QString, stored);
    RecordingMessages messages;
    // Queued before the card opens, because the question comes up inside the click on "Ok". In the
    // rows that ask nothing the answer simply stays in the queue.
    messages.answers.enqueue(answer ? QMessageBox::Ok : QMessageBox::Cancel);
    Fleet f(true, fleetRows);
    f.withVehicle(vehicle, [&] {
        f.card->PageControl1->setCurrentIndex(2);
        retype(f.input("PRZEBIEG"), typed);
        QCOMPARE(f.input<DBDatePicker>("DATAPRZEBIEGU")->value(), QDate(2026, 3, 10)); // read today
        f.card->AdvGlowButton25->click();
        QCOMPARE(messages.texts(), asked);
        // Refusing the lower mileage stops the storing and leaves the card open on the page with
        // the field, ready for correction.
        QCOMPARE(f.card->isVisible(), !answer);
        if (!answer) {
            QCOMPARE(f.card->PageControl1->currentIndex(), 2);
            f.card->AdvGlowButton26->click();
        }
    });
    QCOMPARE(
        f.fileRows(
            f.fdb->aDConnection4,
            QString("select ifnull(PRZEBIEG, ''), ifnull(DATAPRZEBIEGU, '') from auta where id = %1").arg(vehicle)),
        QStringList{stored});
    // The register lists what the file holds.
    const QStringList shown =
        gridRows(f.area().DBGrid6).filter(QString("|WE %1|").arg(QString(3, QChar(int('0' + vehicle % 10)))));
    // The filter repeats the last digit of the id three times, as the seeded numbers do: 12 gives
    // "|WE 222|", which must match exactly one row.
    QCOMPARE(shown.size(), 1);
    // Field 6, counted from zero, is the mileage in the grid row; it is compared with the part of
    // stored before the bar.
    QCOMPARE(shown[0].section('|', 6, 6), stored.section('|', 0, 0));
}

void TestPolicies::inspectionIsStored()
{
    Fleet f(true, fleetRows);
    QDate picked;
    f.withVehicle(13, [&] {
        f.card->PageControl1->setCurrentIndex(2);
        auto* reading = f.input<DBDatePicker>("DATAPRZEBIEGU");
        pickDate(reading, -3); // a reading of earlier days stays as picked when the mileage is typed after it
        picked = reading->value();
        // If the picked day were today, the check after typing the mileage could not tell a kept
        // date from one filled in anew.
        QVERIFY(picked.isValid() && picked != Clock::today());
        retype(f.input("PRZEBIEG"), "1000");
        QCOMPARE(reading->value(), picked);
        auto* inspection = f.input<DBDatePicker>("BADANIEDO");
        // Focus arrives as if by the Tab key, and the date is typed as digits without dots:
        // 31082026 is stored as 2026-08-31.
        inspection->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(inspection, "31082026");
        f.card->AdvGlowButton25->click();
    });
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select PRZEBIEG, DATAPRZEBIEGU, BADANIEDO from auta where id = 13"),
             QStringList{"1000|" + picked.toString(Qt::ISODate) + "|2026-08-31"});
    f.withVehicle(13, [&] {
        QCOMPARE(f.input<DBDatePicker>("BADANIEDO")->value(), QDate(2026, 8, 31));
        f.card->AdvGlowButton26->click();
    });
}

void TestPolicies::typedOverAStoredDate_data()
{
    QTest::addColumn<QString>("input"); // "EditWazna": the OC-12 policy's "Ważna do"; otherwise a date of the card
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("stored"); // "refused": the dialog stays, nothing changes
    // Steps are played in order by dateSteps: "tab", "ctrl+a" and "del" are keys, "click:7" a
    // click at a position, and other text is typed. In 01.05.2026 position 7 falls in the year, so
    // typing 2027 there gives 2027-05-01 with day and month kept.
    const struct {
        const char* name;
        QStringList steps;
        const char* stored;
    } ways[] = {
        {"a date with dots over the date", {"tab", "26.12.2026"}, "2026-12-26"},
        {"another month and year", {"tab", "16.03.2027"}, "2027-03-16"},
        {"Ctrl+A, without dots", {"ctrl+a", "26122026"}, "2026-12-26"},
        {"a click in the year", {"click:7", "2027"}, "2027-05-01"},
        {"31 February", {"ctrl+a", "31.02.2027"}, "refused"},
        {"emptied", {"ctrl+a", "del"}, ""},
    };
    // Three inputs with six ways each give 18 rows. One set of expected dates fits all, because
    // each input starts from 2026-05-01.
    for (const char* input : {"EditWazna", "BADANIEDO", "DATAREJ"})
        for (const auto& way : ways)
            QTest::addRow("%s: %s", input, way.name) << input << way.steps << way.stored;
}

// A date typed over a stored one, in the policy dialog and on the card: what the input showed at "Ok" is what the
// file holds and the list shows; a text that is no date is refused where it was typed.
void TestPolicies::typedOverAStoredDate()
{
    QFETCH(QString, input);
    QFETCH(QStringList, steps);
    QFETCH(QString, stored);
    RecordingMessages messages;
    Fleet f(true, fleetRows);
    // Gives the two card dates the end date OC-12 already has. The statement bypasses the dataset,
    // so the refresh after it is needed for the card to show them.
    f.fdb->aDConnection4.exec("UPDATE auta SET DATAREJ = '2026-05-01', BADANIEDO = '2026-05-01' WHERE id = 12");
    f.fdb->adauta.refresh();
    const bool policy = input == "EditWazna";
    const char* select = policy ? "select ifnull(WAZNADO, '') from oc where NRPOLISY = 'OC-12'"
                                : "select ifnull(%1, '') from auta where id = 12";
    const QString sql = QString::fromLatin1(select).arg(input);
    // A snapshot of the policies and vehicles not being edited, compared again at the end to show
    // that the typed date went to one row only.
    const QStringList others = f.fileRows(f.fdb->aDConnection4, "select * from oc where NRPOLISY <> 'OC-12'") +
                               f.fileRows(f.fdb->aDConnection4, "select * from auta where id <> 12");
    QString shown;
    bool refusedWhereTyped = false;
    f.withVehicle(12, [&] {
        DateInput* date = nullptr;
        if (policy) {
            clickRow(f.card->ocList, policyRow(f.card->ocList, "OC-12"));
            f.button("ocEdit")->click();
            QTRY_VERIFY(f.dialog().isVisible());
            date = f.dialog().EditWazna;
        } else {
            date = f.input<DBDatePicker>(input.toLatin1().constData());
            // The two card dates need not be on the same page, so the page holding the input is
            // searched for and brought to the front before typing.
            for (int i = 0; i < f.card->PageControl1->count(); ++i)
                if (f.card->PageControl1->widget(i)->isAncestorOf(date))
                    f.card->PageControl1->setCurrentIndex(i);
        }
        QCOMPARE(date->displayText(), QStringLiteral("01.05.2026"));
        dateSteps(date, steps);
        // Read before "Ok", while the input still shows what the user left in it.
        shown = date->displayText();
        if (policy) {
            f.dialog().okButton()->click();
            refusedWhereTyped = f.dialog().isVisible();
            if (refusedWhereTyped) {
                f.dialog().cancelButton()->click();
                return; // the card's Anuluj
            }
            // An emptied date gives a list row that starts with the bar before the insurer, hence
            // the search for "|TUiR".
            QVERIFY(sorted(Fleet::listRows(f.card->ocList)).join('\n').contains(stored.isEmpty() ? "|TUiR" : stored));
        }
        f.card->AdvGlowButton25->click();
        // For a date on the card itself the refusal shows in the card staying open, as for the
        // policy it showed in the dialog.
        refusedWhereTyped = refusedWhereTyped || f.card->isVisible();
    });
    if (stored == "refused") {
        QVERIFY(refusedWhereTyped);
        QCOMPARE(f.fileRows(f.fdb->aDConnection4, sql), QStringList{"2026-05-01"});
        QCOMPARE(messages.shown.size(), 1);
        // The text names the impossible day itself, and the size check above makes sure the user
        // is told once.
        QVERIFY2(messages.last().contains(QStringLiteral("Nie ma dnia 31.02.2027")), qPrintable(messages.last()));
    } else {
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(f.fileRows(f.fdb->aDConnection4, sql), QStringList{stored});
        // Underscores stand for unfilled places, so an emptied input is left with its two dots. A
        // filled one must show the stored date as day, month, year: 2026-12-26 as 26.12.2026.
        QCOMPARE(shown.remove('_'), stored.isEmpty() ? QStringLiteral("..")
                                                     : QDate::fromString(stored, Qt::ISODate).toString("dd.MM.yyyy"));
    }
    QCOMPARE(f.fileRows(f.fdb->aDConnection4, "select * from oc where NRPOLISY <> 'OC-12'") +
                 f.fileRows(f.fdb->aDConnection4, "select * from auta where id <> 12"),
             others);
}

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp file;
// without it the class would have no meta-object and would not link.
QTEST_MAIN(TestPolicies)
#include "tst_policies.moc"
