#pragma once

#include "vehiclecosts.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Dataset;
class TableRows;

// Service by kilometres or by date, whichever comes first: a vehicle's intervals ("olej co 15 000 km lub
// 12 mies."), the next due point of each from the last service entry of its name, and the day it is expected.
namespace ServicePlan
{

struct Interval {
    qint64 vehicle = 0;
    QString name;        // "Olej": the scope a service entry names
    int everyKm = 0;     // 0: not by kilometres
    int everyMonths = 0; // 0: not by date
    // Fixed: the due points keep to the plan from the start (a service done early or late answers the point that
    // was due); sliding: each service done starts the interval anew.
    bool fixed = false;
    QDate startDate; // where the plan starts: the last service before the program knew of it, or the purchase
    qint64 startKm = -1;
};

struct Done {
    QDate date;
    qint64 km = -1; // -1: not read
};

struct Due {
    QDate date;     // invalid: not by date
    qint64 km = -1; // -1: not by kilometres
    bool known() const { return date.isValid() || km >= 0; }
};

// The next due point after the services done (in any order; those before the start do not count).
Due next(const Interval& interval, std::vector<Done> done);

// The kilometres a day over the readings of the last 90 days before today (over all of them when those span
// less than a week); nothing when no two readings a week apart are known.
std::optional<double> kmPerDay(std::vector<VehicleCosts::Reading> readings, const QDate& today);

struct Estimate {
    QDate date;         // whichever comes first: the due date, or the day the kilometres are expected
    qint64 kmLeft = -1; // to the due kilometres from the highest reading (negative: past them); -1: not by km
    bool byKm = false;  // the kilometres come first
};
// When the due point is reached, from the highest reading and the recent distance a day.
Estimate estimate(const Due& due, qint64 currentKm, std::optional<double> perDay, const QDate& today);

// "co 15 000 km lub 12 mies."
QString describe(const Interval& interval);

// The intervals of the table as its dataset shows them, and the services done of the cost entries (by vehicle
// and name, case and spaces aside).
std::vector<Interval> intervals(const Dataset& services);
std::vector<Interval> intervals(const TableRows& services);
std::vector<Done> doneOf(const std::vector<VehicleCosts::Entry>& vehicleEntries, const QString& name);

} // namespace ServicePlan
