/*
 * Drives the personnel register through its own buttons, grids and dialogs, then reads the
 * database with plain SQL to see what was really stored. A test builds an Employees fixture,
 * usually seeded with rows, registers through whenShown what is to happen in a dialog, and only
 * then clicks the button that opens it. The checks after the click compare up to four views of the
 * same data: the table, the dataset, the grid and the recorded messages. The fixture pins today's
 * date, so default dates are known values. Expectations about identifiers split on onServer(),
 * because files and servers move the counter at different moments.
 */
#include "appfixture.h"
#include "clock.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "recordingmessages.h"
#include "userinput.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

namespace
{

// Owns the four dialogs on top of the window and database that come from AppFixture. The
// constructor order matters: date, seed, dialogs, start, work area. Members of this struct are
// destroyed before the base, so the dialogs go while the database and window they were built with
// still exist.
struct Employees : AppFixture {
    explicit Employees(const QString& seed = {}) : AppFixture(Editions::halvik)
    {
        // Set before anything else is built, so whatever asks for today gets 15 March 2026.
        // addAbsence and absenceListsUsedWithRows expect exactly this date in records confirmed
        // without typing.
        Clock::setToday(QDate(2026, 3, 15));
        // The rows go in before start(), so the tests find them in the lists without a re-read.
        // Without a seed the register stays empty, which is what emptyRegister and identifiers
        // rely on.
        if (!seed.isEmpty())
            AppFixture::seed(QStringLiteral("halvik.db"), seed);
        dprac = std::make_unique<Tdprac>(*fdb, gl.get());
        spozn = std::make_unique<Tspozn>(*fdb, gl.get());
        l44 = std::make_unique<Tl44>(*fdb, gl.get());
        urlopy1 = std::make_unique<Turlopy1>(*fdb, gl.get());
        // Only lends plain pointers to start(); ownership stays with the unique_ptr members below.
        Dialogs d;
        d.dprac = dprac.get();
        d.spozn = spozn.get();
        d.l44 = l44.get();
        d.urlopy1 = urlopy1.get();
        start(d);
        gl->showWorkArea(1); // the absence lists are filtered from here on
    }
    // The date is static state that outlives the fixture. Putting back a null date keeps 15 March
    // 2026 from leaking into whatever runs next in this process.
    ~Employees() { Clock::setToday({}); }
    EmployeesArea& area() { return *gl->employees(); }
    // Gives one string per row with the columns joined by a bar, as in "7|korek". An empty last
    // column leaves a trailing bar, as in "7|2026-03-15|".
    QStringList rows(const QString& sql) { return stored(fdb->adConnection1, sql); }
    // Adds an employee with nothing but a name. The steps for the dialog are registered before the
    // click, because the dialog is filled in and confirmed while the click is being handled;
    // callers check the result right after this returns.
    void addEmployee(const QString& name)
    {
        whenShown(dprac.get(), [this, name] {
            QTest::keyClicks(dprac->DBEdit1, name);
            dprac->okButton()->click();
        });
        area().AdvGlowButton3->click();
    }
    // Makes an employee current by moving the shared dataset itself, not by clicking in the grid.
    // The position left behind is the result, and with two equal names the first one wins.
    void pickEmployee(const QString& name)
    {
        Dataset& d = fdb->adprac;
        for (d.first(); !d.eof(); d.next())
            if (d.fieldValue("NAZWISKOIMIE").toString() == name)
                return;
        // Reached when the loop ran to the end without a match. QFAIL records the failure and
        // leaves this helper; the calling test is not left by it.
        QFAIL("no such employee");
    }
    std::unique_ptr<Tdprac> dprac;
    std::unique_ptr<Tspozn> spozn;
    std::unique_ptr<Tl44> l44;
    std::unique_ptr<Turlopy1> urlopy1;
};

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for the test of the same name. Each test builds its own Employees, so none depends on
// rows another one stored.
class TestEmployees : public QObject
{
    Q_OBJECT
private slots:
    // This is Qt Test's global data: the tests are repeated for each row of this table, combined
    // with their own rows. The three rows of emptyRegister therefore run three times per backend.
    void initTestCase_data() { RegisterBackends::table(); }
    // Runs before each test and each of its data rows, so the backend is settled before the test
    // body constructs its fixture.
    void init() { m_backends.choose(); }
    void layout();
    void emptyRegister_data();
    void emptyRegister();
    void addAndCancelLeavesNoRow();
    void identifiers();
    void refusedValueKeepsTheDialogOpen();
    void deleteKeepsAbsenceRecords();
    void listsFollowTheCurrentEmployee();
    void addAbsence_data();
    void addAbsence();
    void editAndDeleteRules_data();
    void editAndDeleteRules();
    void editLateness();
    void usedWithRows();
    void dialogsOpenOnTheirFirstInput_data();
    void dialogsOpenOnTheirFirstInput();
    void typedDates_data();
    void typedDates();
    void absenceListsUsedWithRows_data();
    void absenceListsUsedWithRows();
    void textFromAssistiveTechnologyIsStored();

private:
    RegisterBackends m_backends;
};

// Pins the visible structure: column titles, tab order, initial tab, hidden button and panel
// width. The titles are collected from the model, so the comparison covers their number and order
// as well as their words.
void TestEmployees::layout()
{
    Employees f;
    QStringList titles;
    for (int c = 0; c < f.area().DBGrid1->model()->columnCount(); ++c)
        titles << f.area().DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"NAZWISKO I IMIĘ", "STANOWISKO", "DATA ZATRUDNIENIA", "DATA KOŃCA UMOWY", "URLOP"}));
    QTabWidget* tabs = f.area().PageControl2;
    // The width is meaningful only after the window has been given its size and shown, since
    // layouts place their widgets then. The 427 below belongs to a window 1280 wide.
    f.gl->resize(1280, 760);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    QCOMPARE(tabs->width(), 427);
    // Joining the three labels checks their words and their order in one comparison.
    QCOMPARE(tabs->tabText(0) + tabs->tabText(1) + tabs->tabText(2), QStringLiteral("SpóźnieniaL4Urlopy"));
    QCOMPARE(tabs->currentIndex(), 0);
    // isHidden() is true for a widget hidden explicitly, not for one whose parent is out of view.
    // "DrukujL4" sits on a tab that is not current, so isVisible() would be false for it as well
    // and could not tell the two buttons apart.
    QVERIFY(tabs->findChild<QPushButton*>("DrukujSpóźnienia")->isHidden());
    QVERIFY(!tabs->findChild<QPushButton*>("DrukujL4")->isHidden());
    QCOMPARE(f.area().DBAdvGrid3->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("DATA ROZPOCZĘCIA"));
    QCOMPARE(f.dprac->windowTitle(), QStringLiteral("Pracownik"));
    // The focus follows the layout, row by row: tst_dialogkeys walks it with Tab.
}

