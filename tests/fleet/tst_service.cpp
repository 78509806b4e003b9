/*
 * Checks when a vehicle's service falls due, from the bare arithmetic to the finished
 * installation. Two table-driven tests cover the steps of the calculation: the next due point from
 * an interval and the services done, then the expected day from that point, the current reading
 * and the distance driven a day. A longer test types an interval on the vehicle card, finds it in
 * the list of deadlines and in the calendar file, marks it as done and sees it move on. The last
 * one reads the deadlines of a freshly built demo installation. The expected days depend on the
 * date set before each test.
 */
#include "appfixture.h"
#include "chosenfiles.h"
#include "clock.h"
#include "costlist.h"
#include "dbgrid.h"
#include "demoinstallation.h"
#include "editionprofile.h"
#include "fdauta.h"
#include "fdkoszt.h"
#include "fdserwis.h"
#include "fleetarea.h"
#include "fleetcard.h"
#include "fterminy.h"
#include "policytables.h"
#include "recordingmessages.h"
#include "servicelist.h"
#include "serviceplan.h"
#include "userinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace
{

// The Fiat's oil was changed in September at 113 200 km; it drove 8 500 km in the 59 days to the last reading.
// The Ford's air conditioning is checked yearly from April 2025.
const char* const fleetRows =
    "INSERT INTO auta (id, NRREJ, MARKA, TYP) VALUES (11, 'WE 111', 'Fiat', 'Ducato'), (12, 'WE 222', 'Ford', "
    "'Transit');"
    "INSERT INTO koszty (IDAUTA, DATA, PRZEBIEG, RODZAJ, ZAKRES, NETTO, VAT, BRUTTO) VALUES"
    " (11, '2025-09-10', 113200, 'serwis', 'olej ', 400, 92, 492),"
    " (11, '2026-01-09', 118500, 'paliwo', NULL, 300, 0, 300), (11, '2026-03-09', 127000, 'paliwo', NULL, 300, 0, 300);"
    "INSERT INTO serwisy (IDAUTA, NAZWA, COMIES, STALY, ODDATA) VALUES (12, 'Przegląd klimatyzacji', 12, 0, "
    "'2025-04-01');";

// The vehicle card over the seeded fleet. Its withVehicle hides the one of the base and fixes the
// page to the service page, so the steps passed to it find the service list in view.
struct Fleet : FleetCard {
    Fleet() : FleetCard(fleetRows) {}
    void withVehicle(qint64 id, const std::function<void()>& work)
    {
        FleetCard::withVehicle(id, Tdauta::servicePage, work);
    }
    // Opens the deadlines through their button and looks the window up among the children of gl.
    // The result is null when there is none, so the caller checks it before use.
    Tterminy* list()
    {
        gl->TerminyButtonClick();
        return gl->findChild<Tterminy*>();
    }
};

// Reads the file with an independent parser, so a mistake of the writer is not repeated in the
// reading. An event becomes one line, summary|start|description, and only lines containing
// "Serwis" are kept. A failure returns the error text as the single entry, so the failed
// comparison shows the reason.
QStringList readCalendar(const QString& file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, icalendar\n"
                                 "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                                 "for ev in cal.walk('VEVENT'):\n"
                                 "    print('|'.join([str(ev.get('SUMMARY')), ev.decoded('DTSTART').isoformat(),\n"
                                 "                    str(ev.get('DESCRIPTION'))]))\n"),
                  file});
    // waitForFinished is also false when the interpreter could not be started or took over a
    // minute; the exit code is looked at only once the process has finished.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {QStringLiteral("python3-icalendar could not read the file: ") +
                QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).filter("Serwis");
}

} // namespace

class TestService : public QObject
{
    Q_OBJECT
    RegisterBackends m_backends;
private slots:
    void initTestCase_data() { RegisterBackends::table(); }
    void init()
    {
        m_backends.choose();
        // One day after the Fiat's last reading. The "9 days" and "22 days" expected below count
        // from here, so moving this date means working them out again.
        Clock::setToday(QDate(2026, 3, 10));
    }
    void cleanup() { Clock::setToday({}); }
    void nextDue_data();
    void nextDue();
    void whicheverFirst_data();
    void whicheverFirst();
    void dueInTerminyAndTheCalendar();
    void demoHasServicesDue();
};

