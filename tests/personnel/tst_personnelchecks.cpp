// The personnel registers' extended features: the leave used and left, the length of a sick leave, the
// identifiers of a personnel file checked as they are typed; and nothing of it with the option off.
#include "chosenfiles.h"
#include "clock.h"
#include "dbgrid.h"
#include "editionprofile.h"
#include "employeesarea.h"
#include "fakta.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fl44.h"
#include "fspozn.h"
#include "furlopy1.h"
#include "fzatrud.h"
#include "personnelfilesarea.h"
#include "personnelfixture.h"
#include "recordingmessages.h"
#include "reportpreview.h"
#include "userinput.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace
{

// Base seed for the tests, and the front part of the longer ones: they append further statements
// to it, so it ends in a semicolon, and employee ids 1 to 4 are taken. URLOPUZAOST holds a number
// that disagrees with the count (4), one that agrees with it (21), and NULL. Tests that list the
// whole table expect these four rows first.
const char* const employees =
    "INSERT INTO pracownicy (id, NAZWISKOIMIE, URLOP, URLOPUZAOST) VALUES "
    "(1, 'Nowak Anna', 26, 4), (2, 'Wiśniewski Łukasz', 20, NULL), (3, 'Zając Żaneta', NULL, NULL), "
    "(4, 'Kowalczyk Jan', 26, 21);"
    // Across New Year, 1 and 3 May inside, two overlapping entries in July.
    "INSERT INTO urlopy (idprac, od, do) VALUES (1, '2025-12-29', '2026-01-09'), (1, '2026-04-27', '2026-05-08'), "
    "(1, '2026-07-13', '2026-07-24'), (1, '2026-07-20', '2026-07-31'), "
    // Christmas 2026 into 2027.
    "(2, '2026-12-21', '2027-01-08'), "
    // An end typed before its start, and one day.
    "(3, '2026-03-13', '2026-03-09'), (3, '2026-03-02', '2026-03-02'), "
    "(4, '2026-02-02', '2026-02-06');"
    "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (1, '2026-02-09', '2026-02-13', '5');";

// The register windows over a seeded database, with the employees register in front. The
// constructor doesn't show the window; each test calls showWindow itself, so Clock::setToday can
// still be called in between and the first figures drawn are already for that day.
struct Personnel : PersonnelFixture {
    // With extended false the same employees are loaded but the extra checks are off, so
    // optionOffLeavesTheWindowsAlone differs from the other tests in the option alone and not in
    // the data.
    explicit Personnel(bool extended = true, const QString& seed = QString::fromUtf8(employees))
        : PersonnelFixture(seed, extended)
    {
        gl->showWorkArea(1);
    }
    // Reads the database itself and not the data set behind the grids, so a test sees what was
    // stored and not what the screen still holds. Each row comes back as one string with its
    // columns joined by '|', and NULL as empty text: an employee with neither URLOP nor
    // URLOPUZAOST reads "3||".
    QStringList rows(const QString& sql) { return stored(fdb->adConnection1, sql); }
    // Chooses the employee by a click in the grid, so the summary, the lists and the dialogs
    // follow the same path as for a user. Picking the same employee again also serves to have the
    // summary read anew after a dialog has stored something.
    void pickEmployee(const QString& name)
    {
        DBGrid* grid = area().DBGrid1;
        clickRow(grid, rowOf(grid, name));
        // Makes sure the data set moved along with the click; without this a later comparison
        // could pass or fail on another employee's numbers. A failed comparison returns from this
        // helper only, and the calling test runs on, already marked as failed.
        QCOMPARE(fdb->adprac.fieldValue("NAZWISKOIMIE").toString(), name);
    }
};

// Types a whole date over what a picker shows, as a user does.
void typeDate(DateInput* picker, const QString& date)
{
    // The focus has to be there before the keys, and it comes with Tab as its reason, so the
    // picker is entered as from the keyboard.
    picker->setFocus(Qt::TabFocusReason);
    typeText(picker, date);
}

} // namespace

// Drives the real windows with keys and clicks and compares three things: the text on the screen,
// what a screen reader is given, and the rows in the database. Each test builds its own Personnel,
// so nothing stored by one reaches the next. Dialogs are handled by a callback handed to whenShown
// before the click that opens them, and the lines after the click rely on that callback having
// run. Where no other day is set, today is 16 December 2026.
class TestPersonnelChecks : public QObject
{
    Q_OBJECT
private slots:
    // Data given here is global in Qt Test: each test function runs once for each row of this
    // table, combined with each row of its own data.
    void initTestCase_data() { RegisterBackends::table(); }
    // Runs before each test function and each data row, so the backend is chosen before that test
    // builds its fixture.
    void init() { m_backends.choose(); }
    // Qt Test finds the rows of a test by name: the slot with the suffix _data fills the table
    // that the slot without it then fetches from. Renaming one without the other leaves the test
    // without its data.
    void leaveUsedAndLeft_data();
    void leaveUsedAndLeft();
    void remainderWrittenOnlyWhenAsked();
    void leaveAsTheCodeCounts();
    void carriedOverUntilSeptember_data();
    void carriedOverUntilSeptember();
    void leaveFaultsCounted_data();
    void leaveFaultsCounted();
    void registerYearAskedOnce();
    void previousEmployerTyped();
    void absenceLowersTheAllowance();
    void programmeTypedInTheFile();
    void leaveInHours();
    void otherAbsenceGivesDaysBack();
    void payableAtTheEnd();
    void explanationShownAndPrinted();
    void sickLeaveLength_data();
    void sickLeaveLength();
    void personnelFileOk_data();
    void personnelFileOk();
    void reasonShownAsTyped();
    void optionOffLeavesTheWindowsAlone();

private:
    RegisterBackends m_backends;
};

// The expected text is written out in full, so wording, line order and the Polish plural forms (1
// dzień, 5 dni) are checked together with the numbers. A lasting change of the wording has to be
// made in several tests.
void TestPersonnelChecks::leaveUsedAndLeft_data()
{
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("writable");
    // The 29 days: 2, 5, 7, 8 and 9 January (1 and 6 January are holidays, the December days
    // belong to 2025) make 5; 27 April to 8 May without 1 May makes 9; the two July entries
    // overlap and count once as 13 to 31 July, 15 days. 29 is 3 more than 26, and what is left is
    // shown as 0, not as –3.
    QTest::newRow("over the year's leave, another remainder typed")
        << "Nowak Anna"
        << "Urlop w 2026 r.\nWymiar: 26 dni (wpisany w polu „Liczba dni urlopu”; bez daty zatrudnienia nie można go "
           "policzyć)\nWykorzystano: 29 dni roboczych\n"
           "Na żądanie: 0 dni z 4\nZostało: 0 dni (przekroczenie o 3 dni)\n"
           "W polu „Pozostała liczba dni urlopu” wpisano 4"
        << true;
    // 21 to 23 and 28 to 31 December make 7 days: 24 and 25 December are free, and the days from 1
    // January on belong to 2027. 20 – 7 = 13.
    QTest::newRow("Christmas into the next year, no remainder typed")
        << "Wiśniewski Łukasz"
        << "Urlop w 2026 r.\nWymiar: 20 dni (wpisany w polu „Liczba dni urlopu”; bez daty zatrudnienia nie można go "
           "policzyć)\nWykorzystano: 7 dni roboczych\n"
           "Na żądanie: 0 dni z 4\nZostało: 13 dni\nPole „Pozostała liczba dni urlopu” jest puste"
        << true;
    // The reversed entry counts neither as negative nor as swapped days; it is left out and
    // reported in a line of its own, while the single day of 2 March still counts. With no
    // entitlement there is nothing to subtract from, so the remainder line is missing and the
    // button stays disabled.
    QTest::newRow("no entitlement, an entry with its dates reversed")
        << "Zając Żaneta"
        << "Urlop w 2026 r.\nWymiar: nieznany (brak daty zatrudnienia i liczby dni urlopu)\n"
           "Wykorzystano: 1 dzień roboczy\nNa żądanie: 0 dni z 4\n"
           "Pominięte wpisy z datą zakończenia przed datą rozpoczęcia: 1"
        << false;
    // 2 to 6 February is 5 days, and 26 – 5 = 21 is what URLOPUZAOST already holds. Then the
    // summary has no line about the typed remainder, and with nothing new to write the button is
    // disabled.
    QTest::newRow("the remainder typed agrees")
        << "Kowalczyk Jan"
        << "Urlop w 2026 r.\nWymiar: 26 dni (wpisany w polu „Liczba dni urlopu”; bez daty zatrudnienia nie można go "
           "policzyć)\nWykorzystano: 5 dni roboczych\n"
           "Na żądanie: 0 dni z 4\nZostało: 21 dni"
        << false;
}

// Runs one employee of the base seed per row and compares the whole summary and the state of the
// write button. No today is set, so the year counted is 2026.
void TestPersonnelChecks::leaveUsedAndLeft()
{
    QFETCH(QString, employee);
    QFETCH(QString, summary);
    QFETCH(bool, writable);
    Personnel f;
    f.showWindow();
    // The leave panel is on the page with index 2. A Qt widget reports itself visible only when
    // its window is shown and its page is the current one, so the check of isVisible below needs
    // both this line and showWindow.
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee(employee);
    QVERIFY(f.area().leaveSummary->isVisible());
    QCOMPARE(f.area().leaveSummary->text(), summary);
    QCOMPARE(f.area().leaveWriteButton->isEnabled(), writable);
}

