/*
 * Reads and writes the tables of one SQLite database and, once recordHistory has run, logs row
 * changes as JSON in historia, grouped by events in historia_zdarzenia. A write to a recorded
 * table reads the old row where the log needs it, makes the change, then passes JSON to
 * writeHistoryJson, which gets the event number from writeEvent. Commit and rollback hooks end
 * that event, unless beginAction has opened an action, which keeps one event across transactions
 * until endAction. Prepared statements are shared by their SQL text, so one taken from cached must
 * be finished with before the same text is asked for again.
 */
#include "sqlitebackend.h"

#include "bulkinsert.h"
#include "dberror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace
{

// The bits are copied with memcpy because reading a double through an integer pointer is undefined
// behaviour.
uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Steps through a query whose first column is the row's key. The other columns go into a
// RowStorage: numbers as 64 bits in a cell, text in the shared arena with its place in the cell,
// and the kind of value in the tag beside it.
class Reader final : public TableReader
{
public:
    Reader(sqlite3* db, const QByteArray& sql, int64_t key = 0, bool bindKey = false) : m_db(db)
    {
        // Throwing here skips the destructor, but nothing leaks: sqlite3_prepare_v2 leaves the
        // statement null when it fails.
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        if (bindKey)
            sqlite3_bind_int64(m_stmt, 1, key);
        // Column 0 is the key and is not counted, which is why the loops over columns run from 1
        // to m_count inclusive.
        m_count = sqlite3_column_count(m_stmt) - 1;
        m_columns.reserve(static_cast<size_t>(m_count));
        for (int c = 1; c <= m_count; ++c)
            m_columns.push_back({QString::fromUtf8(sqlite3_column_name(m_stmt, c)),
                                 fieldTypeFromDeclaration(sqlite3_column_decltype(m_stmt, c))});
    }
    ~Reader() override { sqlite3_finalize(m_stmt); }

    // Returns false at the end of the rows and raises DbError when a step fails. With `at` the row
    // overwrites the cells from that index on, which must exist already; without it the row is
    // appended.
    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        key = sqlite3_column_int64(m_stmt, 0);
        // Row versions are not used by this backend: readers report 0, and updateRow and deleteRow
        // ignore the version they are given.
        version = 0;
        for (int c = 1; c <= m_count; ++c) {
            size_t i;
            if (at) {
                // With at = 6 and three columns, the row goes into cells 6, 7 and 8. Text the old
                // cells pointed to stays in the arena, which only grows here.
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
        // Text and blobs share this branch and both get the text tag.
        default: {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            const auto size = static_cast<uint64_t>(sqlite3_column_bytes(m_stmt, column));
            // Offset and length have 32 bits each in the cell, so the arena may not grow past
            // UINT32_MAX; beyond that the packed values would run into each other.
            if (into.arena.size() + size > UINT32_MAX)
                throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
            // With 10 bytes in the arena, "abc" is stored as (10 << 32) | 3 and the arena grows to
            // 13. The offset must be taken before the append.
            cell = (static_cast<uint64_t>(into.arena.size()) << 32) | size;
            tag = RowStorage::TagText;
            // SQLite gives a null pointer for a blob of no length, so an empty string stands in
            // for it.
            into.arena.append(text ? text : "", size);
        }
        }
    }

    // Borrowed, and used after the constructor only for error texts; the connection must outlive
    // the reader.
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_count = 0;
};

// Owns a statement for the length of a scope, so that it is finalized when an error is thrown too.
// Finalizing a null statement does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// The statement of `sql` with its parameters bound as text (a null string as NULL); raises DbError.
void prepareBound(sqlite3* db, Statement& s, const QString& sql, const QStringList& params)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    // SQLite numbers its parameters from 1, so params[0] goes to slot 1. An empty string that is
    // not null is bound as empty text, unlike in bindText.
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (params[i].isNull()) {
            sqlite3_bind_null(s.stmt, static_cast<int>(i) + 1);
        } else {
            const QByteArray text = params[i].toUtf8();
            // SQLITE_TRANSIENT has SQLite take its own copy, as `text` is gone at the end of this
            // round while the statement is stepped later.
            sqlite3_bind_text(s.stmt, static_cast<int>(i) + 1, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
}

// A kind other than integer, real or text is bound as NULL; sameValue counts such a value as equal
// to a stored NULL for that reason.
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

// The cached statements must go before the connection is closed, since SQLite will not close one
// that still has statements. The connection itself is not closed here.
SqliteBackend::~SqliteBackend()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    for (sqlite3_stmt* statement : std::as_const(m_runStatements))
        sqlite3_finalize(statement);
    // The hooks hold a bare pointer to the session, which dies with this object; left in place, a
    // later commit on the connection would call them with freed memory.
    if (m_history) {
        sqlite3_commit_hook(m_db, nullptr, nullptr);
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
    }
}

namespace
{

using Session = SqliteBackend::HistorySession;

// Integers go in as qint64, not as double, which would lose digits above 2^53.
QJsonValue jsonOf(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Int:
        return QJsonValue(static_cast<qint64>(v.i));
    case Value::Kind::Real:
        return QJsonValue(v.d);
    case Value::Kind::Text:
        return QJsonValue(QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size())));
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

// The type is asked before the value is read, because reading a column as text may convert it and
// change what the type call answers.
QJsonValue jsonOfColumn(sqlite3_stmt* s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        return QJsonValue(static_cast<qint64>(sqlite3_column_int64(s, column)));
    case SQLITE_FLOAT:
        return QJsonValue(sqlite3_column_double(s, column));
    case SQLITE_NULL:
        return QJsonValue(QJsonValue::Null);
    default:
        return QJsonValue(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                            sqlite3_column_bytes(s, column)));
    }
}