// Worked out by hand from an interval of 15 000 km or 12 months counted from 1 March 2025 at 100 000 km.
void TestService::nextDue_data()
{
    QTest::addColumn<int>("km");
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("done"); // "yyyy-mm-dd@km;…", km -1 not read
    QTest::addColumn<qint64>("dueKm");
    QTest::addColumn<QDate>("dueDate");
    // With no service the interval runs from its own start: 100 000 + 15 000 km, and 1 March 2025
    // plus 12 months.
    QTest::newRow("nothing done yet") << 15000 << 12 << false << "" << qint64(115000) << QDate(2026, 3, 1);
    QTest::newRow("sliding: from the service")
        << 15000 << 12 << false << "2025-09-10@113200" << qint64(128200) << QDate(2026, 9, 10);
    // Fixed: the early service answered the point due (115 000 km, March 2026); the next is the one after it.
    QTest::newRow("fixed: early, on plan")
        << 15000 << 12 << true << "2025-09-10@113200" << qint64(130000) << QDate(2027, 3, 1);
    // So late that the next point passed too: 115 000 and 130 000 answered, 145 000 next.
    QTest::newRow("fixed: very late") << 15000 << 12 << true << "2026-05-01@131000" << qint64(145000)
                                      << QDate(2027, 3, 1);
    // The later service is listed first here, while the row by date only lists it last: the date
    // decides, not the place in the list. 128 000 + 15 000 = 143 000.
    QTest::newRow("two services, the later counts")
        << 15000 << 12 << false << "2026-02-01@128000;2025-09-10@113200" << qint64(143000) << QDate(2027, 2, 1);
    // The two limits move separately: the date counts from 10 September 2025, the kilometres still
    // from the start at 100 000.
    QTest::newRow("a service without a reading moves the date only")
        << 15000 << 12 << false << "2025-09-10@-1" << qint64(115000) << QDate(2026, 9, 10);
    QTest::newRow("before the start it does not count")
        << 15000 << 12 << false << "2025-01-10@98000" << qint64(115000) << QDate(2026, 3, 1);
    // The service of January 2025 is older than the start and is passed over; 24 months from 1
    // June 2025 give 1 June 2027. An interval of 0 km has no due reading, shown as -1.
    QTest::newRow("by date only") << 0 << 24 << false << "2025-01-10@98000;2025-06-01@104000" << qint64(-1)
                                  << QDate(2027, 6, 1);
    // The other way round: 0 months give no due date, so the expected value is a null QDate.
    QTest::newRow("by kilometres only") << 30000 << 0 << false << "2025-06-01@104000" << qint64(134000) << QDate();
}

void TestService::nextDue()
{
    QFETCH(int, km);
    QFETCH(int, months);
    QFETCH(bool, fixed);
    QFETCH(QString, done);
    QFETCH(qint64, dueKm);
    QFETCH(QDate, dueDate);
    ServicePlan::Interval interval{11, "Olej", km, months, fixed, QDate(2025, 3, 1), 100000};
    std::vector<ServicePlan::Done> services;
    // Skipping empty parts turns an empty string into no services at all instead of one with an
    // invalid date. In "2025-09-10@-1" the part after the @ becomes the reading -1, meaning it was
    // not read.
    for (const QString& s : done.split(';', Qt::SkipEmptyParts))
        services.push_back({QDate::fromString(s.section('@', 0, 0), Qt::ISODate), s.section('@', 1).toLongLong()});
    const ServicePlan::Due due = ServicePlan::next(interval, services);
    QCOMPARE(due.km, dueKm);
    QCOMPARE(due.date, dueDate);
}

// Today 10 March 2026; due at 115 000 km or on 1 September 2026.
void TestService::whicheverFirst_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<double>("perDay"); // 0: not known
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("kmLeft");
    QTest::addColumn<bool>("byKm");
    // 1 000 km at 50 a day: 20 days, before September.
    QTest::newRow("kilometres first") << qint64(114000) << 50.0 << QDate(2026, 3, 30) << qint64(1000) << true;
    // 1 000 km at 5 a day: 200 days, after September.
    QTest::newRow("the date first") << qint64(114000) << 5.0 << QDate(2026, 9, 1) << qint64(1000) << false;
    // 1 000 km past them at 50 a day: reached 20 days ago.
    QTest::newRow("kilometres past") << qint64(116000) << 50.0 << QDate(2026, 2, 18) << qint64(-1000) << true;
    // 999 km at 50 a day: 19.98 days, the 20th day.
    QTest::newRow("a part of a day counts whole")
        << qint64(114001) << 50.0 << QDate(2026, 3, 30) << qint64(999) << true;
    // Without a daily distance the kilometres cannot be turned into a day, so the date decides;
    // the 1 000 km left are reported all the same.
    QTest::newRow("no distance a day known") << qint64(114000) << 0.0 << QDate(2026, 9, 1) << qint64(1000) << false;
}

