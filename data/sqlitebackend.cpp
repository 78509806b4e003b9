/*
 * Reads tables and writes rows over one SQLite connection, with the rowid as the key of a row. A
 * read steps a prepared select whose first column is the rowid; the other columns become tagged
 * 64-bit cells, with text kept in a shared arena. Writes build the SQL from quoted names and bind
 * the values to placeholders, so no value becomes part of the SQL. Rows have no version here: it
 * comes back as 0 and is ignored when passed in. Failed prepares and steps throw SQLite's own
 * message, except that run() returns it and sizeOf() answers zeros.
 */
#include "sqlitebackend.h"

#include "bulkinsert.h"
#include "dberror.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace
{

// Keeps the bits of a double unchanged in a 64-bit cell; memcpy does this without the undefined
// behaviour of a pointer cast.
uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Steps one select row by row. Column 0 must be the rowid, which goes out as the key; the cells
// start at column 1. The connection is borrowed and has to outlive the reader.
class Reader final : public TableReader
{
public:
    Reader(sqlite3* db, const QByteArray& sql, int64_t key = 0, bool bindKey = false) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        if (bindKey)
            sqlite3_bind_int64(m_stmt, 1, key);
        // The rowid is not counted: a table of three columns gives four in the statement and an
        // m_count of 3.
        m_count = sqlite3_column_count(m_stmt) - 1;
        m_columns.reserve(static_cast<size_t>(m_count));
        for (int c = 1; c <= m_count; ++c)
            m_columns.push_back({QString::fromUtf8(sqlite3_column_name(m_stmt, c)),
                                 fieldTypeFromDeclaration(sqlite3_column_decltype(m_stmt, c))});
    }
    ~Reader() override { sqlite3_finalize(m_stmt); }

    // Fills one row, or returns false after the last. Without `at` the cells are appended; with it
    // they overwrite those from that index on.
    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        key = sqlite3_column_int64(m_stmt, 0);
        version = 0;
        for (int c = 1; c <= m_count; ++c) {
            size_t i;
            if (at) {
                // With *at 12, column 1 goes to cell 12 and column 3 to cell 14.
                i = *at + static_cast<size_t>(c - 1);
            } else {
                i = into.cells.size();
                into.cells.push_back(0);
                into.tags.push_back(RowStorage::TagNull);
            }
            // read() grows only the arena, so the references to the cell and its tag stay valid
            // while it runs.
            read(c, into, into.cells[i], into.tags[i]);
        }
        return true;
    }

private:
    // Inlined: a table is read cell by cell.
    [[gnu::always_inline]] inline void read(int column, RowStorage& into, uint64_t& cell, uint8_t& tag)
    {
        // This is the type of the stored value, not of the declared column: SQLite can hold text
        // in a column declared as a number, so each cell carries its own tag.
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            cell = static_cast<uint64_t>(sqlite3_column_int64(m_stmt, column));
            tag = RowStorage::TagInt;
            return;
        case SQLITE_FLOAT:
            cell = doubleBits(sqlite3_column_double(m_stmt, column));
            tag = RowStorage::TagReal;
            return;
        case SQLITE_NULL:
            cell = 0;
            tag = RowStorage::TagNull;
            return;
        default: {
            // Text and blobs both end here. For a value of no bytes sqlite3_column_blob gives
            // null, hence the empty string in the append below.
            const auto* text = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            const auto size = static_cast<uint64_t>(sqlite3_column_bytes(m_stmt, column));
            // Offset and length share one cell, 32 bits each, so the arena must not outgrow 32
            // bits.
            if (into.arena.size() + size > UINT32_MAX)
                throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
            // A text of 3 bytes added to an arena of 10 gives (10 << 32) | 3. The offset has to be
            // taken before the append moves the arena's end.
            cell = (static_cast<uint64_t>(into.arena.size()) << 32) | size;
            tag = RowStorage::TagText;
            into.arena.append(text ? text : "", size);
        }
        }
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_count = 0;
};

// Finalizes its statement on leaving the scope, also when an exception is thrown. Finalizing null
// does nothing, so a failed prepare needs no special case.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Slots count from 1. SQLITE_TRANSIENT makes SQLite copy the text, because Value::s only borrows
// its bytes.
void bind(sqlite3_stmt* stmt, int slot, const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Int:
        sqlite3_bind_int64(stmt, slot, v.i);
        break;
    case Value::Kind::Real:
        sqlite3_bind_double(stmt, slot, v.d);
        break;
    case Value::Kind::Text:
        sqlite3_bind_text(stmt, slot, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(stmt, slot);
    }
}

} // namespace

void SqliteBackend::exec(const QString& sql)
{
    if (const auto failed = run(sql.toUtf8().constData()))
        throw DbError(*failed);
}

std::optional<QString> SqliteBackend::run(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return std::nullopt;
    // sqlite3_exec allocates the message, so it is copied first and then released with
    // sqlite3_free; if there is none, the connection's last error is used.
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return text;
}

bool SqliteBackend::inTransaction() const
{
    // Autocommit is off from BEGIN until COMMIT or ROLLBACK, so this also sees a transaction begun
    // by plain SQL through exec().
    return !sqlite3_get_autocommit(m_db);
}

