/*
 * Checks date arithmetic against tables of worked examples: Easter, the public holidays of a year,
 * working and calendar days between two dates, and the leave days that fall in one year. Each test
 * runs once for each row filled in by the method of the same name ending in _data, and fetches the
 * columns by the names and types declared there. Dates stand in the tables as ISO text, and small
 * helpers turn them into QDate values and periods. The rows share no state, so they can be added
 * or reordered freely.
 */
#include "workingdays.h"

#include <QTest>

using namespace WorkingDays;

namespace
{

// Text that is not an ISO date gives an invalid QDate and no error, so a typing slip in a table
// turns into a row about a missing date.
QDate d(const char* iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

QList<Period> periods(const QStringList& spans)
{
    QList<Period> list;
    for (const QString& span : spans) {
        const QStringList ends = span.split(QLatin1Char('/'));
        // value() gives an empty string where a part is missing, so "2026-03-04/" becomes a period
        // with a valid start and an invalid end, the form of a leave with no end.
        list.append({QDate::fromString(ends.value(0), Qt::ISODate), QDate::fromString(ends.value(1), Qt::ISODate)});
    }
    return list;
}

} // namespace

class TestWorkingDays : public QObject
{
    Q_OBJECT
private slots:
    void easter_data();
    void easter();
    void holidaysOfAYear_data();
    void holidaysOfAYear();
    void christmasEve_data();
    void christmasEve();
    void workingDaysBetween_data();
    void workingDaysBetween();
    void calendarDaysOfASickLeave_data();
    void calendarDaysOfASickLeave();
    void leaveInAYear_data();
    void leaveInAYear();
};

// The rows reach both ends of the range in which Easter can fall, 22 March and 25 April, with
// March and April dates in between.
void TestWorkingDays::easter_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("sunday");
    QTest::newRow("1818, the earliest possible") << 1818 << d("1818-03-22");
    QTest::newRow("2000") << 2000 << d("2000-04-23");
    QTest::newRow("2008") << 2008 << d("2008-03-23");
    QTest::newRow("2011") << 2011 << d("2011-04-24");
    QTest::newRow("2024") << 2024 << d("2024-03-31");
    QTest::newRow("2025") << 2025 << d("2025-04-20");
    QTest::newRow("2026") << 2026 << d("2026-04-05");
    QTest::newRow("2027") << 2027 << d("2027-03-28");
    QTest::newRow("2038, the latest possible") << 2038 << d("2038-04-25");
    QTest::newRow("2285") << 2285 << d("2285-03-22");
}

void TestWorkingDays::easter()
{
    QFETCH(int, year);
    QFETCH(QDate, sunday);
    QCOMPARE(easterSunday(year), sunday);
    // Guards the table itself: day 7 is Sunday in Qt, so a mistyped expected date shows up here.
    QCOMPARE(sunday.dayOfWeek(), 7);
}

void TestWorkingDays::holidaysOfAYear_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("holidays");
    // Weekdays less the holidays that fall on them. 2010 has 261 weekdays, and six holidays hit
    // one (1 January, 5 April, 3 May, 3 June, 1 and 11 November), which leaves 255.
    QTest::addColumn<int>("workingDaysInYear");
    // Easter, its Monday, Pentecost (+49) and Corpus Christi (+60) move; the rest are fixed.
    QTest::newRow("2010: no 6 January yet")
        << 2010 << QStringList{"2010-01-01", "2010-04-04", "2010-04-05", "2010-05-01", "2010-05-03", "2010-05-23",
                               "2010-06-03", "2010-08-15", "2010-11-01", "2010-11-11", "2010-12-25", "2010-12-26"}
        << 255;
    // A leap year that starts on a Monday has 262 weekdays. Ten holidays fall on weekdays, 6
    // January being a Saturday and both 31 March and 19 May Sundays, so 252 remain.
    QTest::newRow("2024") << 2024 << QStringList{"2024-01-01", "2024-01-06", "2024-03-31", "2024-04-01", "2024-05-01",
                                                 "2024-05-03", "2024-05-19", "2024-05-30", "2024-08-15", "2024-11-01",
                                                 "2024-11-11", "2024-12-25", "2024-12-26"}
                          << 252;
    QTest::newRow("2025: 24 December joins")
        << 2025
        << QStringList{"2025-01-01", "2025-01-06", "2025-04-20", "2025-04-21", "2025-05-01", "2025-05-03", "2025-06-08",
                       "2025-06-19", "2025-08-15", "2025-11-01", "2025-11-11", "2025-12-24", "2025-12-25", "2025-12-26"}
        << 251;
    QTest::newRow("2026") << 2026 << QStringList{"2026-01-01", "2026-01-06", "2026-04-05", "2026-04-06", "2026-05-01",
                                                 "2026-05-03", "2026-05-24", "2026-06-04", "2026-08-15", "2026-11-01",
                                                 "2026-11-11", "2026-12-24", "2026-12-25", "2026-12-26"}
                          << 253;
    // Easter on 28 March puts Pentecost on 16 May (+49) and Corpus Christi on 27 May (+60).
    QTest::newRow("2027: Easter in March")
        << 2027
        << QStringList{"2027-01-01", "2027-01-06", "2027-03-28", "2027-03-29", "2027-05-01", "2027-05-03", "2027-05-16",
                       "2027-05-27", "2027-08-15", "2027-11-01", "2027-11-11", "2027-12-24", "2027-12-25", "2027-12-26"}
        << 253;
    QTest::newRow("2038: Easter on 25 April")
        << 2038
        << QStringList{"2038-01-01", "2038-01-06", "2038-04-25", "2038-04-26", "2038-05-01", "2038-05-03", "2038-06-13",
                       "2038-06-24", "2038-08-15", "2038-11-01", "2038-11-11", "2038-12-24", "2038-12-25", "2038-12-26"}
        << 253;
}

