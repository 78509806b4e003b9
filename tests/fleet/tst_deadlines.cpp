/*
 * Checks the list of vehicle and staff deadlines from the stored rows up to the window, the
 * printout and the calendar file. The lower tests build bare databases with `Files` and compare
 * what `Deadlines::read`, `due` and `sorted` make of them; the upper ones run the application
 * through `Window`, with real clicks and keys. Dates are written as offsets from one fixed
 * `today`, which `init` also sets on `Clock`, so expected texts and day counts hold whenever the
 * tests run. Exported files are judged by outside programs: Python's icalendar, pdftotext and
 * sqlite3. Helpers that run such a program return its failure as a row of text, so that a failed
 * comparison shows the reason.
 */
#include "appfixture.h"
#include "calendarexport.h"
#include "chosenfiles.h"
#include "clock.h"
#include "dbgrid.h"
#include "deadlines.h"
#include "demoinstallation.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fdprac.h"
#include "fieldlinks.h"
#include "fterminy.h"
#include "leaveregister.h"
#include "policyinput.h"
#include "policylists.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "registerbackends.h"
#include "reportpreview.h"
#include "schema.h"
#include "userinput.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace
{

// The day that offsets in this file count from, a Tuesday. Literal dates in the expectations
// follow from it: -3 is 07.03.2026, 5 is 15.03.2026 and 20 is 30.03.2026, so moving it means
// reworking them too.
const QDate today(2026, 3, 10);

// The ISO form goes straight into SQL and compares with the rows of `listed()`: `day(-3)` is
// "2026-03-07".
QString day(int offset)
{
    return today.addDays(offset).toString(Qt::ISODate);
}

// The fleet and the document database of a data module, connected, with rows.
struct Files {
    // With `personnel`, the document database has the extended features' personnel columns (the people's dates,
    // the kind of a leave) before the staff rows go in.
    Files(const QString& fleet, const QString& staff = {}, bool personnel = false) : fdb(dir.path())
    {
        fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
        addExtendedColumns(fdb.aDConnection4);
        // Vehicle 11 goes in ahead of the test's own SQL, in one batch, so that an UPDATE in
        // `fleet` has a row to change and a policy with IDAUTA 11 belongs to a vehicle that
        // exists. A test's further vehicles must take other ids.
        fdb.aDConnection4.exec(QStringLiteral("INSERT INTO auta (id, NRREJ, MARKA, TYP) VALUES (11, 'WE 111', 'Fiat', "
                                              "'Ducato');") +
                               fleet);
        fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
        if (personnel)
            addMissingColumns(fdb.adConnection1.backend(), optionalColumns(Connection::Schema::Documents));
        if (!staff.isEmpty())
            fdb.adConnection1.exec(staff);
    }
    // One "what|subject|ISO date|days left" row per due deadline, in the order `due` gives. It
    // counts from the constant `today`, not from `Clock`, so a test that moves the clock has to
    // build its rows itself, as `saturdayHolidaysReminded` does.
    QStringList listed()
    {
        QStringList rows;
        for (const Deadline& d : Deadlines::due(Deadlines::read(fdb).all, today))
            rows << QStringList{d.what(), d.subject, d.date.toString(Qt::ISODate),
                                Deadlines::remaining(d.daysLeft(today))}
                        .join('|');
        return rows;
    }
    // Must stay declared before `fdb`: the directory has to exist when `fdb` takes its path, and
    // members are destroyed in reverse, so the databases are let go before their directory is
    // deleted.
    QTemporaryDir dir;
    Tfdb fdb;
};

// What the sqlite3 program reads from a copy of a database file (the program holds the file itself locked while it
// runs; what it committed is in the file), "a|b" per row.
QStringList sqliteRows(const QString& file, const QString& sql)
{
    const QString copy = file + QStringLiteral(".odczyt");
    // `QFile::copy` refuses to overwrite, so the copy left by an earlier call must go first; a
    // test that reads before and after a change would otherwise fail on its second read.
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        return {"cannot copy " + file};
    QProcess p;
    p.start("sqlite3", {"-batch", "-readonly", copy, sql});
    // A timeout or an error exit comes back as a single row, which no expected list equals, so the
    // comparison fails and prints the message of sqlite3.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Builds the INSERT for one policy, taking the column names from `policyTables()` because they
// differ from table to table. A null `vehicle` becomes SQL NULL, a policy tied to no vehicle.
// `policy("oc", 11, -3)` ends in VALUES (11, '2026-03-07', 'PZU SA', 'P', 100). The semicolon at
// the end lets calls be joined with +.
QString policy(const char* table, const QVariant& vehicle, int days, const QString& number = QStringLiteral("P"))
{
    for (const PolicyTable& t : policyTables())
        if (QLatin1String(t.table) == QLatin1String(table))
            return QString("INSERT INTO %1 (IDAUTA, %2, %3, %4, %5) VALUES (%6, '%7', 'PZU SA', '%8', 100);")
                .arg(t.table, t.until, t.insurer, t.number, t.value,
                     vehicle.isNull() ? QStringLiteral("NULL") : vehicle.toString(), day(days), number);
    // A table name that is not in the list gives no SQL at all, so a misspelt one shows up only as
    // a missing row in the test.
    return {};
}

// What the iCalendar reader of Python makes of a file: one line per event, in the file's order.
const char* const readCalendar = R"(
import sys
try:
    import icalendar
except Exception as e:
    print("python3-icalendar is not installed: %s" % e, file=sys.stderr)
    sys.exit(3)
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
print("%s|%s|%s" % (cal.get('VERSION'), cal.get('PRODID'), cal.get('X-WR-CALNAME')))
for ev in cal.walk('VEVENT'):
    start, end = ev.decoded('DTSTART'), ev.decoded('DTEND')
    alarms = [";".join([str(a.get('ACTION')), str(a.decoded('TRIGGER')), str(a.get('DESCRIPTION'))])
              for a in ev.walk('VALARM')]
    print("|".join([str(ev.get('UID')), str(ev.get('SUMMARY')), str(ev.get('DESCRIPTION')),
                    type(start).__name__, start.isoformat(), end.isoformat(), str(ev.get('CATEGORIES').cats[0])]
                   + alarms))
)";

// The texts of each event as Python's reader unescapes them, one JSON list per event.
const char* const readTexts = R"(
import sys, json
import icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for ev in cal.walk('VEVENT'):
    print(json.dumps([str(ev.get('SUMMARY')), str(ev.get('DESCRIPTION'))]
                     + [str(a.get('DESCRIPTION')) for a in ev.walk('VALARM')]))
)";

// Runs a Python source on a file, passed as its first argument, and returns the printed lines
// without empty ones. The script lives in a temporary directory that is removed on return. Output
// is split at newlines, so a script whose values may hold line breaks has to escape them, as
// `readTexts` does with JSON.
QStringList runPython(const char* source, const QString& file)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("read.py");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(source) < 0)
        return {"cannot write the script"};
    // Closing flushes the buffered script to disk; Python could otherwise read an empty or a cut
    // file.
    f.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, file});
    // A program that did not start, ran longer than a minute, crashed or exited with an error
    // takes this one path. The caller gets one explaining line instead of the events.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return {QStringLiteral("/usr/bin/python3 with python3-icalendar could not read the file (%1): %2")
                    .arg(python.errorString(), QString::fromUtf8(python.readAllStandardError()))};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList readBack(const QString& file)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("read.py");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(readCalendar) < 0)
        return {"cannot write the script"};
    f.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, file});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return {QStringLiteral("/usr/bin/python3 with python3-icalendar could not read the file (%1): %2")
                    .arg(python.errorString(), QString::fromUtf8(python.readAllStandardError()))};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The transport edition with the extended features and a card and an employee dialog to open.
