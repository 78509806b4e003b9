/*
 * Gathers what the vehicles cost and what their odometers showed, and turns it into a report for
 * chosen days. read() goes through the data module's datasets and files cost entries, premiums and
 * odometer readings under the vehicle's id. compute() works from that Input alone, so it can run
 * again for other days or another vehicle without a new read. For each chosen vehicle it builds an
 * odometer and the fuel spans, adds the resulting figures to the total, then spreads costs and
 * distance over the months.
 */
#include "fleetfigures.h"

#include "deadlines.h"
#include "ffdb.h"
#include "fieldformat.h"
#include "schema.h"

#include <algorithm>

namespace FleetFigures
{

namespace
{

QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.isNull() ? QDate() : parseStoredDate(v.toString().trimmed());
}

// A whole number from the dataset is taken as it is; text goes through parseKilometres, and text
// it cannot read or a negative result counts as no reading.
std::optional<qint64> kilometresOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    const std::optional<qint64> km = parseKilometres(v.toString());
    return km && *km >= 0 ? km : std::nullopt;
}

} // namespace

Input read(Tfdb& fdb)
{
    Input in;
    const Dataset& cars = fdb.adauta;
    const auto column = [](const Dataset& d, const char* name) { return d.columnIndex(QLatin1String(name)); };
    const int id = column(cars, "id"), make = column(cars, "MARKA"), type = column(cars, "TYP"),
              plate = column(cars, "NRREJ"), mileage = column(cars, FleetColumns::mileage),
              reading = column(cars, FleetColumns::reading);
    for (int r = 0; r < cars.recordCount() && id >= 0; ++r) {
        const QVariant key = cars.value(r, id);
        if (key.isNull())
            continue;
        const auto text = [&](int c) { return c < 0 ? QString() : cars.value(r, c).toString(); };
        in.vehicles.push_back(
            {key.toLongLong(), Deadlines::vehicleName(text(make), text(type), text(plate), key.toLongLong())});
        // The card's mileage becomes a reading only together with a valid day, since without one
        // it cannot be placed in time.
        if (mileage >= 0 && reading >= 0)
            if (const auto km = kilometresOf(cars.value(r, mileage)); km)
                if (const QDate day = dateOf(cars.value(r, reading)); day.isValid())
                    in.readings[key.toLongLong()].push_back({day, *km});
    }
    for (VehicleCosts::Entry& e : VehicleCosts::entries(fdb.adkoszty))
        in.entries[e.vehicle].push_back(std::move(e));
    // Premiums join the same lists as the other costs, so compute() sums both alike.
    for (VehicleCosts::Entry& e : VehicleCosts::premiums({&fdb.adoc, &fdb.adac, &fdb.adnw, &fdb.adwin}))
        in.entries[e.vehicle].push_back(std::move(e));
    // The mileage log's odometer: at its start and end, each closed period's end, and a lent vehicle's return.
    const Dataset& logs = fdb.adewid;
    const int logVehicle = column(logs, "IDAUTA");
    for (int r = 0; r < logs.recordCount() && logVehicle >= 0; ++r) {
        const qint64 v = logs.value(r, logVehicle).toLongLong();
        for (const auto& [day, km] : {std::pair{"DATAOD", "LICZNIKOD"}, std::pair{"DATADO", "LICZNIKDO"}}) {
            const QDate d = dateOf(logs.value(r, column(logs, day)));
            const auto k = kilometresOf(logs.value(r, column(logs, km)));
            if (d.isValid() && k)
                in.readings[v].push_back({d, *k});
        }
    }
    const Dataset& periods = fdb.adokresy;
    const int periodVehicle = column(periods, "IDAUTA"), month = column(periods, "OKRES"),
              odometer = column(periods, "LICZNIK");
    for (int r = 0; r < periods.recordCount() && periodVehicle >= 0 && month >= 0 && odometer >= 0; ++r) {
        // The period is stored as year and month, so its odometer is dated to the month's last
        // day: in a month of 30 days, the first plus 29.
        const QDate first = QDate::fromString(periods.value(r, month).toString() + QStringLiteral("-01"), Qt::ISODate);
        const auto k = kilometresOf(periods.value(r, odometer));
        if (first.isValid() && k)
            in.readings[periods.value(r, periodVehicle).toLongLong()].push_back(
                {first.addDays(first.daysInMonth() - 1), *k});
    }
    return in;
}

Report compute(const Input& input, const QDate& from, const QDate& to, std::optional<qint64> vehicle)
{
    Report report;
    report.from = from;
    report.to = to;
    // A month without costs gets its place too, so that the index from monthOf fits: from November
    // to a day in the next February is 12 + 2 - 11 = 3, the fourth month.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
        report.months.push_back({m, {}, 0, 0});
    const auto monthOf = [&](const QDate& day) { return (day.year() - from.year()) * 12 + day.month() - from.month(); };
    static const std::vector<VehicleCosts::Entry> none;
    for (const Vehicle& v : input.vehicles) {
        if (vehicle && v.id != *vehicle)
            continue;
        const auto found = input.entries.constFind(v.id);
        const std::vector<VehicleCosts::Entry>& entries = found == input.entries.cend() ? none : *found;
        const auto read = input.readings.constFind(v.id);
        std::vector<VehicleCosts::Reading> readings = VehicleCosts::readingsOf(entries);
        if (read != input.readings.cend())
            readings.insert(readings.end(), read->begin(), read->end());
        const VehicleCosts::Odometer odometer(std::move(readings));
        std::vector<VehicleCosts::Entry> fuel;
        for (const VehicleCosts::Entry& e : entries)
            if (e.kind == VehicleCosts::fuelKind())
                fuel.push_back(e);
        const std::vector<VehicleCosts::Span> spans = VehicleCosts::fuelSpans(std::move(fuel));
        VehicleCosts::Figures f = VehicleCosts::figures(entries, odometer, spans, from, to);
        report.total += f;
        report.vehicles.emplace_back(v, std::move(f));
        for (const VehicleCosts::Entry& e : entries)
            if (e.date.isValid() && e.date >= from && e.date <= to) {
                // The test on the day keeps this index within report.months; an entry later than
                // the last day could point past its end.
                Month& m = report.months[static_cast<size_t>(monthOf(e.date))];
                m.grossByKind[e.kind] += e.gross;
                m.gross += e.gross;
            }
        // The month is cut to the chosen days: from 10 March to 5 April, March counts from the
        // 10th to the 31st and April from the 1st to the 5th.
        for (Month& m : report.months)
            m.km +=
                odometer.distance(std::max(m.first, from), std::min(m.first.addDays(m.first.daysInMonth() - 1), to));
        // A span belongs to the day it ended, so one begun before the first chosen day still gives
        // a point.
        for (const VehicleCosts::Span& s : spans)
            if (s.to >= from && s.to <= to)
                report.consumption.push_back({v.id, s.to, s.per100()});
    }
    // Points were added vehicle by vehicle; the stable sort keeps that order among points of the
    // same day.
    std::stable_sort(report.consumption.begin(), report.consumption.end(),
                     [](const Consumption& a, const Consumption& b) { return a.date < b.date; });
    return report;
}

} // namespace FleetFigures
