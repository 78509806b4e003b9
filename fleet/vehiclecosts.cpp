/*
 * Turns the rows of the cost table and of the policy tables into entries, and reckons from them a
 * vehicle's distance, fuel use and cost over a range of days. Rows pass through entries() or
 * premiums(); a vehicle's fuel entries then go to fuelSpans() and its readings to an Odometer, and
 * figures() sums up all of it within the days. Neither fuelSpans() nor figures() looks at an
 * entry's vehicle, so the caller must hand them one vehicle's entries at a time.
 */
#include "vehiclecosts.h"

#include "dataset.h"
#include "fieldformat.h"
#include "policytables.h"
#include "schema.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace VehicleCosts
{

const QStringList& kinds()
{
    // The fuel kind must stay spelled as in fuelKind(), which figures() compares with the kind of
    // each entry.
    static const QStringList all{QStringLiteral("paliwo"),        QStringLiteral("serwis"),  QStringLiteral("naprawa"),
                                 QStringLiteral("opony"),         QStringLiteral("myjnia"),  QStringLiteral("opłaty"),
                                 QStringLiteral("ubezpieczenie"), QStringLiteral("leasing"), QStringLiteral("inne")};
    return all;
}

namespace
{
// Spaces of any kind, as thousands are typed apart ("184 200", "184\u00A0200").
void removeSpaces(QString& text)
{
    text.removeIf([](QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); });
}
} // namespace

std::optional<qint64> parseKilometresText(QString text)
{
    removeSpaces(text);
    // The spaces are gone by now, so "184 200 km" is "184200km" here and "184200" after the chop.
    if (text.endsWith(QStringLiteral("km"), Qt::CaseInsensitive))
        text.chop(2);
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const qint64 km = text.toLongLong(&ok);
    // A minus sign parses, so negatives are turned away here; a typed "-1" would otherwise pass
    // for an empty field.
    return ok && km >= 0 ? std::optional(km) : std::nullopt;
}

std::optional<QVariant> parseDecimalText(QString text)
{
    removeSpaces(text);
    if (text.isEmpty())
        return QVariant();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d{0,3})?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return QVariant(text.toDouble());
}

qint64 grosze(double zloty)
{
    // Rounded, not cut: 19.99 * 100.0 comes out just under 1999 in binary, and a plain cast would
    // lose a grosz.
    return std::llround(zloty * 100.0);
}

QString zloty(qint64 grosze)
{
    return QLocale(QLocale::Polish, QLocale::Poland).toString(double(grosze) / 100.0, 'f', 2) + QStringLiteral(" zł");
}

namespace
{

QDate dateOf(const QVariant& v)
{
    // A null value gives an invalid date, which figures() passes over.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed());
}

// The entries of a cost table's rows, in the rows' order.
template <typename Rows> std::vector<Entry> entriesOf(const Rows& costs)
{
    std::vector<Entry> all;
    const auto column = [&](const char* name) { return costs.columnIndex(QLatin1String(name)); };
    const int vehicle = column("IDAUTA"), date = column("DATA"), odometer = column("PRZEBIEG"), kind = column("RODZAJ"),
              scope = column("ZAKRES"), net = column("NETTO"), vat = column("VAT"), gross = column("BRUTTO"),
              litres = column("LITRY"), full = column("PELNYBAK"), missed = column("POMINIETE");
    // Without these two columns no row could be put to a vehicle or a day, so there are no entries
    // at all.
    if (vehicle < 0 || date < 0)
        return all;
    all.reserve(static_cast<size_t>(costs.recordCount()));
    for (int r = 0; r < costs.recordCount(); ++r) {
        const QVariant owner = costs.value(r, vehicle);
        // A cost tied to no vehicle is left out. A row with an unreadable date is kept, its date
        // invalid.
        if (owner.isNull())
            continue;
        Entry e;
        e.vehicle = owner.toLongLong();
        e.date = dateOf(costs.value(r, date));
        const QVariant km = costs.value(r, odometer);
        // Null must not become 0, which is a valid reading of a new vehicle.
        e.odometer = km.isNull() ? -1 : km.toLongLong();
        e.kind = costs.value(r, kind).toString();
        e.scope = costs.value(r, scope).toString();
        // Each amount is rounded from its own column; gross is not reckoned from net and VAT.
        e.net = grosze(costs.value(r, net).toDouble());
        e.vat = grosze(costs.value(r, vat).toDouble());
        e.gross = grosze(costs.value(r, gross).toDouble());
        e.litres = costs.value(r, litres).toDouble();
        e.full = costs.value(r, full).toInt() != 0;
        e.missed = costs.value(r, missed).toInt() != 0;
        all.push_back(std::move(e));
    }
    return all;
}
} // namespace

