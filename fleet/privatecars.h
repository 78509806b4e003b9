#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Dataset;

// "Kilometrówka": what the employer refunds an employee who uses a vehicle of his own for the firm's business.
// Rozporządzenie Ministra Infrastruktury z dnia 25 marca 2002 r. w sprawie warunków ustalania oraz sposobu
// dokonywania zwrotu kosztów używania do celów służbowych samochodów osobowych, motocykli i motorowerów niebędących
// własnością pracodawcy (Dz.U. Nr 27, poz. 271), § 2: the refund is the kilometres driven times the rate per
// kilometre, which may not exceed the rates of § 2 pkt 1 and 2 — by engine size for a car (up to 900 cm³, above it),
// then a motorcycle and a moped. Each regulation that changes them is a row of rates() with the day it applies from.
// Readings chosen where the text reads two ways or leaves a choice: the rate is the highest the regulation allows
// (an employer may agree a lower one); the rate is the one in force on the day of the trip; the month's refund is
// the kilometres at each rate summed over the month, times the rate, rounded to the grosz once (not trip by trip).
// Local trips' monthly limits of kilometres (§ 3) are not reckoned here.
namespace PrivateCars
{

enum class Vehicle { SmallCar, LargeCar, Motorcycle, Moped };

// A regulation's rates, in ten-thousandths of a złoty per kilometre (the 2007 ones had four decimals).
struct Rates {
    QDate from; // the day the regulation's rates apply from
    int smallCar, largeCar, motorcycle, moped;
    const char* source; // the regulation that set them
};
const std::vector<Rates>& rates();

// The rate on a day (nothing before the first regulation known), from the given table.
std::optional<int> rate(Vehicle vehicle, const QDate& day, const std::vector<Rates>& table = rates());

// The kind of a vehicle as an entry names it ("samochód", "motocykl", "motorower") and its engine in cm³: a car of
// up to 900 cm³ is the small one; nothing for a car without its engine size or a kind not known.
std::optional<Vehicle> vehicleOf(const QString& kind, int cubicCentimetres);
QString kindName(Vehicle vehicle); // "samochód osobowy o pojemności skokowej silnika do 900 cm³", …
const QStringList& kinds();        // the names entries use

struct Trip {
    qint64 employee = 0;
    QString name; // the employee
    QString plate;
    QString kind;
    int engine = 0; // cm³
    QDate date;
    QString from, to, purpose;
    qint64 km = 0;
};
std::vector<Trip> tripsOf(const Dataset& trips);

// A month's refund of one employee: kilometres and amount at each rate, and together.
struct Line {
    Vehicle vehicle;
    int rate; // ten-thousandths of a złoty per km
    qint64 km = 0;
    qint64 grosze = 0;
};
struct Month {
    std::vector<Line> lines;
    qint64 km = 0, grosze = 0;
    QStringList problems; // trips no rate could be found for, named
};
Month month(const std::vector<Trip>& trips, qint64 employee, const QDate& anyDayOfMonth,
            const std::vector<Rates>& table = rates());

QString rateText(int rate); // "1,15 zł", "0,8358 zł"

} // namespace PrivateCars