// Adding a leave changes what is counted, never the remainder typed; the button writes it, and only then.
void TestPersonnelChecks::remainderWrittenOnlyWhenAsked()
{
    // Stands in for the message boxes and keeps what would have been shown. The test can then tell
    // that a step raised no message, and no box waits for an answer.
    RecordingMessages messages;
    Personnel f;
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Wiśniewski Łukasz");
    // Today, Wednesday 16 December 2026, as the dialog proposes.
    f.whenShown(f.urlopy1.get(), [&] { f.urlopy1->okButton()->click(); });
    // Opens the dialog for a new leave. Its "Ok" is clicked from the callback set just before,
    // without touching the dates, so the proposed day is what gets stored.
    f.area().AdvGlowButton31->click();
    // Ordered by rowid, so the new entry comes last although its date is earlier. Both ends hold
    // the same day: one day of leave.
    QCOMPARE(f.rows("select od, do from urlopy where idprac = 2 order by rowid"),
             QStringList({"2026-12-21|2027-01-08", "2026-12-16|2026-12-16"}));
    QCOMPARE(f.area().leaveSummary->text(),
             QStringLiteral("Urlop w 2026 r.\nWymiar: 20 dni (wpisany w polu „Liczba dni urlopu”; bez daty "
                            "zatrudnienia nie można go policzyć)\nWykorzystano: 8 dni roboczych\n"
                            "Na żądanie: 0 dni z 4\nZostało: 12 dni\nPole „Pozostała liczba dni urlopu” jest puste"));
    // The count went from 7 to 8 days, yet the column is still NULL: adding a leave must not touch
    // a field that the user keeps by hand.
    QCOMPARE(f.rows("select URLOPUZAOST from pracownicy where id = 2"), QStringList{""});

    // The number in the caption is what a click will store, here 20 – 8 = 12, so it has to follow
    // each change of the count.
    QCOMPARE(f.area().leaveWriteButton->text(), QStringLiteral("Zapisz pozostałe dni (12)"));
    QTest::mouseClick(f.area().leaveWriteButton, Qt::LeftButton);
    // The whole table is compared, and not just employee 2: the button must write one column of
    // one row and leave the other employees' figures, and their NULLs, as they were.
    QCOMPARE(f.rows("select id, URLOP, URLOPUZAOST from pracownicy order by id"),
             QStringList({"1|26|4", "2|20|12", "3||", "4|26|21"}));
    // The data set behind the window must show the new value too; otherwise the screen and the
    // next dialog would go on with the old one.
    QCOMPARE(f.fdb->adprac.fieldValue("URLOPUZAOST").toInt(), 12);
    QCOMPARE(f.area().leaveSummary->text(),
             QStringLiteral("Urlop w 2026 r.\nWymiar: 20 dni (wpisany w polu „Liczba dni urlopu”; bez daty "
                            "zatrudnienia nie można go policzyć)\nWykorzystano: 8 dni roboczych\n"
                            "Na żądanie: 0 dni z 4\nZostało: 12 dni"));
    // Stored and counted now agree, so the line about the empty field is gone from the summary and
    // there is nothing left to write.
    QVERIFY(!f.area().leaveWriteButton->isEnabled());
    // The employee dialog shows what was written.
    f.whenShown(f.dprac.get(), [&] {
        QCOMPARE(f.dprac->DBEdit3->text(), QStringLiteral("12"));
        f.dprac->cancelButton()->click();
    });
    // Opens the employee dialog for the chosen row; the callback set above reads the field there
    // and cancels, so nothing is stored by looking.
    f.area().AdvGlowButton5->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    // The list shows the employee's two leaves, the one added too, and their kind (none: the yearly leave).
    QCOMPARE(sorted(gridRows(f.area().DBAdvGrid1)), QStringList({"16.12.2026|16.12.2026|", "21.12.2026|08.01.2027|"}));
}

// An older file gains the columns only with the extended features; here it had them (as the server installation
// copies them). Sowa Adam: here since 01.09.2016, no work before, primary school only: 10 years on 01.09.2026, at
// half time 20 × 1/2 = 10 days before it and 26 × 1/2 = 13 from it (art. 154, 158). Nothing recorded in 2025:
// nothing carried over. Used: 2–3 and 9 March on demand (3 days), 13–17 July of which 16–17 under a sick leave
// and given back (art. 166): 3 + 3 = 6, so 7 left. A fourth day on demand is stored, a fifth refused.
void TestPersonnelChecks::leaveAsTheCodeCounts()
{
    RecordingMessages messages;
    // The two ALTER TABLE statements must come before the rows that use WYMIARETATU and RODZAJ.
    // The personnel file has another id (9, not 5) and another spelling of the name, with two
    // spaces and a small letter, so the id cannot link it to the employee.
    Personnel f(
        true, QString::fromUtf8(employees) +
                  "ALTER TABLE pracownicy ADD COLUMN WYMIARETATU TEXT; ALTER TABLE urlopy ADD COLUMN RODZAJ TEXT;"
                  "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP, WYMIARETATU) VALUES "
                  "(5, 'Sowa Adam', '2016-09-01', 26, '1/2');"
                  "INSERT INTO akta (id, NAZWISKOIMIE, WYKSZTAUCENIE) VALUES (9, 'Sowa  adam', 'podstawowe');"
                  "INSERT INTO urlopy (idprac, od, do, RODZAJ) VALUES (5, '2026-03-02', '2026-03-03', 'na żądanie'),"
                  " (5, '2026-03-09', '2026-03-09', 'na żądanie'), (5, '2026-07-13', '2026-07-17', NULL);"
                  "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (5, '2026-07-16', '2026-07-17', '2');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Sowa Adam");
    // The order of the lines is part of what is checked: further down single lines are taken by
    // position, index 4 for the days on demand and index 5 for what is left. A new line in between
    // moves both.
    const QStringList lines{"Urlop w 2026 r.",
                            "Wymiar: 13 dni od 01.09.2026 (10 lat stażu), wcześniej 10 dni, etat 1/2",
                            "Zaległy z 2025 r.: 0 dni",
                            "Wykorzystano: 6 dni roboczych",
                            "Na żądanie: 3 dni z 4",
                            "Zostało: 7 dni",
                            "Zwolnienie L4 w czasie urlopu: 2 dni robocze wracają do wykorzystania",
                            "Pole „Pozostała liczba dni urlopu” jest puste",
                            "W polu „Liczba dni urlopu” wpisano 26"};
    QCOMPARE(f.area().leaveSummary->text(), lines.join('\n'));
    // A screen reader reads every number, and how the allowance was reached.
    QAccessibleInterface* summary = QAccessible::queryAccessibleInterface(f.area().leaveSummary);
    // The spoken name is the visible text with the line breaks turned into full stops, so that a
    // screen reader pauses between the lines and does not run the numbers together.
    QCOMPARE(summary->text(QAccessible::Name), lines.join(". ") + '.');
    const QString how = summary->text(QAccessible::Description);
    QVERIFY2(how.startsWith("Jak policzono wymiar: ") && how.contains("10 lat stażu od 01.09.2026") &&
                 how.contains("wymiar etatu 1/2") && how.contains("26 × 1/2 = 13 dni") &&
                 how.contains("20 × 1/2 = 10 dni"),
             qPrintable(how));
    // The tooltip puts each item of the explanation on a line with a bullet, the description joins
    // the same items with semicolons. n items have n – 1 separators, hence the + 1: both must hold
    // the same number of items. An item with a semicolon and a space in its text would upset the
    // count.
    QCOMPARE(f.area().leaveSummary->toolTip().count("\n• "), how.count("; ") + 1);
    QAccessibleInterface* write = QAccessible::queryAccessibleInterface(f.area().leaveWriteButton);
    QCOMPARE(write->text(QAccessible::Name), QStringLiteral("Zapisz pozostałe dni (7)"));
    QCOMPARE(write->text(QAccessible::Description),
             QStringLiteral("Wpisuje to, co zostało, w pole „Pozostała liczba dni urlopu”."));
    // Both lists mark the sick leave during the leave; the vacation list shows the kind.
    DBGrid* leave = f.area().DBAdvGrid1;
    // Rows are looked up by the text they show, so the test doesn't depend on how the list is
    // sorted.
    const int july = rowOf(leave, "13.07.2026");
    QCOMPARE(leave->model()->index(july, 0).data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("W czasie tego urlopu trwa zwolnienie L4: 2 dni robocze urlopu wracają do wykorzystania."));
    QVERIFY(leave->model()->index(july, 0).data(Qt::BackgroundRole).isValid());
    QCOMPARE(leave->model()->index(rowOf(leave, "09.03.2026"), 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Urlop na żądanie."));
    // The kind has its own column: only a sick leave tints a row.
    QVERIFY(!leave->model()->index(rowOf(leave, "09.03.2026"), 0).data(Qt::BackgroundRole).isValid());
    QCOMPARE(gridRows(leave).at(rowOf(leave, "09.03.2026")), QStringLiteral("09.03.2026|09.03.2026|na żądanie"));
    // The same overlap seen from the other side: the sick leave's row tells how many leave days it
    // gives back. It is the employee's one sick leave, so row 0 is enough.
    QCOMPARE(f.area().DBAdvGrid3->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Zwolnienie w czasie urlopu: 2 dni robocze urlopu wracają do wykorzystania."));

    // Two more days on demand would be the fifth: refused with the reason, nothing stored.
    const auto addLeave = [&](const QString& first, const QString& last, bool secondTry) {
        f.whenShown(f.urlopy1.get(), [&, first, last, secondTry] {
            // Keys go to the active window, so the dialog must have become active before the
            // typing starts. This can take a moment after it is shown, hence a check that is
            // repeated until it holds or times out.
            QTRY_VERIFY(f.urlopy1->isActiveWindow());
            typeDate(f.urlopy1->dateOd, first);
            typeDate(f.urlopy1->dateDo, last);
            f.urlopy1->checkNaZadanie->setFocus(Qt::TabFocusReason);
            // Space toggles the box, so it is pressed once. The tick stays after the refusal, and
            // that is why the second try is stored as "na żądanie" as well.
            QTest::keyClick(f.urlopy1->checkNaZadanie, Qt::Key_Space);
            f.urlopy1->okButton()->click();
            QVERIFY(f.urlopy1->isVisible()); // refused: the dialog stays for a correction
            if (secondTry) {
                typeDate(f.urlopy1->dateDo, first);
                f.urlopy1->okButton()->click();
            } else {
                f.urlopy1->cancelButton()->click();
            }
        });
        f.area().AdvGlowButton31->click();
    };
    // 3 days are used, and 10 to 11 March would add 2, which makes 5 of 4. Cut down to 10 March
    // alone it is the fourth day and is accepted, so one message is expected here, not two.
    addLeave("10.03.2026", "11.03.2026", true);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, Messages::Kind::Warning);
    QVERIFY2(messages.last().contains("wykorzystano już 3 dni na żądanie, a ten wpis dodaje 2 dni") &&
                 messages.last().contains("art. 167²"),
             qPrintable(messages.last()));
    // The range leaves out the entries from the seed, so what remains is what the dialog stored:
    // the corrected single day and no trace of the refused pair.
    QCOMPARE(f.rows("select od, do, RODZAJ from urlopy where idprac = 5 and od between '2026-03-10' and '2026-03-31'"),
             QStringList{"2026-03-10|2026-03-10|na żądanie"});
    // Used are now 3 + 1 + 3 = 7 of 13 days, so 6 are left. QStringList::value gives empty text
    // for an index past the end, so a summary that is too short fails the comparison and does not
    // crash the test.
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(4), QStringLiteral("Na żądanie: 4 dni z 4"));
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(5), QStringLiteral("Zostało: 6 dni"));
    // What a screen reader reads follows.
    QVERIFY2(summary->text(QAccessible::Name).contains("Na żądanie: 4 dni z 4. Zostało: 6 dni."),
             qPrintable(summary->text(QAccessible::Name)));
    // The accessible objects fetched at the start are asked again, without a new query: they
    // belong to the widgets and read the present text, so a stale name would show up here.
    QCOMPARE(write->text(QAccessible::Name), QStringLiteral("Zapisz pozostałe dni (6)"));
    addLeave("16.03.2026", "16.03.2026", false);
    QCOMPARE(messages.shown.size(), 2);
    QVERIFY2(messages.last().contains("wykorzystano już 4 dni na żądanie"), qPrintable(messages.last()));
    // Three entries from the seed and the one corrected entry make 4; the refused day of 16 March
    // is not among them.
    QCOMPARE(f.rows("select count(*) from urlopy where idprac = 5"), QStringList{"4"});
    // The list on the screen is compared with the table itself, with the dates brought to the form
    // of the grid and a missing kind read as empty. Both sides are sorted, so the order of the
    // list does not matter here.
    QCOMPARE(sorted(gridRows(leave)), sorted(f.rows("select strftime('%d.%m.%Y', od), strftime('%d.%m.%Y', do), "
                                                    "coalesce(RODZAJ, '') from urlopy where idprac = 5")));
}