std::vector<Entry> entries(const Dataset& costs)
{
    return entriesOf(costs);
}

std::vector<Entry> entries(const TableRows& costs)
{
    return entriesOf(costs);
}

std::vector<Entry> premiums(const std::array<const Dataset*, 4>& policies)
{
    std::vector<Entry> all;
    for (size_t k = 0; k < policies.size(); ++k) {
        const Dataset& d = *policies[k];
        // Dataset k is read with the column names of table k, so the two orders must agree.
        const PolicyTable& t = policyTables()[k];
        const int vehicle = d.columnIndex(QLatin1String(FleetColumns::vehicle)),
                  until = d.columnIndex(QLatin1String(t.until)), value = d.columnIndex(QLatin1String(t.value));
        if (vehicle < 0 || until < 0 || value < 0)
            continue;
        for (int r = 0; r < d.recordCount(); ++r) {
            const QVariant owner = d.value(r, vehicle), amount = d.value(r, value);
            const QDate end = dateOf(d.value(r, until));
            if (owner.isNull() || amount.isNull() || !end.isValid())
                continue;
            Entry e;
            e.vehicle = owner.toLongLong();
            // The year comes off before the day is added: valid until 14.03.2025 gives 14.03.2024,
            // then 15.03.2024. The order matters at the end of February: 28.02.2025 gives
            // 29.02.2024, not 01.03.2024.
            e.date = end.addYears(-1).addDays(1);
            e.kind = qstrcmp(t.table, "wineta") == 0 ? QStringLiteral("opłaty") : QStringLiteral("ubezpieczenie");
            e.scope = QString::fromUtf8(t.title);
            e.gross = e.net = grosze(amount.toDouble());
            e.policy = true;
            all.push_back(std::move(e));
        }
    }
    return all;
}

std::vector<Span> fuelSpans(std::vector<Entry> fuel)
{
    // In the order driven: by odometer, a reading of the same day after the ones before it.
    std::stable_sort(fuel.begin(), fuel.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.odometer < b.odometer;
    });
    std::vector<Span> spans;
    std::optional<Span> open; // from the last full fill, with what was put in since
    for (const Entry& e : fuel) {
        if (e.odometer < 0 || e.missed) {
            open.reset(); // what was burnt since the last full tank is not known whole
            // A marked full fill that has a reading goes on: the fuel before it is unknown, but
            // its full tank is a good start for the next span.
            if (e.odometer < 0 || !e.full)
                continue;
        } else if (open) {
            // The closing fill counts as well, since it replaces fuel burnt within the span. Full
            // at 10 000 km, 20 l at 10 300 and 30 l to full at 10 600 give 50 l over 600 km.
            open->litres += e.litres;
            if (e.full) {
                open->to = e.date;
                open->endKm = e.odometer;
                // Two full fills at the same reading give no span, which keeps zero distances out
                // of the sums.
                if (open->km() > 0)
                    spans.push_back(*open);
                open.reset();
            }
        }
        // The fill that has just closed a span opens the next with 0 litres, its own fuel being
        // counted already.
        if (e.full && !open)
            open = Span{e.date, e.date, e.odometer, e.odometer, 0.0};
    }
    return spans;
}

Odometer::Odometer(std::vector<Reading> readings)
{
    // Sorting and the searches in distance() go by date, so undated readings must go first.
    std::erase_if(readings, [](const Reading& r) { return !r.date.isValid(); });
    std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
        return a.date != b.date ? a.date < b.date : a.km < b.km;
    });
    m_sorted = std::move(readings);
    m_highest.reserve(m_sorted.size());
    // Runs parallel to m_sorted: readings of 100, 90 and 120 km give 100, 100 and 120.
    for (const Reading& r : m_sorted)
        m_highest.push_back(m_highest.empty() ? r.km : std::max(m_highest.back(), r.km));
}

