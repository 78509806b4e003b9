#include "leaverules.h"

#include "workingdays.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <vector>

namespace LeaveRules
{

namespace
{

// Service as days of 30-day months and 12-month years: sums and differences stay exact.
int toDays(const Service& s)
{
    return (s.years * 12 + s.months) * 30 + s.days;
}

Service fromDays(int total)
{
    return {total / 360, total % 360 / 30, total % 30};
}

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
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QString::number(n) + (few ? QStringLiteral(" lata") : QStringLiteral(" lat"));
}

QString fold(const QString& text)
{
    QString out = text.toLower();
    static const QString from = QStringLiteral("ąćęłńóśźż"), to = QStringLiteral("acelnoszz");
    for (QChar& c : out) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return out;
}

const QDate farFuture(9000, 1, 1);

// The periods of work, merged where they overlap or follow each other: parallel employments count once.
std::vector<Span> workSpans(const Employee& e)
{
    std::vector<Span> spans;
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
    add(e.joined, e.leaves);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().last.addDays(1))
            merged.back().last = std::max(merged.back().last, s.last);
        else
            merged.push_back(s);
    }
    return merged;
}

const Service ten{yearsForHigher, 0, 0};

// The first day the service reaches 10 years, counting the work from `from` on (all of it without `from`) and a
// credit counted from `from`.
QDate reach(const std::vector<Span>& spans, const QDate& from, const Service& credit)
{
    Service counted = credit;
    for (const Span& s : spans) {
        const QDate first = from.isValid() ? std::max(s.first, from) : s.first;
        if (first > s.last)
            continue;
        const Service need = fromDays(toDays(ten) - toDays(counted));
        const QDate day = first.addYears(need.years).addMonths(need.months).addDays(need.days);
        if (day.addDays(-1) <= s.last)
            return day;
        counted += length(first, s.last);
    }
    return {};
}

Service serviceOn(const std::vector<Span>& spans, const QDate& from, const Service& credit, const QDate& on)
{
    Service counted = !from.isValid() || on >= from ? credit : Service{};
    for (const Span& s : spans) {
        const QDate first = from.isValid() ? std::max(s.first, from) : s.first;
        const QDate last = std::min(s.last, on.addDays(-1));
        if (first <= last)
            counted += length(first, last);
    }
    return counted;
}

} // namespace

int schoolYears(School school)
{
    switch (school) {
    case School::None:
        return 0;
    case School::BasicVocational:
        return 3;
    case School::SecondaryVocational:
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
    }
    return {};
}

School schoolOf(const QString& education, const QString& title, const QString& degree)
{
    const QString e = fold(education), t = fold(title), d = fold(degree);
    static const QRegularExpression academic(
        QStringLiteral("\\b(mgr|magister|inz|inzynier|lic|licencjat|lekarz|dr|doktor|prof|profesor)\\b"));
    if (e.contains(QLatin1String("wyzsz")) || e.contains(QLatin1String("studi")) || academic.match(t).hasMatch() ||
        academic.match(d).hasMatch())
        return School::University;
    if (e.contains(QLatin1String("policealn")))
        return School::PostSecondary;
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
    static const QRegularExpression polish(QStringLiteral("\\b(\\d{1,2})\\.(\\d{1,2})\\.((?:19|20)\\d\\d)\\b"));
    static const QRegularExpression iso(QStringLiteral("\\b((?:19|20)\\d\\d)-(\\d\\d)-(\\d\\d)\\b"));
    static const QRegularExpression year(QStringLiteral("\\b((?:19|20)\\d\\d)\\b"));
    if (const auto m = polish.match(text); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid())
            return d;
    }
    if (const auto m = iso.match(text); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            return d;
    }
    QDate last;
    for (auto it = year.globalMatch(text); it.hasNext();)
        last = QDate(it.next().captured(1).toInt(), 6, 30);
    return last;
}

QString Fraction::text() const
{
    return QStringLiteral("%1/%2").arg(numerator).arg(denominator);
}

