#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Dataset;

// The mileage log of a company vehicle whose VAT is deducted in full: art. 86a ust. 7 of the VAT act (ustawa z dnia
// 11 marca 2004 r. o podatku od towarów i usług) lists what it must hold, ust. 8 what the entry of a vehicle lent to
// someone who is not the taxpayer's employee holds. A log that lacks any of it voids the full deduction, so the
// rules of the log live here, in one place:
// - pkt 1: the vehicle's registration number; pkt 2: the days the log starts and ends;
// - pkt 3: the odometer on the first day, at the end of each settlement period and on the last day;
// - pkt 4: an entry for every use of the vehicle: its number in order, the date and purpose of the trip, the route
//   (from – to), the kilometres and the driver's name, confirmed by the taxpayer at the end of each period;
// - pkt 5: the kilometres driven at the end of each period and on the day the log ends;
// - ust. 8: a lent vehicle's entry: its number, the date and purpose of lending, the odometer when lent and when
//   returned, the kilometres, and the name of the person it was lent to.
// Readings chosen where the act reads two ways: the settlement period is the calendar month (a quarterly VAT payer's
// log is closed monthly all the same, which holds every figure a quarter needs); "the kilometres at the end of each
// period" are both the period's own and those since the log started — the printout gives the two.
namespace MileageLog
{

struct Header {
    QString plate;       // pkt 1
    QDate start;         // pkt 2
    qint64 startKm = -1; // pkt 3
    QDate end;           // pkt 2; invalid while the log goes on
    qint64 endKm = -1;   // pkt 3
};

struct Entry {
    int number = 0; // pkt 4 lit. a, ust. 8 pkt 1: in the order entered
    QDate date;     // of the trip, or of lending
    QString purpose;
    QString from, to;           // the route; none for a lent vehicle
    qint64 km = 0;              // driven
    QString driver;             // who drove, or whom the vehicle was lent to
    bool lent = false;          // ust. 8
    qint64 out = -1, back = -1; // a lent vehicle's odometer when lent and when returned
    int corrects = 0;           // the number of the entry this one corrects (0: none)
};

struct Period {
    QString month;       // "2026-01"
    qint64 endKm = -1;   // pkt 3: the odometer at its end
    qint64 km = 0;       // pkt 5: the kilometres of the period
    QDate closed;        // the day it was closed and its entries confirmed
    QString confirmedBy; // the taxpayer, or who confirms for the taxpayer
};

QString monthOf(const QDate& day); // "2026-01"
QDate lastDay(const QString& month);

// The entries as they stand after their corrections: a correction takes the place of the entry it corrects (the
// last one when there are several); in the order of their numbers.
std::vector<Entry> effective(const std::vector<Entry>& entries);

// The next entry's number.
int nextNumber(const std::vector<Entry>& entries);

// Whether the month's period is closed.
bool isClosed(const std::vector<Period>& periods, const QString& month);

// What is wrong with an entry before it is posted, in words for the user; empty when nothing is. A closed
// period's entries stay as they are: a new entry there must be a correction, which names an entry of that period.
QString entryProblem(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods,
                     const Entry& entry);
// Why an entry may not be changed or deleted (its period is closed; only the last may be deleted); empty: it may.
QString changeProblem(const std::vector<Entry>& entries, const std::vector<Period>& periods, const Entry& entry,
                      bool deleting);

// The period that may be closed next: the month after the last closed one, or the log's first.
QString nextToClose(const Header& header, const std::vector<Period>& periods);
// The kilometres of the month's entries (after corrections).
qint64 monthKm(const std::vector<Entry>& entries, const QString& month);
// The odometer at the start of a month: the end of the period before it, or the log's start.
qint64 startKmOf(const Header& header, const std::vector<Period>& periods, const QString& month);

// Closing the next period at that odometer reading: the period as it will be stored, or the refusal naming the
// difference between the entries' kilometres and the odometer's.
struct Closing {
    std::optional<Period> period;
    QString problem;
};
Closing close(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods, qint64 endKm,
              const QDate& today, const QString& confirmedBy);

// Each closed period checked again with the entries as corrected: what no longer adds up (empty: all do).
QStringList closedProblems(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods);

// Ending the log on a day at an odometer reading: every period up to it closed, the reading not below the last.
QString endProblem(const Header& header, const std::vector<Entry>& entries, const std::vector<Period>& periods);

// The vehicle's log as the datasets hold it (the rows they show).
Header headerOf(const Dataset& logs, qint64 vehicle);
std::vector<Entry> entriesOf(const Dataset& trips, qint64 vehicle);
std::vector<Period> periodsOf(const Dataset& periods, qint64 vehicle);

QString km(qint64 km); // "1 250 km"

} // namespace MileageLog