// Each row gives the day taken as today, this year's leave if there is one, and the two summary
// lines that must follow the allowance. The first two rows stand on both sides of the deadline,
// since 30 September itself is still in time.
void TestPersonnelChecks::carriedOverUntilSeptember_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("taken"); // this year's leave, "od|do"
    QTest::addColumn<QStringList>("lines");
    // Here since 2014, so 26 days in 2025, of which 1–4 July 2025 (Tuesday to Friday) taken: 22 carried over,
    // to be given by 30 September (art. 168).
    const QString carried = QStringLiteral("Zaległy z 2025 r.: 22 dni, wykorzystano 0 dni, zostało 22 dni");
    QTest::newRow("on 30 September") << QDate(2026, 9, 30) << ""
                                     << QStringList{carried, "Zaległego urlopu trzeba udzielić do 30.09.2026"};
    QTest::newRow("on 1 October") << QDate(2026, 10, 1) << ""
                                  << QStringList{carried, "Termin udzielenia zaległego urlopu (30.09.2026) minął"};
    // 1 June – 1 July 2026: 23 weekdays less Corpus Christi (4 June), 22 days, all of them the older ones.
    QTest::newRow("all of it used") << QDate(2026, 10, 1) << "2026-06-01|2026-07-01"
                                    << QStringList{"Zaległy z 2025 r.: 22 dni, wykorzystano 22 dni, zostało 0 dni",
                                                   "Wykorzystano: 22 dni robocze (najpierw zaległy)"};
}

// Takes the two lines from index 2 on, after the heading and the allowance. The spoken name must
// hold the same two lines, next to each other and in the same order.
void TestPersonnelChecks::carriedOverUntilSeptember()
{
    QFETCH(QDate, today);
    QFETCH(QString, taken);
    QFETCH(QStringList, lines);
    QString seed = QString::fromUtf8(employees) +
                   "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                   "(6, 'Wrona Ewa', '2014-01-01', 26);"
                   "INSERT INTO urlopy (idprac, od, do) VALUES (6, '2025-07-01', '2025-07-04');";
    // An empty "taken" adds no entry for 2026, so the carried days stay untouched. Otherwise the
    // two dates are cut out at the '|' and become one more leave in the seed.
    if (!taken.isEmpty())
        seed += QStringLiteral("INSERT INTO urlopy (idprac, od, do) VALUES (6, '%1', '%2');")
                    .arg(taken.section('|', 0, 0), taken.section('|', 1, 1));
    Personnel f(true, seed);
    // Set after the fixture is built and before the window is shown and the employee picked, so
    // the summary is worked out for the day of this row.
    Clock::setToday(today);
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Wrona Ewa");
    const QStringList shown = f.area().leaveSummary->text().split('\n');
    QCOMPARE(shown.mid(2, 2), lines);
    QAccessibleInterface* summary = QAccessible::queryAccessibleInterface(f.area().leaveSummary);
    QVERIFY2(summary->text(QAccessible::Name).contains(lines.join(". ")), qPrintable(summary->text(QAccessible::Name)));
}

// People the summary counted wrong, worked out by hand from the Code (see tst_leaverules for each rule).
void TestPersonnelChecks::leaveFaultsCounted_data()
{
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QStringList>("summary");
    // Worked 01.09.2002–31.08.2008, studied 2011–2016, here from 01.07.2016: 6 + 8 (art. 155 § 1 pkt 6) = 14 years
    // on 01.07.2016. 2016: July–December, 26 × 6/12 = 13 days, nothing taken, carried (joined last year); 2017: 26.
    QTest::newRow("work before school")
        << "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES (21, 'Lis Marta', '2016-07-01', 26);"
           "INSERT INTO akta (id, NAZWISKOIMIE, WYKSZTAUCENIE, NAZWASZKOLY) VALUES "
           "(31, 'Lis Marta', 'wyższe', 'Politechnika Łódzka, 2011-2016');"
           "INSERT INTO zatrudnienie (id, PRACODAWCA, OD, DOZAT) VALUES "
           "(31, 'Zakłady Włókiennicze „Lodex”', '2002-09-01', '2008-08-31');"
        << QDate(2017, 3, 1) << "Lis Marta"
        << QStringList{"Urlop w 2017 r.",
                       "Wymiar: 26 dni",
                       "Zaległy z 2016 r.: 13 dni, wykorzystano 0 dni, zostało 13 dni",
                       "Zaległego urlopu trzeba udzielić do 30.09.2017",
                       "Wykorzystano: 0 dni roboczych",
                       "Na żądanie: 0 dni z 4",
                       "Zostało: 39 dni",
                       "Pole „Pozostała liczba dni urlopu” jest puste"};
    // Here since 2020 (20 days): 2023 used 10 (03.07–14.07), 2024 used 3 (03.06–05.06) from the 2023 days.
    QTest::newRow("a remainder from two years back")
        << "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES (22, 'Kruk Adam', '2020-01-01', 20);"
           "INSERT INTO urlopy (idprac, od, do) VALUES (22, '2023-07-03', '2023-07-14'), (22, '2024-06-03', "
           "'2024-06-05');"
        << QDate(2025, 3, 3) << "Kruk Adam"
        << QStringList{"Urlop w 2025 r.",
                       "Wymiar: 20 dni",
                       "Zaległy z 2023 r.: 7 dni, wykorzystano 0 dni, zostało 7 dni, przedawnia się 30.09.2027",
                       "Zaległy z 2024 r.: 20 dni, wykorzystano 0 dni, zostało 20 dni",
                       "Zaległego urlopu trzeba udzielić do 30.09.2025",
                       "Wykorzystano: 0 dni roboczych",
                       "Na żądanie: 0 dni z 4",
                       "Zostało: 47 dni",
                       "Pole „Pozostała liczba dni urlopu” jest puste"};
    // 2026: 13 days in July; 21.12.2026–08.01.2027 under a sick leave: its 7 December days stay in 2026's 7 left,
    // its 4 January days go back in 2027 (art. 166 pkt 1).
    QTest::newRow("a sick leave over a leave across New Year")
        << "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES (23, 'Sowiński Jan', '2020-01-01', 20);"
           "INSERT INTO urlopy (idprac, od, do) VALUES (23, '2026-07-06', '2026-07-22'), (23, '2026-12-21', "
           "'2027-01-08');"
           "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (23, '2026-12-21', '2027-01-08', '19');"
        << QDate(2027, 1, 11) << "Sowiński Jan"
        << QStringList{"Urlop w 2027 r.",
                       "Wymiar: 20 dni",
                       "Zaległy z 2026 r.: 7 dni, wykorzystano 0 dni, zostało 7 dni",
                       "Zaległego urlopu trzeba udzielić do 30.09.2027",
                       "Wykorzystano: 0 dni roboczych",
                       "Na żądanie: 0 dni z 4",
                       "Zostało: 27 dni",
                       "Zwolnienie L4 w czasie urlopu: 4 dni robocze wracają do wykorzystania",
                       "Pole „Pozostała liczba dni urlopu” jest puste"};
    // "50%" stored by another program: not read as a full time, and not counted.
    QTest::newRow("a part of a full time that is no fraction")
        << "ALTER TABLE pracownicy ADD COLUMN WYMIARETATU TEXT;"
           "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP, WYMIARETATU) VALUES "
           "(24, 'Wilk Ola', '2015-01-01', 26, '50%');"
           "INSERT INTO urlopy (idprac, od, do) VALUES (24, '2026-03-02', '2026-03-06');"
        << QDate(2026, 12, 16) << "Wilk Ola"
        << QStringList{"Urlop w 2026 r.",
                       "Wymiar: nieznany (w polu „Wymiar etatu” jest „50%”, a nie część etatu, np. 1/2; popraw je w "
                       "danych pracownika)",
                       "Wykorzystano: 5 dni roboczych", "Na żądanie: 0 dni z 4"};
}

