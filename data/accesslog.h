#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class Backend;
class Connection;

// Who looked at personal data: each opening of a personnel file, of an employee's sick leave (L4), of an attachment
// of the personnel registers and each export of an employee's data writes a row (when, who, from which desk, which
// record, whose, what was opened) before it is shown. An electronic personnel file must sit in a system that
// identifies who has access to it (§ 10 of the regulation of 10 December 2018 on employee documentation).
//
// On a server the program's logins write it only through a function that runs as the tables' owner and names the
// caller itself; they can neither read nor change the table. The owner reads it, and whoever the administrator lets
// (GRANT SELECT ON dostepy). On files the one desk keeps the same rows in the file of its registers.
namespace AccessLog
{

inline constexpr const char* table = "dostepy";

// The table in a file of the registers, made when missing.
QStringList fileStatements();
// The table, its index and the function that writes it, on a server; `schema` is where they live.
QStringList serverStatements(const QString& schema);
QString serverPreparedCheck();

// Whether the connection keeps an access log: a file of the personnel registers, or their server.
bool kept(Connection& connection);

// Records that `what` of the record `key` of `table` (the row's key) was opened, the record being `person`'s. Raises
// DbError when the row cannot be written: what it records must not be shown then.
void opened(Connection& connection, const QString& table, qint64 key, const QString& person, const QString& what);

// After a move of a file's registers to a server: the file's rows join the server's, as they were (in the
// transaction of the move, by the tables' owner). A file without the table has none.
void carry(Backend& file, Backend& server);

struct Entry {
    QDateTime when; // UTC
    QString who, desk;
    QString table;
    qint64 key = 0; // 0: not one record (a view of every employee's)
    QString person, what;
};

// The rows of these records (table and key), and with `everyone` also those of views of every employee's records,
// newest first. Raises DbError (on a server, refused to a login the administrator has not let read it).
QList<Entry> of(Connection& connection, const QList<std::pair<QString, qint64>>& records, bool everyone = false);

} // namespace AccessLog
