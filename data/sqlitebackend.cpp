#include "sqlitebackend.h"

#include "bulkinsert.h"
#include "dberror.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace
{

uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

class Reader final : public TableReader
{
public:
    Reader(sqlite3* db, const QByteArray& sql, int64_t key = 0, bool bindKey = false) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        if (bindKey)
            sqlite3_bind_int64(m_stmt, 1, key);
        m_count = sqlite3_column_count(m_stmt) - 1;
        m_columns.reserve(static_cast<size_t>(m_count));
        for (int c = 1; c <= m_count; ++c)
            m_columns.push_back({QString::fromUtf8(sqlite3_column_name(m_stmt, c)),
                                 fieldTypeFromDeclaration(sqlite3_column_decltype(m_stmt, c))});
    }
    ~Reader() override { sqlite3_finalize(m_stmt); }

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
                i = *at + static_cast<size_t>(c - 1);
            } else {
                i = into.cells.size();
                into.cells.push_back(0);
                into.tags.push_back(RowStorage::TagNull);
            }
            read(c, into, into.cells[i], into.tags[i]);
        }
        return true;
    }

private:
    // Inlined: a table is read cell by cell.
    [[gnu::always_inline]] inline void read(int column, RowStorage& into, uint64_t& cell, uint8_t& tag)
    {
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
            const auto* text = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            const auto size = static_cast<uint64_t>(sqlite3_column_bytes(m_stmt, column));
            if (into.arena.size() + size > UINT32_MAX)
                throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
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

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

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

SqliteBackend::~SqliteBackend()
{
    if (m_history) {
        sqlite3_commit_hook(m_db, nullptr, nullptr);
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
    }
}

namespace
{

using Session = SqliteBackend::HistorySession;

Session& sessionOf(sqlite3_context* context)
{
    return *static_cast<Session*>(sqlite3_user_data(context));
}

void resultText(sqlite3_context* context, const QString& text)
{
    if (text.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// The functions the history's triggers call. An event is taken at the first change of a transaction (or of an
// action) and kept until it commits (or the action ends).
void eventFunction(sqlite3_context* context, int, sqlite3_value**)
{
    Session& s = sessionOf(context);
    if (s.current == 0)
        s.current = ++s.lastEvent;
    sqlite3_result_int64(context, s.current);
}
void whoFunction(sqlite3_context* context, int, sqlite3_value**)
{
    resultText(context, sessionOf(context).who);
}
void deskFunction(sqlite3_context* context, int, sqlite3_value**)
{
    resultText(context, sessionOf(context).desk);
}
void descriptionFunction(sqlite3_context* context, int, sqlite3_value**)
{
    resultText(context, sessionOf(context).description);
}
void kindFunction(sqlite3_context* context, int, sqlite3_value**)
{
    resultText(context, sessionOf(context).kind);
}
void actionFunction(sqlite3_context* context, int, sqlite3_value**)
{
    resultText(context, sessionOf(context).action);
}
void undoesFunction(sqlite3_context* context, int, sqlite3_value**)
{
    const Session& s = sessionOf(context);
    if (s.undoes > 0)
        sqlite3_result_int64(context, s.undoes);
    else
        sqlite3_result_null(context);
}
void insertedAsFunction(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_text(context, sessionOf(context).restoring ? "R" : "I", 1, SQLITE_STATIC);
}

} // namespace

void SqliteBackend::enableHistory(const QString& who, const QString& desk)
{
    if (!m_history) {
        m_history = std::make_unique<HistorySession>();
        const std::pair<const char*, void (*)(sqlite3_context*, int, sqlite3_value**)> functions[] = {
            {"rendo_zdarzenie", eventFunction}, {"rendo_kto", whoFunction},
            {"rendo_stanowisko", deskFunction}, {"rendo_opis", descriptionFunction},
            {"rendo_rodzaj", kindFunction},     {"rendo_akcja", actionFunction},
            {"rendo_cofa", undoesFunction},     {"rendo_wstawienie", insertedAsFunction},
        };
        for (const auto& [name, function] : functions)
            if (sqlite3_create_function(m_db, name, 0, SQLITE_UTF8, m_history.get(), function, nullptr, nullptr) !=
                SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // A transaction's event ends with it; an action's with the action.
        sqlite3_commit_hook(
            m_db,
            [](void* session) {
                auto* s = static_cast<Session*>(session);
                if (s->action.isEmpty())
                    s->current = 0;
                s->restoring = false;
                return 0;
            },
            m_history.get());
        sqlite3_rollback_hook(
            m_db,
            [](void* session) {
                auto* s = static_cast<Session*>(session);
                if (s->action.isEmpty())
                    s->current = 0;
                s->restoring = false;
            },
            m_history.get());
    }
    m_history->who = who;
    m_history->desk = desk;
    // The file is this process's alone (its lock is exclusive): the highest event is read once.
    const QList<QStringList> last = select(QStringLiteral("select coalesce(max(_klucz), 0) from historia_zdarzenia"));
    m_history->lastEvent = last.isEmpty() ? 0 : last.first().value(0).toLongLong();
}

void SqliteBackend::beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes)
{
    if (!m_history)
        return;
    if (m_history->action != token)
        m_history->current = 0; // the same action told more about itself keeps its event
    m_history->action = token;
    m_history->description = description;
    m_history->kind = kind;
    m_history->undoes = undoes;
}

int64_t SqliteBackend::endAction(const QString& token)
{
    if (!m_history || m_history->action != token)
        return 0;
    const int64_t event = m_history->current;
    m_history->action.clear();
    m_history->description.clear();
    m_history->kind.clear();
    m_history->undoes = 0;
    m_history->current = 0;
    if (event == 0)
        return 0;
    // Its transactions may all have been rolled back.
    return select(QStringLiteral("select 1 from historia_zdarzenia where _klucz = ?"), {QString::number(event)})
                   .isEmpty()
               ? 0
               : event;
}

void SqliteBackend::markRestoring()
{
    if (m_history)
        m_history->restoring = true;
}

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
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return text;
}

bool SqliteBackend::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

std::unique_ptr<TableReader> SqliteBackend::readTable(const QString& table)
{
    return std::make_unique<Reader>(m_db,
                                    QStringLiteral("select rowid, * from %1").arg(quotedIdentifier(table)).toUtf8());
}

std::unique_ptr<TableReader> SqliteBackend::readRow(const QString& table, int64_t key)
{
    return std::make_unique<Reader>(
        m_db, QStringLiteral("select rowid, * from %1 where rowid=?").arg(quotedIdentifier(table)).toUtf8(), key, true);
}

// From the table's largest rowid and the file's size, so reading does not copy the storage over and over.
std::pair<int64_t, int64_t> SqliteBackend::sizeOf(const QString& table)
{
    Statement s;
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
    return insert(table, nextKey(table), columns, values);
}

Backend::Written SqliteBackend::insertKeyed(const QString& table, int64_t key, const QStringList& columns,
                                            const std::vector<Value>& values)
{
    return insert(table, key, columns, values);
}

Backend::Written SqliteBackend::insert(const QString& table, int64_t key, const QStringList& columns,
                                       const std::vector<Value>& values)
{
    QStringList names, marks;
    if (key > 0) {
        names << QStringLiteral("rowid");
        marks << QStringLiteral("?");
    }
    for (const QString& column : columns) {
        names << quotedIdentifier(column);
        marks << QStringLiteral("?");
    }
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedIdentifier(table))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Statement s;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    int slot = 1;
    if (key > 0)
        sqlite3_bind_int64(s.stmt, slot++, key);
    for (const Value& v : values)
        bind(s.stmt, slot++, v);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return {true, sqlite3_last_insert_rowid(m_db), 0};
}

void SqliteBackend::keepKeysUnique(const QStringList& tables)
{
    for (const QString& table : tables)
        m_nextKeys.insert(table, 0);
}

// Past every key the table holds and every key its history names: a row deleted last does not lend its key to the
// next row, whose history would then read as the deleted one's.
int64_t SqliteBackend::nextKey(const QString& table)
{
    const auto known = m_nextKeys.find(table);
    if (known == m_nextKeys.end())
        return 0;
    if (*known == 0) {
        const QList<QStringList> highest =
            select(QStringLiteral("select max(coalesce((select max(rowid) from %1), 0), coalesce((select max(klucz) "
                                  "from historia where tabela = ?), 0))")
                       .arg(quotedIdentifier(table)),
                   {table});
        *known = (highest.isEmpty() ? 0 : highest.first().value(0).toLongLong()) + 1;
    }
    return (*known)++;
}

QList<QStringList> SqliteBackend::select(const QString& sql, const QStringList& params)
{
    Statement s;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (params[i].isNull()) {
            sqlite3_bind_null(s.stmt, static_cast<int>(i) + 1);
        } else {
            const QByteArray text = params[i].toUtf8();
            sqlite3_bind_text(s.stmt, static_cast<int>(i) + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
    QList<QStringList> rows;
    const int columns = sqlite3_column_count(s.stmt);
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(s.stmt, c) == SQLITE_NULL) {
                row << QString();
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, c));
            row << QString::fromUtf8(text, sqlite3_column_bytes(s.stmt, c));
        }
        rows << row;
    }
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return rows;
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
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return true;
}