struct Window : AppFixture {
    // Seeds both databases, makes the card and the employee dialog, then starts the count of
    // deadlines and waits for it to end. When the constructor returns, the list is filled and is
    // visible or not according to what was found, so tests can look at it at once.
    Window(const QString& fleet, const QString& staff, bool extended = true) : AppFixture(Editions::transport)
    {
        {
            // A connection of its own, confined to this block: it is gone before the card and the
            // dialog are made on `fdb`.
            Connection c(QStringLiteral("seed"), Connection::Schema::Fleet);
            c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + dir.filePath("auta.db")});
            c.connect();
            addExtendedColumns(c);
            c.exec(QStringLiteral("INSERT INTO auta (id, NRREJ, MARKA, TYP) VALUES (11, 'WE 111', 'Fiat', 'Ducato'),"
                                  " (12, 'WE 222', 'Ford', 'Transit');") +
                   fleet);
        }
        if (!staff.isEmpty())
            seed(editionProfile(Editions::transport).documentDatabase, staff);
        // `Dialogs` receives plain pointers; the ownership stays with this struct. As members of
        // the derived struct, the card and the dialog are destroyed before the `AppFixture` base
        // whose `fdb` and `gl` they were made with.
        card = std::make_unique<Tdauta>(*fdb, gl.get());
        dprac = std::make_unique<Tdprac>(*fdb, gl.get());
        // The second flag is the option under test. `startUpShowsTheList` checks that with it off
        // the ribbon buttons are hidden and no list exists.
        gl->setFeatures({true, extended});
        Dialogs d;
        d.dauta = card.get();
        d.dprac = dprac.get();
        // The list is counted on another thread once the window's start-up is done: the window is not kept waiting
        // for it, and the test waits for that count.
        startCounting(d);
        // Without the option there is no list to look at. With it, the count must still be running
        // and the list hidden at this point, which shows that start-up did not wait for it.
        if (Tterminy* counted = list())
            QVERIFY(counted->isRefreshing() && !counted->isVisible());
        // Every later check relies on this wait: until it returns, the list may still be empty and
        // hidden.
        finishCounting();
    }
    // Looked up on each call, since the list need not exist; the result is null when the extended
    // features are off, so callers check it before use.
    Tterminy* list() { return gl->findChild<Tterminy*>(); }
    // The fleet's rows as a program of its own reads them from the store: psql from the server, sqlite3 from the
    // file.
    QStringList read(const QString& sql)
    {
        return onServer() ? stored(fdb->aDConnection4, sql) : sqliteRows(dir.filePath("auta.db"), sql);
    }
    std::unique_ptr<Tdauta> card;
    std::unique_ptr<Tdprac> dprac;
};

// Closes a dialog as soon as it shows, telling the test it did.
class CardWatch final : public QObject
{
public:
    // Does not own the dialog; it only hooks itself in as an event filter. `shown` is called once
    // per Show event, from inside the event's delivery, so it should do no more than take note.
    CardWatch(QDialog* dialog, std::function<void()> shown) : m_shown(std::move(shown))
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            m_shown();
            auto* dialog = static_cast<QDialog*>(watched);
            // The rejection is queued, so it runs once control is back in the event loop.
            // Rejecting here directly would close the dialog in the middle of being shown.
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
        }
        // False lets the event go on to the dialog, which therefore shows as it would without the
        // watch.
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in `_data` supplies the
// rows for the one with the same name. `init` and `cleanup` surround each row, not just each
// function, so one row's clock and backend do not reach the next.
class TestDeadlines : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setToday(today);
        // File databases are the default; a row that wants the server chooses it in its own body,
        // before it makes its `Window`.
        m_backends.chooseServer(false);
    }
    // Also undoes the days that `saturdayHolidaysReminded` sets for itself.
    void cleanup() { Clock::setToday({}); }
    void oneDeadline_data();
    void oneDeadline();
    void soonestFirst();
    void carriedLeaveOfLastYear();
    void saturdayHolidaysReminded_data();
    void saturdayHolidaysReminded();
    void calendarReadBack();
    void peoplesDeadlinesInTheCalendar();
    void typedTextBecomesCalendarText_data();
    void typedTextBecomesCalendarText();
    void startUpShowsTheList_data();
    void startUpShowsTheList();
    void doubleClickOpensTheRecord();
    void doubleClickSelectsTheNamedPolicy_data();
    void doubleClickSelectsTheNamedPolicy();
    void policyGoneIsTold();
    void printsAndExports();
    void demoDatesFollowTheDayItIsBuilt();

private:
    RegisterBackends m_backends;
};