// JSON as the history keeps it, written by hand: an apply of thousands of rows writes one of these per row. The
// text is UTF-8; only the quote, the backslash and the control characters are escaped.
void appendEscaped(QByteArray& out, const char* text, qsizetype size)
{
    out += '"';
    qsizetype plain = 0; // the text since the last character that needed escaping goes in at once
    for (qsizetype i = 0; i < size; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u != '"' && u != '\\' && u >= 0x20)
            continue;
        out.append(text + plain, i - plain);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 15];
        }
        plain = i + 1;
    }
    out.append(text + plain, size - plain);
    out += '"';
}

void appendJson(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    appendEscaped(out, utf8.constData(), utf8.size());
}

void appendJsonReal(QByteArray& out, double d)
{
    // A double keeps its point, so that it reads back as one.
    QByteArray n = QByteArray::number(d, 'g', 17);
    // 26 becomes "26.0", while 0.5 and 1e+20 already read as reals. The letters n and i leave
    // "nan" and "inf" without a suffix. Seventeen significant digits are enough to get the same
    // double back.
    if (!n.contains('.') && !n.contains('e') && !n.contains('n') && !n.contains('i'))
        n += ".0";
    out += n;
}

// Calls itself for the items of an array. What has no case of its own, an object included, is
// written as null.
void appendJson(QByteArray& out, const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        appendJson(out, v.toString());
        break;
    case QJsonValue::Double: {
        // Qt has one JSON number type for both kinds, so the variant tells whether an integer is
        // held. Going through a double would turn 9007199254740993 into 9007199254740992.
        const QVariant n = v.toVariant();
        if (n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Int) {
            out += QByteArray::number(n.toLongLong());
        } else {
            appendJsonReal(out, v.toDouble());
        }
        break;
    }
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i > 0)
                out += ',';
            appendJson(out, a.at(i));
        }
        out += ']';
        break;
    }
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    default:
        out += "null";
    }
}