// Three ways to reach for an employee when there is none. The action word selects the branch in
// the test, with anything other than "edit" or "delete" taken as the double-click.
void TestEmployees::emptyRegister_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Edytuj pracownika") << "edit";
    QTest::newRow("Usuń pracownika") << "delete";
    QTest::newRow("double-click") << "double";
}

void TestEmployees::emptyRegister()
{
    QFETCH(QString, action);
    // Created before the fixture, so a message shown while the window starts would also land in
    // the list and break the exact comparison below.
    RecordingMessages messages;
    Employees f;
    if (action == "edit")
        f.area().AdvGlowButton5->click();
    else if (action == "delete")
        f.area().AdvGlowButton4->click();
    else
        emit f.area().DBGrid1->rowDoubleClicked();
    // Compares the whole list, so a second message fails the test just as a missing one does.
    QCOMPARE(messages.texts(), QStringList{"Wybierz pracownika"});
    QVERIFY(!f.dprac->isVisible());
}

// A name is typed before "Anuluj" so that there is an edited row to abandon, not merely an
// untouched one.
void TestEmployees::addAndCancelLeavesNoRow()
{
    Employees f;
    f.whenShown(f.dprac.get(), [&] {
        QTest::keyClicks(f.dprac->DBEdit1, "Nowak Jan");
        f.dprac->cancelButton()->click();
    });
    f.area().AdvGlowButton3->click();
    // The table and the dataset are asked separately: a row dropped from the database could still
    // linger in the dataset that feeds the grid.
    QCOMPARE(f.rows("select count(*) from pracownicy"), QStringList{"0"});
    QCOMPARE(f.fdb->adprac.recordCount(), 0);
    // A server takes the identifier when the row is added, and keeps it taken when the row is abandoned.
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("1"));
}

// On a file the counter goes 1, 2, 3 with two employees added, the confirmed edit makes it 4, and
// Zieba Adam takes 4 and leaves 5. On a server the edit does not count, so he takes 3 and leaves
// 4.
void TestEmployees::identifiers()
{
    Employees f;
    f.addEmployee("Nowak Jan");
    f.addEmployee("Kowalska Ewa");
    QCOMPARE(f.rows("select id, NAZWISKOIMIE from pracownicy order by id"),
             QStringList({"1|Nowak Jan", "2|Kowalska Ewa"}));
    // An edit confirmed with Ok moves the counter too: the next one skips a value.
    f.pickEmployee("Nowak Jan");
    // Ok is pressed with no field changed, so the step in the counter comes from confirming alone.
    f.whenShown(f.dprac.get(), [&] { f.dprac->okButton()->click(); });
    f.area().AdvGlowButton5->click();
    QCOMPARE(f.fdb->adprac.currentRow(), 0); // re-read: the first employee is current
    f.addEmployee("Zieba Adam");
    if (f.onServer()) { // where two desks take identifiers, an edit leaves the counter alone
        QCOMPARE(f.rows("select id from pracownicy order by id"), QStringList({"1", "2", "3"}));
        QCOMPARE(f.counter(), QStringLiteral("4"));
    } else {
        QCOMPARE(f.rows("select id from pracownicy order by id"), QStringList({"1", "2", "4"}));
        QCOMPARE(f.counter(), QStringLiteral("5"));
    }
}