// The rows sit on both sides of each limit: 14 days is urgent and 15 is not, 60 days is listed and
// 61 is not. Overdue deadlines have no such limit and are urgent. Each row gives SQL for the two
// databases, the single expected line and whether it is urgent.
void TestDeadlines::oneDeadline_data()
{
    QTest::addColumn<QString>("fleet");
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("expected"); // empty: not listed
    QTest::addColumn<bool>("urgent");
    const QString ducato = "Fiat Ducato (WE 111)";
    // Builds the expected line from the same offset that goes into the SQL, so the date cannot
    // drift from the data. The words for the days left stay literal, because their Polish forms
    // are part of the test: "od 1 dnia" but "od 3 dni".
    const auto row = [&](const char* what, int days, const char* left) {
        return QStringList{QString::fromUtf8(what), ducato, day(days), QString::fromUtf8(left)}.join('|');
    };
    const auto contract = [](int days) {
        return QString("INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAKONCAUMOWY) VALUES (7, 'Żak Łucja', '%1');")
            .arg(day(days));
    };
    QTest::newRow("OC 3 days overdue") << policy("oc", 11, -3) << "" << row("Polisa OC", -3, "od 3 dni po terminie")
                                       << true;
    QTest::newRow("AC a day overdue") << policy("ac", 11, -1) << "" << row("Polisa AC", -1, "od 1 dnia po terminie")
                                      << true;
    QTest::newRow("NW today") << policy("nw", 11, 0) << "" << row("Polisa NW", 0, "dziś") << true;
    QTest::newRow("vignette tomorrow") << policy("wineta", 11, 1) << "" << row("Winieta", 1, "za 1 dzień") << true;
    QTest::newRow("OC in 14 days") << policy("oc", 11, 14) << "" << row("Polisa OC", 14, "za 14 dni") << true;
    QTest::newRow("OC in 15 days") << policy("oc", 11, 15) << "" << row("Polisa OC", 15, "za 15 dni") << false;
    QTest::newRow("inspection in 60 days") << QString("UPDATE auta SET BADANIEDO = '%1';").arg(day(60)) << ""
                                           << row("Badanie techniczne", 60, "za 60 dni") << false;
    QTest::newRow("inspection in 61 days") << QString("UPDATE auta SET BADANIEDO = '%1';").arg(day(61)) << ""
                                           << "" << false;
    QTest::newRow("vignette in 61 days") << policy("wineta", 11, 61) << ""
                                         << "" << false;
    QTest::newRow("contract in 13 days") << "" << contract(13) << "Koniec umowy|Żak Łucja|" + day(13) + "|za 13 dni"
                                         << true;
    QTest::newRow("contract in 59 days") << "" << contract(59) << "Koniec umowy|Żak Łucja|" + day(59) + "|za 59 dni"
                                         << false;
    QTest::newRow("contract in 61 days") << "" << contract(61) << "" << false;
    // An ended contract stays listed however long ago it ended: 400 days late is still a line, and
    // still urgent.
    QTest::newRow("contract ended long ago")
        << "" << contract(-400) << "Koniec umowy|Żak Łucja|" + day(-400) + "|od 400 dni po terminie" << true;
    // Of several policies of one kind on one vehicle, the latest date counts. The one 5 days late
    // is replaced by the one due in 10 days, so there is one line, not two.
    QTest::newRow("two OC, the later close")
        << policy("oc", 11, -5) + policy("oc", 11, 10) << "" << row("Polisa OC", 10, "za 10 dni") << true;
    // The later policy, 200 days off, is beyond the 60 days, and it silences the expired one too:
    // nothing is listed. It is stored first here, so the choice cannot rest on which row comes
    // last.
    QTest::newRow("two OC, the later far") << policy("oc", 11, 200) + policy("oc", 11, -5) << ""
                                           << "" << false;
    QTest::newRow("OC tied to no vehicle") << policy("oc", QVariant(), -3) << ""
                                           << "" << false;
    // No vehicle 99 exists, so its policy has nobody to remind about, although it is 3 days
    // overdue and would be urgent.
    QTest::newRow("OC of a deleted vehicle") << policy("oc", 99, -3) << ""
                                             << "" << false;
}

void TestDeadlines::oneDeadline()
{
    QFETCH(QString, fleet);
    QFETCH(QString, staff);
    QFETCH(QString, expected);
    QFETCH(bool, urgent);
    Files files(fleet, staff);
    // The whole list is compared, so a second, unwanted line fails the row as much as a missing
    // one.
    QCOMPARE(files.listed(), expected.isEmpty() ? QStringList{} : QStringList{expected});
    QCOMPARE(Deadlines::anyUrgent(Deadlines::due(Deadlines::read(files.fdb).all, today), today), urgent);
}

// Checks the order and the fallback names. Lines go by date; the four that share day 5 come as
// policies, then the inspection, then the contract, with the Fiat's OC before the Ford's. A
// vehicle without a number goes by make and type, one with only a number by that, and one with
// neither by its id ("pojazd nr 14"), as does an employee without a name.
void TestDeadlines::soonestFirst()
{
    Files files("INSERT INTO auta (id, MARKA, TYP) VALUES (12, 'Ford', 'Transit');"
                "INSERT INTO auta (id, NRREJ) VALUES (13, 'KR 1');"
                "INSERT INTO auta (id) VALUES (14);"
                "UPDATE auta SET BADANIEDO = '" +
                    day(5) + "' WHERE id = 12;" + policy("oc", 11, 5) + policy("oc", 12, 5) + policy("ac", 13, -2) +
                    policy("wineta", 14, 30) + policy("nw", QVariant(), 1) + policy("nw", QVariant(), 2),
                "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAKONCAUMOWY) VALUES (1, 'Nowak Anna', '" + day(5) +
                    "'), (2, 'Kowalski Jan', NULL), (3, '', '" + day(-1) + "');");
    QCOMPARE(files.listed(), QStringList({
                                 "Polisa AC|KR 1|" + day(-2) + "|od 2 dni po terminie",
                                 "Koniec umowy|pracownik nr 3|" + day(-1) + "|od 1 dnia po terminie",
                                 "Polisa OC|Fiat Ducato (WE 111)|" + day(5) + "|za 5 dni",
                                 "Polisa OC|Ford Transit|" + day(5) + "|za 5 dni",
                                 "Badanie techniczne|Ford Transit|" + day(5) + "|za 5 dni",
                                 "Koniec umowy|Nowak Anna|" + day(5) + "|za 5 dni",
                                 "Winieta|pojazd nr 14|" + day(30) + "|za 30 dni",
                             }));
    // The two NW policies without a vehicle fall due in 1 and 2 days, well within the range, yet
    // they have no line above. They are counted here instead.
    QCOMPARE(Deadlines::read(files.fdb).untiedPolicies, 2);
}

// "Urlop zaległy" is last year's leave, due by 30 September: Wiśniewski Łukasz (here since 2015, 26 days) took
// 01.07–04.07.2024 and 01.07–04.07.2025 (4 days each). 2024 leaves 22; the 4 days of 2025 come from them, the
// oldest first: 18 of 2024 and all 26 of 2025 go into 2026. The 26 of 2025 are the deadline's; the 18 were due by
// 30.09.2025 and are in the summary with their lapse.
void TestDeadlines::carriedLeaveOfLastYear()
{
    Files files("",
                "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT) VALUES (5, 'Wiśniewski Łukasz', '2015-01-01');"
                "INSERT INTO urlopy (idprac, od, do) VALUES (5, '2024-07-01', '2024-07-04'), (5, '2025-07-01', "
                "'2025-07-04');",
                true);
    // The register is asked directly, without going through `Deadlines`. An answer of 44 would
    // mean that the 18 lapsed days of 2024 were added to the 26 of 2025.
    const QHash<qint64, int> left = LeaveRegister::carriedLeft(files.fdb, today);
    QCOMPARE(left.value(5), 26);
}

// Art. 130 § 2: each public holiday on a day other than Sunday lowers the working time by 8 hours, so one on a
// Saturday owes the staff another day off, which the employer sets. The holidays on a Saturday, from the calendar:
// 15.08.2026, 26.12.2026, 01.05.2027, 25.12.2027 (1 November 2026 is a Sunday). Each is listed from 60 days ahead,
// while the register has employees.
void TestDeadlines::saturdayHolidaysReminded_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QStringList>("listed");
    // The subject is the whole reminder, with the holiday's date inside it, so a changed wording
    // in the program has to be changed here as well.
    const auto row = [](const char* name, const char* date, int left) {
        return QStringLiteral("Święto w sobotę|%1 (%2): wyznacz pracownikom inny dzień wolny w okresie rozliczeniowym "
                              "(art. 130 § 2)|%3")
            .arg(QString::fromUtf8(name), QString::fromUtf8(date))
            .arg(Deadlines::remaining(left));
    };
    QTest::newRow("the Assumption, 45 days ahead")
        << QDate(2026, 7, 1) << true << QStringList{row("Wniebowzięcie Najświętszej Maryi Panny", "15.08.2026", 45)};
    QTest::newRow("61 days ahead: not yet") << QDate(2026, 6, 15) << true << QStringList{};
    // From 30 October, 1 November is only 2 days away and still gives no line, being a Sunday. The
    // 57 days to 26 December are 1 in October, 30 in November and 26 in December.
    QTest::newRow("Boxing Day, not 1 November on a Sunday")
        << QDate(2026, 10, 30) << true << QStringList{row("Drugi dzień Bożego Narodzenia", "26.12.2026", 57)};
    QTest::newRow("Labour Day 2027") << QDate(2027, 3, 10) << true
                                     << QStringList{row("Święto Pracy", "01.05.2027", 52)};
    // Only 25 December is expected. The next day, 60 days ahead, is a holiday within the range
    // too, but in 2027 it falls on a Sunday.
    QTest::newRow("Christmas 2027") << QDate(2027, 10, 27) << true
                                    << QStringList{row("Boże Narodzenie", "25.12.2027", 59)};
    QTest::newRow("on the day") << QDate(2026, 8, 15) << true
                                << QStringList{row("Wniebowzięcie Najświętszej Maryi Panny", "15.08.2026", 0)};
    // The same day as the first row, so the missing employee is the one difference that empties
    // the list.
    QTest::newRow("no staff") << QDate(2026, 7, 1) << false << QStringList{};
}

