/*
 * Counts an employee's annual leave under Polish labour law and explains the result line by line
 * in Polish. year() is the main path: it takes the allowance for the asked year, then walks from
 * the first year the register holds, spending each day of leave on the oldest days still usable
 * and carrying the rest on. allowance() gets its rate from the service found by tenYears() and its
 * months from absentMonths(). Leave is weighed day by day through marks(), which the holiday cache
 * of the running thread serves. ledgerOf() runs last, as it words numbers already settled. The
 * parsers turn free text about schools, fractions and hours into the values counted here.
 */
#include "leaverules.h"

#include "workingdays.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <numeric>
#include <vector>

namespace LeaveRules
{

namespace
{

// Service as days of 30-day months and 12-month years: sums and differences stay exact.
int toDays(const Service& s)
{
    // 1 year 2 months 3 days is (12 + 2) × 30 + 3 = 423 days.
    return (s.years * 12 + s.months) * 30 + s.days;
}

Service fromDays(int total)
{
    // The inverse of toDays: 423 gives 423 / 360 = 1 year, 63 / 30 = 2 months and 3 days. As 360
    // is a multiple of 30, the days can be taken from the total directly.
    return {total / 360, total % 360 / 30, total % 30};
}

// Rounds a part of a day up to a whole one: 20 × 5 / 12 is (100 + 11) / 12 = 9. It holds for a
// numerator of zero or more and a denominator above zero; callers widen the product to long long
// before multiplying.
int ceilDiv(long long numerator, long long denominator)
{
    return static_cast<int>((numerator + denominator - 1) / denominator);
}

QString dated(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString years(int n)
{
    const int ones = n % 10, tens = n % 100;
    if (n == 1)
        return QStringLiteral("1 rok");
    // Polish plurals: 2–4 take "lata", as do 22–24, but 12–14 take "lat" like 5 or 21. One year
    // has its own word and is answered above.
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QString::number(n) + (few ? QStringLiteral(" lata") : QStringLiteral(" lat"));
}

// Makes texts comparable whatever their case or Polish diacritics: "Średnie" becomes "srednie".
// What is compared with its result must be written in the same plain lower case, or it will not
// match.
QString fold(const QString& text)
{
    QString out = text.toLower();
    // The two strings are paired by position, so a letter added to one needs its partner at the
    // same place in the other. Lower-case letters are enough, as the text is lowered first.
    static const QString from = QStringLiteral("ąćęłńóśźż"), to = QStringLiteral("acelnoszz");
    for (QChar& c : out) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return out;
}

// Stands for the end of an employment that still runs, so an open period sorts, merges and
// compares like a closed one.
const QDate farFuture(9000, 1, 1);

// The public holidays of a year as bits by day of the year, kept for the years last asked: a year of a hundred
// employees asks about each of its days many times.
class Calendar
{
public:
    // dayOfYear() starts at 1, so bit 0 stays unused and a leap year's 366 still fits into the 367
    // bits.
    bool holiday(const QDate& d) { return of(d.year()).test(static_cast<size_t>(d.dayOfYear())); }
    // Monday to Friday (1 to 5) and no public holiday. Validity is tested first, so an invalid
    // date does not get as far as asking for a year's holidays.
    bool working(const QDate& d) { return d.isValid() && d.dayOfWeek() <= 5 && !holiday(d); }

private:
    // The reference points into a slot that a later year may overwrite, so use it at once, as
    // holiday() does, and do not keep it.
    const std::bitset<367>& of(int year)
    {
        for (const auto& [y, bits] : m_years)
            if (y == year)
                return bits;
        std::bitset<367> bits;
        for (const WorkingDays::Holiday& h : WorkingDays::publicHolidays(year))
            bits.set(static_cast<size_t>(h.date.dayOfYear()));
        // The slots are filled in turn, so a new year replaces the one made longest ago, even if
        // that one was asked for a moment before.
        m_years[m_next] = {year, bits};
        const std::bitset<367>& made = m_years[m_next].second;
        m_next = (m_next + 1) % m_years.size();
        return made;
    }
    // Four slots hold the widest walk here, longestRest(), which touches three years: the December
    // before, the year and the January after.
    std::array<std::pair<int, std::bitset<367>>, 4> m_years{};
    size_t m_next = 0;
};

Calendar& calendar()
{
    // One cache per thread: counting on several threads needs no lock, at the price of each thread
    // making its own years.
    thread_local Calendar c;
    return c;
}

// The periods of work, merged where they overlap or follow each other: parallel employments count once.
std::vector<Span> workSpans(const Employee& e)
{
    std::vector<Span> spans;
    // A period without a start cannot be measured and is left out, as is one that ends before it
    // starts; a missing end means it still runs.
    const auto add = [&spans](QDate first, QDate last) {
        if (!first.isValid())
            return;
        if (!last.isValid())
            last = farFuture;
        if (last >= first)
            spans.push_back({first, last});
    };
    for (const Span& s : e.history)
        add(s.first, s.last);
    // The employment here goes in with the history, so a history row that repeats or overlaps it
    // adds no service twice.
    add(e.joined, e.leaves);
    // The merge below looks only at the last merged period, which works only when the periods come
    // in order of their first day.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        // The extra day joins periods that follow each other without a gap: one to 31.03 and one
        // from 01.04 become one, measured in whole calendar months across the seam. The later end
        // is kept, because a period may lie wholly inside the one before.
        if (!merged.empty() && s.first <= merged.back().last.addDays(1))
            merged.back().last = std::max(merged.back().last, s.last);
        else
            merged.push_back(s);
    }
    return merged;
}

const Service ten{yearsForHigher, 0, 0};

// What counts as service: periods of work and a school's years, which count from the day after it was finished
// (from the start when that day is not known).
struct Counted {
    std::vector<Span> pieces; // in order, apart from each other
    // Years the school adds, all at once on `creditFrom`; zero when work alone is counted.
    Service credit;
    QDate creditFrom; // invalid: counted from the start
};

// The first day the service reaches 10 years.
QDate reach(const Counted& c)
{
    // Walks the pieces in order, adding up service until the missing part fits into one of them. A
    // credit with no known day is there from the start; otherwise it is added when the walk comes
    // to its day.
    Service counted = c.creditFrom.isValid() ? Service{} : c.credit;
    bool credited = !c.creditFrom.isValid();
    // Adds the school's years once and tells whether they alone complete the 10 years; then the
    // day looked for is the day they start to count.
    const auto credit = [&]() {
        counted += c.credit;
        credited = true;
        return counted >= ten;
    };
    for (const Span& s : c.pieces) {
        // Tested before the piece is measured, so work after the school already builds on its
        // years. The pieces must not straddle `creditFrom`: tenYears() cuts them at that day.
        if (!credited && c.creditFrom <= s.first && credit())
            return c.creditFrom;
        const Service need = fromDays(toDays(ten) - toDays(counted));
        // The first day after the missing service has been worked. With 8 years counted and a
        // piece from 01.01.2010, 2 years are missing and the day is 01.01.2012.
        const QDate day = s.first.addYears(need.years).addMonths(need.months).addDays(need.days);
        // The last day of work needed is the one before `day`, so a piece ending on 31.12.2011
        // still reaches 01.01.2012.
        if (day.addDays(-1) <= s.last)
            return day;
        counted += length(s.first, s.last);
    }
    // The school was finished after the last piece of work, or there was no work at all, so its
    // years are still to be added.
    if (!credited && credit())
        return c.creditFrom;
    // An invalid date means that the known periods do not reach 10 years. An employment without an
    // end gets there some day, so that day may lie far ahead.
    return {};
}

// The service before that day.
Service serviceOn(const Counted& c, const QDate& on)
{
    // The credit counts on `creditFrom` itself, while work counts only to the day before `on`: on
    // the first day of a first employment the service from work is zero.
    Service counted = !c.creditFrom.isValid() || on >= c.creditFrom ? c.credit : Service{};
    for (const Span& s : c.pieces) {
        const QDate last = std::min(s.last, on.addDays(-1));
        if (s.first <= last)
            counted += length(s.first, last);
    }
    return counted;
}

// The periods of work cut to the days before `until` (invalid: no end) and from `from` on (invalid: no start).
std::vector<Span> within(const std::vector<Span>& spans, const QDate& from, const QDate& until)
{
    std::vector<Span> out;
    for (const Span& s : spans) {
        // `from` is included and `until` is not, so cutting the same periods with one day as
        // `until` and then as `from` shares them out with no day lost or doubled. A period to
        // 31.12.1994 cut at 01.09.1994 ends on 31.08.1994.
        const QDate first = from.isValid() ? std::max(s.first, from) : s.first;
        const QDate last = until.isValid() ? std::min(s.last, until.addDays(-1)) : s.last;
        if (first <= last)
            out.push_back({first, last});
    }
    return out;
}

struct Dates {
    QDate date;
    qsizetype at = 0; // where in the text
};

// Every whole date written in a text ("30.06.1994", "1994-06-30"), in the order written.
std::vector<Dates> datesIn(const QString& text)
{
    static const QRegularExpression polish(QStringLiteral("\\b(\\d{1,2})\\.(\\d{1,2})\\.((?:19|20)\\d\\d)\\b"));
    static const QRegularExpression iso(QStringLiteral("\\b((?:19|20)\\d\\d)-(\\d\\d)-(\\d\\d)\\b"));
    std::vector<Dates> found;
    for (auto it = polish.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        // The pattern lets through days no calendar has, such as 31.02.1994; those are dropped
        // here.
        if (d.isValid())
            found.push_back({d, m.capturedStart()});
    }
    for (auto it = iso.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            found.push_back({d, m.capturedStart()});
    }
    // The two notations are searched one after the other, so their finds are put back into the
    // order of the text.
    std::sort(found.begin(), found.end(), [](const Dates& a, const Dates& b) { return a.at < b.at; });
    return found;
}

// The years written in a text outside its whole dates.
QList<int> yearsIn(const QString& text)
{
    static const QRegularExpression wholeDates(
        QStringLiteral("\\b\\d{1,2}\\.\\d{1,2}\\.(?:19|20)\\d\\d\\b|\\b(?:19|20)\\d\\d-\\d\\d-\\d\\d\\b"));
    static const QRegularExpression year(QStringLiteral("\\b((?:19|20)\\d\\d)\\b"));
    QString rest = text;
    // Whole dates are taken out first, or the 1994 of "30.06.1994" would be read again as a year
    // on its own. The space keeps the text on either side apart.
    rest.replace(wholeDates, QStringLiteral(" "));
    QList<int> years;
    for (auto it = year.globalMatch(rest); it.hasNext();)
        years << it.next().captured(1).toInt();
    return years;
}

// The employment history's periods at other employers within the year that ended before joining here.
std::vector<Span> previousInYear(const Employee& e, int year)
{
    // Needs a valid joining date; allowance() asks only when the employee joined in that year.
    std::vector<Span> out;
    for (const Span& s : e.history) {
        // A history row without an end is taken to have ended the day before joining here.
        const QDate last = s.last.isValid() ? s.last : e.joined.addDays(-1);
        // Cutting the start to 1 January lets the caller count months by number alone:
        // 01.05.2024–31.03.2026 becomes January to March of 2026. An employment that went on after
        // the joining day is not a previous one and is left out.
        if (s.first.isValid() && s.first < e.joined && last.year() == year && last < e.joined)
            out.push_back({std::max(s.first, QDate(year, 1, 1)), last});
    }
    return out;
}

// Art. 155¹ § 2: leave used at the previous employer beyond the part of that employment in the year (§ 1 pkt 1)
// lowers the leave here as much; but all of the year's leave at every employer is never less than the months
// worked at all of them give.
void lowerForPreviousEmployer(Allowance& a, const Employee& e, const std::vector<Span>& before, int months,
                              long long den)
{
    const int year = a.year;
    // Indexed by month number, so entry 0 is unused. Flags instead of a sum: a month shared by two
    // employments counts once.
    std::vector<char> month(13, 0);
    for (const Span& s : before)
        for (int m = s.first.month(); m <= s.last.month(); ++m)
            month[static_cast<size_t>(m)] = 1;
    // With no period of the year in the file, the months before the joining month are assumed:
    // joined in May gives four.
    int previousMonths = static_cast<int>(std::count(month.begin(), month.end(), 1));
    const bool assumed = previousMonths == 0;
    if (assumed)
        previousMonths = e.joined.month() - 1; // not in the file: the months of the year before joining
    // The previous employer's part at a full time: the file does not say theirs.
    const int there = ceilDiv(static_cast<long long>(a.base) * previousMonths, 12);
    // Must be present; allowance() calls this only with a value above zero.
    const int used = *e.previousDays;
    QString how = QStringLiteral("u poprzedniego pracodawcy w %1 r. wykorzystano %2, a przysługiwało tam %3 (%4 × "
                                 "%5/12, tamten etat przyjęty jako pełny%6)")
                      .arg(year)
                      .arg(days(used), days(there))
                      .arg(a.base)
                      .arg(previousMonths)
                      .arg(assumed ? QStringLiteral(", okres tamtego zatrudnienia nie jest wpisany w aktach, więc "
                                                    "przyjęto miesiące od stycznia do zatrudnienia tutaj")
                                   : QString());
    // What was used there did not exceed that employer's share, so nothing is taken off here.
    if (used <= there) {
        a.how << how + QStringLiteral(": wymiar tutaj bez zmian (art. 155¹ § 1 pkt 2)");
        return;
    }
    // The least the whole year must give: the months at both employers, at most 12, at the part of
    // a full time worked here. `den` already holds the fraction's denominator times 12.
    const int all =
        ceilDiv(static_cast<long long>(a.base) * e.fraction.numerator * std::min(12, previousMonths + months), den);
    // Base 26, full time, January to April elsewhere and May to December here: 18 days here and 9
    // there. With 12 used there, 3 too many, the choice is between 0, 18 – 3 = 15 and 26 – 12 =
    // 14, so 15 days stay and 3 are taken off.
    const int lowered = std::max({0, a.days - (used - there), all - used});
    // Taken from the old number of days, which the text below also shows, so both must come before
    // `a.days` is overwritten.
    a.lowered = a.days - lowered;
    a.how << how + QStringLiteral(": tutaj o %1 mniej, %2 – %3 = %4 (art. 155¹ § 2)")
                       .arg(days(a.lowered))
                       .arg(a.days)
                       .arg(a.days - lowered)
                       .arg(days(lowered));
    a.days = lowered;
    // The number that holds until the 10 years are reached falls by the same days, or
    // availableOn() would offer the unlowered one early in the year.
    if (a.higherFrom.isValid())
        a.daysBefore = std::max(0, a.daysBefore - a.lowered);
}

struct Lowering {
    int months = 0; // months of the year wholly under an absence that lowers the allowance
    // Lines for the ledger; they also tell why an absence lowers nothing, so there may be lines
    // with zero months.
    QStringList how;
};

// "01.03–30.04.2026", "16.12.2025–15.01.2026", "02.03.2026".
QString dayRange(const QDate& first, const QDate& last)
{
    if (first == last)
        return dated(first);
    if (first.year() == last.year())
        return first.toString(QStringLiteral("dd.MM")) + QStringLiteral("–") + dated(last);
    return dated(first) + QStringLiteral("–") + dated(last);
}

// Working days of leave taken in the year of `day` before it, without the days given back.
int leaveDaysBefore(const QList<Entry>& leave, const QList<Span>& sick, const QDate& day);

// Art. 155² § 1: the allowance of an employee who comes back after an unpaid or childcare leave, military service or
// an unjustified absence of a month or more is counted as for the rest of the year after it (art. 155¹ § 1 pkt 2);
// § 2: an absence that began after the year's leave was acquired lowers it in proportion, unless the employee used
// that leave before it began. Read here as: the months of the year wholly under such an absence are not counted,
// a month with a day of work counted whole (art. 155² a § 1); an absence begun this year and lasting past it lowers
// nothing this year (there is no coming back in it), one begun before it and lasting all of it leaves nothing.
Lowering absentMonths(const QList<Entry>& entries, const QList<Span>& sick, const QDate& start, const QDate& end,
                      int firstMonth, int unlowered)
{
    Lowering out;
    const int year = start.year();
    const QDate yearFirst(year, 1, 1);
    // One flag for each calendar day of the year, index 0 being 1 January; absences that follow or
    // overlap each other add up to whole months this way.
    std::vector<char> covered(static_cast<size_t>(yearFirst.daysInYear()), 0);
    bool any = false;
    for (const Entry& entry : entries) {
        const Absence kind = entry.kind();
        // An entry with one date missing is read as a single day, as elsewhere in these rules.
        const QDate first = entry.first.isValid() ? entry.first : entry.last;
        const QDate last = entry.last.isValid() ? entry.last : entry.first;
        if (!lowersAllowance(kind) || !first.isValid() || last < first || last < start || first > end)
            continue;
        const QString what = QStringLiteral("%1 %2").arg(absenceName(kind), dayRange(first, last));
        // The whole absence is measured, not just its part in this year: 16.12.2025–15.01.2026 is
        // exactly one month and goes on to the next tests.
        if (length(first, last) < Service{0, 1, 0}) {
            out.how << QStringLiteral("%1: krócej niż miesiąc, nie obniża wymiaru (art. 155² § 1)").arg(what);
            continue;
        }
        // `end` is the last day of the year or of the contract, so an absence that runs up to
        // either has no return in it.
        const bool back = last < end; // back at work within the year
        if (!back && first >= yearFirst) {
            out.how << QStringLiteral("%1: trwa po końcu %2 r., więc nie obniża wymiaru w tym roku (art. 155² § 2 – "
                                      "tylko przy powrocie w tym samym roku)")
                           .arg(what)
                           .arg(year);
            continue;
        }
        // Only an absence begun this year can find the leave already used; one that came over from
        // last year goes straight to lowering.
        if (first >= yearFirst) {
            QList<Entry> before;
            for (const Entry& l : entries)
                if (isLeave(l.kind()))
                    before.append(l);
            const int used = leaveDaysBefore(before, sick, first);
            // `unlowered` is the year's allowance before any absence is taken off. An employee who
            // used that much before the absence began keeps it whole.
            if (used >= unlowered) {
                out.how << QStringLiteral("%1: cały urlop (%2) wykorzystany przed nim, więc wymiar bez obniżenia "
                                          "(art. 155² § 2)")
                               .arg(what, days(unlowered));
                continue;
            }
        }
        // Cut to the days employed in this year, which also keeps the index within the flags.
        for (QDate d = std::max(first, start); d <= std::min(last, end); d = d.addDays(1))
            covered[static_cast<size_t>(yearFirst.daysTo(d))] = 1;
        any = true;
        out.how << (back ? QStringLiteral("%1: obniża wymiar (art. 155²)").arg(what)
                         : QStringLiteral(
                               "%1: trwa cały rok, więc za ten rok urlop nie przysługuje – tak liczy program: "
                               "bez powrotu w roku nie ma części roku po powrocie (art. 155² § 1)")
                               .arg(what));
    }
    // The lines gathered so far are still returned: they explain why the absences found left the
    // allowance alone.
    if (!any)
        return out;
    QStringList names;
    static const char* const monthNames[] = {"styczeń", "luty",     "marzec",   "kwiecień",    "maj",      "czerwiec",
                                             "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};
    for (int m = firstMonth; m <= end.month(); ++m) {
        // Only the employed days of the first and last month are looked at. Joined on 10.03 and
        // absent from that day to 30.04, both March and April are wholly absent.
        const QDate from = std::max(start, QDate(year, m, 1));
        const QDate to = std::min(end, QDate(year, m, QDate(year, m, 1).daysInMonth()));
        bool whole = from <= to;
        // Calendar days, weekends included, must be covered; the first one that is not settles the
        // month.
        for (QDate d = from; whole && d <= to; d = d.addDays(1))
            whole = covered[static_cast<size_t>(yearFirst.daysTo(d))] != 0;
        if (whole) {
            ++out.months;
            names << QString::fromUtf8(monthNames[m - 1]);
        }
    }
    out.how << (out.months > 0 ? QStringLiteral("miesiące w całości pod nieobecnością, bez prawa do urlopu za nie: "
                                                "%1 (%2) – tak liczy program: miesiąc z choćby jednym dniem pracy "
                                                "liczy się w całości (art. 155² a § 1)")
                                     .arg(names.join(QStringLiteral(", ")))
                                     .arg(out.months)
                               : QStringLiteral("żaden miesiąc nie jest w całości pod nieobecnością: w każdym jest "
                                                "dzień pracy, a rozpoczęty miesiąc liczy się w całości (art. 155² a § "
                                                "1)"));
    return out;
}

} // namespace

// The years a finished school adds to service. For the schools in programmeCounts() it is the
// upper limit of the programme's own length; for the others it is the number used as it stands.
int schoolCap(School school)
{
    switch (school) {
    case School::None:
        return 0;
    case School::BasicVocational:
        return 3;
    case School::SecondaryVocational:
    case School::SecondaryVocationalAfterBasic:
        return 5;
    case School::SecondaryGeneral:
        return 4;
    case School::PostSecondary:
        return 6;
    case School::University:
        return 8;
    }
    return 0;
}

// Schools whose years depend on the length of their programme; tenYears() also explains that
// length in the ledger for these alone.
bool programmeCounts(School school)
{
    return school == School::BasicVocational || school == School::SecondaryVocational;
}

// A basic vocational school of 2 years gives 2 and one of 4 years gives 3, its cap. With the
// length unknown (0) the cap itself is taken, and the ledger says so.
int schoolYears(School school, int programmeYears)
{
    // Art. 155 § 1 pkt 1–2: "przewidziany programem nauczania czas trwania nauki, nie więcej jednak niż" 3 or 5.
    if (programmeCounts(school) && programmeYears > 0)
        return std::min(programmeYears, schoolCap(school));
    return schoolCap(school);
}

QString schoolName(School school)
{
    switch (school) {
    case School::None:
        return {};
    case School::BasicVocational:
        return QStringLiteral("zasadnicza szkoła zawodowa");
    case School::SecondaryVocational:
        return QStringLiteral("średnia szkoła zawodowa");
    case School::SecondaryGeneral:
        return QStringLiteral("średnia szkoła ogólnokształcąca");
    case School::PostSecondary:
        return QStringLiteral("szkoła policealna");
    case School::University:
        return QStringLiteral("szkoła wyższa");
    case School::SecondaryVocationalAfterBasic:
        return QStringLiteral("średnia szkoła zawodowa dla absolwentów zasadniczych szkół zawodowych");
    }
    return {};
}

// Finds the highest school from free text, so the order of the tests is the rule: the more
// specific wording must come before the words it contains. "technikum uzupełniające" also holds
// "technikum", and "średnie zawodowe" also holds "zawodow", which further down means a basic
// school. No match gives School::None, which adds no years.
School schoolOf(const QString& education, const QString& title, const QString& degree, const QString& name)
{
    const QString e = fold(education), t = fold(title), d = fold(degree), n = fold(name);
    // A technikum for those who finished a basic vocational school (pkt 3), in either field.
    const auto afterBasic = [](const QString& text) {
        return (text.contains(QLatin1String("technikum")) && text.contains(QLatin1String("uzupelniaj"))) ||
               (text.contains(QLatin1String("dla absolwentow zasadniczych")) && text.contains(QLatin1String("zawod")));
    };
    // Whole words only, or "lic" would be found in "liceum". The pattern is written without
    // diacritics because the texts are folded.
    static const QRegularExpression academic(
        QStringLiteral("\\b(mgr|magister|inz|inzynier|lic|licencjat|lekarz|dr|doktor|prof|profesor)\\b"));
    if (e.contains(QLatin1String("wyzsz")) || e.contains(QLatin1String("studi")) || academic.match(t).hasMatch() ||
        academic.match(d).hasMatch())
        return School::University;
    if (e.contains(QLatin1String("policealn")))
        return School::PostSecondary;
    // The school's name is asked only when the education already says technikum or secondary, so a
    // name alone does not raise the school.
    if (afterBasic(e) ||
        ((e.contains(QLatin1String("technikum")) || e.contains(QLatin1String("sredni"))) && afterBasic(n)))
        return School::SecondaryVocationalAfterBasic;
    if (e.contains(QLatin1String("technikum")) ||
        (e.contains(QLatin1String("sredni")) && e.contains(QLatin1String("zawod"))))
        return School::SecondaryVocational;
    if (e.contains(QLatin1String("sredni")) || e.contains(QLatin1String("liceum")))
        return School::SecondaryGeneral; // plain "średnie": the shorter of the two secondary schools
    if (e.contains(QLatin1String("zasadnicz")) || e.contains(QLatin1String("zawodow")))
        return School::BasicVocational;
    return School::None;
}

QDate graduationOf(const QString& text)
{
    // A period written whole ("01.09.1990 - 30.06.1994") ends on its last day, never on its first.
    const std::vector<Dates> dates = datesIn(text);
    // A whole date wins over a year standing alone. With years only, the latest one's 30 June is
    // taken: "1990-1994" gives 30.06.1994.
    if (!dates.empty())
        return std::max_element(dates.begin(), dates.end(),
                                [](const Dates& a, const Dates& b) { return a.date < b.date; })
            ->date;
    const QList<int> years = yearsIn(text);
    return years.isEmpty() ? QDate() : QDate(*std::max_element(years.begin(), years.end()), 6, 30);
}

// A start is known only from a pair: two whole dates give the earlier one, and two different years
// give 1 September of the earlier, so "1990-1994" gives 01.09.1990. One date, or one date beside
// some years, could be the end alone, so the result is invalid and tenYears() works the start out
// from the programme's length.
QDate schoolStartOf(const QString& text)
{
    const std::vector<Dates> dates = datesIn(text);
    if (dates.size() >= 2)
        return std::min_element(dates.begin(), dates.end(),
                                [](const Dates& a, const Dates& b) { return a.date < b.date; })
            ->date;
    const QList<int> years = yearsIn(text);
    if (!dates.empty() || years.size() < 2)
        return {};
    const int first = *std::min_element(years.begin(), years.end());
    return first < *std::max_element(years.begin(), years.end()) ? QDate(first, 9, 1) : QDate();
}

// absenceOf() recognises just the kinds in this list, so a kind left out here would be read back
// as ordinary leave.
QList<Absence> absences()
{
    return {Absence::Leave,      Absence::OnDemand,          Absence::Unpaid,
            Absence::Childcare,  Absence::Unjustified,       Absence::Maternity,
            Absence::Quarantine, Absence::MilitaryExercises, Absence::MilitaryService};
}

// The texts absenceOf() reads kinds from; plain leave is the empty one. If a wording changed, rows
// holding the old one would no longer match and would count as ordinary leave.
QString storedKind(Absence kind)
{
    switch (kind) {
    case Absence::Leave:
        return {};
    case Absence::OnDemand:
        return QStringLiteral("na żądanie");
    case Absence::Unpaid:
        return QStringLiteral("urlop bezpłatny");
    case Absence::Childcare:
        return QStringLiteral("urlop wychowawczy");
    case Absence::Unjustified:
        return QStringLiteral("nieobecność nieusprawiedliwiona");
    case Absence::MilitaryService:
        return QStringLiteral("służba wojskowa");
    case Absence::Maternity:
        return QStringLiteral("urlop macierzyński");
    case Absence::Quarantine:
        return QStringLiteral("kwarantanna");
    case Absence::MilitaryExercises:
        return QStringLiteral("ćwiczenia wojskowe");
    }
    return {};
}

QString absenceName(Absence kind)
{
    switch (kind) {
    case Absence::Leave:
        return QStringLiteral("urlop wypoczynkowy");
    case Absence::OnDemand:
        return QStringLiteral("urlop na żądanie");
    default:
        return storedKind(kind);
    }
}

Absence absenceOf(const QString& stored, bool* known)
{
    // Extra spaces, case and diacritics do not matter: "Na  Zadanie" is still leave on demand.
    const QString text = fold(stored.simplified());
    if (known)
        *known = true;
    if (text.isEmpty() || text == fold(absenceName(Absence::Leave)))
        return Absence::Leave;
    for (Absence kind : absences())
        if (text == fold(storedKind(kind)) || text == fold(absenceName(kind)))
            return kind;
    // An unknown text still counts as leave, so its days are used up rather than lost; `known`
    // lets the caller keep the odd wording to show it.
    if (known)
        *known = false;
    return Absence::Leave;
}

// The nine kinds fall into three groups that share none: leave that is used up, absences that
// lower the allowance, and absences that give leave back. A new kind must join one of them, or it
// will change no number.
bool isLeave(Absence kind)
{
    return kind == Absence::Leave || kind == Absence::OnDemand;
}

bool lowersAllowance(Absence kind)
{
    return kind == Absence::Unpaid || kind == Absence::Childcare || kind == Absence::Unjustified ||
           kind == Absence::MilitaryService;
}

bool givesBack(Absence kind)
{
    return kind == Absence::Maternity || kind == Absence::Quarantine || kind == Absence::MilitaryExercises;
}

bool givesBack(const Entry& entry)
{
    if (!givesBack(entry.kind()))
        return false;
    // Art. 166 pkt 3: exercises or military training "przez czas do 3 miesięcy".
    return entry.kind() != Absence::MilitaryExercises || !entry.first.isValid() || !entry.last.isValid() ||
           length(entry.first, entry.last) <= Service{0, 3, 0};
}

QString articleOf(Absence kind)
{
    switch (kind) {
    case Absence::Leave:
        return QStringLiteral("art. 152");
    case Absence::OnDemand:
        return QStringLiteral("art. 167²");
    case Absence::Maternity:
        return QStringLiteral("art. 166 pkt 4");
    case Absence::Quarantine:
        return QStringLiteral("art. 166 pkt 2");
    case Absence::MilitaryExercises:
        return QStringLiteral("art. 166 pkt 3");
    default:
        return QStringLiteral("art. 155² § 1");
    }
}

QString Fraction::text() const
{
    return QStringLiteral("%1/%2").arg(numerator).arg(denominator);
}

// An empty text means a full time, while nullopt means a text that cannot be read; keep the two
// apart, since allowance() refuses to count with an unreadable fraction instead of assuming a full
// time.
std::optional<Fraction> parseFraction(const QString& typed)
{
    QString t = typed.trimmed().toLower();
    // The longer ending goes first: removing " etat" from "1/2 etatu" would leave a stray "u".
    t.remove(QLatin1String(" etatu"));
    t.remove(QLatin1String(" etat"));
    t = t.trimmed();
    if (t.isEmpty() || t == QLatin1String("pełny") || t == QLatin1String("pełen") || t == QLatin1String("cały"))
        return Fraction{};
    static const QList<std::pair<QString, Fraction>> signs{
        {QStringLiteral("½"), {1, 2}}, {QStringLiteral("¼"), {1, 4}}, {QStringLiteral("¾"), {3, 4}}};
    for (const auto& [sign, f] : signs)
        if (t == sign)
            return f;
    long long num = 0, den = 1;
    // Up to five digits: a decimal of four places is shown as n/10000, which must read back.
    static const QRegularExpression ratio(QStringLiteral("^(\\d{1,5})\\s*/\\s*(\\d{1,5})$"));
    static const QRegularExpression decimal(QStringLiteral("^(\\d)(?:[.,](\\d{1,4}))?$"));
    if (const auto m = ratio.match(t); m.hasMatch()) {
        num = m.captured(1).toLongLong();
        den = m.captured(2).toLongLong();
    } else if (const auto d = decimal.match(t); d.hasMatch()) {
        const QString decimals = d.captured(2);
        // The decimals set the denominator: "0,75" becomes 75/100, and "1" keeps a denominator of
        // 1.
        den = 1;
        for (qsizetype i = 0; i < decimals.size(); ++i)
            den *= 10;
        num = d.captured(1).toLongLong() * den + (decimals.isEmpty() ? 0 : decimals.toLongLong());
    } else {
        return std::nullopt;
    }
    // A part must be above zero and at most a full time, so "0", "5/4" and "1/0" are refused; a
    // zero denominator must not get as far as the division.
    if (den <= 0 || num <= 0 || num > den)
        return std::nullopt;
    // Brought to lowest terms, so "0,75" and "6/8" both become 3/4 and read the same in the
    // ledger.
    const long long g = std::gcd(num, den);
    return Fraction{static_cast<int>(num / g), static_cast<int>(den / g)};
}

// Goes through days, so the parts carry over: 11 months 20 days and 15 days are 365 days, which is
// 1 year and 5 days.
Service& Service::operator+=(const Service& other)
{
    *this = fromDays(toDays(*this) + toDays(other));
    return *this;
}

QString Service::text() const
{
    QStringList parts;
    if (years)
        parts << LeaveRules::years(years);
    if (months)
        parts << QStringLiteral("%1 mies.").arg(months);
    // Parts that are zero are left out, but no service at all still reads "0 dni" and not an empty
    // text.
    if (days || parts.isEmpty())
        parts << LeaveRules::days(days);
    return parts.join(QLatin1Char(' '));
}

// Both days count. Whole calendar months are taken first, then the days left:
// 15.01.2026–10.03.2026 is one month to 15.02 and 24 days. A missing or reversed date gives zero.
Service length(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return {};
    const QDate end = last.addDays(1);
    // The difference of month numbers may be one too many, as with 15.01 to 11.03, which gives 2;
    // the loop then steps back until the months fit.
    int months = (end.year() - first.year()) * 12 + end.month() - first.month();
    while (months > 0 && first.addMonths(months) > end)
        --months;
    const int rest = static_cast<int>(first.addMonths(months).daysTo(end));
    // A rest of 30 days carries into a month, as in any Service: 01.01–30.01 gives one month.
    return fromDays(months * 30 + rest);
}

// Counts service twice, from work alone and from the school's years with the work outside the
// school, and keeps the count that reaches 10 years first. With 8 years for a university finished
// on 30.06.2009 and work from 01.01.2010, the school gives 01.01.2012 and work alone 01.01.2020,
// so the school is counted.
TenYears tenYears(const Employee& employee, const QDate& on)
{
    TenYears result;
    const std::vector<Span> spans = workSpans(employee);
    // Art. 154¹ § 1: all the work counts.
    const Counted work{spans, {}, {}};
    const QDate byWork = reach(work);
    const Service workOnly = serviceOn(work, on);
    const int credit = schoolYears(employee.school, employee.programmeYears);
    // Art. 155 § 2: the work during the school counts as the school's years or as work, whichever gives more; the
    // work before and after it counts either way. The school's years count from the day after it was finished.
    const QDate from = employee.graduated.isValid() ? employee.graduated.addDays(1) : QDate();
    // An invalid date sorts before any valid one, so with no graduation day this is false and the
    // written start is not used.
    const bool startWritten = employee.schoolStarted.isValid() && employee.schoolStarted < from;
    // Only its end written: as long as its programme, or else the years it counts.
    const int lasted = employee.programmeYears > 0 ? employee.programmeYears : credit;
    // Finished on 30.06.1994 after 5 years, with no start written: the school is taken to last
    // from 01.07.1989.
    const QDate started = !from.isValid() ? QDate() : startWritten ? employee.schoolStarted : from.addYears(-lasted);
    Counted school;
    QDate bySchool;
    Service withSchool;
    if (credit > 0) {
        school.credit = {credit, 0, 0};
        school.creditFrom = from;
        if (from.isValid()) {
            // Work between the school's start and end is left out of this count, as the school's
            // years stand in its place; it stays in the work-only count.
            school.pieces = within(spans, {}, started);
            const std::vector<Span> after = within(spans, from, {});
            school.pieces.insert(school.pieces.end(), after.begin(), after.end());
        } else {
            // With no day of finishing, work during the school cannot be told apart, so all the
            // work is kept and the years count from the start.
            school.pieces = spans;
        }
        bySchool = reach(school);
        withSchool = serviceOn(school, on);
    }
    // On a tie work alone wins. When neither way reaches 10 years, the one longer on the asked day
    // is shown.
    const bool earlier = bySchool.isValid() && (!byWork.isValid() || bySchool < byWork);
    const bool longer = !bySchool.isValid() && !byWork.isValid() && withSchool > workOnly;
    const bool counted = credit > 0 && (earlier || longer);
    result.schoolCounted = counted;
    result.day = counted ? bySchool : byWork;
    result.at = counted ? withSchool : workOnly;
    QString how = QStringLiteral("staż pracy na %1: %2").arg(dated(on), result.at.text());
    if (counted) {
        QStringList parts{QStringLiteral("%1 – %2, art. 155 § 1").arg(schoolName(employee.school), years(credit))};
        if (programmeCounts(employee.school))
            parts << (employee.programmeYears > 0
                          ? QStringLiteral("program nauki %1, liczy się najwyżej %2 (art. 155 § 1 pkt %3)")
                                .arg(years(employee.programmeYears), years(schoolCap(employee.school)))
                                .arg(employee.school == School::BasicVocational ? 1 : 2)
                          : QStringLiteral("czas nauki według programu nie jest wpisany w aktach, więc przyjęto "
                                           "najwięcej, %1 (art. 155 § 1 pkt %2)")
                                .arg(years(credit))
                                .arg(employee.school == School::BasicVocational ? 1 : 2));
        if (from.isValid()) {
            // Measured again with no credit, so the text shows the work before and after the
            // school by itself, next to the school's years.
            const Service before = serviceOn(Counted{within(spans, {}, started), {}, {}}, on);
            const Service after = serviceOn(Counted{within(spans, from, {}), {}, {}}, on);
            if (before > Service{})
                parts << QStringLiteral("zatrudnienie przed szkołą: %1").arg(before.text());
            parts << QStringLiteral("zatrudnienie po ukończeniu szkoły: %1").arg(after.text());
            parts << (startWritten ? QStringLiteral("praca w czasie nauki (%1 – %2) zastąpiona okresem nauki, art. "
                                                    "155 § 2")
                                         .arg(dated(started), dated(employee.graduated))
                                   : QStringLiteral("początek nauki nie jest wpisany, więc za czas nauki przyjęto %1 "
                                                    "przed jej ukończeniem (od %2)")
                                         .arg(years(lasted), dated(started)));
        } else {
            parts << QStringLiteral("zatrudnienie: %1").arg(serviceOn(work, on).text());
            parts << QStringLiteral("rok ukończenia szkoły nie jest wpisany, więc praca w czasie nauki nie jest "
                                    "odróżniona");
        }
        how += QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
    } else if (credit > 0) {
        how += QStringLiteral(" (samo zatrudnienie: więcej niż %1 – %2 z pracą przed szkołą i po jej ukończeniu)")
                   .arg(schoolName(employee.school), years(credit));
    } else {
        how += QStringLiteral(" (zatrudnienie)");
    }
    result.how = how;
    return result;
}

int Allowance::availableOn(const QDate& day) const
{
    if (!employed)
        return 0;
    // In a first job leave grows by a twelfth after each full month worked, so the months finished
    // by the end of that day are counted, but not past the end of employment. Joined on 10.03 at
    // base 20, full time: 09.04 gives 2 days and 09.05 gives 4, as the sum is rounded up (40 / 12)
    // and not each month.
    if (firstJob) {
        const QDate end = std::min(day, until).addDays(1);
        int months = 0;
        while (months < 12 && joined.addMonths(months + 1) <= end)
            ++months;
        return ceilDiv(static_cast<long long>(base) * fraction.numerator * months, fraction.denominator * 12LL);
    }
    // The higher number holds from the day the 10 years are reached, that day included.
    return higherFrom.isValid() && day < higherFrom ? daysBefore : days;
}

// Without entries no absence can lower the allowance; the rest of the rules is the same.
Allowance allowance(const Employee& e, int year, const QDate& today)
{
    return allowance(e, year, today, {}, {});
}

Allowance allowance(const Employee& e, int year, const QDate& today, const QList<Entry>& entries,
                    const QList<Span>& sick)
{
    Allowance a;
    a.year = year;
    a.fraction = e.fraction;
    const QDate yearFirst(year, 1, 1), yearLast(year, 12, 31);
    // The part of the year employed here. Without a joining date it is taken from 1 January, and
    // without a contract end to 31 December.
    const QDate start = e.joined.isValid() ? std::max(e.joined, yearFirst) : yearFirst;
    const QDate end = e.leaves.isValid() ? std::min(e.leaves, yearLast) : yearLast;
    // The early return leaves `employed` unset, which makes availableOn() answer 0. It also
    // ensures that `start` is not after `end`, as std::clamp below needs.
    if (start > end) {
        a.how << QStringLiteral("w %1 r. nie był zatrudniony").arg(year);
        return a;
    }
    a.employed = true;
    a.until = end;
    a.joined = e.joined;
    if (!e.unreadableFraction.isEmpty()) {
        // Never a full time by default: what cannot be read is not counted.
        a.unknown = true;
        a.how << QStringLiteral("„Wymiar etatu” w danych pracownika to „%1”, a nie część etatu (np. 1/2, 3/4), więc "
                                "wymiaru urlopu nie można policzyć (art. 154 § 2)")
                     .arg(e.unreadableFraction);
        return a;
    }
    // Service is shown as of today, but for a past or future year as of the nearest day employed
    // in it.
    const QDate on = std::clamp(today, start, end);
    const TenYears t = tenYears(e, on);
    a.how << t.how;
    // From the first day of employment in the year: 10 years reached by then give 26 days for all of it.
    a.base = t.day.isValid() && t.day <= start ? higherAllowance : lowerAllowance;
    // The 10 years fall within this year's employment but after its first day: the year then has
    // two numbers, one before that day and one from it.
    const bool rises = t.day.isValid() && t.day > start && t.day <= end;
    if (t.day.isValid() && t.day <= yearFirst)
        a.how << QStringLiteral("10 lat stażu przed %1 r. (od %2): %3 (art. 154)")
                     .arg(year)
                     .arg(dated(t.day), days(a.base));
    else if (t.day.isValid() && t.day <= start)
        a.how << QStringLiteral("10 lat stażu od %1, z początkiem zatrudnienia w %2 r.: %3 (art. 154)")
                     .arg(dated(t.day))
                     .arg(year)
                     .arg(days(a.base));
    else if (rises)
        a.how << QStringLiteral("10 lat stażu od %1: od tego dnia 26 dni zamiast 20 (art. 154, 158)").arg(dated(t.day));
    else
        a.how << QStringLiteral("mniej niż 10 lat stażu w %1 r.: %2 (art. 154)").arg(year).arg(days(a.base));
    const Fraction f = e.fraction;
    // The fraction and the twelfths share one division, so a part of a day is rounded up once, at
    // the end, and not at each step.
    const long long den = f.denominator * 12LL;
    const QString part = f.isFull() ? QString() : QStringLiteral(" × %1").arg(f.text());
    // A leave used at a previous employer means there was one, whatever the file's history says.
    a.firstJob = e.historyKnown && e.joined.isValid() && e.joined.year() == year && !e.previousDays &&
                 std::none_of(e.history.begin(), e.history.end(),
                              [&](const Span& s) { return s.first.isValid() && s.first < e.joined; });
    // A first job counts months worked to the end, not months begun. Joined on 15.03.2026 and
    // employed to the year's end, 9 months are full: 20 × 9 / 12 = 15 days. This way returns
    // early, so neither absences nor a previous employer lower it.
    if (a.firstJob) {
        int months = 0;
        while (months < 12 && e.joined.addMonths(months + 1) <= end.addDays(1))
            ++months;
        a.days = ceilDiv(static_cast<long long>(a.base) * f.numerator * months, den);
        a.how << QStringLiteral("pierwsza praca: 1/12 wymiaru po każdym przepracowanym miesiącu (art. 153), w %1 r. "
                                "%2 mies. od %3: %4%5 × %2/12 = %6 (w górę do pełnego dnia)")
                     .arg(year)
                     .arg(months)
                     .arg(dated(e.joined))
                     .arg(a.base)
                     .arg(part)
                     .arg(days(a.days));
        return a;
    }
    // The months of the year begun here, a month begun counted whole (art. 155² a § 1). Joined in the month a
    // previous employment ended: that employer rounds the month up, so it is not counted here (§ 2).
    const bool joinedInYear = e.joined.isValid() && e.joined == start;
    const std::vector<Span> before = joinedInYear ? previousInYear(e, year) : std::vector<Span>{};
    const bool sameMonth = std::any_of(before.begin(), before.end(), [&](const Span& s) {
        return s.last.year() == year && s.last.month() == start.month();
    });
    // May come to 13 when a previous employment ended in the same December, which is why the
    // months below are held at zero or more.
    const int first = start.month() + (sameMonth ? 1 : 0);
    // Once the 10 years are reached within the year, the higher rate applies to all its months;
    // `daysBefore` keeps the lower one for the days until then.
    const int full = rises ? higherAllowance : a.base;
    // The last argument is the allowance with no absence taken off, which decides whether the
    // leave had been used up before an absence began.
    const Lowering lowering =
        absentMonths(entries, sick, start, end, first,
                     ceilDiv(static_cast<long long>(full) * f.numerator * std::max(0, end.month() - first + 1), den));
    a.absentMonths = lowering.months;
    // From 15 March to December is 12 – 3 + 1 = 10 months; with April wholly absent 9 remain, and
    // 26 × 9 / 12 = 19.5 becomes 20 days.
    const int months = std::max(0, end.month() - first + 1 - lowering.months);
    a.months = months;
    a.days = ceilDiv(static_cast<long long>(full) * f.numerator * months, den);
    if (rises) {
        a.higherFrom = t.day;
        a.daysBefore = ceilDiv(static_cast<long long>(lowerAllowance) * f.numerator * months, den);
    }
    if (!f.isFull())
        a.how << QStringLiteral("wymiar etatu %1: urlop proporcjonalny (art. 154 § 2)").arg(f.text());
    if (sameMonth)
        a.how << QStringLiteral("poprzednie zatrudnienie skończyło się w miesiącu rozpoczęcia pracy tutaj: ten miesiąc "
                                "liczy poprzedni pracodawca (art. 155² a § 2)");
    a.how << lowering.how;
    if (months < 12)
        a.how << (lowering.months > 0
                      ? QStringLiteral("część roku: %1 mies. pracy w %2 r. (rozpoczęty liczy się w całości, art. 155² "
                                       "a § 1), po 1/12 za każdy (art. 155¹, 155²)")
                      : QStringLiteral("część roku: %1 mies. rozpoczętych w %2 r., po 1/12 za każdy (art. 155¹)"))
                     .arg(months)
                     .arg(year);
    if (!f.isFull() || months < 12) {
        QString sum = QStringLiteral("%1%2%3 = %4")
                          .arg(full)
                          .arg(part)
                          .arg(months < 12 ? QStringLiteral(" × %1/12").arg(months) : QString(), days(a.days));
        if (rises)
            sum += QStringLiteral(" (przed %1: %2%3%4 = %5)")
                       .arg(dated(t.day))
                       .arg(lowerAllowance)
                       .arg(part, months < 12 ? QStringLiteral(" × %1/12").arg(months) : QString(), days(a.daysBefore));
        a.how << sum + QStringLiteral(", niepełny dzień w górę");
    }
    // Comes last, since it lowers the `days` and `daysBefore` set above. With no days reported at
    // the previous employer there is nothing to set off.
    if (joinedInYear && e.previousDays && *e.previousDays > 0)
        lowerForPreviousEmployer(a, e, before, months, den);
    return a;
}

namespace
{

// The working days of a year that are leave, on demand and given back, each once.
struct Marks {
    // 1 January. Index i of each vector is this day plus i, and the vectors have the same length,
    // so they can be read side by side.
    QDate first;
    std::vector<char> working, on, demand, ill, away; // away: another absence of art. 166
    int malformed = 0;
};

Marks marks(const QList<Entry>& leave, const QList<Span>& sick, int year)
{
    Marks m;
    m.first = QDate(year, 1, 1);
    const QDate yearLast(year, 12, 31);
    const auto length = static_cast<size_t>(m.first.daysInYear());
    m.working.resize(length);
    m.on.resize(length);
    m.demand.resize(length);
    m.ill.resize(length);
    m.away.resize(length);
    for (size_t i = 0; i < length; ++i)
        m.working[i] = calendar().working(m.first.addDays(static_cast<qint64>(i))) ? 1 : 0;
    // Cuts a period to the year; one wholly outside it leaves the loop empty. As flags are set and
    // not added, a day under two entries counts once.
    const auto mark = [&](QDate first, QDate last, std::vector<char>& days) {
        first = std::max(first, m.first);
        last = std::min(last, yearLast);
        for (QDate d = first; d <= last; d = d.addDays(1))
            days[static_cast<size_t>(m.first.daysTo(d))] = 1;
    };
    for (const Entry& e : leave) {
        const QDate first = e.first.isValid() ? e.first : e.last;
        const QDate last = e.last.isValid() ? e.last : e.first;
        // Counted whatever the entry's kind or year, so that the ledger can say how many were
        // passed over. Sick leaves with bad dates are skipped below without being counted.
        if (!first.isValid() || last < first) {
            ++m.malformed;
            continue;
        }
        // Must stand before the test for leave, which passes over the absences that give days
        // back.
        if (givesBack(e))
            mark(first, last, m.away);
        if (!isLeave(e.kind()))
            continue; // an absence that is no leave uses none
        mark(first, last, m.on);
        if (e.onDemand)
            mark(first, last, m.demand);
    }
    for (const Span& s : sick) {
        const QDate first = s.first.isValid() ? s.first : s.last;
        const QDate last = s.last.isValid() ? s.last : s.first;
        if (first.isValid() && last >= first)
            mark(first, last, m.ill);
    }
    return m;
}

// The days of leave used in a year, in order: working days of leave not given back.
std::vector<QDate> usedDays(const Marks& m)
{
    std::vector<QDate> out;
    for (size_t i = 0; i < m.working.size(); ++i)
        if (m.working[i] && m.on[i] && !m.ill[i] && !m.away[i])
            out.push_back(m.first.addDays(static_cast<qint64>(i)));
    return out;
}

// Counts from 1 January of that day's year, without the day itself: lower_bound stops at the first
// day used on or after it.
int leaveDaysBefore(const QList<Entry>& leave, const QList<Span>& sick, const QDate& day)
{
    const std::vector<QDate> used = usedDays(marks(leave, sick, day.year()));
    return static_cast<int>(std::lower_bound(used.begin(), used.end(), day) - used.begin());
}

} // namespace

Taken taken(const QList<Entry>& leave, const QList<Span>& sick, int year)
{
    Taken t;
    const Marks m = marks(leave, sick, year);
    t.malformed = m.malformed;
    for (size_t i = 0; i < m.working.size(); ++i) {
        if (!m.working[i] || !m.on[i])
            continue;
        // A day under both a sick leave and another absence is given back once, and is also
        // counted as sick. Days given back do not count as on demand.
        if (m.ill[i] || m.away[i]) {
            ++t.givenBack;
            t.givenBackSick += m.ill[i] ? 1 : 0;
            continue;
        }
        ++t.days;
        t.onDemand += m.demand[i] ? 1 : 0;
    }
    return t;
}

namespace
{

// The days from `first` to `last` as the plan shows them.
std::vector<Day> daysOf(const QList<Entry>& entries, const QList<Span>& sick, const QDate& first, const QDate& last,
                        std::vector<unsigned char>* kinds)
{
    const auto count = static_cast<size_t>(first.daysTo(last) + 1);
    // Built in layers, from the plain calendar through leave and other absences to sick leave,
    // each covering what lies below; the order of the loops is the order of precedence. `kinds`
    // may be null when the caller does not need the kind of absence.
    std::vector<Day> out(count, Day::Work);
    if (kinds)
        kinds->assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const QDate d = first.addDays(static_cast<qint64>(i));
        // A public holiday on a Saturday or Sunday is shown as a holiday, not as a weekend.
        out[i] = calendar().holiday(d) ? Day::Holiday : d.dayOfWeek() >= 6 ? Day::Weekend : Day::Work;
    }
    const auto cover = [&](QDate from, QDate to, const std::function<void(size_t)>& mark) {
        if (!from.isValid())
            from = to;
        if (!to.isValid())
            to = from;
        if (!from.isValid() || to < from || to < first || from > last)
            return;
        from = std::max(from, first);
        to = std::min(to, last);
        for (qint64 i = first.daysTo(from); i <= first.daysTo(to); ++i)
            mark(static_cast<size_t>(i));
    };
    // Leave first, then what covers it: another absence, then a sick leave.
    for (const Entry& e : entries)
        if (isLeave(e.kind()))
            cover(e.first, e.last, [&](size_t i) {
                // Leave covers working days only, so weekends and holidays within it stay visible.
                // A day once on demand is not turned back into plain leave by another entry.
                if (out[i] == Day::Work || out[i] == Day::Leave)
                    out[i] = e.kind() == Absence::OnDemand ? Day::OnDemand : Day::Leave;
            });
    for (const Entry& e : entries)
        if (!isLeave(e.kind()))
            cover(e.first, e.last, [&](size_t i) {
                // Unlike leave, an absence also covers weekends and holidays. The kind is kept
                // beside it, and stays there even if a sick leave later covers the day.
                out[i] = Day::Other;
                if (kinds)
                    (*kinds)[i] = static_cast<unsigned char>(e.kind());
            });
    for (const Span& s : sick)
        cover(s.first, s.last, [&](size_t i) { out[i] = Day::Sick; });
    return out;
}

} // namespace

YearDays yearDays(const QList<Entry>& entries, const QList<Span>& sick, int year)
{
    YearDays y;
    y.year = year;
    y.days = daysOf(entries, sick, QDate(year, 1, 1), QDate(year, 12, 31), &y.absence);
    return y;
}

RestPart longestRest(const QList<Entry>& entries, const QList<Span>& sick, int year)
{
    // A month either side: a part across New Year is one part.
    const QDate first(year - 1, 12, 1), last(year + 1, 1, 31);
    const std::vector<Day> days = daysOf(entries, sick, first, last, nullptr);
    const QDate yearFirst(year, 1, 1), yearLast(year, 12, 31);
    RestPart best;
    size_t i = 0;
    while (i < days.size()) {
        // A rest may be made of leave, weekends and holidays; a working day, a sick day or another
        // absence breaks it.
        const auto free = [&](size_t k) {
            return days[k] == Day::Leave || days[k] == Day::OnDemand || days[k] == Day::Weekend ||
                   days[k] == Day::Holiday;
        };
        if (!free(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        bool leaveInYear = false;
        while (j < days.size() && free(j)) {
            const QDate d = first.addDays(static_cast<qint64>(j));
            // A run counts only with a day of leave in the asked year: a bare weekend is no part
            // of the leave, nor is a run whose leave lies wholly in the neighbouring year.
            leaveInYear =
                leaveInYear || ((days[j] == Day::Leave || days[j] == Day::OnDemand) && d >= yearFirst && d <= yearLast);
            ++j;
        }
        const RestPart part{first.addDays(static_cast<qint64>(i)), first.addDays(static_cast<qint64>(j) - 1)};
        // Leave from Monday 06.07.2026 to Friday 10.07.2026 takes in both weekends: 04.07–12.07, 9
        // days. Of two runs of the same length the earlier is kept.
        if (leaveInYear && part.days() > best.days())
            best = part;
        i = j;
    }
    return best;
}

int overlappingWorkingDays(const Span& period, const QList<Span>& others)
{
    const QDate first = period.first.isValid() ? period.first : period.last;
    const QDate last = period.last.isValid() ? period.last : period.first;
    if (!first.isValid() || last < first)
        return 0;
    // Only the days within the others' extent are walked: a mistyped year in one entry makes no long walk on
    // every repaint of the list.
    QDate from, to;
    for (const Span& s : others) {
        const QDate a = s.first.isValid() ? s.first : s.last, b = s.last.isValid() ? s.last : s.first;
        if (!a.isValid() || b < a)
            continue;
        // The extent runs from the earliest start to the latest end of the others; it may hold
        // gaps, so each day is still tested against every period below.
        from = from.isValid() ? std::min(from, a) : a;
        to = to.isValid() ? std::max(to, b) : b;
    }
    if (!from.isValid())
        return 0;
    int n = 0;
    for (QDate d = std::max(first, from); d <= std::min(last, to); d = d.addDays(1)) {
        const bool covered = std::any_of(others.begin(), others.end(), [&d](const Span& s) {
            const QDate a = s.first.isValid() ? s.first : s.last, b = s.last.isValid() ? s.last : s.first;
            return a.isValid() && a <= d && d <= b;
        });
        // A working day counts once, however many of the other periods cover it.
        n += covered && calendar().working(d) ? 1 : 0;
    }
    return n;
}

namespace
{

// A day of leave used in the year and what it came from: (the year of the days, minutes).
struct Use {
    QDate day;
    // One day may draw on several years, oldest first; its minutes add up to the employee's daily
    // hours.
    std::vector<std::pair<int, int>> from;
};

QString sanitized(QString text)
{
    // A line of the ledger is read as one item of a list: no item separators inside it.
    text.replace(QLatin1String("; "), QLatin1String(", "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Each number of the year explained, line by line: the allowance, each year's days carried and when they lapse,
// each leave taken and what its days came from, each day given back and why, what is paid at the end, and what is
// left.
QList<LedgerLine> ledgerOf(const Employee& e, const QList<Entry>& entries, const QList<Span>& sick, int y,
                           const QDate& today, const Year& r, const QList<Remainder>& dropped,
                           const std::vector<Use>& uses)
{
    using S = LedgerLine::Section;
    QList<LedgerLine> out;
    const auto add = [&out](S section, const QString& text, std::optional<int> minutes = std::nullopt) {
        out.append({section, sanitized(text), minutes});
    };
    // Outside the hours mode a day of leave and a working day are the same number of minutes, so
    // the division leaves no rest.
    const auto shown = [&r](int minutes) {
        return r.inHours ? QStringLiteral("%1 (%2)").arg(amount(minutes, r.unit), hoursText(minutes))
                         : days(minutes / r.unit);
    };
    const Allowance& a = r.allowance;
    for (const QString& how : a.how)
        add(S::Allowance, how);
    if (r.inHours)
        add(S::Allowance,
            r.unit < minutesPerDay
                ? QStringLiteral("urlop w godzinach: pełny etat po %1 dziennie, więc dzień urlopu to %1 – przyjęto, że "
                                 "to niższa dobowa norma czasu pracy z odrębnych przepisów (art. 154² § 3), %2 × %1 = "
                                 "%3, urlop na żądanie liczy się w dniach, nie w godzinach (art. 167²)")
                      .arg(hoursText(r.unit))
                      .arg(a.days)
                      .arg(hoursText(r.allowanceMinutes()))
                : QStringLiteral("urlop w godzinach: dzień urlopu to 8 godz. (art. 154² § 2), %1 × 8 godz. = %2, "
                                 "dzień pracy po %3 zużywa %3 urlopu (art. 154² § 1), urlop na żądanie liczy się w "
                                 "dniach, nie w godzinach (art. 167²)")
                      .arg(a.days)
                      .arg(hoursText(r.allowanceMinutes()), hoursText(r.daily)));
    add(S::Allowance, QStringLiteral("wymiar %1 r.: %2").arg(y).arg(shown(r.allowanceMinutes())), r.allowanceMinutes());

    for (const Remainder& old : dropped)
        add(S::Carried, QStringLiteral("z %1 r.: %2 przedawnione %3 (art. 291 § 1), nie przechodzą na %4 r.")
                            .arg(old.fromYear)
                            .arg(shown(old.leftMinutes()), dated(old.lapses))
                            .arg(y));
    // For a past year the state on its 31 December is told, not today's.
    const QDate asked = std::min(today, QDate(y, 12, 31));
    for (const Remainder& c : r.remainders) {
        QString text =
            QStringLiteral("z %1 r.: %2 niewykorzystanych w %1 r. i później, do udzielenia do 30.09.%3 (art. "
                           "168), przedawnia się %4 (art. 291 § 1: 3 lata od tego terminu – tak liczy program, nie od "
                           "końca %1 r.)")
                .arg(c.fromYear)
                .arg(shown(c.minutes))
                .arg(c.fromYear + 1)
                .arg(dated(c.lapses));
        add(S::Carried, text, c.minutes);
        // Entered as a minus, since the line above brought in the whole amount carried. Days that
        // lapse today still count as usable.
        if (c.lapses < asked && c.leftMinutes() > 0)
            add(S::Carried,
                QStringLiteral("z %1 r.: %2 niewykorzystanych do %3 przedawniło się")
                    .arg(c.fromYear)
                    .arg(shown(c.leftMinutes()), dated(c.lapses)),
                -c.leftMinutes());
    }
    if (r.remainders.isEmpty() && dropped.isEmpty())
        add(S::Carried, QStringLiteral("z %1 r.: 0 dni").arg(y - 1));
    else if (!r.remainders.isEmpty())
        add(S::Carried, QStringLiteral("dni urlopu idą najpierw z najstarszego zaległego roku, potem z wymiaru %1 r. – "
                                       "tak liczy program, bo zaległy urlop trzeba udzielić wcześniej (art. 168)")
                            .arg(y));
    if (!r.registerAssumed)
        add(S::Carried, QStringLiteral("ewidencja urlopów od %1 r. (pole „Ewidencja urlopów od roku”): rok bez wpisów "
                                       "to rok bez wykorzystanego urlopu")
                            .arg(e.registerFrom.value_or(r.registerFrom)));
    else if (r.registerAsked)
        add(S::Carried,
            QStringLiteral("rok początku ewidencji urlopów nie jest podany, więc zaległy urlop liczy się od "
                           "%1 r., pierwszego roku z wpisami – wcześniejsze lata nie są znane")
                .arg(r.registerFrom));

    // Each entry of the year, in date order; a day two entries cover belongs to the earlier.
    QList<int> order;
    for (int i = 0; i < entries.size(); ++i)
        order << i;
    const auto startOf = [&](const Entry& x) { return x.first.isValid() ? x.first : x.last; };
    const auto endOf = [&](const Entry& x) { return x.last.isValid() ? x.last : x.first; };
    // Stable, so of two entries with the same first day the one listed first owns their shared
    // days.
    std::stable_sort(order.begin(), order.end(),
                     [&](int i, int j) { return startOf(entries[i]) < startOf(entries[j]); });
    const QDate yearFirst(y, 1, 1), yearLast(y, 12, 31);
    // Which entry each day of the year belongs to, -1 for none. Without it a day under two entries
    // would be told twice, and the lines would not add up to the days used.
    std::vector<int> owner(static_cast<size_t>(yearFirst.daysInYear()), -1);
    for (int i : std::as_const(order)) {
        const Entry& x = entries[i];
        if (!isLeave(x.kind()) || !startOf(x).isValid() || endOf(x) < startOf(x))
            continue;
        for (QDate d = std::max(startOf(x), yearFirst); d <= std::min(endOf(x), yearLast); d = d.addDays(1))
            if (owner[static_cast<size_t>(yearFirst.daysTo(d))] < 0)
                owner[static_cast<size_t>(yearFirst.daysTo(d))] = i;
    }
    // Why a working day of leave is given back: the first sick leave or absence of art. 166 over it.
    const auto cause = [&](const QDate& d) -> QString {
        // Sick leaves are asked first, so a day under both a sick leave and another absence is
        // explained by the sick leave.
        for (const Span& s : sick) {
            const QDate f = s.first.isValid() ? s.first : s.last, l = s.last.isValid() ? s.last : s.first;
            if (f.isValid() && f <= d && d <= l)
                return QStringLiteral("zwolnienie L4 %1 (art. 166 pkt 1)").arg(dayRange(f, l));
        }
        for (const Entry& x : entries)
            if (givesBack(x) && startOf(x) <= d && d <= endOf(x))
                return QStringLiteral("%1 %2 (%3)")
                    .arg(absenceName(x.kind()), dayRange(startOf(x), endOf(x)), articleOf(x.kind()));
        return {};
    };
    std::map<int, std::map<int, int>> from; // entry → year of the days → minutes
    // The days used come from marks() over these same entries, so each has an owner here.
    for (const Use& u : uses)
        for (const auto& [year, minutes] : u.from)
            from[owner[static_cast<size_t>(yearFirst.daysTo(u.day))]][year] += minutes;
    // The days were added in calendar order, as the binary search below needs.
    const std::vector<QDate> usedDates = [&] {
        std::vector<QDate> d;
        for (const Use& u : uses)
            d.push_back(u.day);
        return d;
    }();
    for (int i : std::as_const(order)) {
        const Entry& x = entries[i];
        const QDate f = startOf(x), l = endOf(x);
        if (!f.isValid() || l < f || l < yearFirst || f > yearLast || !isLeave(x.kind()))
            continue;
        int working = 0, used = 0;
        std::map<QString, int> back;
        for (QDate d = std::max(f, yearFirst); d <= std::min(l, yearLast); d = d.addDays(1)) {
            // Days owned by an earlier entry were told on its line; weekends and holidays use no
            // leave.
            if (owner[static_cast<size_t>(yearFirst.daysTo(d))] != i || !calendar().working(d))
                continue;
            ++working;
            // A working day was either used or given back; the days given back are grouped by
            // their reason, to get one line for each.
            if (std::binary_search(usedDates.begin(), usedDates.end(), d))
                ++used;
            else if (const QString why = cause(d); !why.isEmpty())
                ++back[why];
        }
        QString text = QStringLiteral("%1 %2: %3").arg(dayRange(f, l), absenceName(x.kind()), workingDaysText(working));
        if (f < yearFirst || l > yearLast)
            text += QStringLiteral(" w %1 r.").arg(y);
        if (working != used)
            text += QStringLiteral(", wykorzystano %1").arg(workingDaysText(used));
        if (r.inHours && used > 0)
            text += QStringLiteral(" po %1").arg(hoursText(r.daily));
        QStringList parts;
        // The years are keys of a map, so the oldest days are named first.
        for (const auto& [year, minutes] : from[i])
            parts << (year == y ? QStringLiteral("z wymiaru %1 r.: %2") : QStringLiteral("z zaległego z %1 r.: %2"))
                         .arg(year)
                         .arg(shown(minutes));
        if (!parts.isEmpty())
            text += QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
        if (!x.unknownKind.isEmpty())
            text += QStringLiteral(", rodzaj „%1” nie jest znany: liczony jak urlop wypoczynkowy").arg(x.unknownKind);
        // Five days used at 8 hours are entered as –2400 minutes. An entry that used nothing gets
        // no number, not a zero.
        add(S::Taken, text, used > 0 ? std::optional(-used * r.daily) : std::nullopt);
        for (const auto& [why, count] : back)
            add(S::GivenBack, QStringLiteral("%1: %2 %3 do wykorzystania w innym terminie – %4")
                                  .arg(dayRange(f, l), workingDaysText(count), comesBack(count), why));
    }
    if (!std::any_of(out.begin(), out.end(), [](const LedgerLine& line) { return line.section == S::Taken; }))
        add(S::Taken, QStringLiteral("w %1 r. nie wykorzystano urlopu").arg(y));
    if (r.previousOnDemand > 0)
        add(S::Taken, QStringLiteral("na żądanie u poprzedniego pracodawcy w %1 r.: %2 – liczą się do 4 dni w roku "
                                     "(art. 167³)")
                          .arg(y)
                          .arg(days(r.previousOnDemand)));
    if (r.payable)
        add(S::End,
            QStringLiteral("koniec umowy %1: do wypłaty ekwiwalent za %2 – %3 z %4 r. (wymiar do końca umowy, "
                           "art. 155¹ § 1 pkt 1) i %5 zaległego, nieprzedawnionego do tego dnia (art. 171 § 1), "
                           "nie przysługuje, gdy strony uzgodnią wykorzystanie urlopu w czasie wypowiedzenia "
                           "albo zaraz po tej umowie zaczyna się następna z tym samym pracodawcą (art. 171 § 3)")
                .arg(dated(e.leaves), shown(*r.payable), shown(*r.payable - r.payableCarried))
                .arg(y)
                .arg(shown(r.payableCarried)));
    // The sum is written out as allowance plus carried less used less lapsed; a part that is zero
    // is left out of the text.
    QString sum = QStringLiteral("%1 wymiaru").arg(shown(r.allowanceMinutes()));
    if (r.carriedMinutes() > 0)
        sum += QStringLiteral(" + %1 zaległego").arg(shown(r.carriedMinutes()));
    const int usedMinutes = r.currentUsedMinutes + r.carriedUsedMinutes;
    if (usedMinutes > 0)
        sum += QStringLiteral(" – %1 wykorzystanych").arg(shown(usedMinutes));
    if (r.lapsedMinutes > 0)
        sum += QStringLiteral(" – %1 przedawnionych").arg(shown(r.lapsedMinutes));
    add(S::Left, QStringLiteral("zostało %1 = %2").arg(shown(r.leftMinutes()), sum));
    if (r.taken.malformed > 0)
        add(S::Notes, QStringLiteral("pominięte wpisy bez daty albo z datą zakończenia przed datą rozpoczęcia: %1")
                          .arg(r.taken.malformed));
    if (!e.unreadableHours.isEmpty())
        add(S::Notes, QStringLiteral("„Dobowy wymiar czasu pracy” to „%1”, a nie liczba godzin, więc urlop liczy się w "
                                     "dniach po 8 godz.")
                          .arg(e.unreadableHours));
    return out;
}

} // namespace

QString sectionTitle(LedgerLine::Section section)
{
    switch (section) {
    case LedgerLine::Section::Allowance:
        return QStringLiteral("Jak policzono wymiar");
    case LedgerLine::Section::Carried:
        return QStringLiteral("Urlop zaległy");
    case LedgerLine::Section::Taken:
        return QStringLiteral("Wykorzystany urlop");
    case LedgerLine::Section::GivenBack:
        return QStringLiteral("Dni, które wracają");
    case LedgerLine::Section::End:
        return QStringLiteral("Koniec zatrudnienia");
    case LedgerLine::Section::Left:
        return QStringLiteral("Zostało");
    case LedgerLine::Section::Notes:
        return QStringLiteral("Uwagi");
    }
    return {};
}

QDate lapseOf(int fromYear)
{
    // Due by 30 September of the next year (art. 168), limited three years later (art. 291 § 1).
    return QDate(fromYear + 1 + limitationYears, carriedUntilMonth, carriedUntilDay);
}

// Replays the years up to `y`, since what is carried into it depends on how each earlier year's
// leave was used. Entries of the earlier years must therefore be passed in too, not just those of
// `y`.
Year year(const Employee& employee, const QList<Entry>& leave, const QList<Span>& sick, int y, const QDate& today)
{
    Year result;
    result.allowance = allowance(employee, y, today, leave, sick);
    result.taken = taken(leave, sick, y);
    // Days on demand used elsewhere matter only in the year of joining, and a negative number
    // counts as none.
    if (employee.previousOnDemand && employee.joined.isValid() && employee.joined.year() == y)
        result.previousOnDemand = std::max(0, *employee.previousOnDemand);
    // The first year the register holds: given, or else the first year with an entry, or last year when the
    // employee joined then. A year from it on with nothing entered is a year with nothing taken.
    int from = y;
    for (const Entry& e : leave) {
        const QDate first = e.first.isValid() ? e.first : e.last, last = e.last.isValid() ? e.last : e.first;
        // An entry of any kind shows that the register was kept in that year; one with unusable
        // dates shows nothing.
        if (first.isValid() && last >= first)
            from = std::min(from, first.year());
    }
    const int joined = employee.joined.isValid() ? employee.joined.year() : y;
    if (employee.registerFrom) {
        from = *employee.registerFrom;
    } else {
        result.registerAssumed = true;
        // Counting 2026 for someone who joined in 2025, with no entries yet, starts from 2025; for
        // someone who joined in 2020 with a first entry in 2024 it starts from 2024.
        if (joined >= y - 1)
            from = std::min(from, joined);
    }
    from = std::clamp(from, joined, y);
    result.registerFrom = from;
    // True when years of employment lie before the first one counted and nobody said when the
    // register begins, so older leave may be missing from the result.
    result.registerAsked = !employee.registerFrom && employee.joined.isValid() && joined < from;
    // Without a readable fraction or a joining date nothing can be carried, so the result goes
    // back with its allowance and days taken but with no ledger.
    if (result.allowance.unknown || !employee.joined.isValid())
        return result;

    // Art. 154²: the hours of a day of leave and of a working day of it.
    result.inHours = employee.dailyMinutes.has_value();
    result.daily = employee.dailyMinutes.value_or(minutesPerDay);
    // The minutes one day of allowance is worth, while `daily` is what a working day uses up. Full
    // time at 7 hours: both are 420. Half time at 4 hours: the unit stays 480 and each working day
    // takes 240, half a day of leave.
    result.unit = employee.fraction.isFull() && result.daily < minutesPerDay ? result.daily : minutesPerDay;
    QList<Remainder> carried, dropped; // into the year being counted, older first; lapsed before this year
    std::vector<Use> uses;             // this year's days of leave and what each came from
    for (int x = from; x <= y; ++x) {
        const QDate yearFirst(x, 1, 1);
        // Only what lapsed before the asked year is kept for the ledger; it must be gathered
        // before the next step removes it.
        for (const Remainder& r : std::as_const(carried))
            if (x == y && r.lapses < yearFirst && r.leftMinutes() > 0)
                dropped.append(r);
        carried.erase(
            std::remove_if(carried.begin(), carried.end(), [&](const Remainder& r) { return r.lapses < yearFirst; }),
            carried.end());
        // Starts the year afresh: what was left becomes the amount brought in, so `usedMinutes`
        // tells the use within this year alone.
        for (Remainder& r : carried) {
            r.minutes = r.leftMinutes();
            r.usedMinutes = 0;
        }
        // Each day of leave from the oldest days that may still be used on it, then from the year's own.
        int current = 0;
        for (const QDate& day : usedDays(marks(leave, sick, x))) {
            int need = result.daily;
            Use use{day, {}};
            // The list is ordered oldest first because years are appended as they pass. With 240
            // minutes left from 2024 and a day of 480, 240 come from 2024 and the other 240 from
            // the next year in the list or the year's own.
            for (Remainder& r : carried) {
                if (need == 0)
                    break;
                // Days past their limit on the day of the leave stay unused, and the search goes
                // on to the next year's.
                if (r.leftMinutes() <= 0 || r.lapses < day)
                    continue;
                const int take = std::min(need, r.leftMinutes());
                r.usedMinutes += take;
                need -= take;
                use.from.push_back({r.fromYear, take});
            }
            // What older years cannot cover is charged to the year itself, even beyond its
            // allowance.
            current += need;
            if (need > 0)
                use.from.push_back({x, need});
            if (x == y)
                uses.push_back(std::move(use));
        }
        // Leaves before the cleaning and the new remainder below: `remainders` must hold just what
        // came into the year, used up or not, so the ledger can tell what became of it.
        if (x == y) {
            result.currentUsedMinutes = current;
            break;
        }
        carried.erase(
            std::remove_if(carried.begin(), carried.end(), [](const Remainder& r) { return r.leftMinutes() <= 0; }),
            carried.end());
        // Each earlier year is counted as of its own 31 December with its own absences. If more
        // was used than the year gave, `left` is negative and nothing is carried: no debt goes
        // over to the next year.
        const int left = allowance(employee, x, QDate(x, 12, 31), leave, sick).days * result.unit - current;
        if (left > 0)
            carried.append({x, left, 0, lapseOf(x)});
    }
    result.remainders = carried;
    const QDate asked = std::min(today, QDate(y, 12, 31));
    for (const Remainder& r : std::as_const(result.remainders)) {
        result.carriedUsedMinutes += r.usedMinutes;
        // Lapsed within the asked year, up to today or its last day; what lapsed earlier was
        // already taken out.
        if (r.lapses < asked)
            result.lapsedMinutes += r.leftMinutes();
    }
    if (employee.leaves.isValid() && employee.leaves.year() == y && result.allowance.employed) {
        // Carried leave is paid out only if it had not yet lapsed on the last day of the contract.
        // The year's own part is held at zero or more, so leave taken in excess does not reduce
        // the carried part.
        for (const Remainder& r : std::as_const(result.remainders))
            if (r.lapses >= employee.leaves)
                result.payableCarried += std::max(0, r.leftMinutes());
        result.payable = result.payableCarried + std::max(0, result.leftAtYearEndMinutes());
    }
    // Whole days only: a part of a day is cut off here and remains visible in the minutes.
    result.carried = result.carriedMinutes() / result.unit;
    result.carriedUsed = result.carriedUsedMinutes / result.unit;
    result.lapsed = result.lapsedMinutes / result.unit;
    // Must stay last, as the ledger reads the fields filled in above.
    result.ledger = ledgerOf(employee, leave, sick, y, today, result, dropped, uses);
    return result;
}

// The amounts as brought into the year, before anything is used from them or lapses.
int Year::carriedMinutes() const
{
    int all = 0;
    for (const Remainder& r : remainders)
        all += r.minutes;
    return all;
}

QString days(int n)
{
    return QString::number(n) + (n == 1 || n == -1 ? QStringLiteral(" dzień") : QStringLiteral(" dni"));
}

QString workingDaysText(int n)
{
    const int tens = n % 100, ones = n % 10;
    if (n == 1)
        return QStringLiteral("1 dzień roboczy");
    // 2–4 and 22–24 take "dni robocze", while 5, 12–14 and 21 take "dni roboczych".
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QString::number(n) + (few ? QStringLiteral(" dni robocze") : QStringLiteral(" dni roboczych"));
}

// The verb that follows workingDaysText() in the ledger, so it must use the same number rule: 3
// "wracają", but 1 and 5 "wraca".
QString comesBack(int n)
{
    const int tens = n % 100, ones = n % 10;
    const bool few = n != 1 && ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return few ? QStringLiteral("wracają") : QStringLiteral("wraca");
}

QString hoursText(int minutes)
{
    // The sign is taken off before dividing and written once in front: –90 reads "-1 godz. 30
    // min".
    const int h = std::abs(minutes) / 60, m = std::abs(minutes) % 60;
    QString text = QStringLiteral("%1%2 godz.").arg(minutes < 0 ? QStringLiteral("-") : QString()).arg(h);
    if (m)
        text += QStringLiteral(" %1 min").arg(m);
    return text;
}

QString amount(int minutes, int unit)
{
    // A whole number of days is shown without hours; a unit of zero or less, which cannot be
    // divided by, reads as 0 days.
    if (unit <= 0 || minutes % unit == 0)
        return days(unit <= 0 ? 0 : minutes / unit);
    // With a unit of 480, 720 minutes read "1 dzień 4 godz."; –720 keeps its minus on the days,
    // and the hours are written without one.
    const int whole = minutes / unit, rest = minutes % unit;
    const QString hours = hoursText(std::abs(rest));
    // A whole part of zero carries no sign, so the minus is put back by hand: –240 reads "-4
    // godz.".
    if (whole == 0)
        return (minutes < 0 ? QStringLiteral("-") : QString()) + hours;
    return days(whole) + QLatin1Char(' ') + hours;
}

std::optional<int> parseDailyHours(const QString& typed)
{
    QString t = typed.trimmed().toLower();
    // Longer endings come before those they contain, so "8 godz." loses its full stop along with
    // the word.
    for (const char* word : {"godzin", "godz.", "godz", "h"})
        if (t.endsWith(QLatin1String(word)))
            t = t.left(t.size() - qstrlen(word)).trimmed();
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    static const QRegularExpression decimal(QStringLiteral("^(\\d{1,2})(?:[.,](\\d{1,2}))?$"));
    int minutes = -1;
    // "7:35" gives 455 minutes. "7:75" fails here and does not fit the decimal pattern either, so
    // it is refused.
    if (const auto m = clock.match(t); m.hasMatch() && m.captured(2).toInt() < 60) {
        minutes = m.captured(1).toInt() * 60 + m.captured(2).toInt();
    } else if (const auto d = decimal.match(t); d.hasMatch()) {
        const QString part = d.captured(2);
        // One digit is tenths of an hour, 6 minutes each: "7,5" gives 450. Two digits are
        // hundredths, rounded to the nearest minute: "7,58" gives (3480 + 50) / 100 = 35, so 455.
        const int fraction = part.isEmpty() ? 0 : part.size() == 1 ? part.toInt() * 6 : (part.toInt() * 60 + 50) / 100;
        minutes = d.captured(1).toInt() * 60 + fraction;
    }
    // Catches text that fitted neither pattern (-1), zero hours and more than a whole day, such as
    // "24:30".
    if (minutes <= 0 || minutes > 24 * 60)
        return std::nullopt;
    return minutes;
}

} // namespace LeaveRules