// One statement prepared once and stepped per row.
void SqliteBackend::insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                               const std::function<QStringView(qsizetype row, int column)>& value)
{
    QStringList names, marks;
    const bool keyed = m_nextKeys.contains(table);
    if (keyed) {
        names << QStringLiteral("rowid");
        marks << QStringLiteral("?");
    }
    for (const QString& c : columns) {
        names << quotedIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    Statement s;
    if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw BulkInsertError(QString::fromUtf8(sqlite3_errmsg(m_db)), -1);
    QByteArray utf8;
    const int first = keyed ? 2 : 1;
    for (qsizetype r = 0; r < rowCount; ++r) {
        if (keyed)
            sqlite3_bind_int64(s.stmt, 1, nextKey(table));
        for (int c = 0; c < columns.size(); ++c) {
            const QStringView text = value(r, c);
            if (text.isEmpty()) {
                sqlite3_bind_null(s.stmt, c + first);
            } else {
                utf8 = text.toUtf8();
                sqlite3_bind_text(s.stmt, c + first, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(s.stmt) != SQLITE_DONE)
            throw BulkInsertError(QString::fromUtf8(sqlite3_errmsg(m_db)), r);
        sqlite3_reset(s.stmt);
    }
}

bool SqliteBackend::hasRows(const QString& table)
{
    Statement s;
    const QByteArray sql = QStringLiteral("select 1 from %1 limit 1").arg(quotedIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return rc == SQLITE_ROW;
}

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
