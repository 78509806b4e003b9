#pragma once

#include "vehiclecosts.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class Tfdb;

// The figures of "Koszty floty": per vehicle and for the whole fleet, within any days — what was spent, by kind,
// the distance, cost per kilometre and litres per 100 km — and the same month by month for the charts.
namespace FleetFigures
{

struct Vehicle {
    qint64 id = 0;
    QString name; // "Fiat Ducato (WE 111)"
};

// Everything the figures are reckoned from, read once: the vehicles, their cost entries with their policies'
// premiums, and their odometer readings (those of the entries, of the cards and of the mileage logs).
struct Input {
    std::vector<Vehicle> vehicles; // in the register's order
    QHash<qint64, std::vector<VehicleCosts::Entry>> entries;
    QHash<qint64, std::vector<VehicleCosts::Reading>> readings;
};
// From the data module's datasets, as they hold the registers now (none narrowed to one vehicle).
Input read(Tfdb& fdb);

struct Month {
    QDate first;                       // its first day
    QMap<QString, qint64> grossByKind; // grosze
    qint64 gross = 0;
    qint64 km = 0;
};

// A point of the fuel chart: a full-to-full span of a vehicle, at the day it ended.
struct Consumption {
    qint64 vehicle = 0;
    QDate date;
    double per100 = 0;
};

struct Report {
    QDate from, to;
    std::vector<std::pair<Vehicle, VehicleCosts::Figures>> vehicles; // those chosen, each with its figures
    VehicleCosts::Figures total;                                     // the chosen together
    std::vector<Month> months;                                       // every month the days touch, in order
    std::vector<Consumption> consumption;                            // in the order of the days
};

// The figures within the days (both included) of one vehicle, or of the whole fleet when none is named.
Report compute(const Input& input, const QDate& from, const QDate& to, std::optional<qint64> vehicle = {});

} // namespace FleetFigures