// The refusal and the correction both happen inside one opening of the dialog, which is why the
// checks stand in the callback: by the time the click on the add button returns, the dialog has
// been accepted.
void TestEmployees::refusedValueKeepsTheDialogOpen()
{
    RecordingMessages messages;
    Employees f;
    f.whenShown(f.dprac.get(), [&] {
        QTest::keyClicks(f.dprac->DBEdit1, "Nowak Jan");
        QTest::keyClicks(f.dprac->DBEdit2, "dwadziescia");
        f.dprac->okButton()->click();
        QCOMPARE(messages.texts(),
                 QStringList{"„dwadziescia” nie jest poprawną liczbą całkowitą dla pola „Liczba dni urlopu”."});
        QVERIFY(f.dprac->isVisible());
        QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("2") : QStringLiteral("1")); // taken at "Dodaj" there
        // keyClicks adds to what is already there. Without clearing, the field would hold the
        // refused word together with 26.
        f.dprac->DBEdit2->clear();
        QTest::keyClicks(f.dprac->DBEdit2, "26");
        f.dprac->okButton()->click();
    });
    f.area().AdvGlowButton3->click();
    // typeof tells the number 26 from the text '26', which would look the same in the joined row.
    QCOMPARE(f.rows("select NAZWISKOIMIE, URLOP, typeof(URLOP) from pracownicy"), QStringList{"Nowak Jan|26|integer"});
}

// Deleting an employee removes the row in pracownicy and nothing else. The lateness of employee 7
// stays in its table with its idprac, although no employee carries that number any more.
void TestEmployees::deleteKeepsAbsenceRecords()
{
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (7, 'Nowak Jan');"
                "INSERT INTO spoznienia VALUES (7, '2026-01-02', 'korek');"
                "INSERT INTO urlopy VALUES (7, '2026-02-01', '2026-02-05')");
    // Shows that the record was listed before the deletion, so the zero at the end is a change and
    // not the starting state.
    QCOMPARE(f.fdb->adspoz.recordCount(), 1);
    f.area().AdvGlowButton4->click();
    QCOMPARE(f.rows("select count(*) from pracownicy"), QStringList{"0"});
    QCOMPARE(f.rows("select idprac, OPIS from spoznienia"), QStringList{"7|korek"});
    QCOMPARE(f.fdb->adspoz.recordCount(), 0); // shown under nobody
}

// Follows the filters of the three absence datasets while the current employee changes by click
// and by keyboard. The seed gives employees 3 and 7 different sets of records, so a filter that
// stayed behind shows in the counts too.
void TestEmployees::listsFollowTheCurrentEmployee()
{
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (3, 'A'), (7, 'B'), (NULL, 'Bez numeru');"
                "INSERT INTO spoznienia VALUES (3, '2026-01-02', 'a'), (7, '2026-01-03', 'b');"
                "INSERT INTO zwolnienia VALUES (7, '2026-01-05', '2026-01-09', '5');"
                "INSERT INTO urlopy VALUES (3, '2026-02-01', '2026-02-05')");
    // At start: the first employee's records.
    QCOMPARE(f.fdb->adspoz.filter(), QStringLiteral("idprac=3"));
    // Sick leaves refer to the employee through the column id, the other two tables through
    // idprac, hence the different filter text.
    QCOMPARE(f.fdb->adl4.filter(), QStringLiteral("id=3"));
    QCOMPARE(f.fdb->adurlopy.filter(), QStringLiteral("idprac=3"));
    QCOMPARE(f.fdb->adurlopy.recordCount(), 1);

    // A click on employee 7.
    DBGrid* grid = f.area().DBGrid1;
    f.gl->showWorkArea(1);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // grid. The window must be on screen first, otherwise the row has no settled place to click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    QCOMPARE(f.fdb->adspoz.filter(), QStringLiteral("idprac=7"));
    QCOMPARE(f.fdb->adl4.filter(), QStringLiteral("id=7"));
    QCOMPARE(f.fdb->adurlopy.filter(), QStringLiteral("idprac=7"));
    // Employee 7 has one sick leave and no vacation, while employee 3 has the reverse. One and
    // zero here mean the rows were filtered anew, not just the filter text replaced.
    QCOMPARE(f.fdb->adl4.recordCount(), 1);
    QCOMPARE(f.fdb->adurlopy.recordCount(), 0);

    // An employee without an identifier keeps the previous filters.
    QTest::keyClick(grid, Qt::Key_Down);
    // Proves that the key did move to the third row. Without this, an unchanged filter could
    // simply mean that the selection never left employee 7.
    QCOMPARE(f.fdb->adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Bez numeru"));
    QCOMPARE(f.fdb->adspoz.filter(), QStringLiteral("idprac=7"));

    // The keyboard moves the lists along.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(f.fdb->adspoz.filter(), QStringLiteral("idprac=3"));
}

