#pragma once

#include "dataset.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class Tfdb;

// A date the firm must act on: a vehicle's policy, vignette or inspection running out, an employee's contract
// ending or leave carried over from last year, a person's medical examination, health-and-safety training,
// driving licence or driver's qualification card running out.
struct Deadline {
    enum class Kind {
        Oc,
        Ac,
        Nw,
        Vignette,
        Inspection,
        ContractEnd,
        CarriedLeave, // the employee's leave from last year, to be used by 30 September
        Medical,      // of a personnel file from here on
        Safety,
        Licence,
        Qualification,
        Service,        // a vehicle's service interval, by kilometres or by date
        Retention,      // a personnel file kept long enough: to be handed over or destroyed
        PartE,          // a part E record (a sobriety check) past its year: to be removed from the file
        SaturdayHoliday // art. 130 § 2: a public holiday on a Saturday owes the staff another day off
    };
    Kind kind = Kind::Oc;
    qint64 id = 0;   // the vehicle's, the employee's or the personnel file's; a holiday's yyyymmdd
    QString subject; // which vehicle or whom: "Volkswagen Crafter (WE 4K217)", "Nowak Anna"
    QDate date;
    qint64 policy = 0; // of a policy or vignette: the key of the row the date is of (Dataset::rowKey); else 0
    // Of a service: its name ("Olej"), the kilometres left to it (negative: past them; -1: not by kilometres) and
    // what the date was reckoned from ("co 15 000 km lub 12 mies.; do 135 000 km, …").
    QString service{};
    qint64 kmLeft = -1;
    QString note{};

    bool isEmployee() const { return kind == Kind::ContractEnd || kind == Kind::CarriedLeave; }
    bool isPersonnelFile() const
    {
        return (kind >= Kind::Medical && kind <= Kind::Qualification) || kind == Kind::Retention || kind == Kind::PartE;
    }
    bool isHoliday() const { return kind == Kind::SaturdayHoliday; }
    bool isVehicle() const { return kind <= Kind::Inspection || kind == Kind::Service; }
    bool isPolicy() const { return kind < Kind::Inspection; }
    // Of a policy or vignette: its list on the vehicle card, in the order of policyTables().
    int policyList() const { return isPolicy() ? static_cast<int>(kind) : -1; }
    QString what() const; // "Polisa OC", "Badanie techniczne", "Koniec umowy", …
    // The same for the same vehicle or employee and the same kind of deadline, whatever its date: a calendar
    // that imports the deadlines again moves the event instead of adding a second one.
    QString uid() const;
    int daysLeft(const QDate& today) const { return static_cast<int>(today.daysTo(date)); }
    bool operator==(const Deadline&) const = default;
};

namespace Deadlines
{

inline constexpr int listedDays = 60; // the list shows what falls within these days, and everything overdue
inline constexpr int urgentDays = 14; // at start-up the list shows itself when anything falls within these

struct Found {
    std::vector<Deadline> all; // every known deadline, in no particular order
    int untiedPolicies = 0;    // policies of older files tied to no vehicle, which have no deadline here
    // What the list leaves out because the login may not read it (on a server): a sentence, or empty.
    QString unread;
};

struct Sources;
// How many of last year's leave days each employee (by id) has left this year; set where the leave is counted. Called
// on the thread that computes the deadlines.
using CarriedLeave = std::function<QHash<qint64, int>(const Sources& sources, const QDate& today)>;
void setCarriedLeave(CarriedLeave count);
// The personnel files' keeping and their part E records; set where the rules of keeping are. Called on the window's
// thread when the sources are taken.
using FileKeeping = std::function<std::vector<Deadline>(Tfdb& fdb)>;
void setFileKeeping(FileKeeping keeping);

// The registers the deadlines come from, as they were at one moment (every row, whatever a window's filter).
struct Sources {
    bool fleet = false; // the fleet's store is connected
    bool staff = false; // the staff's store
    TableRows cars, services, costs;
    std::array<TableRows, 4> policies; // in the order of policyTables()
    TableRows employees, files, leave, sick, employment;
    CarriedLeave carriedLeave;     // as set when they were taken
    std::vector<Deadline> keeping; // the personnel files' keeping, as FileKeeping gave it
    QString unread;                // what the login may not read, in words
};
// Taken on the window's thread: the rows the data module's datasets hold, nothing read again (a dataset that is not
// open has its table read from the store); a register the login may not read gives none. Raises DbError as a reading
// does.
Sources sources(Tfdb& fdb);
// Each vehicle's latest policy of each of the four kinds and its inspection, each employee's contract end and the
// leave left over from last year while some is, and the dated fields of each personnel file; each register gone
// through once. Columns an older file lacks give no deadlines. On any thread: nothing a window shows is touched.
Found compute(const Sources& sources, const QDate& today);
// Both at once, for today.
Found read(Tfdb& fdb);

// The public holidays falling on a Saturday from today to `days` ahead (art. 130 § 2), as deadlines.
std::vector<Deadline> saturdayHolidays(const QDate& today, int days = listedDays);

// The deadlines overdue or falling within the given days of today, soonest first.
std::vector<Deadline> due(const std::vector<Deadline>& all, const QDate& today, int days = listedDays);
// Everything in one order, soonest first: what a calendar receives.
std::vector<Deadline> sorted(std::vector<Deadline> all);
bool anyUrgent(const std::vector<Deadline>& deadlines, const QDate& today);

// "dziś", "za 1 dzień", "za 5 dni", "od 1 dnia po terminie", "od 3 dni po terminie".
QString remaining(int daysLeft);
// The same for a deadline; a service by kilometres also tells the kilometres: "za 12 dni, ok. 540 km".
QString remaining(const Deadline& deadline, const QDate& today);
// "Volkswagen Crafter (WE 4K217)"; a vehicle without make, type and plate is named by its number.
QString vehicleName(const QString& make, const QString& type, const QString& plate, qint64 id);

} // namespace Deadlines