void TestDeadlines::saturdayHolidaysReminded()
{
    QFETCH(QDate, day);
    QFETCH(bool, staff);
    QFETCH(QStringList, listed);
    // `read` is given no date, so the clock is moved before anything is read, replacing the day
    // set by `init`. `due` and `daysLeft` get the same `day`; the constant `today` plays no part
    // in this test.
    Clock::setToday(day);
    Files files("", staff ? "INSERT INTO pracownicy (id, NAZWISKOIMIE) VALUES (1, 'Nowak Anna');" : "");
    QStringList rows;
    for (const Deadline& d : Deadlines::due(Deadlines::read(files.fdb).all, day)) {
        if (d.kind != Deadline::Kind::SaturdayHoliday)
            continue;
        rows << QStringList{d.what(), d.subject, Deadlines::remaining(d.daysLeft(day))}.join('|');
        // The UID is made from the holiday's date, as there is no record to take an id from:
        // 15.08.2026 gives "swieto-w-sobote-firma-20260815@rendo2". A later export therefore names
        // the same event.
        QCOMPARE(d.uid(), QStringLiteral("swieto-w-sobote-firma-%1@rendo2").arg(d.date.toString("yyyyMMdd")));
        // The reminder concerns the whole firm and leads to no card, employee or personnel file.
        QVERIFY(!d.isVehicle() && !d.isEmployee() && !d.isPersonnelFile());
    }
    QCOMPARE(rows, listed);
}