// Compares the whole summary of each row, then the spoken form, which is made of the same lines.
// The explanation is long, so for some employees the parts that carry the point of the row are
// looked for in it.
void TestPersonnelChecks::leaveFaultsCounted()
{
    QFETCH(QString, seed);
    QFETCH(QDate, today);
    QFETCH(QString, employee);
    QFETCH(QStringList, summary);
    Personnel f(true, QString::fromUtf8(employees) + seed);
    Clock::setToday(today);
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee(employee);
    QCOMPARE(f.area().leaveSummary->text(), summary.join('\n'));
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(f.area().leaveSummary);
    QCOMPARE(shown->text(QAccessible::Name), summary.join(". ") + '.');
    const QString how = shown->text(QAccessible::Description);
    if (employee == "Lis Marta")
        QVERIFY2(how.contains("zatrudnienie przed szkołą: 6 lat") && how.contains("szkoła wyższa – 8 lat"),
                 qPrintable(how));
    if (employee == "Kruk Adam")
        QVERIFY2(how.contains("Urlop zaległy: z 2023 r.: 7 dni") && how.contains("przedawnia się 30.09.2027"),
                 qPrintable(how));
    if (employee == "Wilk Ola") {
        // Without an allowance there is no remainder, so there must be nothing to write.
        QVERIFY(!f.area().leaveWriteButton->isEnabled());
        QVERIFY2(how.contains("„50%”"), qPrintable(how));
    }
}

// Nothing entered for the years before the first leave in the register: the summary asks once from which year
// the register is kept, and the answer goes to every employee without one. Sikora Jan, here since 02.01.2018 (20
// days a year), took 02.03–06.03.2026: with the register kept from 2025, 2025's 20 days are carried and the 5
// taken come from them.
void TestPersonnelChecks::registerYearAskedOnce()
{
    RecordingMessages messages;
    // EWIDENCJAOD is left out for the first employee, so it is NULL, and given as 2024 for the
    // second. The difference decides who is asked and whose year the answer may fill in.
    Personnel f(true, QString::fromUtf8(employees) +
                          "ALTER TABLE pracownicy ADD COLUMN EWIDENCJAOD INTEGER;"
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                          "(25, 'Sikora Jan', '2018-01-02', 20);"
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP, EWIDENCJAOD) VALUES "
                          "(26, 'Kos Ewa', '2019-05-06', 20, 2024);"
                          "INSERT INTO urlopy (idprac, od, do) VALUES (25, '2026-03-02', '2026-03-06');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Kos Ewa");
    // A year is on record for her, so the question must stay hidden; the window is shown and the
    // page current, so hidden here does not come from a covered page.
    QVERIFY(!f.area().registerQuestion->isVisible());
    f.pickEmployee("Sikora Jan");
    QVERIFY(f.area().registerQuestion->isVisible());
    // Without a year the count starts at the first year with entries, 2026 for him, so nothing is
    // carried from 2025. The explanation has to say that this was assumed.
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(2), QStringLiteral("Zaległy z 2025 r.: 0 dni"));
    QVERIFY2(f.area().leaveSummary->accessibleDescription().contains("pierwszego roku z wpisami"),
             qPrintable(f.area().leaveSummary->accessibleDescription()));
    QCOMPARE(QAccessible::queryAccessibleInterface(f.area().registerYear)->text(QAccessible::Name),
             QStringLiteral("Ewidencja urlopów od roku"));
    // A year to come is refused, and nothing is written.
    retype(f.area().registerYear, "2027");
    // Return in the input sends the year just as the button does; the second try below takes the
    // button, so both ways are covered.
    QTest::keyClick(f.area().registerYear, Qt::Key_Return);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().contains("od 1950 do 2026"), qPrintable(messages.last()));
    // The 1 is the year that was in the seed: the refused answer has reached no employee.
    QCOMPARE(f.rows("select count(*) from pracownicy where EWIDENCJAOD is not null"), QStringList{"1"});
    retype(f.area().registerYear, "2025");
    QTest::mouseClick(f.area().registerSave, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    // The answer fills the empty years of everyone else, but 2024 is kept. Overwriting it would
    // change what that employee carries over without anybody having asked for it.
    QCOMPARE(f.rows("select id, EWIDENCJAOD from pracownicy order by id"),
             QStringList({"1|2025", "2|2025", "3|2025", "4|2025", "25|2025", "26|2024"}));
    // Writing to the whole table must not lose the chosen row, or the summary checked next would
    // be that of another employee.
    QCOMPARE(f.fdb->adprac.fieldValue("NAZWISKOIMIE").toString(), QStringLiteral("Sikora Jan"));
    QVERIFY(!f.area().registerQuestion->isVisible());
    const QStringList lines = f.area().leaveSummary->text().split('\n');
    // 2025's full 20 days are now carried, and the 5 days of March come from them first, which
    // leaves 15. Today is in December, so the deadline of 30 September is reported as passed.
    QCOMPARE(lines.mid(1, 4),
             QStringList({"Wymiar: 20 dni", "Zaległy z 2025 r.: 20 dni, wykorzystano 5 dni, zostało 15 dni",
                          "Termin udzielenia zaległego urlopu (30.09.2026) minął",
                          "Wykorzystano: 5 dni roboczych (najpierw zaległy)"}));
    QVERIFY2(f.area().leaveSummary->accessibleDescription().contains("ewidencja urlopów od 2025 r."),
             qPrintable(f.area().leaveSummary->accessibleDescription()));
    // The employee dialog shows the year on its page "Urlop".
    f.whenShown(f.dprac.get(), [&] {
        QCOMPARE(f.dprac->editEwidencjaOd->text(), QStringLiteral("2025"));
        f.dprac->cancelButton()->click();
    });
    f.area().AdvGlowButton5->click();
}

// Mazur Ewa came on 01.04.2026 from an employer she worked for since 2020 (20 days): April–December here, 20 ×
// 9/12 = 15. Her "świadectwo pracy" says 12 days used there, 3 of them on demand: 12 is 7 beyond that employer's
// 20 × 3/12 = 5, so 8 here (art. 155¹ § 2), and one day on demand here makes the year's 4 (art. 167³).
void TestPersonnelChecks::previousEmployerTyped()
{
    RecordingMessages messages;
    // The earlier job hangs on personnel file 37, found through the name, and ends the day before
    // the new one starts. The one day on demand here is in the seed, so the limit can be tested
    // from both sides below.
    Personnel f(true, QString::fromUtf8(employees) +
                          "ALTER TABLE urlopy ADD COLUMN RODZAJ TEXT;"
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                          "(27, 'Mazur Ewa', '2026-04-01', 20);"
                          "INSERT INTO akta (id, NAZWISKOIMIE) VALUES (37, 'Mazur Ewa');"
                          "INSERT INTO zatrudnienie (id, PRACODAWCA, OD, DOZAT) VALUES "
                          "(37, 'Hurtownia „Pod Lipami”', '2020-01-02', '2026-03-31');"
                          "INSERT INTO urlopy (idprac, od, do, RODZAJ) VALUES (27, '2026-05-04', '2026-05-04', "
                          "'na żądanie');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Mazur Ewa");
    // Before the days used elsewhere are typed the allowance is simply 20 × 9/12 = 15. The same
    // line is compared again afterwards, so the change can come from nothing but the two inputs.
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(1), QStringLiteral("Wymiar: 15 dni"));
    f.whenShown(f.dprac.get(), [&] {
        QTRY_VERIFY(f.dprac->isActiveWindow());
        // The inputs are on a page of their own. A widget on a page that isn't current can't take
        // the focus, so the page is brought forward first.
        f.dprac->PageControl1->setCurrentWidget(f.dprac->leavePage);
        f.dprac->editUrlopPoprzedni->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.dprac->editUrlopPoprzedni, "12");
        f.dprac->editNaZadaniePoprzedni->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.dprac->editNaZadaniePoprzedni, "7");
        f.dprac->okButton()->click(); // more than 4 on demand: refused, back to the input
        QVERIFY(f.dprac->isVisible());
        // After the refusal the focus is in the input at fault, so the user can correct it at
        // once. The 12 typed before is kept and is stored together with the corrected 3.
        QCOMPARE(QApplication::focusWidget(), f.dprac->editNaZadaniePoprzedni);
        retype(f.dprac->editNaZadaniePoprzedni, "3");
        f.dprac->okButton()->click();
    });
    f.area().AdvGlowButton5->click();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().contains("od 0 do 4 dni"), qPrintable(messages.last()));
    QCOMPARE(f.rows("select URLOPPOPRZEDNI, NAZADANIEPOPRZEDNI from pracownicy where id = 27"), QStringList{"12|3"});
    // The employee is picked again before the summary is read, now with 12 and 3 on record.
    f.pickEmployee("Mazur Ewa");
    // 15 – 7 = 8 days, of which 4 May has used one, so 7 are left. The 3 days on demand from the
    // earlier employer stand in brackets beside the one used here, though both count towards the
    // same 4.
    const QStringList lines{"Urlop w 2026 r.",
                            "Wymiar: 8 dni, o 7 dni mniej za urlop u poprzedniego pracodawcy",
                            "Zaległy z 2025 r.: 0 dni",
                            "Wykorzystano: 1 dzień roboczy",
                            "Na żądanie: 1 dzień z 4 (i 3 dni u poprzedniego pracodawcy)",
                            "Zostało: 7 dni",
                            "Pole „Pozostała liczba dni urlopu” jest puste",
                            "W polu „Liczba dni urlopu” wpisano 20"};
    QCOMPARE(f.area().leaveSummary->text(), lines.join('\n'));
    const QString how = f.area().leaveSummary->accessibleDescription();
    QVERIFY2(how.contains("u poprzedniego pracodawcy w 2026 r. wykorzystano 12 dni, a przysługiwało tam 5 dni") &&
                 how.contains("tutaj o 7 dni mniej, 15 – 7 = 8 dni (art. 155¹ § 2)"),
             qPrintable(how));
    // A second day on demand here would be the fifth of the year.
    f.whenShown(f.urlopy1.get(), [&] {
        QTRY_VERIFY(f.urlopy1->isActiveWindow());
        typeDate(f.urlopy1->dateOd, "06.05.2026");
        typeDate(f.urlopy1->dateDo, "06.05.2026");
        f.urlopy1->checkNaZadanie->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.urlopy1->checkNaZadanie, Qt::Key_Space);
        f.urlopy1->okButton()->click();
        QVERIFY(f.urlopy1->isVisible());
        f.urlopy1->cancelButton()->click();
    });
    f.area().AdvGlowButton31->click();
    QCOMPARE(messages.shown.size(), 2);
    // The message counts 1 + 3 = 4 days as used and says where the 3 come from; otherwise the user
    // would see one entry here and not understand the refusal.
    QVERIFY2(messages.last().contains("wykorzystano już 4 dni na żądanie (w tym 3 dni u poprzedniego pracodawcy)") &&
                 messages.last().contains("art. 167², 167³"),
             qPrintable(messages.last()));
    QCOMPARE(f.rows("select count(*) from urlopy where idprac = 27"), QStringList{"1"});
}