// The same value: an integer and a real of one number too (26 typed as 26.0), as the history compares them.
bool sameValue(sqlite3_stmt* s, int column, const Value& v)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL: // what is bound as NULL
        return v.kind != Value::Kind::Int && v.kind != Value::Kind::Real && v.kind != Value::Kind::Text;
    case SQLITE_INTEGER:
        if (v.kind == Value::Kind::Int)
            return sqlite3_column_int64(s, column) == v.i;
        // A stored 26 and a new 26.0 are equal here, so retyping a number in the other form is no
        // change for updateRow.
        return v.kind == Value::Kind::Real && static_cast<double>(sqlite3_column_int64(s, column)) == v.d;
    case SQLITE_FLOAT:
        if (v.kind == Value::Kind::Real)
            return sqlite3_column_double(s, column) == v.d;
        return v.kind == Value::Kind::Int && sqlite3_column_double(s, column) == static_cast<double>(v.i);
    default: {
        if (v.kind != Value::Kind::Text)
            return false;
        const auto size = static_cast<size_t>(sqlite3_column_bytes(s, column));
        // Text is compared byte by byte, so a change of letter case alone is a change. The test
        // for size 0 keeps memcmp away from pointers that may be null.
        return size == v.s.size() && (size == 0 || std::memcmp(sqlite3_column_text(s, column), v.s.data(), size) == 0);
    }
    }
}

// UTF-8 text as a JSON string; text that is not UTF-8 goes through QString, as a value read into one would.
void appendJsonUtf8(QByteArray& out, const char* text, qsizetype size)
{
    if (QUtf8StringView(text, size).isValidUtf8())
        appendEscaped(out, text, size);
    else
        appendJson(out, QString::fromUtf8(text, size));
}

void appendJsonColumn(QByteArray& out, sqlite3_stmt* s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        out += QByteArray::number(static_cast<qint64>(sqlite3_column_int64(s, column)));
        break;
    case SQLITE_FLOAT:
        appendJsonReal(out, sqlite3_column_double(s, column));
        break;
    case SQLITE_NULL:
        out += "null";
        break;
    default:
        appendJsonUtf8(out, reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                       sqlite3_column_bytes(s, column));
    }
}

// Matches appendJsonColumn case for case, so the old and the new half of a recorded change have
// the same form.
void appendJsonValue(QByteArray& out, const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Int:
        out += QByteArray::number(static_cast<qint64>(v.i));
        break;
    case Value::Kind::Real:
        appendJsonReal(out, v.d);
        break;
    case Value::Kind::Text:
        appendJsonUtf8(out, v.s.data(), static_cast<qsizetype>(v.s.size()));
        break;
    default:
        out += "null";
    }
}

// Empty text is stored as NULL, so a history field without content reads as missing rather than as
// an empty string.
void bindText(sqlite3_stmt* s, int slot, const QString& text)
{
    if (text.isEmpty()) {
        sqlite3_bind_null(s, slot);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, slot, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

// Returns a statement ready for binding, prepared on first use and kept under its text. The cache
// owns it: callers must not finalize it, and asking for the same text again resets it under
// whoever still uses it.
sqlite3_stmt* SqliteBackend::cached(const QString& sql)
{
    sqlite3_stmt*& statement = m_statements[sql];
    if (!statement) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &statement, nullptr) !=
            SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
            // The entry was made by the lookup above; it is removed so that no null statement
            // stays behind under this text.
            m_statements.remove(sql);
            throw DbError(why);
        }
    } else {
        sqlite3_reset(statement);
        // Resetting keeps the old bindings, so they are cleared apart. writeEvent counts on this:
        // it leaves a slot unbound when it should be NULL.
        sqlite3_clear_bindings(statement);
    }
    return statement;
}