// The calendar file as an independent reader sees it: one all-day event per deadline with an alarm a week
// before, the Polish text intact (also where a long line is folded), and the same UIDs after a second export.
void TestDeadlines::calendarReadBack()
{
    // The name holds what the calendar format must escape or fold: a semicolon, a comma,
    // typographic quotes, Polish letters, and enough length to pass the 75 octets of one line.
    Files files("UPDATE auta SET MARKA = 'Škoda', TYP = 'Octavia Combi; wersja „Ambition”, długa nazwa żółć' WHERE "
                "id = 11;" +
                    policy("oc", 11, 7) + policy("wineta", 11, -3),
                "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAKONCAUMOWY) VALUES (5, 'Wiśniewski Łukasz', '" +
                    day(21) + "');");
    const QString path = files.dir.filePath("terminy.ics");
    // Exports everything `read` finds, sorted but not cut by `due`, so the policy 372 days off
    // stays in the second file. Both calls write to the same path, the second replacing the first.
    const auto exportNow = [&](const QDateTime& stamp) {
        CalendarExport::write(path, Deadlines::sorted(Deadlines::read(files.fdb).all), stamp);
        return readBack(path);
    };
    const QStringList first = exportNow(QDateTime(today, QTime(8, 0), Qt::UTC));
    const QString car = QString::fromUtf8("Škoda Octavia Combi; wersja „Ambition”, długa nazwa żółć (WE 111)");
    // Builds the line `readCalendar` prints for one event. The end is the day after the deadline,
    // because DTEND of an all-day event is exclusive. "-7 days, 0:00:00" is how Python prints the
    // trigger -P7D.
    const auto event = [&](const QString& uid, const QString& what, const QString& who, int days,
                           const QString& category) {
        const QString summary = what + ": " + who;
        return QStringList{uid,
                           summary,
                           what + " – " + who + ", termin " + today.addDays(days).toString("dd.MM.yyyy") + '.',
                           "date",
                           day(days),
                           day(days + 1),
                           category,
                           "DISPLAY;-7 days, 0:00:00;" + summary}
            .join('|');
    };
    const QStringList expected{
        "2.0|-//Rendo2//Terminy//PL|Terminy",
        event("winieta-pojazd-11@rendo2", "Winieta", car, -3, "Flota"),
        event("oc-pojazd-11@rendo2", "Polisa OC", car, 7, "Flota"),
        event("umowa-pracownik-5@rendo2", "Koniec umowy", QString::fromUtf8("Wiśniewski Łukasz"), 21, "Kadry"),
    };
    QCOMPARE(first, expected);
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // The reader above would also accept other spellings of the same values, so the exact bytes
    // are checked here; 17 March is `today` plus the 7 days of the OC.
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20260317\r\n"));
    QVERIFY(text.contains("TRIGGER:-P7D\r\n"));
    for (const QByteArray& line : text.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the carriage return

    // The OC is renewed: a second export moves its event, under the same UID, and adds none.
    files.fdb.aDConnection4.exec(policy("oc", 11, 372));
    const QStringList second = exportNow(QDateTime(today.addDays(1), QTime(9, 30), Qt::UTC));
    QCOMPARE(second.size(), first.size());
    // The renewed OC has moved behind the contract. The order is now the vignette at -3, the
    // contract at 21 and the OC at 372 days, which puts it at index 3 after the heading line.
    QCOMPARE(second.value(3), event("oc-pojazd-11@rendo2", "Polisa OC", car, 372, "Flota"));
    QStringList uids1, uids2;
    for (const QString& line : first.mid(1))
        uids1 << line.section('|', 0, 0);
    for (const QString& line : second.mid(1))
        uids2 << line.section('|', 0, 0);
    // Sorted first, because the renewal changed the order of the events; only the set of UIDs has
    // to stay the same.
    QCOMPARE(sorted(uids2), sorted(uids1));
}

// The people's deadlines as an independent reader sees them: each personnel file's dates and each employee's
// leave carried over, one all-day event each in "Kadry", with UIDs that stay when the dates or the days left move.
void TestDeadlines::peoplesDeadlinesInTheCalendar()
{
    // 2025: 26 days (employed since 2015, so 10 years from 01.01.2025), 1–4 July taken (Tuesday to Friday): 22
    // carried over, to be used by 30 September.
    Files files("",
                "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAZAT) VALUES (5, 'Wiśniewski Łukasz', '2015-01-01');"
                "INSERT INTO urlopy (idprac, od, do) VALUES (5, '2025-07-01', '2025-07-04');"
                "INSERT INTO akta (id, NAZWISKOIMIE, BADANIADO, BHPDO, PRAWOJAZDYDO, KWALIFIKACJADO) VALUES "
                "(3, 'Kowalczyk Jan', '" +
                    day(20) + "', '" + day(-2) + "', '2028-11-18', '" + day(45) +
                    "'), "
                    "(4, 'Sikora Marek', '" +
                    day(5) + "', NULL, NULL, NULL), (6, '', NULL, '" + day(9) + "', NULL, NULL);",
                true);
    // `Deadlines` gets the carried-over leave through this function, built here from the tables
    // that `read` passes in. The "Urlop zaległy" events below depend on it.
    Deadlines::setCarriedLeave([](const Deadlines::Sources& s, const QDate& day) {
        return LeaveRegister::carriedLeft({s.employees, s.files, s.leave, s.sick, s.employment}, day);
    });
    // The function is set for the whole program, not for this test's data. A failed QCOMPARE
    // returns at once, so only a guard is sure to take it away before the next test.
    const auto forget = qScopeGuard([] { Deadlines::setCarriedLeave({}); });
    const QString path = files.dir.filePath("terminy.ics");
    const auto exportNow = [&](const QDateTime& stamp) {
        CalendarExport::write(path, Deadlines::sorted(Deadlines::read(files.fdb).all), stamp);
        return readBack(path);
    };
    const auto event = [&](const QString& uid, const QString& what, const QString& who, const QDate& date) {
        const QString summary = what + ": " + who;
        return QStringList{uid,
                           summary,
                           what + " – " + who + ", termin " + date.toString("dd.MM.yyyy") + '.',
                           "date",
                           date.toString(Qt::ISODate),
                           date.addDays(1).toString(Qt::ISODate),
                           "Kadry",
                           "DISPLAY;-7 days, 0:00:00;" + summary}
            .join('|');
    };
    const QString kowalczyk = QStringLiteral("Kowalczyk Jan"), sikora = QStringLiteral("Sikora Marek");
    const QDate september(2026, 9, 30);
    const QStringList first = exportNow(QDateTime(today, QTime(8, 0), Qt::UTC));
    // File 3 gives four events and files 4 and 6 one each, since an empty date makes none. With
    // the leave that is seven, ordered by date from 2 days ago to November 2028. File 6 has no
    // name and goes by its number.
    QCOMPARE(first, (QStringList{
                        "2.0|-//Rendo2//Terminy//PL|Terminy",
                        event("bhp-akta-3@rendo2", "Szkolenie BHP", kowalczyk, today.addDays(-2)),
                        event("badania-lekarskie-akta-4@rendo2", "Badania lekarskie", sikora, today.addDays(5)),
                        event("bhp-akta-6@rendo2", "Szkolenie BHP", "akta nr 6", today.addDays(9)),
                        event("badania-lekarskie-akta-3@rendo2", "Badania lekarskie", kowalczyk, today.addDays(20)),
                        event("kwalifikacja-akta-3@rendo2", "Karta kwalifikacji", kowalczyk, today.addDays(45)),
                        event("urlop-zalegly-pracownik-5@rendo2", "Urlop zaległy",
                              QString::fromUtf8("Wiśniewski Łukasz – 22 dni z 2025 r."), september),
                        event("prawo-jazdy-akta-3@rendo2", "Prawo jazdy", kowalczyk, QDate(2028, 11, 18)),
                    }));

    // Sikora Marek passes his examination and Wiśniewski Łukasz takes 2–6 March: a second export moves both
    // events under the same UIDs and adds none.
    files.fdb.adConnection1.exec("UPDATE akta SET BADANIADO = '2028-03-15' WHERE id = 4;"
                                 "INSERT INTO urlopy (idprac, od, do) VALUES (5, '2026-03-02', '2026-03-06');");
    // The new leave runs from Monday to Friday, 5 working days, so 22 - 5 = 17 days are left. Only
    // the export stamp moves to the next day; the clock stays on `today`.
    const QStringList second = exportNow(QDateTime(today.addDays(1), QTime(9, 30), Qt::UTC));
    QCOMPARE(second.size(), first.size());
    // Looked up anywhere in the file: with its new date in 2028 the examination has moved from
    // second place towards the end.
    QVERIFY2(second.contains(event("badania-lekarskie-akta-4@rendo2", "Badania lekarskie", sikora, QDate(2028, 3, 15))),
             qPrintable(second.join('\n')));
    // The number of days left is part of the event's title, so the title changes while the UID
    // must not.
    QVERIFY2(second.contains(event("urlop-zalegly-pracownik-5@rendo2", "Urlop zaległy",
                                   QString::fromUtf8("Wiśniewski Łukasz – 17 dni z 2025 r."), september)),
             qPrintable(second.join('\n')));
    QStringList uids1, uids2;
    for (const QString& line : first.mid(1))
        uids1 << line.section('|', 0, 0);
    for (const QString& line : second.mid(1))
        uids2 << line.section('|', 0, 0);
    // File 3 has four events under one id, so the kind of deadline has to be part of the UID. Were
    // two equal, a calendar would keep one event and lose the other.
    QVERIFY(unique(uids1));
    QCOMPARE(sorted(uids2), sorted(uids1));
}

// Each row pairs a typed subject with what a calendar must show for it. Control characters turn
// into spaces, line ends of each style into one newline, and signs with a meaning in iCalendar
// come back unchanged.
void TestDeadlines::typedTextBecomesCalendarText_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("read"); // what a calendar shows
    QTest::newRow("form feed") << "Ford\fTransit"
                               << "Ford Transit";
    // The NUL is added as a QChar, because a plain C string would end there and the row would test
    // "Ford" alone.
    QTest::newRow("text after a NUL") << QStringLiteral("Ford") + QChar(0) + "Transit"
                                      << "Ford Transit";
    QTest::newRow("CRLF") << "Ford\r\nTransit"
                          << "Ford\nTransit";
    QTest::newRow("CR alone") << "Ford\rTransit"
                              << "Ford\nTransit";
    // The literals are split after \x1b and \x7f because a hex escape takes in all hex digits that
    // follow, and the letters C and D are such digits.
    QTest::newRow("bell, escape, delete, tab") << "A\aB\x1b" + QStringLiteral("C\x7f"
                                                                              "D\tE")
                                               << "A B C D E";
    QTest::newRow("C1 control") << "A" + QString(QChar(0x85)) + "B"
                                << "A B";
    QTest::newRow("backslash, semicolon, comma") << "A\\B;C,D"
                                                 << "A\\B;C,D";
    // "SUMMARY:Polisa OC: " is 19 octets: the line ends at, around and past 75.
    for (int n = 53; n <= 58; ++n)
        QTest::newRow(qPrintable(QStringLiteral("SUMMARY of %1 octets").arg(19 + n)))
            << QString(n, 'x') << QString(n, 'x');
    // The single x shifts the letters so that the limit falls inside one: 19 octets of heading and
    // 1 for the x make 20, 27 letters reach 74, and the next takes octets 75 and 76. Folding by
    // octets alone would tear it apart.
    QTest::newRow("two-octet letters across the fold")
        << "x" + QString(60, QChar(0x17C)) << "x" + QString(60, QChar(0x17C));
    const QString car = QStringLiteral("🚗");
    // Here 19 + 2 = 21 octets come first and 13 cars reach 73, so the fourteenth spans octets 74
    // to 77 across the limit.
    QTest::newRow("four-octet signs across the fold") << "xy" + car.repeated(40) << "xy" + car.repeated(40);
    QTest::newRow("a thousand letters") << QString(1000, QChar(0x142)) << QString(1000, QChar(0x142));
}