// Zięba Iga, here since 2015 (26 days), takes an unpaid leave for March and April 2026: it is no leave used, and
// the two months wholly away are not counted, 26 × 10/12 = 21⅔, up to 22 (art. 155²).
void TestPersonnelChecks::absenceLowersTheAllowance()
{
    RecordingMessages messages;
    Personnel f(true, QString::fromUtf8(employees) + "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                                                     "(28, 'Zięba Iga', '2015-01-01', 26);");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Zięba Iga");
    // Starts as true, the value that fails the check after the dialog, so a callback that never
    // ran cannot pass for a disabled box.
    bool boxEnabled = true;
    f.whenShown(f.urlopy1.get(), [&] {
        QTRY_VERIFY(f.urlopy1->isActiveWindow());
        typeDate(f.urlopy1->dateOd, "01.03.2026");
        typeDate(f.urlopy1->dateDo, "30.04.2026");
        QComboBox* kind = f.urlopy1->comboRodzaj;
        // A screen reader names a list box by its caption, the label it is related to.
        const auto labels = QAccessible::queryAccessibleInterface(kind)->relations(QAccessible::Label);
        // Checked before the first element is used, which would not exist in an empty list.
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Rodzaj"));
        kind->setFocus(Qt::TabFocusReason);
        // Two steps down from the entry shown first reach the unpaid leave. The comparison that
        // follows catches a changed order of the kinds before anything is stored.
        QTest::keyClick(kind, Qt::Key_Down);
        QTest::keyClick(kind, Qt::Key_Down);
        QCOMPARE(kind->currentText(), QStringLiteral("urlop bezpłatny"));
        boxEnabled = f.urlopy1->checkNaZadanie->isEnabled();
        f.urlopy1->okButton()->click();
    });
    f.area().AdvGlowButton31->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    QVERIFY(!boxEnabled); // an unpaid leave is not on demand
    // The kind is stored as the text the box shows, and the same text comes back in the list and
    // when the entry is opened again.
    QCOMPARE(f.rows("select od, do, RODZAJ from urlopy where idprac = 28"),
             QStringList{"2026-03-01|2026-04-30|urlop bezpłatny"});
    QCOMPARE(gridRows(f.area().DBAdvGrid1), QStringList{"01.03.2026|30.04.2026|urlop bezpłatny"});
    const QString note = f.area().DBAdvGrid1->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(note.startsWith("urlop bezpłatny: nie jest urlopem wypoczynkowym") && note.contains("art. 155² § 1"),
             qPrintable(note));
    // The two months give no days on demand and no days used, but lower the allowance from 26 to
    // 22, so all 22 are left. As URLOP still holds 26, the summary adds a line about the
    // difference.
    const QStringList lines{"Urlop w 2026 r.",
                            "Wymiar: 22 dni, bez 2 mies. nieobecności (art. 155²)",
                            "Zaległy z 2025 r.: 0 dni",
                            "Wykorzystano: 0 dni roboczych",
                            "Na żądanie: 0 dni z 4",
                            "Zostało: 22 dni",
                            "Pole „Pozostała liczba dni urlopu” jest puste",
                            "W polu „Liczba dni urlopu” wpisano 26"};
    QCOMPARE(f.area().leaveSummary->text(), lines.join('\n'));
    QVERIFY2(f.area().leaveSummary->accessibleDescription().contains("marzec, kwiecień (2)"),
             qPrintable(f.area().leaveSummary->accessibleDescription()));
    // Opened again, the dialog shows the kind stored.
    f.whenShown(f.urlopy1.get(), [&] {
        QCOMPARE(f.urlopy1->comboRodzaj->currentText(), QStringLiteral("urlop bezpłatny"));
        QVERIFY(!f.urlopy1->checkNaZadanie->isChecked());
        f.urlopy1->cancelButton()->click();
    });
    // Opens the chosen entry for a change. The callback above cancels, so the entry remains as it
    // was stored.
    f.area().AdvGlowButton32->click();
}

// Rak Piotr finished a basic vocational school on 30.06.2010 and works here from 01.07.2010. Without its
// programme the school counts the most, 3 years: 10 years on 01.07.2017. Its programme was 2 years, typed into
// the personnel file: 10 years on 01.07.2018, so 20 days all of 2017 (art. 155 § 1 pkt 1).
void TestPersonnelChecks::programmeTypedInTheFile()
{
    RecordingMessages messages;
    Personnel f(true, QString::fromUtf8(employees) +
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                          "(29, 'Rak Piotr', '2010-07-01', 20);"
                          "INSERT INTO akta (id, NAZWISKOIMIE, WYKSZTAUCENIE, NAZWASZKOLY) VALUES "
                          "(39, 'Rak Piotr', 'zasadnicze zawodowe', 'ZSZ nr 3 w Radomiu, 2010');");
    // On 1 December 2017 the two ways of counting give different years: with 3 years of school the
    // tenth year is complete in July 2017, with 2 it is still seven months away.
    Clock::setToday(QDate(2017, 12, 1));
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Rak Piotr");
    // 3 years of school and 7 of work from 01.07.2010 make 10 on 01.07.2017, so the allowance
    // rises within the year and both figures are shown.
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(1),
             QStringLiteral("Wymiar: 26 dni od 01.07.2017 (10 lat stażu), wcześniej 20 dni"));
    QVERIFY2(f.area().leaveSummary->accessibleDescription().contains("przyjęto najwięcej, 3 lata"),
             qPrintable(f.area().leaveSummary->accessibleDescription()));
    // The personnel files are another work area of the same window. The file has to be clicked
    // there, as the button below opens the one that is chosen.
    f.gl->showWorkArea(3);
    DBGrid* files = f.gl->personnelFiles()->DBGrid5;
    clickRow(files, rowOf(files, "Rak Piotr"));
    f.whenShown(f.akta.get(), [&] {
        QTRY_VERIFY(f.akta->isActiveWindow());
        f.akta->PageControl1->setCurrentWidget(f.akta->educationPages);
        QVERIFY(f.akta->editCzasNauki->isVisible());
        f.akta->editCzasNauki->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.akta->editCzasNauki, "2");
        f.akta->okButton()->click();
    });
    f.gl->personnelFiles()->AdvGlowButton17->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    // The length is stored with the personnel file, id 39, and not with the employee, id 29; the
    // summary must find it through the name.
    QCOMPARE(f.rows("select CZASNAUKI from akta where id = 39"), QStringList{"2"});
    f.gl->showWorkArea(1);
    // Back in the employees register the row is clicked again before the summary is read. Now 2 +
    // 8 years are complete in 2018, so no date of a rise appears in 2017's line.
    f.pickEmployee("Rak Piotr");
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(1), QStringLiteral("Wymiar: 20 dni"));
    QVERIFY2(f.area().leaveSummary->accessibleDescription().contains(
                 "program nauki 2 lata, liczy się najwyżej 3 lata (art. 155 § 1 pkt 1)"),
             qPrintable(f.area().leaveSummary->accessibleDescription()));
}