// May be called again: the hooks are set once, while the user, the desk and the tables with their
// columns are taken anew. Without a first call, beginAction, writeEvent and markRestoring do
// nothing.
void SqliteBackend::recordHistory(const QString& who, const QString& desk, const QStringList& tables)
{
    if (!m_history) {
        m_history = std::make_unique<HistorySession>();
        // A transaction's event ends with it; an action's with the action. Its row is written again by the next
        // transaction, which finds it there or puts it back after a rollback.
        sqlite3_commit_hook(
            m_db,
            [](void* session) {
                auto* s = static_cast<Session*>(session);
                if (s->action.isEmpty())
                    s->current = 0;
                // A commit hook must not use the connection, so it only sets fields. Returning 0
                // lets the commit go on; another value would turn it into a rollback.
                s->written = false;
                s->restoring = false;
                return 0;
            },
            m_history.get());
        sqlite3_rollback_hook(
            m_db,
            [](void* session) {
                auto* s = static_cast<Session*>(session);
                // lastEvent is not stepped back, so the number of a rolled back transaction is
                // skipped and the next one gets a higher number.
                if (s->action.isEmpty())
                    s->current = 0;
                s->written = false;
                s->restoring = false;
            },
            m_history.get());
    }
    m_history->who = who;
    m_history->desk = desk;
    // The file is this process's alone (its lock is exclusive): the highest event is read once.
    const QList<QStringList> last = select(QStringLiteral("select coalesce(max(_klucz), 0) from historia_zdarzenia"));
    m_history->lastEvent = last.isEmpty() ? 0 : last.first().value(0).toLongLong();
    m_history->columns.clear();
    for (const QString& table : tables) {
        // The reader serves for its column names alone and is not stepped, so it does not matter
        // whether a row has the key -1.
        const std::unique_ptr<TableReader> none = readRow(table, -1);
        QStringList columns;
        for (const TableColumn& c : none->columns())
            columns << c.name;
        m_history->columns.insert(table, columns);
        // 0 stands for a key not looked up yet; nextKey finds the real one when it is first
        // needed. Being in this map is also what makes insertRows give out keys itself.
        m_nextKeys.insert(table, 0);
    }
    // Statements naming the old columns go.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    // A pointer obtained from cached before this call is dead after it. m_storedRowSql can stay,
    // as it holds only text from which the statement is prepared again.
    m_statements.clear();
}

// Makes sure the current event has its row. The first change of a transaction takes the next
// number, say 42 after 41, and inserts the row; later changes in that transaction find `written`
// set and only get 42 back.
int64_t SqliteBackend::writeEvent()
{
    if (!m_history)
        return 0;
    HistorySession& h = *m_history;
    if (h.current == 0)
        h.current = ++h.lastEvent;
    if (!h.written) {
        // OR IGNORE is for an action over several transactions: each one comes here with the same
        // number, and the row may be there already from an earlier commit.
        sqlite3_stmt* s = cached(QStringLiteral("INSERT OR IGNORE INTO historia_zdarzenia (_klucz, czas, kto, "
                                                "stanowisko, opis, rodzaj, cofa, akcja) VALUES "
                                                "(?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?, ?, ?, ?, ?, ?)"));
        sqlite3_bind_int64(s, 1, h.current);
        bindText(s, 2, h.who);
        bindText(s, 3, h.desk);
        bindText(s, 4, h.description);
        bindText(s, 5, h.kind);
        // With nothing to undo the slot is left alone and stays NULL, since cached has cleared the
        // bindings.
        if (h.undoes > 0)
            sqlite3_bind_int64(s, 6, h.undoes);
        bindText(s, 7, h.action);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // Outside a transaction the statement was one of its own, and is committed already.
        h.written = !sqlite3_get_autocommit(m_db);
    }
    return h.current;
}

sqlite3_stmt* SqliteBackend::storedRow(const QString& table, const QStringList& columns, int64_t key)
{
    // An apply names the same columns row after row: the statement's text is made again only when they change.
    auto& [named, sql] = m_storedRowSql[table];
    if (sql.isEmpty() || named != columns) {
        QStringList names;
        for (const QString& c : columns)
            names << quotedIdentifier(c);
        named = columns;
        // With no columns the query selects the constant 1, so that a step still tells whether the
        // row exists.
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                  .arg(names.isEmpty() ? QStringLiteral("1") : names.join(QLatin1Char(',')), quotedIdentifier(table));
    }
    // The caller gets the statement bound but not stepped, with columns[c] as result column c, and
    // has to reset it before writing to the table.
    sqlite3_stmt* s = cached(sql);
    sqlite3_bind_int64(s, 1, key);
    return s;
}

