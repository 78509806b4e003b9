/*
 * Works out the Polish holidays of a year from fixed dates and from Easter, and counts days
 * against them. Counting goes day by day through workingDay(), with a table of one year's holidays
 * that each public call makes for itself, so calls share no state. leaveInYear() cuts the periods
 * to the year and sorts them before it counts, so that overlaps can be skipped in one pass.
 */
#include "workingdays.h"

#include <algorithm>
#include <array>
#include <utility>

namespace WorkingDays
{

// For 2024: a is 10, h is 4, l is 5 and m is 0, so the sum is 123; 123 / 31 gives month 3 and 123
// % 31 + 1 gives day 31, that is 31 March.
QDate easterSunday(int year)
{
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

QList<Holiday> publicHolidays(int year)
{
    const QDate easter = easterSunday(year);
    QList<Holiday> days{
        {QDate(year, 1, 1), QStringLiteral("Nowy Rok")},
        {easter, QStringLiteral("Wielkanoc")},
        {easter.addDays(1), QStringLiteral("Poniedziałek Wielkanocny")},
        {QDate(year, 5, 1), QStringLiteral("Święto Pracy")},
        {QDate(year, 5, 3), QStringLiteral("Święto Konstytucji 3 Maja")},
        {easter.addDays(49), QStringLiteral("Zielone Świątki")},
        {easter.addDays(60), QStringLiteral("Boże Ciało")},
        {QDate(year, 8, 15), QStringLiteral("Wniebowzięcie Najświętszej Maryi Panny")},
        {QDate(year, 11, 1), QStringLiteral("Wszystkich Świętych")},
        {QDate(year, 11, 11), QStringLiteral("Narodowe Święto Niepodległości")},
        {QDate(year, 12, 25), QStringLiteral("Boże Narodzenie")},
        {QDate(year, 12, 26), QStringLiteral("Drugi dzień Bożego Narodzenia")},
    };
    // Days off by the acts that made them so.
    if (year >= 2011)
        days.append({QDate(year, 1, 6), QStringLiteral("Trzech Króli")});
    if (year >= 2025)
        days.append({QDate(year, 12, 24), QStringLiteral("Wigilia Bożego Narodzenia")});
    // Needed because the Easter days move among the fixed ones and the later acts' days were
    // appended at the end.
    std::sort(days.begin(), days.end(), [](const Holiday& x, const Holiday& y) { return x.date < y.date; });
    return days;
}

namespace
{

// The holidays of one year as day-of-year bits, kept for the last year asked: leave periods ask day after day.
class YearHolidays
{
public:
    bool contains(const QDate& date)
    {
        // QDate has no year 0, so the first valid date asked for always fills the table.
        if (date.year() != m_year) {
            m_year = date.year();
            m_days.fill(false);
            for (const Holiday& h : publicHolidays(m_year))
                m_days[static_cast<size_t>(h.date.dayOfYear())] = true;
        }
        return m_days[static_cast<size_t>(date.dayOfYear())];
    }

private:
    int m_year = 0;
    // dayOfYear() runs from 1 to 366, so index 0 stays unused.
    std::array<bool, 367> m_days{};
};

bool workingDay(const QDate& date, YearHolidays& holidays)
{
    // Monday is 1 and Sunday 7. An invalid date gives 0 and would pass as a weekday, so callers
    // check validity first.
    return date.dayOfWeek() <= 5 && !holidays.contains(date);
}

int countWorking(const QDate& first, const QDate& last, YearHolidays& holidays)
{
    int n = 0;
    for (QDate d = first; d <= last; d = d.addDays(1))
        n += workingDay(d, holidays) ? 1 : 0;
    return n;
}

} // namespace

bool isPublicHoliday(const QDate& date)
{
    // Relies on every holiday in the list having a name.
    return !holidayName(date).isEmpty();
}

QString holidayName(const QDate& date)
{
    if (!date.isValid())
        return {};
    for (const Holiday& h : publicHolidays(date.year()))
        if (h.date == date)
            return h.name;
    return {};
}

bool isWorkingDay(const QDate& date)
{
    YearHolidays holidays;
    return date.isValid() && workingDay(date, holidays);
}

int workingDays(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return 0;
    YearHolidays holidays;
    return countWorking(first, last, holidays);
}

int calendarDays(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return 0;
    // daysTo() leaves out one end: from 1 to 3 May it gives 2, and the count is 3.
    return static_cast<int>(first.daysTo(last)) + 1;
}

LeaveCount leaveInYear(const QList<Period>& periods, int year)
{
    LeaveCount count;
    const QDate yearFirst(year, 1, 1), yearLast(year, 12, 31);
    std::vector<std::pair<QDate, QDate>> spans;
    for (const Period& p : periods) {
        // A missing end takes the other's date; if both are missing, both stay invalid and the
        // period is malformed.
        const QDate first = p.first.isValid() ? p.first : p.last;
        const QDate last = p.last.isValid() ? p.last : p.first;
        if (!first.isValid() || last < first) {
            ++count.malformed;
            continue;
        }
        const QDate from = std::max(first, yearFirst), to = std::min(last, yearLast);
        // A period wholly outside the year ends up with from after to and is dropped without being
        // called malformed. For 2025, 30 December to 3 January becomes 1 to 3 January.
        if (from <= to)
            spans.emplace_back(from, to);
    }
    std::sort(spans.begin(), spans.end());
    YearHolidays holidays;
    QDate counted; // the last day already counted
    for (const auto& [from, to] : spans) {
        // After a span of 2 to 10 May, one of 5 to 12 May is counted from the 11th. This works
        // only because the spans are sorted by their start.
        const QDate start = counted.isValid() && from <= counted ? counted.addDays(1) : from;
        if (start <= to)
            count.days += countWorking(start, to, holidays);
        // A span lying inside an earlier one must not move this day back, or days would be counted
        // twice.
        if (!counted.isValid() || to > counted)
            counted = to;
    }
    return count;
}

} // namespace WorkingDays