// Whatever users typed, the file is valid iCalendar: CRLF after every line, none longer than 75 octets, no
// control character, UTF-8 whole; a calendar reads the text back with control characters as spaces.
void TestDeadlines::typedTextBecomesCalendarText()
{
    QFETCH(QString, subject);
    QFETCH(QString, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("terminy.ics");
    // The deadline is filled in by hand, without a database, so the subject reaches the export
    // exactly as the row gives it.
    Deadline d;
    d.kind = Deadline::Kind::Oc;
    d.id = 11;
    d.subject = subject;
    d.date = today;
    CalendarExport::write(path, {d}, QDateTime(today, QTime(8, 0), Qt::UTC));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.endsWith("\r\n"));
    // The last newline is cut off before splitting, which would otherwise yield an empty last line
    // without a carriage return and fail the first check.
    for (const QByteArray& line : text.first(text.size() - 1).split('\n')) {
        QVERIFY2(line.endsWith('\r'), line.constData());
        QVERIFY2(line.size() - 1 <= 75, line.constData());
        // The loop stops before the carriage return, the one control character allowed. The cast
        // matters: where char is signed, the octets of UTF-8 letters are negative and would fail
        // the comparison. C1 controls are two such octets in UTF-8 and pass here; the text read
        // back at the end catches them.
        for (qsizetype i = 0; i < line.size() - 1; ++i)
            QVERIFY2(static_cast<unsigned char>(line.at(i)) >= 0x20 && line.at(i) != '\x7f', line.constData());
    }
    // The file is decoded as it stands, folds included, so a fold in the middle of a letter leaves
    // a broken sequence and sets the error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    QVERIFY(!utf8.hasError());
    const QString summary = "Polisa OC: " + read;
    const QString description = "Polisa OC – " + read + ", termin " + today.toString("dd.MM.yyyy") + '.';
    const QStringList events = runPython(readTexts, path);
    QCOMPARE(events.size(), 1);
    // JSON keeps a newline inside a text escaped, so each event is one line of output and the line
    // break can be compared too. The third text is the alarm's, the same as the summary.
    QCOMPARE(QJsonDocument::fromJson(events[0].toUtf8()).array().toVariantList(),
             (QVariantList{summary, description, summary}));
}

// The list shows itself for what is urgent, not for all that it holds: 15 days is listed but does
// not bring it up, 14 does. The last row is overdue and stays silent because the option is off.
void TestDeadlines::startUpShowsTheList_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("shown");
    QTest::newRow("in 15 days") << 15 << true << false;
    QTest::newRow("in 14 days") << 14 << true << true;
    QTest::newRow("overdue") << -2 << true << true;
    QTest::newRow("overdue, option off") << -2 << false << false;
}

// At start-up the list shows itself beside the window when something is close or overdue, without a message box;
// the ribbon buttons of the fleet and the employees open it.
void TestDeadlines::startUpShowsTheList()
{
    QFETCH(int, days);
    QFETCH(bool, extended);
    QFETCH(bool, shown);
    RecordingMessages messages;
    Window w(policy("oc", 12, days), "", extended);
    QVERIFY(messages.shown.isEmpty());
    // `list()` is null with the option off, so it is tested before the visibility is asked.
    QCOMPARE(w.list() && w.list()->isVisible(), shown);
    if (shown)
        QVERIFY(!w.list()->isModal());
    for (const char* name : {"TerminyButton1", "TerminyButton2"}) {
        QToolButton* button = w.gl->ribbonButton(name);
        QVERIFY(button);
        QCOMPARE(button->isHidden(), !extended);
        if (!extended)
            continue;
        // The list may already be open from start-up or from the previous button; closing it first
        // makes the check after the click prove that this button opened it.
        if (w.list())
            w.list()->close();
        button->click();
        QVERIFY(w.list()->isVisible());
        // In each of these rows the deadline is within 60 days, so the grid has one line, also in
        // the 15-day case that did not open by itself.
        QCOMPARE(gridRows(w.list()->GridTerminy).size(), days <= 60 ? 1 : 0);
    }
    if (!extended)
        QVERIFY(!w.list());
}

void TestDeadlines::doubleClickOpensTheRecord()
{
    RecordingMessages messages;
    Window w(policy("oc", 12, -3) + QString("UPDATE auta SET BADANIEDO = '%1' WHERE id = 11;").arg(day(20)),
             "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAKONCAUMOWY) VALUES (1, 'Nowak Anna', NULL), "
             "(2, 'Dąbrowska Małgorzata', '" +
                 day(5) + "');");
    Tterminy* list = w.list();
    QVERIFY(list && list->isVisible());
    // Cell positions and mouse events need a window that is really on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QTableView* grid = list->GridTerminy;
    // Watches the model for as long as the test runs, so an inconsistent signal or index during
    // the refresh after a stored card fails the test as well.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(gridRows(grid), QStringList({
                                 QString::fromUtf8("Polisa OC|Ford Transit (WE 222)|07.03.2026|od 3 dni po terminie"),
                                 QString::fromUtf8("Koniec umowy|Dąbrowska Małgorzata|15.03.2026|za 5 dni"),
                                 QString::fromUtf8("Badanie techniczne|Fiat Ducato (WE 111)|30.03.2026|za 20 dni"),
                             }));
    // The overdue line has its days left in dark red. The next one, 5 days ahead, is urgent but
    // has no colour of its own.
    QCOMPARE(grid->model()->index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0xc0, 0x00, 0x00));
    QVERIFY(!grid->model()->index(1, 3).data(Qt::ForegroundRole).isValid());

    // An item view takes mouse events on its viewport, and `visualRect` gives positions in the
    // viewport's coordinates, so the two belong together.
    const auto doubleClick = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The steps for the opened card are handed over before the double-click that opens it. They
    // check page 5, with the policies, and vehicle 12, then leave by the button that stores
    // nothing.
    w.whenShown(w.card.get(), [&] {
        QCOMPARE(w.card->PageControl1->currentIndex(), 5);
        QCOMPARE(w.card->findChild<DBEdit*>("NRREJ")->text(), QStringLiteral("WE 222"));
        QCOMPARE(w.card->ocList->model()->rowCount(), 1);
        w.card->AdvGlowButton26->click();
    });
    doubleClick(0);
    w.whenShown(w.card.get(), [&] {
        QCOMPARE(w.card->PageControl1->currentIndex(), 2);
        QCOMPARE(w.card->findChild<DBEdit*>("NRREJ")->text(), QStringLiteral("WE 111"));
        // The inspection moves on: the list follows the stored card.
        auto* inspection = w.card->findChild<DBDatePicker*>("BADANIEDO");
        // The typed digits make 30.03.2027. That is more than a year ahead, so once the card is
        // stored the inspection drops out of the list and two lines remain.
        inspection->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(inspection, "30032027");
        w.card->AdvGlowButton25->click();
    });
    // Enter opens the deadline as a double-click does.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(gridRows(grid).size(), 2);
    w.whenShown(w.dprac.get(), [&] {
        QCOMPARE(w.dprac->DBEdit1->text(), QString::fromUtf8("Dąbrowska Małgorzata"));
        w.dprac->cancelButton()->click();
    });
    // The removed inspection was the last line, so the employee is still in row 1.
    doubleClick(1);
    QVERIFY(messages.shown.isEmpty());
}