void TestWorkingDays::holidaysOfAYear()
{
    QFETCH(int, year);
    QFETCH(QStringList, holidays);
    QFETCH(int, workingDaysInYear);
    QStringList listed;
    // Ties the functions together: each listed day must also be a holiday, a day off and carry the
    // same name when asked for by its date alone.
    for (const Holiday& h : publicHolidays(year)) {
        listed << h.date.toString(Qt::ISODate);
        QVERIFY(!h.name.isEmpty());
        QVERIFY(isPublicHoliday(h.date));
        QVERIFY(!isWorkingDay(h.date));
        QCOMPARE(holidayName(h.date), h.name);
    }
    // Compares the order as well as the content, so the tables have to list the dates in the order
    // publicHolidays returns them. A holiday too many or too few fails as well.
    QCOMPARE(listed, holidays);
    QCOMPARE(workingDays(QDate(year, 1, 1), QDate(year, 12, 31)), workingDaysInYear);
    // The day after Corpus Christi is an ordinary day.
    const QDate corpusChristi = easterSunday(year).addDays(60);
    QVERIFY(!isPublicHoliday(corpusChristi.addDays(1)));
    QCOMPARE(holidayName(corpusChristi), QStringLiteral("Boże Ciało"));
}

// 24 December is a holiday from 2025 on. The two flags are not opposites: in 2023 it was no
// holiday, yet as a Sunday no working day either.
void TestWorkingDays::christmasEve_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<bool>("working");
    QTest::newRow("2023, a Sunday") << d("2023-12-24") << false << false;
    QTest::newRow("2024, a Tuesday at work") << d("2024-12-24") << false << true;
    QTest::newRow("2025, a Wednesday off") << d("2025-12-24") << true << false;
    QTest::newRow("2026, a Thursday off") << d("2026-12-24") << true << false;
    QTest::newRow("2038, a Friday off") << d("2038-12-24") << true << false;
}

void TestWorkingDays::christmasEve()
{
    QFETCH(QDate, day);
    QFETCH(bool, holiday);
    QFETCH(bool, working);
    QCOMPARE(isPublicHoliday(day), holiday);
    QCOMPARE(isWorkingDay(day), working);
}

void TestWorkingDays::workingDaysBetween_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("days");
    // 22 weekdays less 25 and 26 December give 20. The next row also gives 20, but from 23
    // weekdays less three holidays.
    QTest::newRow("December 2024") << d("2024-12-01") << d("2024-12-31") << 20;
    QTest::newRow("December 2025, three days off") << d("2025-12-01") << d("2025-12-31") << 20;
    QTest::newRow("Christmas week 2024") << d("2024-12-23") << d("2024-12-27") << 3;
    QTest::newRow("Christmas week 2025") << d("2025-12-22") << d("2025-12-26") << 2;
    // Ten weekdays less Friday 24 December; the 25th and 26th fall on the weekend and take nothing
    // more off.
    QTest::newRow("end of 2027") << d("2027-12-20") << d("2027-12-31") << 9;
    QTest::newRow("April 2024, Easter Monday") << d("2024-04-01") << d("2024-04-30") << 21;
    QTest::newRow("April 2026, Easter Monday") << d("2026-04-01") << d("2026-04-30") << 21;
    QTest::newRow("the week after Easter 2038") << d("2038-04-26") << d("2038-04-30") << 4;
    QTest::newRow("Corpus Christi week 2038") << d("2038-06-21") << d("2038-06-25") << 4;
    QTest::newRow("Corpus Christi week 2027") << d("2027-05-24") << d("2027-05-28") << 4;
    // Ten weekdays less 1 and 6 January, so the holidays of both years have to be looked up within
    // one span.
    QTest::newRow("across New Year") << d("2025-12-29") << d("2026-01-09") << 8;
    QTest::newRow("a weekend") << d("2026-02-28") << d("2026-03-01") << 0;
    QTest::newRow("Friday to Monday") << d("2026-02-27") << d("2026-03-02") << 2;
    QTest::newRow("one holiday") << d("2026-11-11") << d("2026-11-11") << 0;
    // A reversed span or a missing date counts as 0, never as a negative number.
    QTest::newRow("end before start") << d("2026-03-10") << d("2026-03-02") << 0;
    QTest::newRow("no end") << d("2026-03-10") << QDate() << 0;
}

