/*
 * Works out a month's refund for private vehicles from the rows of a trips dataset. tripsOf()
 * turns the rows into Trip values, and month() picks one employee's trips, classifies each vehicle
 * with vehicleOf(), finds the rate for the day with rate() and sums the kilometres by vehicle and
 * rate. Amounts stay in whole numbers until rateText() formats a rate: rates in ten-thousandths of
 * a złoty, results in grosze. Nothing here is stored, and trips that cannot be priced are reported
 * as problems.
 */
#include "privatecars.h"

#include "dataset.h"
#include "fieldformat.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <map>

namespace PrivateCars
{

const std::vector<Rates>& rates()
{
    // A new regulation: one more row, with the day its rates apply from.
    static const std::vector<Rates> table{
        {QDate(2023, 1, 17), 8900, 11500, 6900, 4200,
         "rozporządzenie Ministra Infrastruktury z dnia 22 grudnia 2022 r. (Dz.U. z 2023 r. poz. 5)"},
    };
    return table;
}

std::optional<int> rate(Vehicle vehicle, const QDate& day, const std::vector<Rates>& table)
{
    const Rates* found = nullptr;
    // Takes the latest row that starts on or before the day, so the table need not be sorted. With
    // the built-in table 17 January 2023 finds the row, while 16 January finds none and gives
    // nullopt.
    for (const Rates& r : table)
        if (r.from <= day && (!found || r.from > found->from))
            found = &r;
    if (!found || !day.isValid())
        return std::nullopt;
    switch (vehicle) {
    case Vehicle::SmallCar:
        return found->smallCar;
    case Vehicle::LargeCar:
        return found->largeCar;
    case Vehicle::Motorcycle:
        return found->motorcycle;
    case Vehicle::Moped:
        return found->moped;
    }
    return std::nullopt;
}

const QStringList& kinds()
{
    // vehicleOf() compares against these same lower-case words, so a new kind must be added in
    // both places.
    static const QStringList all{QStringLiteral("samochód"), QStringLiteral("motocykl"), QStringLiteral("motorower")};
    return all;
}

std::optional<Vehicle> vehicleOf(const QString& kind, int cubicCentimetres)
{
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("motocykl"))
        return Vehicle::Motorcycle;
    if (k == QLatin1String("motorower"))
        return Vehicle::Moped;
    // 900 cm³ is still the small car, 901 the large one. An engine size of 0 means it was not
    // given, and the car gets no class; the other kinds ignore the size.
    if (k == QStringLiteral("samochód") && cubicCentimetres > 0)
        return cubicCentimetres <= 900 ? Vehicle::SmallCar : Vehicle::LargeCar;
    return std::nullopt;
}

QString kindName(Vehicle vehicle)
{
    switch (vehicle) {
    case Vehicle::SmallCar:
        return QStringLiteral("samochód osobowy o pojemności skokowej silnika do 900 cm³");
    case Vehicle::LargeCar:
        return QStringLiteral("samochód osobowy o pojemności skokowej silnika powyżej 900 cm³");
    case Vehicle::Motorcycle:
        return QStringLiteral("motocykl");
    case Vehicle::Moped:
        return QStringLiteral("motorower");
    }
    return {};
}

QString rateText(int rate)
{
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    // Whole grosze show two decimals, other rates four: 11500 gives "1,15 zł", 8358 gives "0,8358
    // zł".
    return polish.toString(double(rate) / 10000.0, 'f', rate % 100 == 0 ? 2 : 4) + QStringLiteral(" zł");
}

std::vector<Trip> tripsOf(const Dataset& trips)
{
    std::vector<Trip> all;
    const auto column = [&](const char* name) { return trips.columnIndex(QLatin1String(name)); };
    const int employee = column("IDPRAC"), name = column("PRACOWNIK"), plate = column("NRREJ"), kind = column("POJAZD"),
              engine = column("POJEMNOSC"), date = column("DATA"), from = column("SKAD"), to = column("DOKAD"),
              purpose = column("CEL"), km = column("KM");
    // Without the employee or the date a trip cannot be assigned to a month, so the result is
    // empty.
    if (employee < 0 || date < 0)
        return all;
    for (int r = 0; r < trips.recordCount(); ++r) {
        Trip t;
        t.employee = trips.value(r, employee).toLongLong();
        t.name = trips.value(r, name).toString();
        t.plate = trips.value(r, plate).toString();
        t.kind = trips.value(r, kind).toString();
        t.engine = trips.value(r, engine).toInt();
        const QVariant d = trips.value(r, date);
        // The date may come as a QDate or as stored text; one that cannot be read is left for
        // month() to skip.
        t.date = d.typeId() == QMetaType::QDate ? d.toDate() : parseStoredDate(d.toString());
        t.from = trips.value(r, from).toString();
        t.to = trips.value(r, to).toString();
        t.purpose = trips.value(r, purpose).toString();
        t.km = trips.value(r, km).toLongLong();
        all.push_back(std::move(t));
    }
    return all;
}

Month month(const std::vector<Trip>& trips, qint64 employee, const QDate& anyDay, const std::vector<Rates>& table)
{
    Month m;
    std::map<std::pair<int, int>, Line> byRate; // by vehicle and rate
    for (const Trip& t : trips) {
        // Only the year and month of anyDay count. A trip without a valid date is passed over
        // without a problem being noted.
        if (t.employee != employee || !t.date.isValid() || t.date.year() != anyDay.year() ||
            t.date.month() != anyDay.month())
            continue;
        const std::optional<Vehicle> vehicle = vehicleOf(t.kind, t.engine);
        const std::optional<int> r = vehicle ? rate(*vehicle, t.date, table) : std::nullopt;
        // Such a trip adds neither kilometres nor money to the month; the text tells a missing
        // rate from an unknown vehicle.
        if (!r) {
            m.problems << (vehicle ? QStringLiteral("brak stawki na dzień %1").arg(t.date.toString("dd.MM.yyyy"))
                                   : QStringLiteral("przejazd z %1: podaj rodzaj pojazdu i pojemność silnika")
                                         .arg(t.date.toString("dd.MM.yyyy")));
            continue;
        }
        // The rate is part of the key, so a change of rates within the month gives one vehicle
        // kind two lines. The map also sets their order: by vehicle, then by rate.
        Line& line = byRate[{static_cast<int>(*vehicle), *r}];
        line.vehicle = *vehicle;
        line.rate = *r;
        line.km += t.km;
    }
    for (auto& [key, line] : byRate) {
        // km × rate in ten-thousandths of a złoty, to grosze, half up.
        line.grosze = (line.km * line.rate + 50) / 100;
        m.km += line.km;
        m.grosze += line.grosze;
        m.lines.push_back(line);
    }
    return m;
}

} // namespace PrivateCars