std::optional<Fraction> parseFraction(const QString& typed)
{
    QString t = typed.trimmed().toLower();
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
        den = 1;
        for (qsizetype i = 0; i < decimals.size(); ++i)
            den *= 10;
        num = d.captured(1).toLongLong() * den + (decimals.isEmpty() ? 0 : decimals.toLongLong());
    } else {
        return std::nullopt;
    }
    if (den <= 0 || num <= 0 || num > den)
        return std::nullopt;
    const long long g = std::gcd(num, den);
    return Fraction{static_cast<int>(num / g), static_cast<int>(den / g)};
}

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
    if (days || parts.isEmpty())
        parts << LeaveRules::days(days);
    return parts.join(QLatin1Char(' '));
}

Service length(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return {};
    const QDate end = last.addDays(1);
    int months = (end.year() - first.year()) * 12 + end.month() - first.month();
    while (months > 0 && first.addMonths(months) > end)
        --months;
    const int rest = static_cast<int>(first.addMonths(months).daysTo(end));
    return fromDays(months * 30 + rest);
}

TenYears tenYears(const Employee& employee, const QDate& on)
{
    TenYears result;
    const std::vector<Span> spans = workSpans(employee);
    const QDate byWork = reach(spans, {}, {});
    const Service workOnly = serviceOn(spans, {}, {}, on);
    const int credit = schoolYears(employee.school);
    QDate bySchool;
    Service withSchool;
    const QDate from = employee.graduated.isValid() ? employee.graduated.addDays(1) : QDate();
    if (credit > 0) {
        bySchool = reach(spans, from, {credit, 0, 0});
        withSchool = serviceOn(spans, from, {credit, 0, 0}, on);
    }
    // Work during school counts either as school or as work, whichever gives more.
    const bool earlier = bySchool.isValid() && (!byWork.isValid() || bySchool < byWork);
    const bool longer = !bySchool.isValid() && !byWork.isValid() && withSchool > workOnly;
    const bool school = credit > 0 && (earlier || longer);
    result.schoolCounted = school;
    result.day = school ? bySchool : byWork;
    result.at = school ? withSchool : workOnly;
    QString how = QStringLiteral("staż pracy na %1: %2").arg(dated(on), result.at.text());
    if (school) {
        const Service work = serviceOn(spans, from, {}, on);
        how += QStringLiteral(" (%1 – %2, art. 155; zatrudnienie%3: %4)")
                   .arg(schoolName(employee.school), years(credit),
                        from.isValid() ? QStringLiteral(" po ukończeniu szkoły") : QString(), work.text());
        if (!from.isValid())
            how += QStringLiteral("; rok ukończenia szkoły nie jest wpisany, więc praca w czasie nauki nie jest "
                                  "odróżniona");
    } else if (credit > 0) {
        how += QStringLiteral(" (samo zatrudnienie: więcej niż %1 – %2 z pracą po jej ukończeniu)")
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
    if (firstJob) {
        const QDate end = std::min(day, until).addDays(1);
        int months = 0;
        while (months < 12 && joined.addMonths(months + 1) <= end)
            ++months;
        return ceilDiv(static_cast<long long>(base) * fraction.numerator * months, fraction.denominator * 12LL);
    }
    return higherFrom.isValid() && day < higherFrom ? daysBefore : days;
}

Allowance allowance(const Employee& e, int year, const QDate& today)
{
    Allowance a;
    a.year = year;
    a.fraction = e.fraction;
    const QDate yearFirst(year, 1, 1), yearLast(year, 12, 31);
    const QDate start = e.joined.isValid() ? std::max(e.joined, yearFirst) : yearFirst;
    const QDate end = e.leaves.isValid() ? std::min(e.leaves, yearLast) : yearLast;
    if (start > end) {
        a.how << QStringLiteral("w %1 r. nie był zatrudniony").arg(year);
        return a;
    }
    a.employed = true;
    a.until = end;
    a.joined = e.joined;
    const QDate on = std::clamp(today, start, end);
    const TenYears t = tenYears(e, on);
    a.how << t.how;
    a.base = t.day.isValid() && t.day <= yearFirst ? higherAllowance : lowerAllowance;
    const bool rises = t.day.isValid() && t.day > yearFirst && t.day <= end;
    if (t.day.isValid() && t.day <= yearFirst)
        a.how << QStringLiteral("10 lat stażu przed %1 r. (od %2): %3 (art. 154)")
                     .arg(year)
                     .arg(dated(t.day), days(a.base));
    else if (rises)
        a.how << QStringLiteral("10 lat stażu od %1: od tego dnia 26 dni zamiast 20 (art. 154, 158)").arg(dated(t.day));
    else
        a.how << QStringLiteral("mniej niż 10 lat stażu w %1 r.: %2 (art. 154)").arg(year).arg(days(a.base));
    const Fraction f = e.fraction;
    const long long den = f.denominator * 12LL;
    const QString part = f.isFull() ? QString() : QStringLiteral(" × %1").arg(f.text());
    a.firstJob = e.historyKnown && e.joined.isValid() && e.joined.year() == year &&
                 std::none_of(e.history.begin(), e.history.end(),
                              [&](const Span& s) { return s.first.isValid() && s.first < e.joined; });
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
    const int months = end.month() - start.month() + 1;
    const int full = rises ? higherAllowance : a.base;
    a.days = ceilDiv(static_cast<long long>(full) * f.numerator * months, den);
    if (rises) {
        a.higherFrom = t.day;
        a.daysBefore = ceilDiv(static_cast<long long>(lowerAllowance) * f.numerator * months, den);
    }
    if (!f.isFull())
        a.how << QStringLiteral("wymiar etatu %1: urlop proporcjonalny (art. 154 § 2)").arg(f.text());
    if (months < 12)
        a.how << QStringLiteral("część roku: %1 mies. rozpoczętych w %2 r., po 1/12 za każdy (art. 155¹)")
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
    return a;
}

Taken taken(const QList<Entry>& leave, const QList<Span>& sick, int year)
{
    Taken t;
    const QDate yearFirst(year, 1, 1), yearLast(year, 12, 31);
    const int length = yearFirst.daysInYear();
    std::vector<char> working(static_cast<size_t>(length)), on(static_cast<size_t>(length)),
        demand(static_cast<size_t>(length)), ill(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        working[static_cast<size_t>(i)] = WorkingDays::isWorkingDay(yearFirst.addDays(i)) ? 1 : 0;
    const auto mark = [&](QDate first, QDate last, std::vector<char>& days) {
        first = std::max(first, yearFirst);
        last = std::min(last, yearLast);
        for (QDate d = first; d <= last; d = d.addDays(1))
            days[static_cast<size_t>(yearFirst.daysTo(d))] = 1;
    };
    for (const Entry& e : leave) {
        const QDate first = e.first.isValid() ? e.first : e.last;
        const QDate last = e.last.isValid() ? e.last : e.first;
        if (!first.isValid() || last < first) {
            ++t.malformed;
            continue;
        }
        mark(first, last, on);
        if (e.onDemand)
            mark(first, last, demand);
    }
    for (const Span& s : sick) {
        const QDate first = s.first.isValid() ? s.first : s.last;
        const QDate last = s.last.isValid() ? s.last : s.first;
        if (first.isValid() && last >= first)
            mark(first, last, ill);
    }
    for (size_t i = 0; i < static_cast<size_t>(length); ++i) {
        if (!working[i] || !on[i])
            continue;
        if (ill[i]) {
            ++t.givenBack;
            continue;
        }
        ++t.days;
        t.onDemand += demand[i] ? 1 : 0;
    }
    return t;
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
        n += covered && WorkingDays::isWorkingDay(d) ? 1 : 0;
    }
    return n;
}

Year year(const Employee& employee, const QList<Entry>& leave, const QList<Span>& sick, int y, const QDate& today)
{
    Year result;
    result.allowance = allowance(employee, y, today);
    result.taken = taken(leave, sick, y);
    const QDate before(y - 1, 1, 1), beforeEnd(y - 1, 12, 31);
    const bool recorded = (employee.joined.isValid() && employee.joined.year() == y - 1) ||
                          std::any_of(leave.begin(), leave.end(), [&](const Entry& e) {
                              const QDate first = e.first.isValid() ? e.first : e.last,
                                          last = e.last.isValid() ? e.last : e.first;
                              return first.isValid() && last >= first && first <= beforeEnd && last >= before;
                          });
    if (recorded) {
        const Allowance previous = allowance(employee, y - 1, beforeEnd);
        result.carried = std::max(0, previous.days - taken(leave, sick, y - 1).days);
    }
    result.carriedUsed = std::min(result.carried, result.taken.days);
    return result;
}

QString days(int n)
{
    return QString::number(n) + (n == 1 || n == -1 ? QStringLiteral(" dzień") : QStringLiteral(" dni"));
}

} // namespace LeaveRules