void TestWorkingDays::workingDaysBetween()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, days);
    QCOMPARE(workingDays(first, last), days);
}

void TestWorkingDays::calendarDaysOfASickLeave_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("days");
    QTest::newRow("one day") << d("2026-03-02") << d("2026-03-02") << 1;
    QTest::newRow("a week with its weekend") << d("2026-03-02") << d("2026-03-08") << 7;
    // Both ends count: 27, 28 and 29 February and 1 March make 4 days.
    QTest::newRow("over 29 February") << d("2024-02-27") << d("2024-03-01") << 4;
    QTest::newRow("over New Year") << d("2025-12-30") << d("2026-01-02") << 4;
    QTest::newRow("end before start") << d("2026-03-08") << d("2026-03-02") << 0;
    QTest::newRow("no start") << QDate() << d("2026-03-02") << 0;
}

void TestWorkingDays::calendarDaysOfASickLeave()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, days);
    QCOMPARE(calendarDays(first, last), days);
}

void TestWorkingDays::leaveInAYear_data()
{
    QTest::addColumn<QStringList>("spans");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("malformed");
    QTest::newRow("none") << QStringList{} << 2026 << 0 << 0;
    QTest::newRow("two weeks in July") << QStringList{"2026-07-13/2026-07-24"} << 2026 << 10 << 0;
    // The same leave is asked about for each year in turn. 29 to 31 December give 3 days; 2, 5, 7,
    // 8 and 9 January give 5, as 1 and 6 January are holidays.
    QTest::newRow("across New Year, the old year") << QStringList{"2025-12-29/2026-01-09"} << 2025 << 3 << 0;
    QTest::newRow("across New Year, the new year") << QStringList{"2025-12-29/2026-01-09"} << 2026 << 5 << 0;
    // Only Friday 1 May takes a day off the ten weekdays, because 3 May is a Sunday.
    QTest::newRow("1 and 3 May inside") << QStringList{"2026-04-27/2026-05-08"} << 2026 << 9 << 0;
    // Ten working days each, but the week of 20 to 24 July is in both and counts once: 15, not 20.
    QTest::newRow("overlapping") << QStringList{"2026-07-13/2026-07-24", "2026-07-20/2026-07-31"} << 2026 << 15 << 0;
    QTest::newRow("the same leave twice")
        << QStringList{"2026-07-13/2026-07-17", "2026-07-13/2026-07-17"} << 2026 << 5 << 0;
    // The shorter span comes first although it starts later, so the result must not rest on the
    // periods being sorted by their start.
    QTest::newRow("one inside another") << QStringList{"2026-07-10/2026-07-10", "2026-07-06/2026-07-17"} << 2026 << 10
                                        << 0;
    QTest::newRow("adjoining") << QStringList{"2026-07-06/2026-07-10", "2026-07-11/2026-07-17"} << 2026 << 10 << 0;
    QTest::newRow("another year's") << QStringList{"2027-02-01/2027-02-05"} << 2026 << 0 << 0;
    // A leave without an end counts as its first day alone and is not malformed.
    QTest::newRow("one day, no end") << QStringList{"2026-03-04/"} << 2026 << 1 << 0;
    // The reversed span adds no days but is reported in the malformed count; the other span still
    // gives its 2 days.
    QTest::newRow("end before start, left out")
        << QStringList{"2026-03-13/2026-03-09", "2026-03-02/2026-03-03"} << 2026 << 2 << 1;
    // Only January counts for 2027: the 4th, 5th, 7th and 8th, since the 1st and 6th are holidays
    // and the 2nd and 3rd a weekend.
    QTest::newRow("Christmas 2026 and New Year 2027") << QStringList{"2026-12-21/2027-01-08"} << 2027 << 4 << 0;
    // 23, 24, 27, 30 and 31 December make 5; under the rule that holds from 2025 it would be 4.
    QTest::newRow("Christmas 2024: 24 December a working day")
        << QStringList{"2024-12-23/2024-12-31"} << 2024 << 5 << 0;
}

void TestWorkingDays::leaveInAYear()
{
    QFETCH(QStringList, spans);
    QFETCH(int, year);
    QFETCH(int, days);
    QFETCH(int, malformed);
    const LeaveCount count = leaveInYear(periods(spans), year);
    QCOMPARE(count.days, days);
    // Checked apart from the days, so that a period left out of the sum can't go unnoticed.
    QCOMPARE(count.malformed, malformed);
}

QTEST_GUILESS_MAIN(TestWorkingDays)
#include "tst_workingdays.moc"
