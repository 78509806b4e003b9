/*
 * Reckons when a vehicle's services fall due, without storing anything. intervals() reads the
 * plans from rows and doneOf() picks the matching services from the cost entries; next() combines
 * them into a due point in kilometres, a date or both. kmPerDay() measures how fast the vehicle is
 * driven, and estimate() uses that to turn the kilometre point into a day and choose the earlier
 * limit. Negative kilometres and invalid dates mean unknown throughout.
 */
#include "serviceplan.h"

#include "dataset.h"
#include "fieldformat.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace ServicePlan
{

// Starts from the interval's starting point and moves the due point on with each service done,
// oldest first. A floating interval counts from the last service, a fixed one keeps to its grid.
// With 15000 km from 0 and a service at 16000, the floating one is next due at 31000, the fixed
// one at 30000.
Due next(const Interval& interval, std::vector<Done> done)
{
    // The order matters: for a floating interval the last service walked through sets the result.
    std::stable_sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return a.date < b.date; });
    const bool byKm = interval.everyKm > 0, byDate = interval.everyMonths > 0;
    Due due;
    std::optional<qint64> baseKm = interval.startKm >= 0 ? std::optional(interval.startKm) : std::nullopt;
    QDate baseDate = interval.startDate;
    if (byKm && baseKm)
        due.km = *baseKm + interval.everyKm;
    if (byDate && baseDate.isValid())
        due.date = baseDate.addMonths(interval.everyMonths);
    for (const Done& d : done) {
        // A service before the starting date belongs to an earlier plan and is ignored; one on
        // that very day counts.
        if (!d.date.isValid() || (interval.startDate.isValid() && d.date < interval.startDate))
            continue;
        // A service without an odometer reading leaves the kilometre point as it was but still
        // moves the date below.
        if (byKm && d.km >= 0) {
            if (!interval.fixed || due.km < 0)
                due.km = d.km + interval.everyKm;
            else
                // The service answered the point that was due; one done so late that it passed the next point too
                // answered that one as well.
                for (due.km += interval.everyKm; due.km <= d.km;)
                    due.km += interval.everyKm;
        }
        if (byDate) {
            if (!interval.fixed || !due.date.isValid())
                due.date = d.date.addMonths(interval.everyMonths);
            else
                for (due.date = due.date.addMonths(interval.everyMonths); due.date <= d.date;)
                    due.date = due.date.addMonths(interval.everyMonths);
        }
    }
    return due;
}

std::optional<double> kmPerDay(std::vector<VehicleCosts::Reading> readings, const QDate& today)
{
    std::erase_if(readings, [&](const VehicleCosts::Reading& r) { return !r.date.isValid() || r.date > today; });
    // On the same day the lower reading comes first, so two readings of one day do not look like
    // an odometer going back.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.date != b.date ? a.date < b.date : a.km < b.km; });
    const auto rate = [](const VehicleCosts::Reading& a, const VehicleCosts::Reading& b) -> std::optional<double> {
        const qint64 days = a.date.daysTo(b.date);
        // Under a week the average is too rough to use, and falling kilometres give no rate.
        if (days < 7 || b.km < a.km)
            return std::nullopt;
        return double(b.km - a.km) / double(days);
    };
    // Also guards front() and back() below, which need a reading to be there.
    if (readings.size() < 2)
        return std::nullopt;
    const QDate since = today.addDays(-90);
    // Prefers the driving of the last 90 days: 46000 sixty days ago and 48000 ten days ago give
    // 2000 / 50 = 40 km a day. If only one reading is that recent, it is compared with itself,
    // gives no rate, and the whole span is used instead.
    const auto recent = std::find_if(readings.begin(), readings.end(), [&](const auto& r) { return r.date >= since; });
    if (recent != readings.end())
        if (const auto r = rate(*recent, readings.back()))
            return r;
    return rate(readings.front(), readings.back());
}