// No value means there is no such row. A row whose columns are all NULL gives an empty object
// instead, because NULLs are left out.
std::optional<QJsonObject> SqliteBackend::stored(const QString& table, int64_t key, const QStringList& columns)
{
    sqlite3_stmt* s = storedRow(table, columns, key);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    QJsonObject values;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QJsonValue v = jsonOfColumn(s, static_cast<int>(c));
        if (!v.isNull())
            values.insert(columns[c], v);
    }
    sqlite3_reset(s); // no read stays open on the table the caller writes next
    return values;
}

// The names come out in QJsonObject's sorted order, which updateRow copies by sorting when it
// writes its JSON without such an object.
void SqliteBackend::writeHistory(const QString& table, int64_t key, const char* operation, const QJsonObject& changes)
{
    QByteArray json;
    json.reserve(128);
    json += '{';
    for (auto c = changes.constBegin(); c != changes.constEnd(); ++c) {
        if (json.size() > 1)
            json += ',';
        appendJson(json, c.key());
        json += ':';
        appendJson(json, c.value());
    }
    json += '}';
    writeHistoryJson(table, key, operation, json);
}

void SqliteBackend::writeHistoryJson(const QString& table, int64_t key, const char* operation, const QByteArray& json)
{
    // The event comes first: its number goes into the history row, and writeEvent steps a
    // statement of its own.
    const int64_t event = writeEvent();
    sqlite3_stmt* s = cached(
        QStringLiteral("INSERT INTO historia (zdarzenie, tabela, klucz, operacja, zmiany) VALUES (?, ?, ?, ?, ?)"));
    sqlite3_bind_int64(s, 1, event);
    bindText(s, 2, table);
    sqlite3_bind_int64(s, 3, key);
    sqlite3_bind_text(s, 4, operation, -1, SQLITE_STATIC);
    // SQLITE_STATIC saves a copy: `json` lives until the step below is done, and cached clears the
    // binding before the statement is used again.
    sqlite3_bind_text(s, 5, json.constData(), static_cast<int>(json.size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// A new token starts a new event, whose number is given only when something is written. The same
// token again replaces the description, the kind and the undone event but goes on with the number
// it has.
void SqliteBackend::beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes)
{
    if (!m_history)
        return;
    if (m_history->action != token) {
        m_history->current = 0; // the same action told more about itself keeps its event
        m_history->written = false;
    }
    m_history->action = token;
    m_history->description = description;
    m_history->kind = kind;
    m_history->undoes = undoes;
}

// Returns the action's event, or 0 when the token is not the open action's, when nothing was
// recorded, or when no row of the event is left. A wrong token leaves the open action as it was.
int64_t SqliteBackend::endAction(const QString& token)
{
    if (!m_history || m_history->action != token)
        return 0;
    // Taken before the fields are cleared, as the check at the end still needs it.
    const int64_t event = m_history->current;
    m_history->action.clear();
    m_history->description.clear();
    m_history->kind.clear();
    m_history->undoes = 0;
    m_history->current = 0;
    m_history->written = false;
    if (event == 0)
        return 0;
    // Its transactions may all have been rolled back.
    return select(QStringLiteral("select 1 from historia_zdarzenia where _klucz = ?"), {QString::number(event)})
                   .isEmpty()
               ? 0
               : event;
}

// Marks the inserts that follow as "R" in the history instead of "I". Both hooks clear the mark,
// so it holds until the transaction ends.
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

// Gives the error text, or no value on success, for callers that want to handle a failure without
// an exception; exec turns the text into a DbError.
std::optional<QString> SqliteBackend::run(const char* sql)
{
    // An apply runs its savepoints once a row: each such statement is prepared once. Text of more than one
    // statement goes to the engine whole.
    sqlite3_stmt*& statement = m_runStatements[QByteArray(sql)];
    if (!statement) {
        const char* rest = nullptr;
        // `rest` points past the first statement: for "BEGIN; COMMIT" it is not at the end, so the
        // text is not cached. The statement is null for text with nothing to run, such as a
        // comment. Text that fails to prepare also goes to runWhole, which then supplies the
        // message.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, &rest) != SQLITE_OK || !statement ||
            (rest && *rest != '\0')) {
            sqlite3_finalize(statement);
            m_runStatements.remove(QByteArray(sql));
            return runWhole(sql);
        }
    }
    const int rc = sqlite3_step(statement);
    // A row counts as success too; its content is dropped, and the reset ends the read so that it
    // does not hold the table.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(statement);
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(statement);
    return text;
}

// sqlite3_exec stops at the first statement that fails. What ran before it stays done unless a
// surrounding transaction is rolled back.
std::optional<QString> SqliteBackend::runWhole(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return std::nullopt;
    // The engine may fail without giving a message of its own, so the connection's is the
    // fallback. A message that was given belongs to the caller and goes back through sqlite3_free.
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return text;
}

bool SqliteBackend::inTransaction() const
{
    // SQLite turns autocommit off for as long as a transaction is open, one begun by a savepoint
    // included.
    return !sqlite3_get_autocommit(m_db);
}

// The rowid is selected first because Reader takes column 0 as the key. A column that is an alias
// of the rowid comes again among the others.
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
    // A failure gives zeros instead of an error, as the numbers only help to reserve space. An
    // empty table has no largest rowid, and that NULL reads as 0 as well.
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(s.stmt) != SQLITE_ROW)
        return {0, 0};
    return {sqlite3_column_int64(s.stmt, 0), sqlite3_column_int64(s.stmt, 1)};
}