// Czapla Ula works half time, 4 hours a day, since 2015: 26 × 1/2 = 13 days, 104 hours (art. 154 § 2, 154² § 2).
// Her leave of 02.03–06.03.2026 is 5 working days of 4 hours: 20 hours; 84 hours are left, 10 days and 4 hours,
// which "Pozostała liczba dni urlopu" cannot hold.
void TestPersonnelChecks::leaveInHours()
{
    RecordingMessages messages;
    Personnel f(true, QString::fromUtf8(employees) +
                          "ALTER TABLE pracownicy ADD COLUMN WYMIARETATU TEXT;"
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP, WYMIARETATU) VALUES "
                          "(30, 'Czapla Ula', '2015-01-01', 13, '1/2');"
                          "INSERT INTO urlopy (idprac, od, do) VALUES (30, '2026-03-02', '2026-03-06');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Czapla Ula");
    // As long as no daily hours are typed, a day of leave is a day: 13 – 5 = 8. After the 4 hours
    // are entered the same leave costs half as much.
    QCOMPARE(f.area().leaveSummary->text().split('\n').value(5), QStringLiteral("Zostało: 8 dni"));
    f.whenShown(f.dprac.get(), [&] {
        QTRY_VERIFY(f.dprac->isActiveWindow());
        f.dprac->PageControl1->setCurrentWidget(f.dprac->leavePage);
        f.dprac->editGodzinyPracy->setFocus(Qt::TabFocusReason);
        // A text that is no number must be refused and not read as 0 or as missing hours; the
        // dialog stays open with the message recorded, and the corrected 4 is then taken.
        typeText(f.dprac->editGodzinyPracy, "pół");
        f.dprac->okButton()->click(); // no number of hours: refused
        QVERIFY(f.dprac->isVisible());
        retype(f.dprac->editGodzinyPracy, "4");
        f.dprac->okButton()->click();
    });
    f.area().AdvGlowButton5->click();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.last().startsWith("„Dobowy wymiar czasu pracy”: „pół”"), qPrintable(messages.last()));
    QCOMPARE(f.rows("select GODZINYPRACY from pracownicy where id = 30"), QStringList{"4"});
    f.pickEmployee("Czapla Ula");
    // The leave is counted in hours with 8 to a day: 5 × 4 = 20 hours are 2 days and 4 hours, and
    // 104 – 20 = 84 hours are 10 days and 4 hours. URLOP holds 13, the same as counted, so no line
    // about a difference follows.
    const QStringList lines{
        "Urlop w 2026 r.",          "Wymiar: 13 dni (104 godz.), etat 1/2",
        "Zaległy z 2025 r.: 0 dni", "Wykorzystano: 5 dni roboczych po 4 godz. = 2 dni 4 godz. (20 godz.)",
        "Na żądanie: 0 dni z 4",    "Zostało: 10 dni 4 godz. (84 godz.)"};
    QCOMPARE(f.area().leaveSummary->text(), lines.join('\n'));
    // The remainder of 10 days and 4 hours is no whole number of days, so the button must not
    // offer a rounded one; the explanation gives the reason.
    QVERIFY(!f.area().leaveWriteButton->isEnabled());
    const QString how = f.area().leaveSummary->accessibleDescription();
    QVERIFY2(how.contains("dzień urlopu to 8 godz. (art. 154² § 2), 13 × 8 godz. = 104 godz.") &&
                 how.contains("przyjmuje tylko całe dni"),
             qPrintable(how));
}

// Gil Olga, here since 2015 (26 days), has a leave of 13.07–24.07.2026 (10 working days); a quarantine of
// 15.07–17.07 typed as another absence gives its 3 days back (art. 166 pkt 2): 7 used, 19 left.
void TestPersonnelChecks::otherAbsenceGivesDaysBack()
{
    RecordingMessages messages;
    Personnel f(true, QString::fromUtf8(employees) +
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                          "(31, 'Gil Olga', '2015-01-01', 26);"
                          "INSERT INTO urlopy (idprac, od, do) VALUES (31, '2026-07-13', '2026-07-24');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Gil Olga");
    f.whenShown(f.urlopy1.get(), [&] {
        QTRY_VERIFY(f.urlopy1->isActiveWindow());
        typeDate(f.urlopy1->dateOd, "15.07.2026");
        typeDate(f.urlopy1->dateDo, "17.07.2026");
        QComboBox* kind = f.urlopy1->comboRodzaj;
        kind->setFocus(Qt::TabFocusReason);
        // Steps down until the kind is found. The second condition ends the loop at the last
        // entry, so a list without this kind makes the comparison of the stored row fail and does
        // not hang the test.
        while (kind->currentText() != QStringLiteral("kwarantanna") && kind->currentIndex() < kind->count() - 1)
            QTest::keyClick(kind, Qt::Key_Down);
        f.urlopy1->okButton()->click();
    });
    f.area().AdvGlowButton31->click();
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    // The quarantine is an entry of its own, and the leave it falls into keeps its dates: the days
    // given back are worked out when counting, not by cutting the stored leave in two.
    QCOMPARE(f.rows("select od, do, coalesce(RODZAJ, '') from urlopy where idprac = 31 order by od"),
             QStringList({"2026-07-13|2026-07-24|", "2026-07-15|2026-07-17|kwarantanna"}));
    const QStringList lines = f.area().leaveSummary->text().split('\n');
    // Everything from the line with the days used to the end is compared, so a line too many is
    // noticed as well.
    QCOMPARE(lines.mid(3), QStringList({"Wykorzystano: 7 dni roboczych", "Na żądanie: 0 dni z 4", "Zostało: 19 dni",
                                        "Inna nieobecność w czasie urlopu (art. 166): 3 dni robocze wracają do "
                                        "wykorzystania",
                                        "Pole „Pozostała liczba dni urlopu” jest puste"}));
    DBGrid* list = f.area().DBAdvGrid1;
    const QModelIndex leave = list->model()->index(rowOf(list, "13.07.2026"), 0);
    QCOMPARE(leave.data(Qt::ToolTipRole).toString(),
             QStringLiteral("W czasie tego urlopu trwa kwarantanna (art. 166 pkt 2): 3 dni robocze urlopu wracają do "
                            "wykorzystania."));
    // The leave row is tinted by a quarantine just as by a sick leave during the leave.
    QVERIFY(leave.data(Qt::BackgroundRole).isValid());
    QVERIFY(list->model()
                ->index(rowOf(list, "15.07.2026"), 0)
                .data(Qt::ToolTipRole)
                .toString()
                .startsWith("kwarantanna: dni urlopu wypoczynkowego w tym czasie wracają"));
}

// Wróbel Adam's contract ends on 31.12.2026; here since 2015 (26 days) he took 02.03–13.03 (10 days): 16 days are to
// be paid if he does not take them (art. 171 § 1).
void TestPersonnelChecks::payableAtTheEnd()
{
    // Two contracts on either side of today, 16 December 2026: one ends in two weeks, the other
    // ended on 30 November. The wording differs, since days can still be taken in the first case
    // and must be paid in the second.
    Personnel f(true, QString::fromUtf8(employees) +
                          "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, DATAKONCAUMOWY, URLOP) VALUES "
                          "(32, 'Wróbel Adam', '2015-01-01', '2026-12-31', 26), "
                          "(33, 'Wróbel Ewa', '2015-01-01', '2026-11-30', 26);"
                          "INSERT INTO urlopy (idprac, od, do) VALUES (32, '2026-03-02', '2026-03-13');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Wróbel Adam");
    const QStringList lines = f.area().leaveSummary->text().split('\n');
    // The line on the payment comes right after the days left and repeats their number, 26 – 10 =
    // 16, with the condition that they are not used by then.
    QCOMPARE(lines.mid(5, 2),
             QStringList({"Zostało: 16 dni", "Do wypłaty przy końcu umowy 31.12.2026, jeśli nie "
                                             "zostanie wykorzystany: 16 dni (ekwiwalent, art. 171 § 1)"}));
    QVERIFY2(f.area().leaveSummary->accessibleDescription().contains("art. 171 § 3"),
             qPrintable(f.area().leaveSummary->accessibleDescription()));
    // Wróbel Ewa left on 30.11.2026 with nothing taken: January–November, 26 × 11/12 = 23⅚, up to 24, to be paid.
    f.pickEmployee("Wróbel Ewa");
    QCOMPARE(
        f.area().leaveSummary->text().split('\n').value(6),
        QStringLiteral("Przy końcu umowy 30.11.2026 do wypłaty ekwiwalent za 24 dni niewykorzystanego urlopu (art. "
                       "171 § 1)"));
}