void TestService::whicheverFirst()
{
    QFETCH(qint64, current);
    QFETCH(double, perDay);
    QFETCH(QDate, date);
    QFETCH(qint64, kmLeft);
    QFETCH(bool, byKm);
    // The 0 of the table becomes an empty optional here. Today is passed as an argument, so the
    // result does not depend on the clock set in init.
    const ServicePlan::Estimate e = ServicePlan::estimate(
        {QDate(2026, 9, 1), 115000}, current, perDay > 0 ? std::optional(perDay) : std::nullopt, QDate(2026, 3, 10));
    QCOMPARE(e.date, date);
    QCOMPARE(e.kmLeft, kmLeft);
    QCOMPARE(e.byKm, byKm);
}

// An oil interval typed on the Fiat's card falls due by kilometres in 9 days (1 200 km at 144 a day, before its
// date in September), the Ford's air conditioning by date in 22; both are in "Terminy" and in the calendar file.
// "Wykonano" records the service as a cost and moves the next due point.
void TestService::dueInTerminyAndTheCalendar()
{
    RecordingMessages messages;
    Fleet f;
    f.withVehicle(11, [&] {
        ServiceList& list = *f.card->services();
        QVERIFY(list.serwisyList->isVisible());
        list.serwisyAdd->click();
        Tdserwis& d = *list.dialog();
        QCOMPARE(d.EditOdKm->text(), QStringLiteral("127\u00A0000")); // the highest reading
        retype(d.EditNazwa, "Olej");
        // Typed with a plain space, the start below without one, while the form shows a no-break
        // space; both must be stored as bare numbers, 15000 and 100000.
        retype(d.EditCoKm, "15 000");
        retype(d.EditCoMies, "12");
        // Replaces the proposed 127 000. The start has to lie before the service of September
        // 2025, or that service would not count for the interval.
        retype(d.EditOdKm, "100000");
        d.EditOdData->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(d.EditOdData, "01032025");
        d.okButton()->click();
        QVERIFY(!d.isVisible());
        // The stored "olej " matches the typed "Olej" despite its case and trailing space, so the
        // service at 113 200 km counts: 113 200 + 15 000 = 128 200. From the last reading that
        // leaves 1 200 km, which at 8 500 / 59 = 144 km a day take 8.3 days, counted as 9.
        QCOMPARE(list.LabelSerwis->text(), QStringLiteral("Olej (co 15\u00A0000 km lub 12 mies.): następny przy "
                                                          "128\u00A0200 km lub 10.09.2026, spodziewany 19.03.2026, "
                                                          "pozostało 1200 km."));
        if (const QString shots = qEnvironmentVariable("RENDO_SHOTS"); !shots.isEmpty())
            f.card->grab().save(QDir(shots).filePath("karta-serwis.png"));
        f.card->AdvGlowButton25->click();
    });
    // The Ford's interval has neither a distance nor a starting reading; these columns come back
    // empty, not as 0.
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select IDAUTA, NAZWA, COKM, COMIES, STALY, ODDATA, ODKM from serwisy "
                                            "order by IDAUTA"),
             QStringList({"11|Olej|15000|12|0|2025-03-01|100000", "12|Przegląd klimatyzacji||12|0|2025-04-01|"}));

    Tterminy* terminy = f.list();
    QVERIFY(terminy);
    const QStringList shown = gridRows(terminy->GridTerminy).filter("Serwis");
    // The nearer deadline comes first. The Ford's line has no kilometres because its interval is
    // by months only: 1 April 2025 plus 12 months, 22 days from today.
    QCOMPARE(shown, QStringList({"Serwis: Olej|Fiat Ducato (WE 111)|19.03.2026|za 9 dni, ok. 1200 km",
                                 "Serwis: Przegląd klimatyzacji|Ford Transit (WE 222)|01.04.2026|za 22 dni"}));
    const QString ics = f.dir.filePath("terminy.ics");
    {
        // The path is offered only within this block, for the one save the click asks for.
        ChosenFiles chosen({ics});
        terminy->ButtonKalendarz->click();
    }
    QCOMPARE(
        readCalendar(ics),
        QStringList({"Serwis: Olej: Fiat Ducato (WE 111)|2026-03-19|Serwis: Olej – Fiat Ducato (WE 111), termin "
                     "19.03.2026. co 15\u00A0000 km lub 12 mies.; do 128\u00A0200 km lub 10.09.2026; pozostało ok. "
                     "1200 km; średnio 144 km dziennie.",
                     "Serwis: Przegląd klimatyzacji: Ford Transit (WE 222)|2026-04-01|Serwis: Przegląd "
                     "klimatyzacji – Ford Transit (WE 222), termin 01.04.2026. co 12 mies.; do 01.04.2026."}));

    // "Wykonano": the card opens with a new service entry of that name.
    const int oil = rowOf(terminy->GridTerminy, "Serwis: Olej");
    // Must hold before the row is clicked: a negative index means the service is not in the list.
    QVERIFY(oil >= 0);
    clickRow(terminy->GridTerminy, oil);
    QVERIFY(terminy->ButtonWykonano->isVisible() && terminy->ButtonWykonano->isEnabled());
    // Prepared before the button is clicked, because these steps have to run while the card opened
    // by that click is on the screen.
    AppFixture::whenShown(f.card.get(), [&] {
        Tdkoszt& entry = *f.card->costs()->dialog();
        QVERIFY(entry.isVisible());
        QCOMPARE(f.card->PageControl1->currentIndex(), Tdauta::costsPage);
        QCOMPARE(entry.ComboRodzaj->currentText(), QStringLiteral("serwis"));
        QCOMPARE(entry.ComboZakres->currentText(), QStringLiteral("Olej"));
        retype(entry.EditPrzebieg, "127100");
        retype(entry.EditBrutto, "510");
        entry.okButton()->click();
        QVERIFY(!entry.isVisible());
        f.card->AdvGlowButton25->click();
        // Closes the card if it is still open, so that the click which opened it can return and
        // the checks below can run.
        if (f.card->isVisible())
            f.card->reject();
    });
    terminy->ButtonWykonano->click();
    // The date was not typed: the entry proposed today, 10 March 2026. The new name is stored as
    // the interval spells it, and the older "olej " is left as it was.
    QCOMPARE(f.stored(f.fdb->aDConnection4, "select DATA, PRZEBIEG, ZAKRES from koszty where RODZAJ = 'serwis' order "
                                            "by DATA"),
             QStringList({"2025-09-10|113200|olej ", "2026-03-10|127100|Olej"}));
    // 15 000 km from the new reading at 143 a day (8 600 km in 60 days): 105 days, past the list's 60.
    QCOMPARE(gridRows(terminy->GridTerminy).filter("Serwis: Olej"), QStringList());
    // Reads the deadlines directly, not through the window, since the service is now too far off
    // to be listed there.
    const Deadlines::Found found = Deadlines::read(*f.fdb);
    // The id compared is the vehicle's, 11, not that of the interval. The first match is enough,
    // as the Fiat has a single interval.
    const auto next = std::find_if(found.all.begin(), found.all.end(),
                                   [](const Deadline& d) { return d.kind == Deadline::Kind::Service && d.id == 11; });
    QVERIFY(next != found.all.end());
    QCOMPARE(next->date, QDate(2026, 6, 23));
    // The full interval is left again: the next point is 127 100 + 15 000 = 142 100 km, and the
    // vehicle stands at 127 100.
    QCOMPARE(next->kmLeft, qint64(15000));
    QCOMPARE(messages.texts().size(), 1); // the calendar's "Zapisano terminy (2) w pliku …"
    QVERIFY(messages.texts()[0].startsWith(QStringLiteral("Zapisano terminy (2)")));
}