// For a table recordHistory was not told about, nextKey gives 0 and SQLite picks the key itself.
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

// A key above 0 is written as the rowid; with 0 or less the column is left out. Key 7 and columns
// a, b give (rowid,"a","b") with 7 in slot 1 and the values in slots 2 and 3. There must be as
// many values as columns.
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
    // SQLite does not accept an empty column list, so a row with neither key nor values needs
    // DEFAULT VALUES.
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedIdentifier(table))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    sqlite3_stmt* s = cached(sql);
    int slot = 1;
    if (key > 0)
        sqlite3_bind_int64(s, slot++, key);
    for (const Value& v : values)
        bind(s, slot++, v);
    if (sqlite3_step(s) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Read before the history is written, because the inserts into the history tables change the
    // last rowid.
    const int64_t made = sqlite3_last_insert_rowid(m_db);
    if (recorded(table)) {
        QJsonObject added;
        // NULLs are left out, as stored leaves them out for a deleted row: a name missing from the
        // JSON means NULL.
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].kind != Value::Kind::Null)
                added.insert(columns[static_cast<qsizetype>(i)], jsonOf(values[i]));
        writeHistory(table, made, m_history->restoring ? "R" : "I", added);
    }
    return {true, made, 0};
}

// Past every key the table holds and every key its history names: a row deleted last does not lend its key to the
// next row, whose history would then read as the deleted one's.
int64_t SqliteBackend::nextKey(const QString& table)
{
    const auto known = m_nextKeys.find(table);
    if (known == m_nextKeys.end())
        return 0;
    // Asked of the database once, then counted in memory. If the table's largest rowid is 12 and
    // its history names 15, the first key is 16 and the next 17.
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

QList<QList<QByteArray>> SqliteBackend::selectBytes(const QString& sql, const std::vector<Bytes>& params)
{
    // Prepared once: a document's content goes in and out a block at a time through the same statement.
    sqlite3_stmt* s = cached(sql);
    // Runs on every way out, errors included. It must clear the bindings, since they point into
    // `params` without a copy while the statement stays in the cache.
    const auto done = qScopeGuard([s] {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    });
    for (size_t i = 0; i < params.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const QByteArray& p = params[i].bytes;
        // A null array is bound as NULL, but an empty one as empty text or an empty blob, so the
        // two stay apart in the database.
        if (p.isNull())
            sqlite3_bind_null(s, slot);
        else if (params[i].blob)
            sqlite3_bind_blob64(s, slot, p.constData(), static_cast<sqlite3_uint64>(p.size()), SQLITE_STATIC);
        else
            sqlite3_bind_text64(s, slot, p.constData(), static_cast<sqlite3_uint64>(p.size()), SQLITE_STATIC,
                                SQLITE_UTF8);
    }
    QList<QList<QByteArray>> rows;
    const int columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        QList<QByteArray> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(s, c);
            if (type == SQLITE_NULL) {
                row << QByteArray();
                continue;
            }
            // Only blobs are read as raw bytes; numbers are turned into text by SQLite. The
            // pointer is fetched before the length, as that conversion decides the length.
            const char* bytes = type == SQLITE_BLOB ? static_cast<const char*>(sqlite3_column_blob(s, c))
                                                    : reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            // The "" gives an empty blob a non-null array, so callers can tell it from NULL, which
            // comes back as a null one.
            row << QByteArray(bytes ? bytes : "", sqlite3_column_bytes(s, c));
        }
        rows << row;
    }
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return rows;
}