Estimate estimate(const Due& due, qint64 currentKm, std::optional<double> perDay, const QDate& today)
{
    Estimate e;
    e.date = due.date;
    if (due.km < 0 || currentKm < 0)
        return e;
    e.kmLeft = due.km - currentKm;
    QDate byKm;
    // A passed point is dated back: 1000 km over at 40 a day means 25 days ago, or today when no
    // rate is known. A point still ahead is rounded up to whole days (1010 km give 26) and gets no
    // day without a rate.
    if (e.kmLeft <= 0)
        byKm = perDay && *perDay > 0 ? today.addDays(-static_cast<qint64>(std::floor(double(-e.kmLeft) / *perDay)))
                                     : today;
    else if (perDay && *perDay > 0)
        byKm = today.addDays(static_cast<qint64>(std::ceil(double(e.kmLeft) / *perDay)));
    // The kilometres win only if they come strictly sooner; on the same day the calendar date
    // stays the reason.
    if (byKm.isValid() && (!e.date.isValid() || byKm < e.date)) {
        e.date = byKm;
        e.byKm = true;
    }
    return e;
}

// Gives for example "co 12 mies." for months alone; after kilometres the second part drops its
// "co".
QString describe(const Interval& interval)
{
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QStringList parts;
    if (interval.everyKm > 0)
        parts << QStringLiteral("co %1 km").arg(polish.toString(interval.everyKm));
    if (interval.everyMonths > 0)
        parts
            << (parts.isEmpty() ? QStringLiteral("co %1 mies.") : QStringLiteral("%1 mies.")).arg(interval.everyMonths);
    return parts.join(QStringLiteral(" lub "));
}

namespace
{
// Makes names comparable: case and extra spaces do not count, so " Wymiana  Oleju" equals "wymiana
// oleju".
QString folded(const QString& name)
{
    return name.simplified().toLower();
}
QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed());
}

// One reader for both row sources, which need only offer columnIndex(), recordCount() and value().
// The vehicle and name columns are required, and a row lacking either value is skipped.
template <typename Rows> std::vector<Interval> intervalsOf(const Rows& services)
{
    std::vector<Interval> all;
    const auto column = [&](const char* name) { return services.columnIndex(QLatin1String(name)); };
    const int vehicle = column("IDAUTA"), name = column("NAZWA"), km = column("COKM"), months = column("COMIES"),
              fixed = column("STALY"), from = column("ODDATA"), fromKm = column("ODKM");
    if (vehicle < 0 || name < 0)
        return all;
    for (int r = 0; r < services.recordCount(); ++r) {
        if (services.value(r, vehicle).isNull() || services.value(r, name).toString().trimmed().isEmpty())
            continue;
        Interval i;
        i.vehicle = services.value(r, vehicle).toLongLong();
        i.name = services.value(r, name).toString().trimmed();
        i.everyKm = services.value(r, km).toInt();
        i.everyMonths = services.value(r, months).toInt();
        i.fixed = services.value(r, fixed).toInt() != 0;
        i.startDate = dateOf(services.value(r, from));
        const QVariant start = services.value(r, fromKm);
        // An empty cell becomes -1, not 0, because 0 is a real starting point, that of a new
        // vehicle.
        i.startKm = start.isNull() ? -1 : start.toLongLong();
        all.push_back(std::move(i));
    }
    return all;
}
} // namespace

std::vector<Interval> intervals(const Dataset& services)
{
    return intervalsOf(services);
}

std::vector<Interval> intervals(const TableRows& services)
{
    return intervalsOf(services);
}

// The entries must already be those of one vehicle, as only the kind and the name are checked
// here. Renaming an interval therefore cuts it off from services entered under the old name.
std::vector<Done> doneOf(const std::vector<VehicleCosts::Entry>& vehicleEntries, const QString& name)
{
    std::vector<Done> done;
    const QString wanted = folded(name);
    for (const VehicleCosts::Entry& e : vehicleEntries)
        if (e.kind == VehicleCosts::serviceKind() && folded(e.scope) == wanted)
            done.push_back({e.date, e.odometer});
    return done;
}

} // namespace ServicePlan