void TestDeadlines::doubleClickSelectsTheNamedPolicy_data()
{
    QTest::addColumn<QString>("table");        // of the policies, or "auta" for the inspection
    QTest::addColumn<QStringList>("policies"); // the vehicle's, in the order stored: "number days"
    QTest::addColumn<QString>("named");        // the one its deadline line names
    QTest::addColumn<bool>("server");
    // Each entry is "number days". An expired policy is stored before and after the current one,
    // so taking the first or the last row stored would fail in one of the two orders. In `renewed`
    // the latest policy, NOWA, sits in the middle.
    const QStringList expiredFirst{"STARA -300", "BIEZACA 10"}, dueFirst{"BIEZACA 10", "STARA -300"},
        renewed{"STARA -300", "NOWA 45", "BIEZACA 10"};
    for (const char* table : {"oc", "ac", "nw", "wineta"}) {
        QTest::addRow("%s, expired stored first", table) << table << expiredFirst << "BIEZACA" << false;
        QTest::addRow("%s, falling due stored first", table) << table << dueFirst << "BIEZACA" << false;
        // A renewal bought ahead replaces the policy it follows: the line names the renewal.
        QTest::addRow("%s, renewed", table) << table << renewed << "NOWA" << false;
        QTest::addRow("%s, expired stored first, on a server", table) << table << expiredFirst << "BIEZACA" << true;
    }
    QTest::newRow("inspection") << "auta" << QStringList{} << QString() << false;
    QTest::newRow("inspection, on a server") << "auta" << QStringList{} << QString() << true;
}

// The vehicle has several policies of the kind, another vehicle one too, and an older file one tied to none (which
// its list shows as well): a double-click on the deadline opens the card with exactly the policy the line names as
// the current row of its list, so that "Edytuj" there changes that policy and no other.
void TestDeadlines::doubleClickSelectsTheNamedPolicy()
{
    QFETCH(QString, table);
    QFETCH(QStringList, policies);
    QFETCH(QString, named);
    QFETCH(bool, server);
    // Has to come before the `Window`, whose databases are opened with the chosen backend; `init`
    // had chosen files.
    m_backends.chooseServer(server);
    RecordingMessages messages;
    // Stays null for "auta", the inspection rows, and the rest of the test branches on that.
    const PolicyTable* kind = nullptr;
    for (const PolicyTable& t : policyTables())
        if (QLatin1String(t.table) == table)
            kind = &t;
    const QByteArray name = table.toLatin1();
    QString fleet = QString("UPDATE auta SET BADANIEDO = '%1' WHERE id = 12;").arg(day(20));
    if (kind) {
        // Two decoys: one policy tied to no vehicle, which the card's list shows too, and one of
        // vehicle 11, which it must not show.
        fleet += policy(name.constData(), QVariant(), 5, "LUZNA") + policy(name.constData(), 11, 15, "INNA");
        for (const QString& p : policies)
            fleet += policy(name.constData(), 12, p.section(' ', 1).toInt(), p.section(' ', 0, 0));
    }
    Window w(fleet, "");
    w.gl->TerminyButtonClick(); // nothing is within 14 days in every case: the list comes by its button
    Tterminy* list = w.list();
    QVERIFY(list && list->isVisible());
    // Takes the days from the policy's entry: "BIEZACA 10" gives 10 and "NOWA 45" gives 45.
    // Without a named policy it is the inspection, 20 days ahead. The space after the name keeps
    // it from matching a longer number.
    const int namedDays = named.isEmpty() ? 20 : policies.filter(named + ' ').first().section(' ', 1).toInt();
    const QString what = kind ? QString::fromUtf8(kind->title) : QStringLiteral("Badanie techniczne");
    const QString line =
        what + "|Ford Transit (WE 222)|" + today.addDays(namedDays).toString("dd.MM.yyyy") + "|za %1 dni";
    // Finds the line by its full text, so the double-click does not depend on where the other
    // deadlines sort. A missing line gives -1, and the check after it prints the whole grid.
    const int row = static_cast<int>(gridRows(list->GridTerminy).indexOf(line.arg(namedDays)));
    QVERIFY2(row >= 0, qPrintable(gridRows(list->GridTerminy).join('\n')));

    const QString sql =
        kind ? QString("select rowid, %1, %2 from %3 order by rowid").arg(kind->number, kind->until, table) : QString();
    // Read before the card opens, so that the comparison at the end can show that all other rows
    // stayed as they were.
    const QStringList before = kind ? w.read(sql) : QStringList();
    DBGrid* shown = nullptr;
    w.whenShown(w.card.get(), [&] {
        // A failed check leaves the card: it goes, and the test goes on to fail.
        const auto close = qScopeGuard([&] {
            if (w.card->isVisible())
                w.card->AdvGlowButton26->click();
        });
        QCOMPARE(w.card->findChild<DBEdit*>("NRREJ")->text(), QStringLiteral("WE 222"));
        if (!kind) {
            QCOMPARE(w.card->PageControl1->currentIndex(), 2);
            QCOMPARE(w.card->findChild<DBDatePicker*>("BADANIEDO")->value(), today.addDays(20));
            return;
        }
        QCOMPARE(w.card->PageControl1->currentIndex(), 5);
        // `kind` points into the storage of `policyTables()`, so the difference is its position
        // there, the number by which the card's datasets are asked for.
        const int index = static_cast<int>(kind - policyTables().data());
        shown = w.card->findChild<DBGrid*>(table + "List");
        QVERIFY(shown);
        QCOMPARE(shown->model()->rowCount(), policies.size() + 1); // and the one tied to no vehicle
        const QModelIndex current = shown->currentIndex();
        QVERIFY(current.isValid());
        // Column 2 shows the number and column 0 the date. `ValueRole` gives the date itself, so
        // the comparison does not depend on how it is formatted.
        QCOMPARE(current.siblingAtColumn(2).data().toString(), named);
        QCOMPARE(current.siblingAtColumn(0).data(DatasetModel::ValueRole).toDate(), today.addDays(namedDays));
        // The record of the dataset is checked besides the row of the grid, because a marked row
        // over a different current record would let an edit reach the wrong policy.
        QCOMPARE(w.card->policies()->dataset(index).fieldValue(QLatin1String(kind->number)).toString(), named);
        QCOMPARE(w.card->focusWidget(), shown); // the keyboard is on that list
        // and in sight, also where the card scrolls
        auto* area = w.card->findChild<QScrollArea*>("DialogContent");
        // The row's rectangle is moved from the list's viewport into that of the scrolling area;
        // being visible within the list is not enough if the list itself is scrolled out of sight.
        const QRect row = shown->visualRect(current).translated(shown->viewport()->mapTo(area->viewport(), QPoint()));
        QVERIFY(area->viewport()->rect().contains(row.center()));
        // "Edytuj" of the list edits the policy shown as current: a new date, then "Ok" on the card.
        w.card->findChild<QToolButton*>(table + "Edit")->click();
        Tdpolisa* dialog = w.card->policies()->dialog();
        QCOMPARE(dialog->EditNr->text(), named);
        typePolicy(*dialog, "10032027", "PZU SA", named, "100");
        w.card->AdvGlowButton25->click();
    });
    QTest::mouseDClick(list->GridTerminy->viewport(), Qt::LeftButton, {},
                       list->GridTerminy->visualRect(list->GridTerminy->model()->index(row, 1)).center());
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join('\n')));
    if (!kind)
        return;
    QVERIFY(!w.card->isVisible());
    // Only the named policy changed in the store, and the list no longer holds its deadline.
    QStringList expected = before;
    // Rows are "rowid|number|date". The named one keeps its first two fields and gets the typed
    // date; the others have to come back unchanged.
    for (QString& r : expected)
        if (r.section('|', 1, 1) == named)
            r = r.section('|', 0, 1) + "|2027-03-10";
    QCOMPARE(w.read(sql), expected);
    // The new date is 365 days away, so neither the edited policy nor an expired one behind it may
    // give a line for this vehicle.
    QVERIFY(!gridRows(list->GridTerminy).join('\n').contains(what + "|Ford Transit"));
}