// The demo installation shows a service due by kilometres (600 km left at about 58 a day) and one by date.
void TestService::demoHasServicesDue()
{
    // Declared before the database object, so the directory is removed only after the connections
    // into it are gone.
    QTemporaryDir dir;
    buildDemoInstallation(QStringLiteral(RENDO_DEMO_SOURCES), dir.path());
    Tfdb fdb(dir.path());
    // Both databases are connected before the deadlines are read, and after the installation that
    // holds them has been built.
    fdb.setUpConnection(fdb.aDConnection4, QStringLiteral("auta.db"));
    fdb.setUpConnection(fdb.adConnection1, QStringLiteral("halvik.db"));
    const QDate today = Clock::today();
    QStringList rows;
    // read() gives what it finds, due() narrows it for today, and the kind then leaves out
    // deadlines that are not services.
    for (const Deadline& d : Deadlines::due(Deadlines::read(fdb).all, today))
        if (d.kind == Deadline::Kind::Service)
            rows << QStringList{d.what(), d.subject, QString::number(today.daysTo(d.date)),
                                Deadlines::remaining(d, today)}
                        .join('|');
    // 600 km at about 58 a day take 10.3 days, so 11 with the part of a day counted whole.
    QCOMPARE(rows, QStringList({"Serwis: Przegląd okresowy|Škoda Octavia Combi (KR 77ZX1)|11|za 11 dni, ok. 600 km",
                                "Serwis: Tachograf – legalizacja|MAN TGX 18.470 (PO 5H802)|20|za 20 dni"}));
}

// The generated file is included below because the class with Q_OBJECT is defined in this source
// and not in a header.
QTEST_MAIN(TestService)
#include "tst_service.moc"