qint64 Odometer::distance(const QDate& from, const QDate& to) const
{
    const auto first = std::lower_bound(m_sorted.begin(), m_sorted.end(), from,
                                        [](const Reading& r, const QDate& d) { return r.date < d; });
    const auto end =
        std::upper_bound(first, m_sorted.end(), to, [](const QDate& d, const Reading& r) { return d < r.date; });
    // Nothing was read within the days; a range that ends before it starts comes here too.
    if (first == end)
        return 0;
    const auto at = static_cast<size_t>(first - m_sorted.begin());
    // With 1000 km read in January, then 1400 and 1900 in February, February gives 1900 - 1000 =
    // 900. Without the January reading it gives 1900 - 1400 = 500.
    const qint64 start = at > 0 ? m_highest[at - 1] : first->km;
    // The highest up to the last day: a reading lower than one before it (questioned when typed) adds nothing.
    const qint64 last = m_highest[static_cast<size_t>(end - m_sorted.begin()) - 1];
    return std::max<qint64>(0, last - start);
}

qint64 distance(std::vector<Reading> readings, const QDate& from, const QDate& to)
{
    return Odometer(std::move(readings)).distance(from, to);
}

std::vector<Reading> readingsOf(const std::vector<Entry>& vehicleEntries)
{
    std::vector<Reading> readings;
    for (const Entry& e : vehicleEntries)
        if (e.odometer >= 0 && e.date.isValid())
            readings.push_back({e.date, e.odometer});
    return readings;
}

std::optional<double> Figures::per100() const
{
    if (spanKm <= 0)
        return std::nullopt;
    // Litres and kilometres are summed before dividing, so long spans weigh more: 50 l over 600 km
    // and 30 l over 300 km give 80 l over 900 km, about 8.9, not the mean of 8.3 and 10.
    return spanLitres * 100.0 / double(spanKm);
}

std::optional<double> Figures::grossPerKm() const
{
    if (km <= 0)
        return std::nullopt;
    return double(gross) / 100.0 / double(km);
}

std::optional<double> Figures::netPerKm() const
{
    if (km <= 0)
        return std::nullopt;
    return double(net) / 100.0 / double(km);
}

// Adds only totals; the ratios are worked out when asked for, so those of several vehicles come
// out weighted by distance. A kind not met before starts from 0.
Figures& Figures::operator+=(const Figures& other)
{
    net += other.net;
    vat += other.vat;
    gross += other.gross;
    for (auto it = other.grossByKind.cbegin(); it != other.grossByKind.cend(); ++it)
        grossByKind[it.key()] += it.value();
    km += other.km;
    spanLitres += other.spanLitres;
    spanKm += other.spanKm;
    litres += other.litres;
    return *this;
}

Figures figures(const std::vector<Entry>& vehicleEntries, std::vector<Reading> readings, const QDate& from,
                const QDate& to)
{
    std::vector<Entry> fuel;
    for (const Entry& e : vehicleEntries) {
        // Fuel and readings are taken whatever their date: a span ending within the days may have
        // begun earlier, and the distance needs the reading before the first day.
        if (e.kind == fuelKind())
            fuel.push_back(e);
        if (e.odometer >= 0 && e.date.isValid())
            readings.push_back({e.date, e.odometer});
    }
    return figures(vehicleEntries, Odometer(std::move(readings)), fuelSpans(std::move(fuel)), from, to);
}

Figures figures(const std::vector<Entry>& vehicleEntries, const Odometer& odometer, const std::vector<Span>& spans,
                const QDate& from, const QDate& to)
{
    Figures f;
    for (const Entry& e : vehicleEntries) {
        if (!e.date.isValid() || e.date < from || e.date > to)
            continue;
        f.net += e.net;
        f.vat += e.vat;
        f.gross += e.gross;
        f.grossByKind[e.kind] += e.gross;
        if (e.kind == fuelKind())
            f.litres += e.litres;
    }
    // A span counts whole on the day it closes: from a full tank on 28 January to one on 5
    // February, all of it goes to February. So spanLitres may differ from litres, which goes by
    // the day of each fill.
    for (const Span& s : spans)
        if (s.to >= from && s.to <= to) {
            f.spanLitres += s.litres;
            f.spanKm += s.km();
        }
    f.km = odometer.distance(from, to);
    return f;
}

} // namespace VehicleCosts
