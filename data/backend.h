#pragma once

#include "dberror.h"
#include "value.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class FieldType { Integer, Real, Date, Text };

// How a dataset keeps its rows: a cell per column (an integer, a double's bits, or an offset and a length into
// the arena), a tag per cell, text as UTF-8 in one arena.
struct RowStorage {
    enum Tag : uint8_t { TagNull, TagInt, TagReal, TagText };
    std::vector<uint64_t> cells;
    std::vector<uint8_t> tags;
    std::string arena;
};

// What another desk changed in a table, as the server's announcement names it.
struct TableChange {
    enum class Kind {
        Rows,  // the rows named below
        Since, // more than an announcement names: what changed since the desk's last complete read
        Whole  // what the history cannot tell (a table emptied, a copy unrecorded): the whole table
    };
    QString table; // empty: every table (the connection was lost, and with it what was announced meanwhile)
    Kind kind = Kind::Rows;
    std::vector<std::pair<int64_t, int64_t>> written; // key and version of each row added or changed
    std::vector<int64_t> deleted;
};

struct TableColumn {
    QString name;
    FieldType type;
};

// Reads the rows of one table in order, each with its key and version.
class TableReader
{
public:
    virtual ~TableReader() = default;
    const std::vector<TableColumn>& columns() const { return m_columns; }
    // Appends the next row's cells to the storage (or writes them at `at` when given); false when there is none.
    // Raises DbError with the engine's text.
    virtual bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at = std::nullopt) = 0;

protected:
    std::vector<TableColumn> m_columns;
};

// What a connection speaks: SQLite in a file, or PostgreSQL on a server. A row is known by its key (SQLite's
// rowid; a key column on the server) and its version (nothing in a file, which one process holds; on the server
// a value that changes with every write, so that a row another desk changed is refused, never overwritten).
class Backend
{
public:
    virtual ~Backend() = default;

    // Statements that return no rows; raise DbError with the engine's text.
    virtual void exec(const QString& sql) = 0;
    // The same for transaction control inside an apply: the engine's text, or nothing.
    virtual std::optional<QString> run(const char* sql) = 0;
    virtual bool inTransaction() const = 0;

    virtual std::unique_ptr<TableReader> readTable(const QString& table) = 0;
    // The one row of that key, or no row.
    virtual std::unique_ptr<TableReader> readRow(const QString& table, int64_t key) = 0;
    // The rows of these keys, in key order, in one statement (a key without a row is gone); nothing where the
    // store cannot, and the table is read whole instead.
    virtual std::unique_ptr<TableReader> readRows(const QString& table, const std::vector<int64_t>& keys)
    {
        Q_UNUSED(table);
        Q_UNUSED(keys);
        return nullptr;
    }
    // A mark of what the store holds now, taken before a table is read whole; empty where the store keeps no record
    // of its changes.
    virtual QString changeMark() { return {}; }
    // The keys of the rows of a table added, changed or deleted since the mark, which becomes the mark of now;
    // nothing when the store cannot tell (the table is then read whole).
    virtual std::optional<std::vector<int64_t>> changedSince(const QString& table, QString& mark)
    {
        Q_UNUSED(table);
        Q_UNUSED(mark);
        return std::nullopt;
    }
    // Rough sizes of a table, for reserving storage: rows and bytes.
    virtual std::pair<int64_t, int64_t> sizeOf(const QString& table) = 0;
    // Whether the table holds any row at all (exactly).
    virtual bool hasRows(const QString& table) = 0;