// Wrona Ewa, here since 2014 (26 days): 2025's 26 less 01.07–04.07 (4 days), 22, carried; 13.07–24.07.2026 is 10
// working days, 20–22 July under a sick leave: 7 used, from the carried days; 26 + 22 – 7 = 41 left. The
// explanation lists each number, on hover, for a screen reader and printed (read back with pdftotext).
void TestPersonnelChecks::explanationShownAndPrinted()
{
    Personnel f(true,
                QString::fromUtf8(employees) +
                    "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT, URLOP) VALUES "
                    "(34, 'Wrona Ewa', '2014-01-01', 26);"
                    "INSERT INTO urlopy (idprac, od, do) VALUES (34, '2025-07-01', '2025-07-04'), "
                    "(34, '2026-07-13', '2026-07-24');"
                    "INSERT INTO zwolnienia (id, DATAROZ, DATAZAK, ILEDNI) VALUES (34, '2026-07-20', '2026-07-22', "
                    "'3');");
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(2);
    f.pickEmployee("Wrona Ewa");
    // One item from each of four sections of the explanation, in the order in which they appear.
    // The same texts are looked for in the tooltip, in the spoken description and in the printed
    // report, so the three cannot drift apart.
    const QStringList items{
        "z 2025 r.: 22 dni niewykorzystanych w 2025 r. i później, do udzielenia do 30.09.2026 (art. 168), przedawnia "
        "się 30.09.2029 (art. 291 § 1: 3 lata od tego terminu – tak liczy program, nie od końca 2025 r.)",
        "13.07–24.07.2026 urlop wypoczynkowy: 10 dni roboczych, wykorzystano 7 dni roboczych (z zaległego z 2025 r.: 7 "
        "dni)",
        "13.07–24.07.2026: 3 dni robocze wracają do wykorzystania w innym terminie – zwolnienie L4 20.07–22.07.2026 "
        "(art. 166 pkt 1)",
        "zostało 41 dni = 26 dni wymiaru + 22 dni zaległego – 7 dni wykorzystanych"};
    const QString hover = f.area().leaveSummary->toolTip();
    QVERIFY2(hover.startsWith("Jak policzono wymiar:\n• "), qPrintable(hover));
    // In the tooltip a section is its title with a colon and then its items with bullets. As title
    // and item are searched for as one text, the item must be the first of its section.
    for (const auto& [title, item] : {std::pair{"Urlop zaległy", items[0]},
                                      {"Wykorzystany urlop", items[1]},
                                      {"Dni, które wracają", items[2]},
                                      {"Zostało", items[3]}})
        QVERIFY2(hover.contains(QStringLiteral("\n%1:\n• %2").arg(QString::fromUtf8(title), item)), qPrintable(hover));
    const QString spoken = QAccessible::queryAccessibleInterface(f.area().leaveSummary)->text(QAccessible::Description);
    // In the spoken form the title stands before the item and a semicolon after it. Both sections
    // are matched in one piece, which also shows that nothing else stands between them.
    QVERIFY2(spoken.contains("Wykorzystany urlop: " + items[1] + "; Dni, które wracają: " + items[2]) &&
                 spoken.contains("; Zostało: " + items[3]),
             qPrintable(spoken));
    QCOMPARE(hover.count("\n• "), spoken.count("; ") + 1);

    // Printed: the same lines in the report, and in its PDF as a reader of PDF files sees them.
    QVERIFY(f.area().leavePrintButton->isEnabled());
    QTest::mouseClick(f.area().leavePrintButton, Qt::LeftButton);
    // The preview is found as a child of the main window, created by the click on the print
    // button.
    ReportPreview* preview = f.gl->findChild<ReportPreview*>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    const GridReport& report = preview->report();
    QCOMPARE(report.title(), QStringLiteral("Urlop w 2026 r. – Wrona Ewa: jak policzono"));
    // One report row for each entry of the ledger: no explanation is dropped on the way to the
    // paper and none is added.
    QCOMPARE(report.rowCount(), f.area().leaveLedger().size());
    QStringList rows;
    for (int r = 0; r < report.rowCount(); ++r)
        rows << report.text(r, 0) + '|' + report.text(r, 1) + '|' + report.text(r, 2);
    // The third column carries the entry's effect on the balance with its sign, 7 days used and,
    // below, 22 carried. The minus in "−7" is the mathematical sign, a different character from
    // the dash in the sentence.
    QVERIFY2(rows.contains("Wykorzystany urlop|" + items[1] + "|−7 dni"), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains("Urlop zaległy|" + items[0] + "|+22 dni"), qPrintable(rows.join('\n')));
    // The directory and the PDF in it are removed when this object goes out of scope, so it has to
    // outlive the reading below.
    QTemporaryDir out;
    const QString path = out.filePath("urlop.pdf");
    // The name for the PDF has to be in place before the action runs, since the file is read back
    // from this very path.
    ChosenFiles files({path});
    preview->pdfAction->trigger();
    QProcess text;
    // Needs pdftotext on the machine; if it cannot be started, waitForFinished returns false and
    // the test fails at once. The last argument "-" sends the text to standard output.
    text.start("pdftotext", {"-raw", path, "-"});
    QVERIFY(text.waitForFinished(30000));
    // Long sentences are broken over several lines in the table. simplified turns each run of
    // white space into one space, so the sentences can be found whole.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    QVERIFY2(printed.contains("Urlop w 2026 r. – Wrona Ewa: jak policzono") &&
                 printed.contains("zostało 41 dni = 26 dni wymiaru + 22 dni zaległego – 7 dni wykorzystanych"),
             qPrintable(printed));
    preview->close();
}

// The length is in calendar days with both ends counted, weekends included: 28 to 31 December and
// 1 to 4 January are 4 + 4 = 8. With reversed dates there is no proposal, and if the user stores
// them anyway the days stay empty.
void TestPersonnelChecks::sickLeaveLength_data()
{
    QTest::addColumn<QStringList>("typed");  // start, end, days
    QTest::addColumn<QString>("proposed");   // what the empty input shows
    QTest::addColumn<int>("answer");         // to the question about reversed dates; 0: none expected
    QTest::addColumn<QStringList>("stored"); // DATAROZ|DATAZAK|ILEDNI
    QTest::newRow("days left empty: counted from the dates, both ends")
        << QStringList{"02.03.2026", "08.03.2026", ""} << QStringLiteral("7 (z dat)") << 0
        << QStringList{"2026-03-02|2026-03-08|7"};
    QTest::newRow("over New Year") << QStringList{"28.12.2026", "04.01.2027", ""} << QStringLiteral("8 (z dat)") << 0
                                   << QStringList{"2026-12-28|2027-01-04|8"};
    // The proposal of 7 is still expected as the placeholder, but the 5 typed over it is what gets
    // stored: a typed number wins over the one from the dates.
    QTest::newRow("days typed: they stay")
        << QStringList{"02.03.2026", "08.03.2026", "5"} << QStringLiteral("7 (z dat)") << 0
        << QStringList{"2026-03-02|2026-03-08|5"};
    QTest::newRow("end before start: back to the dates")
        << QStringList{"08.03.2026", "02.03.2026", ""} << QString() << int(QMessageBox::No) << QStringList{};
    QTest::newRow("end before start: stored anyway") << QStringList{"08.03.2026", "02.03.2026", ""} << QString()
                                                     << int(QMessageBox::Yes) << QStringList{"2026-03-08|2026-03-02|"};
}

// Fills in a new sick leave, presses "Ok", and checks the proposal, the warning, the question and
// the stored row. Employee 2 has no sick leave in the seed, so the query returns what this dialog
// stored or nothing.
void TestPersonnelChecks::sickLeaveLength()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, proposed);
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    RecordingMessages messages;
    // The answer must be waiting before the dialog asks. 0 is no button that could be chosen, so
    // it can mark the rows in which a question would be a mistake.
    if (answer)
        messages.answers.enqueue(QMessageBox::StandardButton(answer));
    Personnel f;
    f.showWindow();
    f.area().PageControl2->setCurrentIndex(1);
    f.pickEmployee("Wiśniewski Łukasz");
    bool stayedOpen = false;
    // Both values are copied out of the dialog while it is open and compared after it has closed.
    // A failed check inside the callback returns from the callback alone, and the lines that close
    // the dialog would be skipped.
    QString told;
    f.whenShown(f.l44.get(), [&] {
        QTRY_VERIFY(f.l44->isActiveWindow());
        typeDate(f.l44->dateDATAROZ, typed[0]);
        typeDate(f.l44->dateDATAZAK, typed[1]);
        if (!typed[2].isEmpty()) {
            f.l44->editILEDNI->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(f.l44->editILEDNI, typed[2]);
        }
        // The proposal is the placeholder and not the input's text, so it can be read even in the
        // row where 5 was typed.
        QCOMPARE(f.l44->editILEDNI->placeholderText(), proposed);
        told = f.l44->datesProblem->isVisible() ? f.l44->datesProblem->text() : QString();
        f.l44->okButton()->click();
        stayedOpen = f.l44->isVisible();
        // Only after "Nie" is the dialog still there; it has to be closed by hand so that the
        // click that opened it can come to its end.
        if (stayedOpen)
            f.l44->cancelButton()->click();
    });
    f.area().AdvGlowButton23->click();
    QCOMPARE(f.rows("select DATAROZ, DATAZAK, ILEDNI from zwolnienia where id = 2"), stored);
    if (answer) {
        QCOMPARE(told, QStringLiteral("Data zakończenia jest wcześniejsza niż data rozpoczęcia."));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].kind, Messages::Kind::Question);
        QVERIFY2(messages.last().contains("kończy się (02.03.2026) przed dniem, w którym się zaczyna (08.03.2026)"),
                 qPrintable(messages.last()));
        // "Nie" leads back to the dates, "Tak" stores and closes. The question alone does not tell
        // the two apart, this line does.
        QCOMPARE(stayedOpen, answer == QMessageBox::No);
    } else {
        QVERIFY(told.isEmpty());
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
        QVERIFY(!stayedOpen);
    }
    // Builds the row the grid should show from the stored one: the ISO dates become dd.MM.yyyy and
    // the days are taken over, empty ones too.
    if (!stored.isEmpty())
        QCOMPARE(gridRows(f.area().DBAdvGrid3).last(),
                 QDate::fromString(stored[0].section('|', 0, 0), Qt::ISODate).toString("dd.MM.yyyy") + '|' +
                     QDate::fromString(stored[0].section('|', 1, 1), Qt::ISODate).toString("dd.MM.yyyy") + '|' +
                     stored[0].section('|', 2, 2));
}

// The valid numbers carry correct check digits, and the failing ones are a small slip away:
// 44051401358 ends in 8 where 9 is due, and 5252248418 has the last two digits of the valid NIP
// swapped. Hyphens in the NIP are accepted. Empty inputs are no error, as a file may be filled in
// later.
void TestPersonnelChecks::personnelFileOk_data()
{
    QTest::addColumn<QStringList>("typed"); // PESEL, birth date, NIP, series, number
    QTest::addColumn<int>("answer");        // 0: no question expected
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<bool>("stored");
    QTest::newRow("all valid") << QStringList{"44051401359", "14.05.1944", "525-224-84-81", "ABA", "300000"} << 0
                               << QStringList{} << true;
    QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << 0 << QStringList{} << true;
    QTest::newRow("two typos, back to correct")
        << QStringList{"44051401358", "", "5252248418", "", ""} << int(QMessageBox::No)
        << QStringList{"PESEL: Cyfra kontrolna numeru PESEL", "NIP: Cyfra kontrolna numeru NIP"} << false;
    // The PESEL is correct in itself; its first six digits, 440514, give 14.05.1944, which
    // contradicts the date typed. "Tak" stores the file in spite of that.
    QTest::newRow("PESEL against the birth date, stored anyway")
        << QStringList{"44051401359", "15.05.1944", "", "", ""} << int(QMessageBox::Yes)
        << QStringList{"PESEL: PESEL zapisuje datę urodzenia 14.05.1944, a w polu „Data urodzenia” jest 15.05.1944."}
        << true;
    // Series and number are checked together. For ABA300000 the weighted letters give 3, the first
    // digit of the number; with 300001 they no longer agree. The pair makes one line in the
    // question, not one for each input.
    QTest::newRow("identity card: told once, under the number")
        << QStringList{"", "", "", "ABA", "300001"} << int(QMessageBox::No)
        << QStringList{"Nr dowodu osobistego: Seria i numer nie zgadzają się z cyfrą kontrolną"} << false;
}

