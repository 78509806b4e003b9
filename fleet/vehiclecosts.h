#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Dataset;
class TableRows;

// What a vehicle costs and how much fuel it burns: the reckoning behind the card's page "Koszty" and the fleet's
// figures. Amounts are kept in grosze, so that sums of many entries come out to the grosz.
namespace VehicleCosts
{

// The kinds of cost, in the order the choosers list them.
const QStringList& kinds();
inline QString fuelKind()
{
    return QStringLiteral("paliwo");
}
inline QString serviceKind()
{
    return QStringLiteral("serwis");
}

struct Entry {
    qint64 vehicle = 0;
    QDate date;
    qint64 odometer = -1; // -1: not read
    QString kind;
    QString scope;                      // of a service: what was done ("Olej"), the name of its interval
    qint64 net = 0, vat = 0, gross = 0; // grosze
    double litres = 0;
    bool full = false;   // "pełny bak": the tank was filled to the brim
    bool missed = false; // "pominięte tankowanie": a fill before this one was not recorded
    bool policy = false; // a policy's or vignette's premium, counted from its own table
};

// The entries of the cost table as its dataset holds them (every row it shows), in no particular order.
std::vector<Entry> entries(const Dataset& costs);
std::vector<Entry> entries(const TableRows& costs);

// The premiums of the policies and vignettes tied to vehicles, each a cost of the day its policy starts (a year
// before the day it is valid until): insurance for OC, AC and NW, a fee for a vignette. The value is gross and,
// insurance being free of VAT, net too. The datasets in the order of policyTables().
std::vector<Entry> premiums(const std::array<const Dataset*, 4>& policies);

// A stretch from one full tank to the next: the fuel of every fill after the first full one up to and including
// the next full one was burnt over the odometer difference between the two.
struct Span {
    QDate from, to;
    qint64 startKm = 0, endKm = 0;
    double litres = 0;
    qint64 km() const { return endKm - startKm; }
    double per100() const { return km() > 0 ? litres * 100.0 / double(km()) : 0.0; }
};

// The full-to-full spans of one vehicle's fuel entries, in the order driven. A fill without an odometer reading,
// or one marked as following a missed fill, breaks the span in progress (its fuel is not known whole); a full
// fill so marked starts the next span. Fills before the first full one belong to no span.
std::vector<Span> fuelSpans(std::vector<Entry> fuel);

// An odometer reading of a vehicle.
struct Reading {
    QDate date;
    qint64 km = 0;
};

// The kilometres driven from the first day to the last (both included): the last reading up to the last day
// less the last reading before the first day, or, when there is none before it, less the first reading within.
// Readings may come in any order; none within the days: 0.
qint64 distance(std::vector<Reading> readings, const QDate& from, const QDate& to);

// A vehicle's readings in the order of the days, for many distances asked of the same readings.
class Odometer
{
public:
    explicit Odometer(std::vector<Reading> readings);
    // As distance() above.
    qint64 distance(const QDate& from, const QDate& to) const;

private:
    std::vector<Reading> m_sorted;
    std::vector<qint64> m_highest; // the highest reading up to each one
};

// What one vehicle, or several together, cost within some days.
struct Figures {
    qint64 net = 0, vat = 0, gross = 0; // grosze
    QMap<QString, qint64> grossByKind;  // grosze, by kind
    qint64 km = 0;                      // distance driven
    double spanLitres = 0;              // the fuel of the full-to-full spans ending within the days
    qint64 spanKm = 0;                  // and their kilometres
    double litres = 0;                  // every litre bought

    // Litres per 100 km over the full-to-full spans; nothing without one.
    std::optional<double> per100() const;
    // Gross and net złoty per kilometre driven; nothing without a distance.
    std::optional<double> grossPerKm() const;
    std::optional<double> netPerKm() const;
    Figures& operator+=(const Figures& other);
};

// One vehicle's figures within the days (both included), from its entries and its odometer readings (those of
// the entries are taken too).
Figures figures(const std::vector<Entry>& vehicleEntries, std::vector<Reading> readings, const QDate& from,
                const QDate& to);

// The same from what was reckoned of the vehicle once: its odometer and its full-to-full spans.
Figures figures(const std::vector<Entry>& vehicleEntries, const Odometer& odometer, const std::vector<Span>& spans,
                const QDate& from, const QDate& to);

// The readings the entries hold.
std::vector<Reading> readingsOf(const std::vector<Entry>& vehicleEntries);

// Kilometres as people write them: "184200", "184 200", "184 200 km"; -1 for nothing typed; nothing for anything
// else.
std::optional<qint64> parseKilometresText(QString text);
// A decimal as a Polish reader writes it ("45,5", "45.5"), at most three places; a null QVariant for nothing typed;
// nothing for anything else.
std::optional<QVariant> parseDecimalText(QString text);

// Złoty in grosze from a stored amount; and back, for a field.
qint64 grosze(double zloty);
QString zloty(qint64 grosze); // "1 234,50 zł"

} // namespace VehicleCosts

inline std::optional<qint64> parseKilometres(const QString& text)
{
    return VehicleCosts::parseKilometresText(text);
}
inline std::optional<QVariant> parseDecimal(const QString& text)
{
    return VehicleCosts::parseDecimalText(text);
}
