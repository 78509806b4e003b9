#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class Tfdb;

// An employee's data on request (art. 15 GDPR: the person's right to a copy of their data): everything the
// registers hold about one employee — the employee's record, lateness, sick leave, leave, the personnel file by
// part with its employment history, the mileage log's trips they drove and their trips in their own car, the history
// of changes to those records, the documents kept with them and who looked at them — in one PDF, packed with the
// documents themselves in one ZIP file.
namespace EmployeeData
{

// The tables that hold an employee's data; the export reads every one of them.
QStringList tables();

// Why the login may not export an employee's data (empty when it may): on a server it must read every one of those
// tables and the access log.
QString refusal(const Tfdb& fdb);

// The records of one employee: the register rows that are theirs (table → the rows' keys), also the ones deleted
// since, which the history still holds.
struct Records {
    int64_t employeeKey = 0; // the register row
    qint64 id = 0;           // the employee's identifier, which their absences and trips name
    QString name;
    QHash<QString, QList<int64_t>> keys;
    // The (table, key) pairs, for the access log.
    QList<std::pair<QString, qint64>> all() const;
};

// The employee of that row of the register (its key), with the personnel file of the same name. Raises Error when
// several personnel files have that name: which is theirs the program cannot tell, and another person's must not go
// into the copy.
Records recordsOf(Tfdb& fdb, int64_t employeeKey);

// The records of the person of a personnel file (its key): the employee's of the same name with them, where the
// register has one.
QList<std::pair<QString, qint64>> recordsOfFile(Tfdb& fdb, int64_t fileKey);

// The PDF: the records' data as the registers hold them now, their history and who looked at them; `madeBy` and
// `when` head it.
QByteArray pdf(Tfdb& fdb, const Records& records, const QString& madeBy, const QDateTime& when);

// Records the export in the access log, then writes the ZIP (the PDF and the documents kept with the person's
// records, in the folder "dokumenty"), its owner's alone.
// Raises Error (nothing is written when the export cannot be recorded).
void exportTo(Tfdb& fdb, int64_t employeeKey, const QString& zipPath);

// The file name the export proposes: "Dane pracownika Nowak Anna 2026-12-16.zip".
QString suggestedName(const QString& name, const QDate& day);

} // namespace EmployeeData
