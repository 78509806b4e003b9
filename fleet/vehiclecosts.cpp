#include "vehiclecosts.h"

#include "dataset.h"
#include "fieldformat.h"
#include "policytables.h"
#include "schema.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace VehicleCosts
{

const QStringList& kinds()
{
    static const QStringList all{QStringLiteral("paliwo"),        QStringLiteral("serwis"),  QStringLiteral("naprawa"),
                                 QStringLiteral("opony"),         QStringLiteral("myjnia"),  QStringLiteral("opłaty"),
                                 QStringLiteral("ubezpieczenie"), QStringLiteral("leasing"), QStringLiteral("inne")};
    return all;
}

qint64 grosze(double zloty)
{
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
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed());
}

} // namespace

std::vector<Entry> entries(const Dataset& costs)
{
    std::vector<Entry> all;
    const auto column = [&](const char* name) { return costs.columnIndex(QLatin1String(name)); };
    const int vehicle = column("IDAUTA"), date = column("DATA"), odometer = column("PRZEBIEG"), kind = column("RODZAJ"),
              scope = column("ZAKRES"), net = column("NETTO"), vat = column("VAT"), gross = column("BRUTTO"),
              litres = column("LITRY"), full = column("PELNYBAK"), missed = column("POMINIETE");
    if (vehicle < 0 || date < 0)
        return all;
    all.reserve(static_cast<size_t>(costs.recordCount()));
    for (int r = 0; r < costs.recordCount(); ++r) {
        const QVariant owner = costs.value(r, vehicle);
        if (owner.isNull())
            continue;
        Entry e;
        e.vehicle = owner.toLongLong();
        e.date = dateOf(costs.value(r, date));
        const QVariant km = costs.value(r, odometer);
        e.odometer = km.isNull() ? -1 : km.toLongLong();
        e.kind = costs.value(r, kind).toString();
        e.scope = costs.value(r, scope).toString();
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

std::vector<Entry> premiums(const std::array<const Dataset*, 4>& policies)
{
    std::vector<Entry> all;
    for (size_t k = 0; k < policies.size(); ++k) {
        const Dataset& d = *policies[k];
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
            if (e.odometer < 0 || !e.full)
                continue;
        } else if (open) {
            open->litres += e.litres;
            if (e.full) {
                open->to = e.date;
                open->endKm = e.odometer;
                if (open->km() > 0)
                    spans.push_back(*open);
                open.reset();
            }
        }
        if (e.full && !open)
            open = Span{e.date, e.date, e.odometer, e.odometer, 0.0};
    }
    return spans;
}

qint64 distance(std::vector<Reading> readings, const QDate& from, const QDate& to)
{
    std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
        return a.date != b.date ? a.date < b.date : a.km < b.km;
    });
    std::optional<qint64> before, first, last;
    for (const Reading& r : readings) {
        if (!r.date.isValid())
            continue;
        if (r.date < from)
            before = before ? std::max(*before, r.km) : r.km;
        else if (r.date <= to) {
            if (!first)
                first = r.km;
            last = last ? std::max(*last, r.km) : r.km;
        }
    }
    if (!last)
        return 0;
    const qint64 start = before ? *before : *first;
    return std::max<qint64>(0, *last - start);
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
    Figures f;
    std::vector<Entry> fuel;
    for (const Entry& e : vehicleEntries) {
        if (e.kind == fuelKind())
            fuel.push_back(e);
        if (e.odometer >= 0 && e.date.isValid())
            readings.push_back({e.date, e.odometer});
        if (!e.date.isValid() || e.date < from || e.date > to)
            continue;
        f.net += e.net;
        f.vat += e.vat;
        f.gross += e.gross;
        f.grossByKind[e.kind] += e.gross;
        if (e.kind == fuelKind())
            f.litres += e.litres;
    }
    for (const Span& s : fuelSpans(std::move(fuel)))
        if (s.to >= from && s.to <= to) {
            f.spanLitres += s.litres;
            f.spanKm += s.km();
        }
    f.km = distance(std::move(readings), from, to);
    return f;
}

} // namespace VehicleCosts
