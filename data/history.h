#pragma once

#include "connection.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Every change of a register, kept beside it: who changed which record when, and each changed column as it was
// and as it became. On a server the server writes it (triggers on the register tables), so a change made with psql
// is recorded too, and the program's logins may add to it and read it, never change or delete it; in a file the
// program's own connection writes it in the transaction of the change. Undo, the bin and bringing a deleted
// record back are changes built from it and recorded like any other.
//
// Two tables: historia_zdarzenia, one row an event (a transaction, or the writes of one user action together:
// when, who, from which desk, what it was when the program says so), and historia, one row a changed record
// (the table, the record's key, the operation and the changes as JSON: {"column": value} for a record added or
// deleted, {"column": [was, is]} for one changed).
namespace History
{

enum class Operation { Added, Changed, Deleted, Restored };

// The register tables of a kind of database whose changes are recorded.
QStringList recordedTables(Connection::Schema schema);

// The history's own tables in a file, made when missing.
QStringList fileStatements();
// Its tables, functions and the triggers of each recorded table on a server, made when missing; `schema` is the
// server schema they live in, which the functions keep to.
QStringList serverStatements(const QStringList& tables, const QString& schema);
// Whether a server holds all of it already.
QString serverPreparedCheck(const QStringList& tables);

// Starts recording the changes a live file connection makes to its registers. Called again after a table gained a
// column, so that the new column is recorded too.
void recordChanges(Connection& connection);

// The person and the desk a file's changes are recorded under: the operating system's login and the computer.
QString currentLogin();
QString currentDesk();

struct Change {
    qint64 id = 0;    // the history row; 0 for an event without rows
    qint64 event = 0; // the event it belongs to
    QDateTime when;   // UTC
    QString who, desk;
    QString description; // the event's, when the program gave one
    QString kind;        // the event's kind: empty, or "import", "przywrocenie", "przeniesienie", "cofniecie", "kosz"
    qint64 undoes = 0;   // the event an undo took back
    QString table;
    qint64 key = 0;
    Operation operation = Operation::Changed;
    QJsonObject changes;

    // For a change: each changed column's value before and after (null where there was none).
    QJsonValue before(const QString& column) const;
    QJsonValue after(const QString& column) const;
    QStringList columns() const { return changes.keys(); }
};

// A record's changes, newest first.
QList<Change> ofRecord(Connection& connection, const QString& table, qint64 key);

// A register's changes (every recorded table when `tables` is empty), newest first, narrowed as asked; at most
// `limit` rows.
struct Filter {
    QStringList tables;
    QString who;    // exactly this login
    QString column; // changes touching this column
    QDate from, to; // local days, both ends counted
    int limit = 10000;
};
QList<Change> ofRegister(Connection& connection, const Filter& filter);

// What the history knows a record held after its last change: the values it was added (or deleted) with and every
// change since.
QJsonObject lastValues(Connection& connection, const QString& table, qint64 key);

// The changes of one event, in the order they were made.
QList<Change> ofEvent(Connection& connection, qint64 event);

// The events that changed no record, which the program recorded to tell what it did (a restore, a move, the bin
// emptied), newest first.
QList<Change> events(Connection& connection, int limit = 1000);

// A user's action: every transaction on these connections from construction to destruction goes to one event per
// connection, described so.
class Action
{
public:
    explicit Action(const std::vector<Connection*>& connections, const QString& description = {},
                    const QString& kind = {}, qint64 undoes = 0);
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Ends the action now; the event on that connection (0: the action changed nothing there).
    qint64 finish(Connection& connection);

private:
    struct Part {
        Connection* connection;
        qint64 event = -1; // -1: not finished yet
    };
    QString m_token;
    std::vector<Part> m_parts;
};

// An event without changed records of its own (an import's counts, a restore, a move, the bin emptied).
qint64 recordEvent(Connection& connection, const QString& description, const QString& kind);

// Takes an event back: each record it added is deleted, each it changed gets its earlier values, each it deleted
// comes back with its key. Refused with the reason (DbError), changing nothing, when one of its records was
// changed since (on a server: by another desk, too). Recorded as an event of its own; returns the tables it wrote.
QStringList undo(Connection& connection, qint64 event);

// The bin: every record deleted since the bin was last emptied and not brought back since, newest first.
QList<Change> bin(Connection& connection);
// Brings a deleted record back with its key and values, together with the records its deletion took with it (the
// other deletions of the same event); refused with the reason when its key is in use again. Returns the tables.
QStringList restore(Connection& connection, qint64 historyRow);
// Empties the bin: its records are no longer offered, and that it was emptied is recorded.
void emptyBin(Connection& connection);

// Copies the history of these register tables from one store to another (a move to a server, a server's backup
// into files, a backup's files back onto a server), after what the target holds: events and rows are numbered on
// from the target's highest, so that two files' histories go into one server's side by side. With
// `eventsWithoutRows`, also the events that changed no record (an import's counts, the bin emptied). A server
// target is made ready by its connection; a file target gets the history's tables.
void carry(Backend& from, Backend& to, const QStringList& tables, bool eventsWithoutRows);

// While the transaction under way lasts, the rows the owner of the tables copies (a move, a restore) are not
// recorded one by one: the copy is told as one event. On a server only; a file copy is not recorded anyway.
void copyingUnrecorded(Backend& backend);

} // namespace History