// The expected row is what an absence holds when its dialog is confirmed untouched: the current
// employee's number and the fixture's date. Lateness and sick leave end in a bar because their
// last column stays empty; a vacation has no such column.
void TestEmployees::addAbsence_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("stored");
    QTest::newRow("lateness") << "AdvGlowButton20"
                              << "select idprac, DATA, OPIS from spoznienia"
                              << "7|2026-03-15|";
    QTest::newRow("sick leave") << "AdvGlowButton23"
                                << "select id, DATAROZ, DATAZAK, ILEDNI from zwolnienia"
                                << "7|2026-03-15|2026-03-15|";
    QTest::newRow("vacation") << "AdvGlowButton31"
                              << "select idprac, od, do from urlopy"
                              << "7|2026-03-15|2026-03-15";
}

void TestEmployees::addAbsence()
{
    QFETCH(QString, button);
    QFETCH(QString, sql);
    QFETCH(QString, stored);
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (7, 'Nowak Jan')");
    // The three dialogs have different types, so each branch is cast to a common pointer for the
    // conditional to compile. Any button other than the first two leads to the vacation dialog.
    QDialog* dialog = button == "AdvGlowButton20"   ? static_cast<QDialog*>(f.spozn.get())
                      : button == "AdvGlowButton23" ? static_cast<QDialog*>(f.l44.get())
                                                    : static_cast<QDialog*>(f.urlopy1.get());
    // The confirming button is looked up by object name inside this dialog only, so a button of
    // the same name elsewhere in the window is not picked up.
    f.whenShown(dialog, [dialog] { dialog->findChild<QPushButton*>("AdvGlowButton1")->click(); });
    f.area().PageControl2->findChild<QPushButton*>(button)->click();
    // A list with one element also checks that a single row was added.
    QCOMPARE(f.rows(sql), QStringList{stored});
}

// Of the six buttons only the lateness edit speaks up when nothing is selected; the other five are
// expected to do nothing and say nothing.
void TestEmployees::editAndDeleteRules_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("lateness edit") << "AdvGlowButton21" << QStringList{"Wybierz spóźnienie do edycji"};
    QTest::newRow("sick leave edit") << "AdvGlowButton24" << QStringList{};
    QTest::newRow("vacation edit") << "AdvGlowButton32" << QStringList{};
    QTest::newRow("lateness delete") << "AdvGlowButton22" << QStringList{};
    QTest::newRow("sick leave delete") << "AdvGlowButton25" << QStringList{};
    QTest::newRow("vacation delete") << "AdvGlowButton33" << QStringList{};
}

// The only lateness belongs to number 8, which is not the current employee. It exists in the table
// but not in the list, so a button acting on the table instead of the filtered list would be
// noticed.
void TestEmployees::editAndDeleteRules()
{
    QFETCH(QString, button);
    QFETCH(QStringList, messages);
    RecordingMessages shown;
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (7, 'Nowak Jan');"
                "INSERT INTO spoznienia VALUES (8, '2026-01-02', 'cudze')");
    f.area().PageControl2->findChild<QPushButton*>(button)->click(); // the lists of employee 7 are empty
    QCOMPARE(shown.texts(), messages);
    QCOMPARE(f.rows("select count(*) from spoznienia"), QStringList{"1"});
}

// Edits the first lateness and the sick leave, then deletes the first lateness. The second
// lateness, 'zaspał', has to come through both steps unchanged.
void TestEmployees::editLateness()
{
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (7, 'Nowak Jan');"
                "INSERT INTO spoznienia VALUES (7, '2026-01-02', 'korek'), (7, '2026-01-09', 'zaspał');"
                "INSERT INTO zwolnienia VALUES (7, '2026-01-05', '2026-01-09', '5')");
    f.whenShown(f.spozn.get(), [&] {
        QCOMPARE(f.spozn->editOPIS->text(), QStringLiteral("korek"));
        // The typing lands after the loaded text, giving "korek na moscie"; the existing
        // description is extended, not replaced.
        QTest::keyClicks(f.spozn->editOPIS, " na moscie");
        f.spozn->okButton()->click();
    });
    f.area().AdvGlowButton21->click();
    f.whenShown(f.l44.get(), [&] {
        // Without clearing, the 4 would join the stored 5 instead of replacing it.
        f.l44->editILEDNI->clear();
        QTest::keyClicks(f.l44->editILEDNI, "4");
        f.l44->okButton()->click();
    });
    f.area().AdvGlowButton24->click(); // sick leaves are edited too
    QCOMPARE(f.rows("select DATA, OPIS from spoznienia order by rowid"),
             QStringList({"2026-01-02|korek na moscie", "2026-01-09|zaspał"}));
    QCOMPARE(f.rows("select ILEDNI from zwolnienia"), QStringList{"4"});
    // No row is clicked between the edit and this deletion: the edited record is still current, so
    // 'korek na moscie' goes and 'zaspał' remains.
    f.area().AdvGlowButton22->click();
    QCOMPARE(f.rows("select OPIS from spoznienia"), QStringList{"zaspał"});
}