// "Ok" asks once, naming every failing field; "Nie", the default, goes back with the first failing input
// focused and nothing stored.
void TestPersonnelChecks::personnelFileOk()
{
    QFETCH(QStringList, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, named);
    QFETCH(bool, stored);
    RecordingMessages messages;
    if (answer)
        messages.answers.enqueue(QMessageBox::StandardButton(answer));
    // One file is already there, so the counts at the end tell a new file (2) from none added (1).
    Personnel f(true, QString::fromUtf8(employees) +
                          "INSERT INTO akta (id, NAZWISKOIMIE, PESEL) VALUES (1, 'Nowak Anna', '84031480141');");
    f.gl->showWorkArea(3);
    f.showWindow();
    bool stayedOpen = false;
    QWidget* focused = nullptr;
    f.whenShown(f.akta.get(), [&] {
        QTRY_VERIFY(f.akta->isActiveWindow());
        // The inputs are found by object name, which is the name of their column in the table.
        QTest::keyClicks(f.akta->findChild<DBEdit*>("NAZWISKOIMIE"), "Kowalski Piotr");
        if (!typed[1].isEmpty())
            typeDate(f.akta->findChild<DBDatePicker*>("DATAURODZ"), typed[1]);
        // The birth date, typed[1], is missing here because it goes into a picker and not into a
        // text input; it was typed above, before the PESEL it is compared with.
        const std::pair<const char*, QString> inputs[] = {
            {"PESEL", typed[0]}, {"NIP", typed[2]}, {"SERIADOW", typed[3]}, {"NRDOW", typed[4]}};
        for (const auto& [column, text] : inputs) {
            auto* input = f.akta->findChild<DBEdit*>(column);
            input->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(input, text);
        }
        f.akta->okButton()->click();
        stayedOpen = f.akta->isVisible();
        // Read before the dialog is cancelled, as closing it moves the focus elsewhere.
        focused = QApplication::focusWidget();
        if (stayedOpen)
            f.akta->cancelButton()->click();
    });
    f.gl->personnelFiles()->AdvGlowButton15->click();
    if (answer) {
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].kind, Messages::Kind::Question);
        // The question is taken apart into lines, and those with a bullet are the failing fields.
        // The bullet and the space after it are two characters, which mid(2) removes.
        const QStringList lines = messages.last().split('\n', Qt::SkipEmptyParts);
        QStringList failing;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("• ")))
                failing << line.mid(2);
        // The number of fields is compared first; it catches a field too many, and it keeps the
        // loop below from reading past the end of the list.
        QCOMPARE(failing.size(), named.size());
        for (int i = 0; i < named.size(); ++i)
            QVERIFY2(failing[i].startsWith(named[i]), qPrintable(failing[i]));
    } else {
        QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
    }
    QCOMPARE(stayedOpen, !stored);
    // The first failing input has the focus: the PESEL when both it and the NIP are wrong, and the
    // number, not the series, for the identity card.
    if (stayedOpen)
        QCOMPARE(focused, f.akta->findChild<DBEdit*>(named[0].startsWith("Nr dowodu") ? "NRDOW" : "PESEL"));
    const QStringList file =
        f.rows("select PESEL, NIP, SERIADOW, NRDOW from akta where NAZWISKOIMIE = 'Kowalski Piotr'");
    // The values are stored exactly as typed, the hyphens of the NIP included, and the inputs left
    // empty come back as empty text: the row with everything empty reads "|||".
    if (stored)
        QCOMPARE(file, QStringList{QStringList({typed[0], typed[2], typed[3], typed[4]}).join('|')});
    else
        QCOMPARE(file, QStringList{});
    QCOMPARE(f.rows("select count(*) from akta"), QStringList{stored ? "2" : "1"});
}

// Each key typed is checked: the reason stands under the input, in its accessible description, and the input
// is framed in red; a correct number takes all of it away.
void TestPersonnelChecks::reasonShownAsTyped()
{
    Personnel f(true, QString::fromUtf8(employees) +
                          "INSERT INTO akta (id, NAZWISKOIMIE, PESEL, DATAURODZ) VALUES "
                          "(1, 'Nowak Anna', '84031480141', '1984-03-14'), (2, 'Zły Jan', '84031480142', NULL);");
    // Personnel files are work area 3, and the second file has a wrong last digit, 2 where 1 is
    // due, and no birth date. So its reason can come from the check digit alone.
    f.gl->showWorkArea(3);
    f.showWindow();
    DBGrid* grid = f.gl->personnelFiles()->DBGrid5;
    QString first, second, typed5, typedAll;
    QString described;
    QColor frameBefore, frameFailing;
    f.whenShown(f.akta.get(), [&] {
        auto* pesel = f.akta->findChild<DBEdit*>("PESEL");
        auto* reason = f.akta->findChild<QLabel*>("PESELReason");
        QVERIFY(reason);
        // An invisible label counts as no reason, whatever text it may still hold. The texts are
        // collected here and compared once the dialog has closed.
        first = reason->isVisible() ? reason->text() : QString();
        // One pixel at the left edge, halfway up, lies on the frame. The same spot is read again
        // with a failing number, so the two colours can be compared.
        frameBefore = pesel->grab().toImage().pixelColor(0, pesel->height() / 2);
        // Replaces the valid number with five digits; the six typed further down are added behind
        // them and make 44051401359 complete.
        retype(pesel, "44051");
        typed5 = reason->isVisible() ? reason->text() : QString();
        described = QAccessible::queryAccessibleInterface(pesel)->text(QAccessible::Description);
        frameFailing = pesel->grab().toImage().pixelColor(0, pesel->height() / 2);
        typeText(pesel, "401359");
        // The number now has a correct check digit but contradicts the birth date on file. The
        // message is taken from the label if that is visible and otherwise from the input's
        // accessible description.
        typedAll = reason->isVisible() ? reason->text() : pesel->accessibleDescription();
        f.akta->cancelButton()->click();
    });
    clickRow(grid, rowOf(grid, "Nowak Anna"));
    f.gl->personnelFiles()->AdvGlowButton17->click();
    QCOMPARE(first, QString());
    QCOMPARE(typed5, QStringLiteral("PESEL ma 11 cyfr, a wpisano 5 cyfr."));
    QCOMPARE(described, typed5);
    // Tested as a range, much red and little green, so a slightly different shade of red doesn't
    // break the test.
    QVERIFY2(frameFailing.red() > 150 && frameFailing.green() < 100, qPrintable(frameFailing.name()));
    QVERIFY2(frameBefore != frameFailing, qPrintable(frameBefore.name()));
    // 44051401359 encodes 14.05.1944, not the file's 14.03.1984.
    QVERIFY2(typedAll.contains("14.05.1944") && typedAll.contains("14.03.1984"), qPrintable(typedAll));

    // Another file opened: its own number is checked as soon as it shows.
    f.whenShown(f.akta.get(), [&] {
        // Read without a key being typed, and the reason must already be that of this file and not
        // one left over from the file opened before.
        second = f.akta->findChild<QLabel*>("PESELReason")->text();
        f.akta->cancelButton()->click();
    });
    clickRow(grid, rowOf(grid, "Zły Jan"));
    f.gl->personnelFiles()->AdvGlowButton17->click();
    QVERIFY2(second.startsWith("Cyfra kontrolna numeru PESEL"), qPrintable(second));
}

// The counterpart to the tests above: with the option off the extra widgets must not even exist,
// hidden ones would not do, and the dialogs must store reversed dates and a wrong check digit as
// typed, with no question.
void TestPersonnelChecks::optionOffLeavesTheWindowsAlone()
{
    RecordingMessages messages;
    Personnel f(false);
    f.showWindow();
    QVERIFY(!f.area().leavePanel);
    QVERIFY(!f.gl->findChild<QWidget*>("leavePanel"));
    QVERIFY(!f.l44->datesProblem);
    QVERIFY(!f.akta->identifierChecks());
    QVERIFY(f.akta->findChildren<QLabel*>(QRegularExpression("Reason$")).isEmpty());
    // With the checks on, an input gets a reason under it; here PESEL and NIP still share one
    // parent, so no extra container has been put around either of them.
    QCOMPARE(f.akta->findChild<DBEdit*>("PESEL")->parentWidget(), f.akta->findChild<DBEdit*>("NIP")->parentWidget());
    QVERIFY(!f.akta->findChild<QWidget*>("PESELCell"));
    // A sick leave with its end first and no days is stored as typed, without a word.
    f.pickEmployee("Wiśniewski Łukasz");
    f.whenShown(f.l44.get(), [&] {
        QTRY_VERIFY(f.l44->isActiveWindow());
        typeDate(f.l44->dateDATAROZ, "08.03.2026");
        typeDate(f.l44->dateDATAZAK, "02.03.2026");
        QCOMPARE(f.l44->editILEDNI->placeholderText(), QString());
        f.l44->okButton()->click();
    });
    f.area().AdvGlowButton23->click();
    // The same dates that lead to a question with the option on are stored in the same form here:
    // reversed, and with the days empty.
    QCOMPARE(f.rows("select DATAROZ, DATAZAK, ILEDNI from zwolnienia where id = 2"),
             QStringList{"2026-03-08|2026-03-02|"});
    // A PESEL with a wrong check digit is stored without a question.
    f.gl->showWorkArea(3);
    f.whenShown(f.akta.get(), [&] {
        QTest::keyClicks(f.akta->findChild<DBEdit*>("PESEL"), "44051401358");
        f.akta->okButton()->click();
    });
    f.gl->personnelFiles()->AdvGlowButton15->click();
    // The base seed holds no personnel files, so the one row in the table is the file just
    // entered.
    QCOMPARE(f.rows("select PESEL from akta"), QStringList{"44051401358"});
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.last()));
}

// Supplies main with a QApplication, which the windows need; the tests grab pixels, follow the
// focus and wait for active windows, so they need a platform that offers these. The moc file has
// to be included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestPersonnelChecks)
#include "tst_personnelchecks.moc"