// The policy a line names was deleted after the list was read: the user is told, and no other policy is offered
// in its place.
void TestDeadlines::policyGoneIsTold()
{
    RecordingMessages messages;
    Window w(policy("oc", 12, -300, "STARA") + policy("oc", 12, 10, "BIEZACA"), "");
    Tterminy* list = w.list();
    QVERIFY(list && !list->listed().empty());
    // The list's first entry is BIEZACA, due in 10 days. STARA remains on the card, so there is
    // another policy that could wrongly be opened in its place.
    Deadline gone = list->listed().front();
    QCOMPARE(gone.kind, Deadline::Kind::Oc);
    // The deletion is imitated from the other side: the stored rows stay, and the deadline's copy
    // points at a policy id that none of them has.
    gone.policy += 1000;
    int opened = 0;
    // Counts openings and closes the card if it does show, so that a wrong opening fails the next
    // check instead of leaving the test waiting on a dialog.
    CardWatch watch(w.card.get(), [&] { ++opened; });
    w.gl->openDeadline(gone);
    QCOMPARE(opened, 0);
    QCOMPARE(messages.texts(), QStringList{"Na karcie pojazdu nie ma już tej pozycji (Polisa OC, ważna do "
                                           "20.03.2026). Lista terminów zostanie odczytana ponownie."});
}

void TestDeadlines::printsAndExports()
{
    RecordingMessages messages;
    // Three deadlines on purpose: the OC and the contract are within 60 days and are printed,
    // while the AC, 90 days ahead, appears in the calendar file only.
    Window w(policy("oc", 12, -3) + policy("ac", 11, 90),
             "INSERT INTO pracownicy (id, NAZWISKOIMIE, DATAKONCAUMOWY) VALUES (2, 'Dąbrowska Małgorzata', '" + day(5) +
                 "');");
    Tterminy* list = w.list();
    QVERIFY(list);
    ReportPreview* preview = list->ButtonDrukujClick();
    QVERIFY(preview);
    QCOMPARE(preview->report().title(), QStringLiteral("Terminy"));
    QCOMPARE(preview->report().rowCount(), 2);
    // The report holds a real date in column 2, not its text; 7 March is the OC, 3 days overdue
    // and so the first row.
    QCOMPARE(preview->report().value(0, 2), QVariant(QDate(2026, 3, 7)));
    const QString pdf = w.dir.filePath("terminy.pdf");
    preview->report().writePdf(pdf);
    QProcess text;
    // The PDF is read back as text, which shows that the Polish letters can be extracted from it
    // and were not only drawn.
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QString::fromUtf8("od 3 dni po terminie")), qPrintable(printed));
    QVERIFY2(printed.contains(QString::fromUtf8("Dąbrowska Małgorzata")), qPrintable(printed));
    preview->close();

    // Every known deadline goes to the calendar, the AC in 90 days too.
    ChosenFiles chosen({w.dir.filePath("kalendarz")});
    // The file was chosen as "kalendarz" without an ending, and the file expected below is
    // "kalendarz.ics", so the export has to add the suffix it asked for.
    list->ButtonKalendarz->click();
    QCOMPARE(chosen.asked.size(), 1);
    QCOMPARE(chosen.asked[0].suffix, QStringLiteral("ics"));
    const QString written = w.dir.filePath("kalendarz.ics");
    QCOMPARE(
        messages.texts(),
        QStringList{QString::fromUtf8("Zapisano terminy (3) w pliku „%1”. Zaimportuj go w kalendarzu (Thunderbird, "
                                      "Outlook, Kalendarz Google); ponowny import uaktualnia te same wydarzenia.")
                        .arg(QDir::toNativeSeparators(written))});
    const QStringList events = readBack(written);
    // The heading and three events. The AC is the farthest date, hence the last line.
    QCOMPARE(events.size(), 4);
    QVERIFY2(events[3].startsWith("ac-pojazd-11@rendo2|"), qPrintable(events.join('\n')));
}

// The demo is made on the day it is built: its dates follow that day.
void TestDeadlines::demoDatesFollowTheDayItIsBuilt()
{
    QTemporaryDir dir;
    buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), dir.path());
    Tfdb fdb(dir.path());
    fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    const Deadlines::Found found = Deadlines::read(fdb);
    // Each policy of the demo has to belong to one of its vehicles; one left loose would be
    // missing from the list without any other sign.
    QCOMPARE(found.untiedPolicies, 0);
    QStringList rows;
    // The subject is left out, so the names of the demo's vehicles and people can change without
    // touching this test.
    for (const Deadline& d : Deadlines::due(found.all, today))
        rows << QStringList{d.what(), d.date.toString(Qt::ISODate), Deadlines::remaining(d.daysLeft(today))}.join('|');
    QVERIFY2(rows.contains("Polisa OC|2026-03-17|za 7 dni"), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains("Winieta|2026-03-07|od 3 dni po terminie"), qPrintable(rows.join('\n')));
    // April 2026 lies 22 to 51 days after `today`, inside the 60 days, so the one inspection of
    // that month has to be in the list. Only the month is fixed here, not the day.
    QVERIFY2(rows.filter(QRegularExpression("^Badanie techniczne\\|2026-04-")).size() == 1,
             qPrintable(rows.join('\n')));
    QVERIFY2(rows.filter(QRegularExpression("^Koniec umowy\\|2026-03-")).size() >= 1, qPrintable(rows.join('\n')));
    QVERIFY(Deadlines::anyUrgent(Deadlines::due(found.all, today), today));
}

// Supplies `main` with a QApplication, which the widgets need. The include after it brings in the
// meta-object code of the class, needed here because a class with Q_OBJECT is defined in a source
// file.
QTEST_MAIN(TestDeadlines)
#include "tst_deadlines.moc"