namespace
{

// The identifiers are written directly, so the counter has to be set by tests that look at it.
// Contract end and URLOP are left out on purpose of the comparison with the grid: empty cells must
// agree as well.
const char* const threeEmployees =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, forma, DATAZAT) VALUES (1, 'Adamska Anna', 'Księgowa', '2020-01-10'),"
    " (2, 'Borek Jan', 'Magazynier', '2021-06-01'), (3, 'Cichy Piotr', 'Kierowca', '2019-03-04');";

} // namespace

// The register with rows in it: add, add and "Anuluj", typing into an existing record (also a picked date),
// deleting the middle row; the grid and the file agree all along.
void TestEmployees::usedWithRows()
{
    Employees f(threeEmployees);
    // Starts well above the seeded 1 to 3. On a file the counter then goes 11 after the addition,
    // 11 after "Anuluj" and 12 after the edit; on a server it goes 11, 12, and stays at 12. Both
    // arrive at 12, so that later check needs no branch.
    f.setCounter(10);
    f.gl->showWorkArea(1);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    DBGrid* grid = f.area().DBGrid1;
    // Selects the grid's columns in the grid's order and writes dates as day.month.year, so that
    // rows from both sides can be compared as plain strings.
    const QString fileSql = "select NAZWISKOIMIE, forma, strftime('%d.%m.%Y', DATAZAT), "
                            "strftime('%d.%m.%Y', DATAKONCAUMOWY), URLOP from pracownicy";
    // The invariant checked after each step: same rows in grid and table, same current row in grid
    // and dataset, no identifier used twice. Both lists are sorted first, since the select states
    // no order and only the content matters here.
    auto agree = [&] {
        QCOMPARE(sorted(gridRows(grid)), sorted(f.rows(fileSql)));
        QCOMPARE(grid->currentIndex().row(), f.fdb->adprac.currentRow());
        QVERIFY(unique(f.rows("select id from pracownicy")));
    };

    f.addEmployee("Dudek Ewa");
    QCOMPARE(f.rows("select id from pracownicy where NAZWISKOIMIE = 'Dudek Ewa'"), QStringList{"10"});
    QCOMPARE(f.counter(), QStringLiteral("11"));
    agree();

    f.whenShown(f.dprac.get(), [&] {
        QTest::keyClicks(f.dprac->DBEdit1, "Porzucony Adam");
        f.dprac->cancelButton()->click();
    });
    f.area().AdvGlowButton3->click();
    QCOMPARE(f.counter(), f.onServer() ? QStringLiteral("12") : QStringLiteral("11")); // the server's is taken
    QCOMPARE(f.fdb->adprac.recordCount(), 4);
    agree();

    // The middle employee: the whole new text is stored, and the picked date too.
    clickRow(grid, 1);
    f.whenShown(f.dprac.get(), [&] {
        // retype replaces the stored 'Magazynier' as a whole, whereas keyClicks would add to it.
        retype(f.dprac->DBEdit4, "Kierownik");
        // Moves the date three days on: from 1 June to 4 June 2021, which the next line confirms
        // before Ok stores it.
        pickDate(f.dprac->AdvDBDateTimePicker1, 3);
        QCOMPARE(f.dprac->AdvDBDateTimePicker1->value(), QDate(2021, 6, 4));
        f.dprac->okButton()->click();
    });
    f.area().AdvGlowButton5->click();
    QCOMPARE(f.rows("select forma, DATAZAT from pracownicy where id = 2"), QStringList{"Kierownik|2021-06-04"});
    QCOMPARE(f.counter(), QStringLiteral("12"));
    agree();
    // After Ok the first employee is current, in the grid and in the absence lists.
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(f.fdb->adspoz.filter(), QStringLiteral("idprac=1"));
    // Confirmed without input, so the number stored with the lateness can come only from the
    // current employee. It must be 1, not the 2 that was just edited.
    f.whenShown(f.spozn.get(), [&] { f.spozn->okButton()->click(); });
    f.area().AdvGlowButton20->click();
    QCOMPARE(f.rows("select idprac from spoznienia"), QStringList{"1"});

    clickRow(grid, 2);
    // Makes sure which employee is about to be deleted before the button is pressed.
    QCOMPARE(f.fdb->adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Cichy Piotr"));
    f.area().AdvGlowButton4->click();
    QCOMPARE(f.rows("select NAZWISKOIMIE from pracownicy order by id"),
             QStringList({"Adamska Anna", "Borek Jan", "Dudek Ewa"}));
    agree();
    // The row that followed the deleted one moves up into its place and becomes current.
    QCOMPARE(f.fdb->adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Dudek Ewa"));
}

// Dictation and on-screen keyboards write through the accessibility interface, which sets the input's text
// instead of typing it: what they write is stored as typed text is.
void TestEmployees::textFromAssistiveTechnologyIsStored()
{
    Employees f(threeEmployees);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    // Replaces everything from the first character to the last, so it works for a filled input as
    // well as for an empty one, where the range is 0 to 0. Both the widget's interface and its
    // editable text interface are checked before use.
    const auto write = [](QWidget* input, const QString& text) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(input);
        QVERIFY(a && a->editableTextInterface());
        a->editableTextInterface()->replaceText(0, a->textInterface()->characterCount(), text);
    };
    f.whenShown(f.dprac.get(), [&] {
        write(f.dprac->DBEdit1, QStringLiteral("Żak Łucja"));
        f.dprac->okButton()->click();
    });
    f.area().AdvGlowButton3->click();
    // Row 1 is Borek Jan, whose 'Magazynier' has to give way to the written text. The first dialog
    // covers an empty input, this one a filled one.
    clickRow(f.area().DBGrid1, 1);
    f.whenShown(f.dprac.get(), [&] {
        write(f.dprac->DBEdit4, QStringLiteral("Księgowa"));
        f.dprac->okButton()->click();
    });
    f.area().AdvGlowButton5->click();
    // Only the left side is sorted, so the expected rows must be listed in sorted order. The
    // trailing bar of the last one is the position that was never filled in.
    QCOMPARE(sorted(f.rows("select NAZWISKOIMIE, forma from pracownicy")),
             QStringList({"Adamska Anna|Księgowa", "Borek Jan|Księgowa", "Cichy Piotr|Kierowca", "Żak Łucja|"}));
    QCOMPARE(sorted(gridRows(f.area().DBGrid1)),
             sorted(f.rows("select NAZWISKOIMIE, forma, strftime('%d.%m.%Y', DATAZAT), "
                           "strftime('%d.%m.%Y', DATAKONCAUMOWY), URLOP from pracownicy")));
}

// The tab number also selects the grid, dialog and buttons in the test. An empty textInput marks a
// dialog with dates only; the typing steps are then skipped.
void TestEmployees::absenceListsUsedWithRows_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("fileSql"); // the rows of employee 7, as the grid shows them
    QTest::addColumn<QString>("textInput");
    QTest::addColumn<QString>("dateInput");
    QTest::newRow("lateness") << 0 << "select strftime('%d.%m.%Y', DATA), OPIS from spoznienia where idprac = 7"
                              << "OPIS"
                              << "DATA";
    QTest::newRow("sick leave") << 1
                                << "select strftime('%d.%m.%Y', DATAROZ), strftime('%d.%m.%Y', DATAZAK), ILEDNI "
                                   "from zwolnienia where id = 7"
                                << "ILEDNI"
                                << "DATAZAK";
    QTest::newRow("vacation")
        << 2 << "select strftime('%d.%m.%Y', od), strftime('%d.%m.%Y', do) from urlopy where idprac = 7"
        << ""
        << "do";
}

