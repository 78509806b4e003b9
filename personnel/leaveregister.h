#pragma once

#include "leaverules.h"

#include <QHash>
#include <QVariant>
#include <vector>

class Dataset;
class TableRows;
class Tfdb;

// The leave rules over the registers' rows: an employee of the register with the personnel file of the same name.
namespace LeaveRegister
{

QDate dateOf(const QVariant& value);
bool isOnDemand(const QVariant& kind);
// A row of the vacation list: its dates and the kind its "RODZAJ" names.
LeaveRules::Entry entryOf(const QVariant& first, const QVariant& last, const QVariant& kind);

// The employment history of every personnel file, by the file's identifier.
QHash<qint64, QList<LeaveRules::Span>> historyOf(const TableRows& employment);

// The employee of a row of the register (joining date, contract end, part of a full time) with the history and
// education of their personnel file: the one tied to them by key, or else the one of the same name tied to nobody;
// `note` says why no file is counted.
LeaveRules::Employee employee(const Dataset& staff, int row, const Dataset& files,
                              const QHash<qint64, QList<LeaveRules::Span>>& history, QString* note);

// The registers the leave is counted from, as they were at one moment (every row, whatever a window's filter):
// employees, personnel files, vacations, sick leaves and employment histories.
struct Registers {
    const TableRows& staff;
    const TableRows& files;
    const TableRows& leave;
    const TableRows& sick;
    const TableRows& employment;
};
// An employee of the register with their leave, absences and sick leaves.
struct Staff {
    qint64 id = 0;
    QString name;
    LeaveRules::Employee employee;
    QList<LeaveRules::Entry> entries;
    QList<LeaveRules::Span> sick;
};
// Every employee, each register gone through once: the personnel files by name, the leave, the sick leaves and the
// histories by whose they are, then the staff. Any thread.
std::vector<Staff> staffOf(const Registers& registers);
// The same of the data module's registers: the rows its datasets hold (nothing is read again), or where one is not
// open, its table as the store holds it; a register the login may not read counts as empty.
std::vector<Staff> readStaff(Tfdb& fdb);

// Of every employee with a joining date: last year's leave still left this year, in whole days (the older days
// used first), which is to be granted by 30 September. Counted on the machine's cores; any thread.
QHash<qint64, int> carriedLeft(const Registers& registers, const QDate& today);
QHash<qint64, int> carriedLeft(Tfdb& fdb, const QDate& today);

} // namespace LeaveRegister