// Gives the values as text, with NULL as a null string. The statement is its own and not from the
// cache, so a select does not disturb a cached one in use.
QList<QStringList> SqliteBackend::select(const QString& sql, const QStringList& params)
{
    Statement s;
    prepareBound(m_db, s, sql, params);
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

// Only the first column of the query is read, and a NULL in it counts as 0.
std::vector<int64_t> SqliteBackend::selectIntegers(const QString& sql, const QStringList& params)
{
    Statement s;
    prepareBound(m_db, s, sql, params);
    std::vector<int64_t> values;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
        values.push_back(sqlite3_column_int64(s.stmt, 0));
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return values;
}

Backend::Written SqliteBackend::updateRow(const QString& table, int64_t key, int64_t, const QStringList& columns,
                                          const std::vector<Value>& values)
{
    // What the row held, for its history: the columns that change, as they were and as they become, written as
    // JSON straight from the stored row and the new values (an apply of thousands of rows writes one per row).
    QByteArray changes;
    // Only a recorded table pays for reading the old row; for others `changes` stays empty and the
    // update goes straight ahead.
    if (recorded(table)) {
        sqlite3_stmt* before = storedRow(table, columns, key);
        const int rc = sqlite3_step(before);
        if (rc == SQLITE_DONE)
            return {true, key, 0}; // no row of that key: nothing to change
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // In the order of the names, as the history's readers and its other writers keep them.
        QVarLengthArray<std::pair<const QString*, QByteArray>, 16> changed;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const Value& is = values[static_cast<size_t>(c)];
            if (sameValue(before, static_cast<int>(c), is))
                continue;
            // A column going from 5 to 7 gives [5,7], and the row's entry becomes {"name":[5,7]}.
            // Columns with the same value on both sides are left out.
            QByteArray pair("[");
            appendJsonColumn(pair, before, static_cast<int>(c));
            pair += ',';
            appendJsonValue(pair, is);
            pair += ']';
            changed.push_back({&columns[c], std::move(pair)});
        }
        sqlite3_reset(before); // no read stays open on the table written next
        // Nothing differs, so neither an update nor a history entry is made, and no event is begun
        // for it.
        if (changed.isEmpty())
            return {true, key, 0};
        std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        changes.reserve(128);
        changes += '{';
        for (const auto& [name, pair] : changed) {
            if (changes.size() > 1)
                changes += ',';
            appendJson(changes, *name);
            changes += ':';
            changes += pair;
        }
        changes += '}';
    }
    QStringList sets;
    for (const QString& column : columns)
        sets << quotedIdentifier(column) + QStringLiteral("=?");
    sqlite3_stmt* s = cached(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quotedIdentifier(table), sets.join(QLatin1Char(','))));
    int slot = 1;
    for (const Value& v : values)
        bind(s, slot++, v);
    // The key takes the slot after the last value, as its mark stands last in the statement: slot
    // 4 for three columns.
    sqlite3_bind_int64(s, slot, key);
    if (sqlite3_step(s) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Empty only for a table without history, since an update without changes has returned above.
    // The entry is written after the update, so a failed update leaves none.
    if (!changes.isEmpty())
        writeHistoryJson(table, key, "U", changes);
    return {true, key, 0};
}