void TestEmployees::absenceListsUsedWithRows()
{
    QFETCH(int, tab);
    QFETCH(QString, fileSql);
    QFETCH(QString, textInput);
    QFETCH(QString, dateInput);
    // In each absence table the second row belongs to employee 8. The list of employee 7 therefore
    // skips it, and its row 1 is the third row of the table: code that mixed up the two positions
    // would change the wrong record.
    Employees f(
        "INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (7, 'Nowak Jan'), (8, 'Inny Adam');"
        "INSERT INTO spoznienia VALUES (7, '2026-01-02', 'a'), (8, '2026-01-03', 'obcy'), "
        "(7, '2026-01-05', 'b'), (7, '2026-01-07', 'c');"
        "INSERT INTO zwolnienia VALUES (7, '2026-01-02', '2026-01-03', '2'), (8, '2026-01-03', '2026-01-04', '1'),"
        " (7, '2026-01-05', '2026-01-06', '2'), (7, '2026-01-07', '2026-01-08', '2');"
        "INSERT INTO urlopy VALUES (7, '2026-01-02', '2026-01-03'), (8, '2026-01-03', '2026-01-04'), "
        "(7, '2026-01-05', '2026-01-06'), (7, '2026-01-07', '2026-01-08');");
    f.gl->showWorkArea(1);
    f.gl->resize(1200, 700);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    // The grid has to be on the visible tab before clickRow can reach its rows.
    f.area().PageControl2->setCurrentIndex(tab);
    // The five lists run parallel and follow the order of the tabs: lateness, sick leave,
    // vacation. The grid numbers do not follow that order, so an entry moved in one list must move
    // in the others.
    const QList<DBGrid*> grids{f.area().DBAdvGrid2, f.area().DBAdvGrid3, f.area().DBAdvGrid1};
    const QList<OkCancelDialog*> dialogs{f.spozn.get(), f.l44.get(), f.urlopy1.get()};
    const QList<QPushButton*> add{f.area().AdvGlowButton20, f.area().AdvGlowButton23, f.area().AdvGlowButton31};
    const QList<QPushButton*> edit{f.area().AdvGlowButton21, f.area().AdvGlowButton24, f.area().AdvGlowButton32};
    const QList<QPushButton*> remove{f.area().AdvGlowButton22, f.area().AdvGlowButton25, f.area().AdvGlowButton33};
    DBGrid* grid = grids[tab];
    OkCancelDialog* dialog = dialogs[tab];
    Dataset& dataset = *grid->datasetModel()->dataset();
    // The list must have the given number of rows, match the table's rows for employee 7, and
    // agree with its dataset on the current row.
    auto agree = [&](int count) {
        QCOMPARE(grid->model()->rowCount(), count);
        QCOMPARE(sorted(gridRows(grid)), sorted(f.rows(fileSql)));
        QCOMPARE(grid->currentIndex().row(), dataset.currentRow());
    };
    agree(3);

    clickRow(grid, 1);
    f.whenShown(dialog, [&] { dialog->okButton()->click(); });
    add[tab]->click();
    agree(4);
    QCOMPARE(dataset.currentRow(), 1); // the new record, where it was inserted
    // The dialog was confirmed untouched, so the new record is recognised by the fixture's date in
    // its first column.
    QVERIFY(gridRows(grid).at(1).startsWith("15.03.2026"));

    clickRow(grid, 2);
    f.whenShown(dialog, [&] {
        // Gives the abandoned record some content where there is a text input; a vacation is
        // cancelled as it opened.
        if (!textInput.isEmpty())
            QTest::keyClicks(dialog->findChild<QLineEdit*>(textInput), "9");
        dialog->cancelButton()->click();
    });
    add[tab]->click();
    agree(4);

    // Typing into the middle record and picking a date in it.
    clickRow(grid, 2);
    // Kept to prove that something changed. For a vacation the picked date is the only change, so
    // this comparison carries the whole check there.
    const QString before = gridRows(grid).at(2);
    f.whenShown(dialog, [&] {
        if (!textInput.isEmpty())
            retype(dialog->findChild<QLineEdit*>(textInput), "zmiana");
        pickDate(dialog->findChild<DateInput*>(dateInput), 1);
        dialog->okButton()->click();
    });
    edit[tab]->click();
    agree(4);
    QVERIFY(gridRows(grid).at(2) != before);
    if (!textInput.isEmpty())
        QVERIFY2(gridRows(grid).at(2).contains("zmiana"), qPrintable(gridRows(grid).at(2)));

    clickRow(grid, 1);
    // Remembered as text because row 1 shows a different record once this one is gone.
    const QString doomed = gridRows(grid).at(1);
    remove[tab]->click();
    agree(3);
    QVERIFY(!gridRows(grid).contains(doomed));
    // The other employee's record is untouched.
    QCOMPARE(f.rows("select count(*) from spoznienia where idprac = 8") +
                 f.rows("select count(*) from zwolnienia where id = 8") +
                 f.rows("select count(*) from urlopy where idprac = 8"),
             QStringList({"1", "1", "1"}));
}