    struct Written {
        bool applied = true; // false: the row is gone or changed since it was read
        int64_t key = 0;
        int64_t version = 0;
    };
    // Raise DbError when the engine refuses the values.
    virtual Written insertRow(const QString& table, const QStringList& columns, const std::vector<Value>& values) = 0;
    // A row put back with the key it had (a record brought back from the history, a register copied with its keys,
    // so that its history still names it).
    virtual Written insertKeyed(const QString& table, int64_t key, const QStringList& columns,
                                const std::vector<Value>& values) = 0;
    // After rows were put in with their keys: the keys handed out from now on come after them.
    virtual void keysCopied(const QString& table) { Q_UNUSED(table); }
    // The rows of a query, each value as text (a null QString for NULL); the parameters are bound as text, in order
    // ("?" in a file, "$1"… on a server). Raises DbError with the engine's text.
    virtual QList<QStringList> select(const QString& sql, const QStringList& params = {}) = 0;
    // The first column of a query's rows as whole numbers (0 for NULL): a register's keys without a text for each.
    virtual std::vector<int64_t> selectIntegers(const QString& sql, const QStringList& params = {})
    {
        std::vector<int64_t> values;
        const QList<QStringList> rows = select(sql, params);
        values.reserve(static_cast<size_t>(rows.size()));
        for (const QStringList& r : rows)
            values.push_back(r.value(0).toLongLong());
        return values;
    }
    // The same with parameters and cells as bytes, for documents' content: a parameter marked `blob` is bound as a
    // BLOB (bytea on a server), any other as text; a BLOB's or bytea's cell comes back as its bytes, any other as its
    // text, NULL as a null QByteArray. Raises DbError with the engine's text.
    struct Bytes {
        QByteArray bytes;
        bool blob = false;
    };
    virtual QList<QList<QByteArray>> selectBytes(const QString& sql, const std::vector<Bytes>& params) = 0;
    virtual Written updateRow(const QString& table, int64_t key, int64_t version, const QStringList& columns,
                              const std::vector<Value>& values) = 0;
    virtual bool deleteRow(const QString& table, int64_t key, int64_t version) = 0;
    // Adds many rows to one table inside the transaction the caller began, each value the text to be stored
    // (empty: NULL), read one at a time so that a long file is never copied whole. Raises BulkInsertError
    // (bulkinsert.h) naming the row the engine refused, -1 when it named none.
    virtual void insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                            const std::function<QStringView(qsizetype row, int column)>& value) = 0;

    // Takes the next identifier from the counter table and advances it, in one step; nothing where the file's
    // one user reads and advances it in two.
    virtual std::optional<int64_t> takeNextId() { return std::nullopt; }

    // The history's grouping of writes into events. From beginAction() to endAction() every transaction's changes go
    // to one event (one "Cofnij" takes them all back), made at the first change and described so; endAction()
    // says which (0: nothing was changed). Outside an action each transaction is an event of its own.
    virtual void beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes) = 0;
    virtual int64_t endAction(const QString& token) = 0;
    // Rows inserted in the transaction under way are recorded as brought back, not as added.
    virtual void markRestoring() = 0;

    // After a COMMIT whose answer was lost and whose outcome could not be learned then: a token of that
    // transaction (empty after any other COMMIT), by which the outcome is asked once the server answers again.
    virtual QString uncertainCommit() const { return {}; }
    enum class Stored { Yes, No, Unknown };
    // Unknown: still no answer, with the reason in `why`.
    virtual Stored commitStored(const QString& token, QString* why)
    {
        Q_UNUSED(token);
        Q_UNUSED(why);
        return Stored::No;
    }
};

// Runs `work` in one transaction of `backend`: all of it stands, or none. Raises DbError.
template <typename Work> void inTransaction(Backend& backend, const Work& work)
{
    if (const auto failed = backend.run("BEGIN"))
        throw DbError(*failed);
    try {
        work();
    } catch (...) {
        backend.run("ROLLBACK");
        throw;
    }
    if (const auto failed = backend.run("COMMIT")) {
        backend.run("ROLLBACK");
        throw DbError(*failed);
    }
}

// A statement written with "?" for its parameters, as a server numbers them ("$1", "$2"…).
inline QString numberedParameters(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    for (const QChar c : sql)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out;
}

inline QString quotedIdentifier(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

FieldType fieldTypeFromDeclaration(const QByteArray& declared);