std::unique_ptr<TableReader> SqliteBackend::readTable(const QString& table)
{
    // The rowid stands ahead of * because Reader takes the key from column 0. A column declared
    // INTEGER PRIMARY KEY therefore comes twice, as the key and as a cell.
    return std::make_unique<Reader>(m_db,
                                    QStringLiteral("select rowid, * from %1").arg(quotedIdentifier(table)).toUtf8());
}

std::unique_ptr<TableReader> SqliteBackend::readRow(const QString& table, int64_t key)
{
    // When no row has the key, the first next() returns false.
    return std::make_unique<Reader>(
        m_db, QStringLiteral("select rowid, * from %1 where rowid=?").arg(quotedIdentifier(table)).toUtf8(), key, true);
}

// From the table's largest rowid and the file's size, so reading does not copy the storage over and over.
std::pair<int64_t, int64_t> SqliteBackend::sizeOf(const QString& table)
{
    Statement s;
    // Both numbers are rough: rowids may have gaps, and the file holds every table. An empty table
    // gives NULL for max(rowid), which is read as 0.
    const QByteArray sql = QStringLiteral("select max(rowid), (select page_count * page_size from pragma_page_count, "
                                          "pragma_page_size) from %1")
                               .arg(quotedIdentifier(table))
                               .toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(s.stmt) != SQLITE_ROW)
        return {0, 0};
    return {sqlite3_column_int64(s.stmt, 0), sqlite3_column_int64(s.stmt, 1)};
}

Backend::Written SqliteBackend::insertRow(const QString& table, const QStringList& columns,
                                          const std::vector<Value>& values)
{
    QStringList names, marks;
    for (const QString& column : columns) {
        names << quotedIdentifier(column);
        marks << QStringLiteral("?");
    }
    // Without columns the list form would read "() VALUES ()", which SQLite does not accept;
    // DEFAULT VALUES adds a row of defaults instead.
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedIdentifier(table))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Statement s;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    for (size_t i = 0; i < values.size(); ++i)
        bind(s.stmt, static_cast<int>(i) + 1, values[i]);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // The connection remembers only its latest insert, so the rowid is read before another can
    // run.
    return {true, sqlite3_last_insert_rowid(m_db), 0};
}

Backend::Written SqliteBackend::updateRow(const QString& table, int64_t key, int64_t, const QStringList& columns,
                                          const std::vector<Value>& values)
{
    QStringList sets;
    for (const QString& column : columns)
        sets << quotedIdentifier(column) + QStringLiteral("=?");
    const QByteArray utf8 = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                .arg(quotedIdentifier(table), sets.join(QLatin1Char(',')))
                                .toUtf8();
    Statement s;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    int slot = 1;
    for (const Value& v : values)
        bind(s.stmt, slot++, v);
    // The loop leaves slot one past the values: two columns take slots 1 and 2, and the rowid
    // takes 3.
    sqlite3_bind_int64(s.stmt, slot, key);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return {true, key, 0};
}

bool SqliteBackend::deleteRow(const QString& table, int64_t key, int64_t)
{
    Statement s;
    const QByteArray utf8 = QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quotedIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_bind_int64(s.stmt, 1, key);
    // A rowid that is not in the table also ends in SQLITE_DONE, so true means that the statement
    // ran.
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return true;
}

// One statement prepared once and stepped per row.
void SqliteBackend::insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                               const std::function<QStringView(qsizetype row, int column)>& value)
{
    QStringList names, marks;
    for (const QString& c : columns) {
        names << quotedIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    Statement s;
    // Row -1 says that the statement itself was refused, before any row was tried.
    if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw BulkInsertError(QString::fromUtf8(sqlite3_errmsg(m_db)), -1);
    QByteArray utf8;
    for (qsizetype r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QStringView text = value(r, c);
            // Empty text is stored as NULL, not as an empty string.
            if (text.isEmpty()) {
                sqlite3_bind_null(s.stmt, c + 1);
            } else {
                utf8 = text.toUtf8();
                // Numbers are bound as text too; a column with numeric affinity turns "12" into a
                // number. SQLite must copy the bytes, as utf8 is filled again for the next column
                // before the row is stepped.
                sqlite3_bind_text(s.stmt, c + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        // No transaction is opened here, so the rows stored before a failing one are for the
        // caller to keep or roll back.
        if (sqlite3_step(s.stmt) != SQLITE_DONE)
            throw BulkInsertError(QString::fromUtf8(sqlite3_errmsg(m_db)), r);
        // A stepped statement must be reset before its slots can be bound again.
        sqlite3_reset(s.stmt);
    }
}

bool SqliteBackend::hasRows(const QString& table)
{
    Statement s;
    const QByteArray sql = QStringLiteral("select 1 from %1 limit 1").arg(quotedIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // SQLITE_DONE means an empty table, not an error. The limit stops the search at the first row,
    // however large the table.
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return rc == SQLITE_ROW;
}

// Looks for known words in the declared type, in any case, and the first match wins: DATETIME and
// TIMESTAMP give a date, BIGINT an integer, VARCHAR(20) text, DOUBLE a real. A missing or unknown
// declaration gives Text.
FieldType fieldTypeFromDeclaration(const QByteArray& declared)
{
    const QByteArray d = declared.toUpper();
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::Date;
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return FieldType::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") ||
        d.contains("DECIMAL"))
        return FieldType::Real;
    return FieldType::Text;
}