void TestEmployees::dialogsOpenOnTheirFirstInput_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::newRow("employee") << "AdvGlowButton3"
                              << "DBEdit1";
    QTest::newRow("lateness") << "AdvGlowButton20"
                              << "DATA";
    QTest::newRow("sick leave") << "AdvGlowButton23"
                                << "DATAROZ";
    QTest::newRow("vacation") << "AdvGlowButton31"
                              << "od";
}

// Typing right after a dialog opens goes into its first input; a space in a name presses nothing.
void TestEmployees::dialogsOpenOnTheirFirstInput()
{
    QFETCH(QString, button);
    QFETCH(QString, input);
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (7, 'Nowak Jan')");
    f.gl->showWorkArea(1);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    // The dialog is found by the input it contains, so the data rows need only the input's name.
    const QList<QDialog*> dialogs{f.dprac.get(), f.spozn.get(), f.l44.get(), f.urlopy1.get()};
    QDialog* dialog = nullptr;
    for (QDialog* d : dialogs)
        if (d->findChild<QWidget*>(input))
            dialog = d;
    // Carried out of the callback, so the result is checked after the click has returned and the
    // dialog has been closed.
    bool stillOpen = false;
    f.whenShown(dialog, [&] {
        QWidget* expected = dialog->findChild<QWidget*>(input);
        // Focus may arrive a little after the dialog is shown, so this waits for it. An input made
        // of several widgets keeps the focus in an inner one, hence the ancestor test.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == expected || expected->isAncestorOf(QApplication::focusWidget())));
        if (input == "DBEdit1")
            typeText(QApplication::focusWidget(), "Kowalski Jan");
        // Read before Ok is clicked, since that closes the dialog anyway.
        stillOpen = dialog->isVisible();
        static_cast<OkCancelDialog*>(dialog)->okButton()->click();
    });
    f.gl->findChild<QPushButton*>(button)->click();
    QVERIFY(stillOpen);
    if (input == "DBEdit1")
        QCOMPARE(f.rows("select NAZWISKOIMIE from pracownicy order by rowid"),
                 QStringList({"Nowak Jan", "Kowalski Jan"}));
}