bool SqliteBackend::deleteRow(const QString& table, int64_t key, int64_t)
{
    std::optional<QJsonObject> before;
    if (recorded(table)) {
        // The row has to be read before it is deleted. All columns recordHistory listed are taken,
        // so the history holds the whole row except for its NULLs.
        before = stored(table, key, m_history->columns.value(table));
        if (!before)
            return true; // gone already
    }
    sqlite3_stmt* s = cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quotedIdentifier(table)));
    sqlite3_bind_int64(s, 1, key);
    if (sqlite3_step(s) != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    if (before)
        writeHistory(table, key, "D", *before);
    return true;
}

// One statement prepared once and stepped per row.
void SqliteBackend::insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                               const std::function<QStringView(qsizetype row, int column)>& value)
{
    QStringList names, marks;
    // The tables recordHistory was told about are the ones in m_nextKeys; for them the rowid comes
    // first in the statement, so the keys follow on from nextKey and do not repeat old ones.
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
    // Row -1 tells the caller that the statement itself failed, before the first row was tried.
    if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw BulkInsertError(QString::fromUtf8(sqlite3_errmsg(m_db)), -1);
    QByteArray utf8;
    // The key takes slot 1 when there is one, so column 0 goes to slot 2, or else to slot 1.
    const int first = keyed ? 2 : 1;
    for (qsizetype r = 0; r < rowCount; ++r) {
        if (keyed)
            sqlite3_bind_int64(s.stmt, 1, nextKey(table));
        for (int c = 0; c < columns.size(); ++c) {
            const QStringView text = value(r, c);
            // Empty text goes in as NULL, and the history below leaves such columns out.
            if (text.isEmpty()) {
                sqlite3_bind_null(s.stmt, c + first);
            } else {
                utf8 = text.toUtf8();
                // `utf8` is used again for the next column, so SQLite has to keep its own copy.
                sqlite3_bind_text(s.stmt, c + first, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(s.stmt) != SQLITE_DONE)
            throw BulkInsertError(QString::fromUtf8(sqlite3_errmsg(m_db)), r);
        // The bindings survive the reset, which does no harm: the next row binds every slot again.
        sqlite3_reset(s.stmt);
        if (recorded(table)) {
            // `value` is asked a second time for the same cells here, so it must give the same
            // answer for a row until the next row begins.
            QJsonObject added;
            for (int c = 0; c < columns.size(); ++c)
                if (const QStringView text = value(r, c); !text.isEmpty())
                    added.insert(columns[c], text.toString());
            try {
                // The rowid is read as an argument, before writeHistory makes inserts of its own.
                // Its DbError is turned into a BulkInsertError, so the caller learns the row of
                // this failure too.
                writeHistory(table, sqlite3_last_insert_rowid(m_db), "I", added);
            } catch (const DbError& e) {
                throw BulkInsertError(e.text(), r);
            }
        }
    }
}

bool SqliteBackend::hasRows(const QString& table)
{
    Statement s;
    // The limit lets the engine stop at the first row, however large the table is.
    const QByteArray sql = QStringLiteral("select 1 from %1 limit 1").arg(quotedIdentifier(table)).toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s.stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    return rc == SQLITE_ROW;
}

// Goes by parts of the declared type, in any letter case, and the first match wins: TIMESTAMP is a
// date, BIGINT an integer, NVARCHAR(50) text and DECIMAL(10,2) a real. An unknown or empty
// declaration, such as that of a computed column, counts as text.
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
