#pragma once

#include "leaverules.h"

#include <QHash>
#include <QVariant>
#include <vector>

class Connection;
class Dataset;
class Tfdb;

// The leave rules over the registers' rows: an employee of the register with the personnel file of the same name.
namespace LeaveRegister
{

QDate dateOf(const QVariant& value);
bool isOnDemand(const QVariant& kind);
// A row of the vacation list: its dates and the kind its "RODZAJ" names.
LeaveRules::Entry entryOf(const QVariant& first, const QVariant& last, const QVariant& kind);

// The employment history of every personnel file, by the file's identifier (none where the login may not read it).
QHash<qint64, QList<LeaveRules::Span>> readHistory(Tfdb& fdb);

// The employee of a row of the register (joining date, contract end, part of a full time) with the history and
// education of the one personnel file of the same name; `note` says why no file is counted.
LeaveRules::Employee employee(const Dataset& staff, int row, const Dataset& files,
                              const QHash<qint64, QList<LeaveRules::Span>>& history, QString* note);

// An employee of the register with their leave, absences and sick leaves, read aside from the data module's
// datasets (which a window may have narrowed). A register the login may not read (the sick leave without
// rendo_zdrowie) is counted as empty.
struct Staff {
    qint64 id = 0;
    QString name;
    LeaveRules::Employee employee;
    QList<LeaveRules::Entry> entries;
    QList<LeaveRules::Span> sick;
};
std::vector<Staff> readStaff(Tfdb& fdb);

// Of every employee with a joining date: last year's leave still left this year, in whole days (the older days
// used first), which is to be granted by 30 September.
QHash<qint64, int> carriedLeft(Tfdb& fdb, const QDate& today);

} // namespace LeaveRegister