// For a new employee the whole date is typed. Over a filled one, "15" changes just the day,
// turning 10.01.2020 into 2020-01-15, while a whole date replaces all three parts.
void TestEmployees::typedDates_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("filled"); // an existing employee hired on 10.01.2020, or a new one
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("whole date into an empty picker") << "AdvDBDateTimePicker1" << false << "05.07.2001"
                                                     << "2001-07-05";
    QTest::newRow("whole date, contract end") << "AdvDBDateTimePicker2" << false << "31.12.2027"
                                              << "2027-12-31";
    QTest::newRow("new day into a filled date") << "AdvDBDateTimePicker1" << true << "15"
                                                << "2020-01-15";
    QTest::newRow("whole date over a filled one") << "AdvDBDateTimePicker1" << true << "05.07.2001"
                                                  << "2001-07-05";
    QTest::newRow("impossible date") << "AdvDBDateTimePicker1" << false << "31.02.2001"
                                     << "";
}

// A date typed with the keyboard is stored exactly as shown; an impossible one is refused naming the field.
void TestEmployees::typedDates()
{
    QFETCH(QString, picker);
    QFETCH(bool, filled);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RecordingMessages messages;
    Employees f("INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT) VALUES (7, 'Nowak Jan', '2020-01-10')");
    f.gl->showWorkArea(1);
    f.gl->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.gl.get()));
    QString shown;
    f.whenShown(f.dprac.get(), [&] {
        auto* input = f.dprac->findChild<DBDatePicker*>(picker);
        // Keyboard focus takes effect only in the active window, so the dialog must be active
        // before setFocus.
        QTRY_VERIFY(f.dprac->isActiveWindow());
        // The focus is given as the Tab key would give it, which is how a keyboard user arrives at
        // the input.
        input->setFocus(Qt::TabFocusReason);
        typeText(input, typed);
        // Taken before Ok, so it is what the user saw when confirming.
        shown = input->text();
        f.dprac->okButton()->click();
        if (f.dprac->isVisible()) // refused: the dialog stays for a correction
            f.dprac->cancelButton()->click();
    });
    (filled ? f.area().AdvGlowButton5 : f.area().AdvGlowButton3)->click();
    // The picker's name decides which column is read back.
    const QString column = picker == "AdvDBDateTimePicker1" ? "DATAZAT" : "DATAKONCAUMOWY";
    // A new employee gets no name in this test, so the row is found by its null name; the seeded
    // one is found by 'Nowak Jan'.
    const QStringList rows = f.rows(
        QString("select %1 from pracownicy where NAZWISKOIMIE %2").arg(column, filled ? "= 'Nowak Jan'" : "is null"));
    if (stored.isEmpty()) {
        // A refused date leaves no new row at all, not a row with an empty date.
        QCOMPARE(rows, QStringList{});
        QVERIFY2(messages.last().contains(QStringLiteral("„Data zatrudnienia”")), qPrintable(messages.last()));
    } else {
        QCOMPARE(rows, QStringList{stored});
        // The stored ISO date is turned into the form used on screen, so 2020-01-15 has to have
        // been shown as 15.01.2020.
        QCOMPARE(shown, QDate::fromString(stored, Qt::ISODate).toString("dd.MM.yyyy"));
        QCOMPARE(messages.texts(), QStringList{});
    }
}

// Creates the application object that widgets need, then runs the slots. The generated moc code is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestEmployees)
#include "tst_employees.moc"
