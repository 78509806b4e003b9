#include "pgbackend.h"

#include "bulkinsert.h"
#include "dberror.h"

#include <QHash>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <libpq-fe.h>

namespace
{

// Type identifiers of the server's built-in types that the registers use.
enum : Oid {
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
    DateOid = 1082
};

const char* const channel = "rendo_zmiany";

QString param(const QStringList& params, const char* key)
{
    const QString prefix = QLatin1String(key) + QLatin1Char('=');
    for (const QString& line : params)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size()).trimmed();
    return {};
}

uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

QByteArray textOf(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Int:
        return QByteArray::number(static_cast<qlonglong>(v.i));
    case Value::Kind::Real:
        return QByteArray::number(v.d, 'g', 17);
    case Value::Kind::Text:
        return QByteArray(v.s.data(), static_cast<qsizetype>(v.s.size()));
    case Value::Kind::Bool:
        return v.b ? QByteArray("1") : QByteArray("0");
    default:
        return QByteArray(); // null
    }
}

} // namespace

struct PgBackend::Result {
    PGresult* res = nullptr;
    Result() = default;
    explicit Result(PGresult* r) : res(r) {}
    Result(Result&& other) noexcept : res(std::exchange(other.res, nullptr)) {}
    Result& operator=(Result&& other) noexcept
    {
        std::swap(res, other.res);
        return *this;
    }
    ~Result() { PQclear(res); }
};

namespace
{

// Types whose binary form the reader decodes; a table with any other column is read as text.
enum : Oid { BpcharOid = 1042, VarcharOid = 1043, TextOid = 25 };

bool readableInBinary(Oid type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case Float8Oid:
    case DateOid:
    case TextOid:
    case VarcharOid:
    case BpcharOid:
        return true;
    default:
        return false;
    }
}

uint32_t bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

uint64_t bigEndian64(const char* p)
{
    return (uint64_t{bigEndian32(p)} << 32) | bigEndian32(p + 4);
}

// A date as the server writes it in ISO style: days since 2000-01-01 to the civil date (the server's own
// Julian day arithmetic), "BC" before year 1, and its two infinities.
void appendDate(std::string& out, int32_t days)
{
    if (days == INT32_MAX) {
        out += "infinity";
        return;
    }
    if (days == INT32_MIN) {
        out += "-infinity";
        return;
    }
    unsigned julian = static_cast<unsigned>(days + 2451545) + 32044;
    unsigned quad = julian / 146097;
    const unsigned extra = (julian - quad * 146097) * 4 + 3;
    julian += 60 + quad * 3 + extra / 146097;
    quad = julian / 1461;
    julian -= quad * 1461;
    int y = static_cast<int>(julian * 4 / 1461);
    julian = ((y != 0) ? ((julian + 305) % 365) : ((julian + 306) % 366)) + 123;
    y += static_cast<int>(quad * 4);
    const int year = y - 4800;
    quad = julian * 2141 / 65536;
    const unsigned day = julian - 7834 * quad / 256;
    const unsigned month = (quad + 10) % 12 + 1;
    // Written by hand: a table has a date in every row.
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    const auto put = [&p](unsigned value, int width) {
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
            --width;
        } while (value > 0 || width > 0);
    };
    if (year <= 0) {
        p -= 3;
        std::memcpy(p, " BC", 3);
    }
    put(day, 2);
    *--p = '-';
    put(month, 2);
    *--p = '-';
    put(static_cast<unsigned>(year > 0 ? year : 1 - year), 4);
    out.append(p, static_cast<size_t>(end - p));
}

void appendText(RowStorage& into, const char* text, size_t size, uint64_t& cell, uint8_t& tag)
{
    if (into.arena.size() + size > UINT32_MAX)
        throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
    cell = (static_cast<uint64_t>(into.arena.size()) << 32) | size;
    tag = RowStorage::TagText;
    into.arena.append(text, size);
}

void readTextCell(FieldType type, const char* text, int length, RowStorage& into, uint64_t& cell, uint8_t& tag)
{
    switch (type) {
    case FieldType::Integer:
        cell = static_cast<uint64_t>(std::strtoll(text, nullptr, 10));
        tag = RowStorage::TagInt;
        return;
    case FieldType::Real:
        cell = doubleBits(std::strtod(text, nullptr));
        tag = RowStorage::TagReal;
        return;
    default:
        appendText(into, text, static_cast<size_t>(length), cell, tag);
    }
}

// The same values as the text form gives: integers, doubles bit for bit, dates in ISO text, text as sent.
void readBinaryCell(Oid type, const char* data, int length, RowStorage& into, uint64_t& cell, uint8_t& tag)
{
    switch (type) {
    case Int2Oid:
        cell = static_cast<uint64_t>(static_cast<int64_t>(
            static_cast<int16_t>((static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1]))));
        tag = RowStorage::TagInt;
        return;
    case Int4Oid:
        cell = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(bigEndian32(data))));
        tag = RowStorage::TagInt;
        return;
    case Int8Oid:
        cell = bigEndian64(data);
        tag = RowStorage::TagInt;
        return;
    case Float8Oid:
        cell = bigEndian64(data);
        tag = RowStorage::TagReal;
        return;
    case DateOid: {
        const size_t from = into.arena.size();
        appendDate(into.arena, static_cast<int32_t>(bigEndian32(data)));
        if (into.arena.size() > UINT32_MAX)
            throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
        cell = (static_cast<uint64_t>(from) << 32) | (into.arena.size() - from);
        tag = RowStorage::TagText;
        return;
    }
    default:
        appendText(into, data, static_cast<size_t>(length), cell, tag);
    }
}

FieldType fieldTypeOf(Oid type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return FieldType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return FieldType::Real;
    case DateOid:
        return FieldType::Date;
    default:
        return FieldType::Text;
    }
}

// Rows of a result whose fields are the key, the version, then the table's columns, among which the key again
// (skipped). In key order when asked: the server scans a table faster than it walks the key's index.
class PgRows : public TableReader
{
public:
    explicit PgRows(const PGresult* shape)
    {
        m_fieldCount = PQnfields(shape);
        for (int c = 2; c < m_fieldCount; ++c) {
            if (std::strcmp(PQfname(shape, c), "_klucz") == 0)
                continue;
            m_columns.push_back({QString::fromUtf8(PQfname(shape, c)), fieldTypeOf(PQftype(shape, c))});
            m_fields.push_back(c);
            m_types.push_back(PQftype(shape, c));
        }
    }

    int64_t rows() const { return static_cast<int64_t>(m_order.size()); }
    int64_t textBytes() const { return m_textBytes; }

protected:
    void order(bool ordered)
    {
        if (ordered && !std::is_sorted(m_order.begin(), m_order.end()))
            std::sort(m_order.begin(), m_order.end());
    }
    // Where column c of the row goes in the storage.
    static size_t slot(RowStorage& into, std::optional<size_t> at, size_t c)
    {
        if (at)
            return *at + c;
        into.cells.push_back(0);
        into.tags.push_back(RowStorage::TagNull);
        return into.cells.size() - 1;
    }
    bool countsAsText(size_t c, bool binary) const
    {
        return m_columns[c].type == FieldType::Text || m_columns[c].type == FieldType::Date ||
               (!binary && m_columns[c].type != FieldType::Text);
    }

    int m_fieldCount = 0;
    std::vector<int> m_fields; // the result's field of each column
    std::vector<Oid> m_types;
    std::vector<std::pair<int64_t, int64_t>> m_order; // key, the row's place in the result
    size_t m_next = 0;
    int64_t m_textBytes = 0;
};

// A result of a query, in text or binary form.
class PgReader final : public PgRows
{
public:
    PgReader(PGresult* res, bool ordered) : PgRows(res), m_res(res), m_binary(PQbinaryTuples(res))
    {
        const int rows = PQntuples(res);
        m_order.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            const char* key = PQgetvalue(res, r, 0);
            m_order.push_back({m_binary ? static_cast<int64_t>(bigEndian64(key)) : std::strtoll(key, nullptr, 10), r});
            for (size_t c = 0; c < m_fields.size(); ++c)
                if (countsAsText(c, m_binary))
                    m_textBytes += PQgetlength(res, r, m_fields[c]);
        }
        order(ordered);
    }
    ~PgReader() override { PQclear(m_res); }

    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        if (m_next >= m_order.size())
            return false;
        const auto [k, place] = m_order[m_next++];
        const int row = static_cast<int>(place);
        key = k;
        const char* stamp = PQgetvalue(m_res, row, 1);
        version = m_binary ? static_cast<int64_t>(bigEndian32(stamp)) : std::strtoll(stamp, nullptr, 10);
        for (size_t c = 0; c < m_fields.size(); ++c) {
            const size_t i = slot(into, at, c);
            const int field = m_fields[c];
            if (PQgetisnull(m_res, row, field)) {
                into.cells[i] = 0;
                into.tags[i] = RowStorage::TagNull;
            } else if (m_binary) {
                readBinaryCell(m_types[c], PQgetvalue(m_res, row, field), PQgetlength(m_res, row, field), into,
                               into.cells[i], into.tags[i]);
            } else {
                readTextCell(m_columns[c].type, PQgetvalue(m_res, row, field), PQgetlength(m_res, row, field), into,
                             into.cells[i], into.tags[i]);
            }
        }
        return true;
    }

private:
    PGresult* m_res;
    bool m_binary;
};

// The rows of a binary COPY: one stream of tuples, each a count of fields and each field a length (-1: NULL)
// and its bytes. Checked whole before the first row is given.
class CopyReader final : public PgRows
{
public:
    CopyReader(const PGresult* shape, std::string data) : PgRows(shape), m_data(std::move(data))
    {
        static const char signature[] = "PGCOPY\n\377\r\n";
        const auto broken = [] { return DbError(QStringLiteral("Serwer przysłał wiersze w nieznanej postaci.")); };
        size_t pos = 0;
        const auto need = [&](size_t n) {
            if (m_data.size() - pos < n)
                throw broken();
        };
        need(19);
        if (std::memcmp(m_data.data(), signature, 11) != 0)
            throw broken();
        pos = 15;
        const uint32_t extension = bigEndian32(m_data.data() + pos);
        pos += 4;
        need(extension);
        pos += extension;
        for (;;) {
            need(2);
            const auto* u = reinterpret_cast<const unsigned char*>(m_data.data() + pos);
            const auto fields = static_cast<int16_t>((u[0] << 8) | u[1]);
            pos += 2;
            if (fields == -1)
                break;
            if (fields != m_fieldCount || fields < 2)
                throw broken();
            const size_t row = pos;
            int64_t key = 0;
            size_t column = 0;
            for (int f = 0; f < fields; ++f) {
                need(4);
                const auto length = static_cast<int32_t>(bigEndian32(m_data.data() + pos));
                pos += 4;
                if (length > 0) {
                    need(static_cast<size_t>(length));
                    if (f == 0 && length == 8)
                        key = static_cast<int64_t>(bigEndian64(m_data.data() + pos));
                    pos += static_cast<size_t>(length);
                }
                if (column < m_fields.size() && m_fields[column] == f) {
                    if (countsAsText(column, true))
                        m_textBytes += length > 0 ? length : 0;
                    ++column;
                }
            }
            m_order.push_back({key, static_cast<int64_t>(row)});
        }
    }

    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        if (m_next >= m_order.size())
            return false;
        const auto [k, place] = m_order[m_next++];
        key = k;
        const char* p = m_data.data() + place;
        size_t column = 0;
        for (int f = 0; f < m_fieldCount; ++f) {
            const auto length = static_cast<int32_t>(bigEndian32(p));
            p += 4;
            if (f == 1)
                version = length == 4 ? static_cast<int64_t>(bigEndian32(p)) : 0;
            if (column < m_fields.size() && m_fields[column] == f) {
                const size_t i = slot(into, at, column);
                if (length < 0) {
                    into.cells[i] = 0;
                    into.tags[i] = RowStorage::TagNull;
                } else {
                    readBinaryCell(m_types[column], p, length, into, into.cells[i], into.tags[i]);
                }
                ++column;
            }
            if (length > 0)
                p += length;
        }
        return true;
    }

    void sortByKey() { order(true); }

private:
    std::string m_data;
};

} // namespace

PgBackend::PgBackend(const QStringList& params,
                     const std::function<std::optional<QString>(const QString&)>& askPassword)
{
    const QByteArray host = param(params, "Server").toUtf8(), port = param(params, "Port").toUtf8(),
                     database = param(params, "Database").toUtf8(), user = param(params, "User_Name").toUtf8(),
                     service = param(params, "Service").toUtf8(), sslmode = param(params, "SSLMode").toUtf8();
    m_where = service.isEmpty() ? QStringLiteral("%1:%2/%3")
                                      .arg(host.isEmpty() ? QStringLiteral("localhost") : QString::fromUtf8(host),
                                           port.isEmpty() ? QStringLiteral("5432") : QString::fromUtf8(port),
                                           QString::fromUtf8(database))
                                : QStringLiteral("usługa %1").arg(QString::fromUtf8(service));
    // Named, not temporaries: libpq reads the pointers after `add` returns. Dates as the files hold them, and
    // messages in the words the program shows.
    const QByteArray application = "Rendo2", timeout = "10";
    const QByteArray options = "-c DateStyle=ISO,YMD -c client_encoding=UTF8 -c client_min_messages=warning";
    QByteArray password;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<const char*> keys, values;
        const auto add = [&](const char* key, const QByteArray& value) {
            if (!value.isEmpty()) {
                keys.push_back(key);
                values.push_back(value.constData());
            }
        };
        add("service", service);
        add("host", host);
        add("port", port);
        add("dbname", database);
        add("user", user);
        add("sslmode", sslmode);
        add("password", password);
        add("application_name", application);
        add("connect_timeout", timeout);
        add("options", options);
        keys.push_back(nullptr);
        values.push_back(nullptr);
        m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
        if (PQstatus(m_conn) == CONNECTION_OK)
            break;
        const bool wantsPassword = PQconnectionNeedsPassword(m_conn);
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        if (wantsPassword && askPassword) {
            const std::optional<QString> given = askPassword(m_where);
            if (given) {
                password = given->toUtf8();
                continue;
            }
            throw DbError(QStringLiteral("Nie połączono z serwerem baz danych %1: nie podano hasła.").arg(m_where));
        }
        throw DbError(QStringLiteral("Nie można połączyć się z serwerem baz danych %1 (%2). Sprawdź, czy serwer jest "
                                     "uruchomiony, czy adres, port, nazwa bazy i użytkownik w pliku ustawień są "
                                     "właściwe, oraz połączenie sieciowe.")
                          .arg(m_where, why));
    }
    if (!m_conn)
        throw DbError(QStringLiteral("Serwer baz danych %1 nie przyjął hasła.").arg(m_where));
    password.fill('\0');
}

PgBackend::~PgBackend()
{
    delete m_notifier;
    PQfinish(m_conn);
}

QString PgBackend::describe() const
{
    return m_where;
}

QString PgBackend::serverText(const char* fallback) const
{
    QString text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (text.startsWith(QLatin1String("ERROR:  ")))
        text = text.mid(8);
    else if (text.startsWith(QLatin1String("BŁĄD:  ")))
        text = text.mid(7);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// After a lost connection the next statement tries once to connect again: pending changes wait for it.
void PgBackend::reconnectIfLost()
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    PQreset(m_conn);
    if (PQstatus(m_conn) == CONNECTION_OK && m_listening) {
        m_listening = false;
        delete m_notifier;
        m_notifier = nullptr;
        listen();
    }
}

PgBackend::Result PgBackend::query(const QString& sql, const std::vector<QByteArray>& params, int resultFormat,
                                   bool mayRetry)
{
    const bool outside = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    reconnectIfLost();
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const QByteArray& p : params) {
        values.push_back(p.isNull() ? nullptr : p.constData());
        lengths.push_back(static_cast<int>(p.size()));
    }
    const QByteArray utf8 = sql.toUtf8();
    Result r(PQexecParams(m_conn, utf8.constData(), static_cast<int>(params.size()), nullptr, values.data(),
                          lengths.data(), nullptr, resultFormat));
    const ExecStatusType status = PQresultStatus(r.res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return r;
    // A statement outside a transaction is tried once more over a new connection; inside one, the transaction
    // is gone with the connection and the apply reports it.
    if (mayRetry && outside && PQstatus(m_conn) != CONNECTION_OK)
        return query(sql, params, resultFormat, false);
    throw failure("błąd serwera", r.res);
}

DbError PgBackend::failure(const char* fallback, const pg_result* res) const
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return DbError(QStringLiteral("Utracono połączenie z serwerem baz danych %1 (%2). Zmiany czekają na zapis: "
                                      "sprawdź połączenie i spróbuj ponownie.")
                           .arg(m_where, serverText("brak odpowiedzi")));
    // The reason alone, as a file gives it: the connection's message adds the server's CONTEXT and LINE lines.
    if (const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr; primary && *primary)
        return DbError(QString::fromUtf8(primary));
    return DbError(serverText(fallback));
}

void PgBackend::exec(const QString& sql)
{
    query(sql);
}

std::optional<QString> PgBackend::run(const char* sql)
{
    try {
        query(QString::fromUtf8(sql));
        return std::nullopt;
    } catch (const DbError& e) {
        return e.text();
    }
}

bool PgBackend::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// Binary results: the server writes no digits and the reader parses none. A table with a column of another type
// (altered on the server by hand) is asked again in text.
std::unique_ptr<TableReader> PgBackend::read(const QString& table, const QString& where,
                                             const std::vector<QByteArray>& params, bool ordered)
{
    const QString sql = QStringLiteral("select _klucz, xmin, * from %1%2").arg(quotedIdentifier(table), where);
    Result r = query(sql, params, 1);
    for (int c = 2; c < PQnfields(r.res); ++c)
        if (!readableInBinary(PQftype(r.res, c))) {
            r = query(sql, params, 0);
            break;
        }
    auto reader = std::make_unique<PgReader>(std::exchange(r.res, nullptr), ordered);
    if (ordered)
        m_lastRead = {table, reader->rows(), reader->textBytes()};
    return reader;
}

// A whole table as psql's \copy reads it, in one exchange: a query of no rows names the columns and their types,
// then the rows come as a binary COPY, which the server writes and the reader takes faster than a result.
std::unique_ptr<TableReader> PgBackend::readTable(const QString& table)
{
    std::unique_ptr<TableReader> reader = copyTable(table, true);
    return reader ? std::move(reader) : read(table, QString(), {}, true);
}

// The rows in key order; nothing when a column's type asks for the text form.
std::unique_ptr<TableReader> PgBackend::copyTable(const QString& table, bool mayRetry)
{
    const bool outside = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    reconnectIfLost();
    const QString select = QStringLiteral("select _klucz, xmin, * from %1").arg(quotedIdentifier(table));
    const QByteArray sql =
        (select + QStringLiteral(" limit 0; copy (") + select + QStringLiteral(") to stdout (format binary)")).toUtf8();
    bool failed = !PQsendQuery(m_conn, sql.constData());
    Result shape;
    std::string data;
    // Every result is taken, even after a failure, so that the connection is ready for the next statement.
    while (PGresult* raw = failed && PQstatus(m_conn) != CONNECTION_OK ? nullptr : PQgetResult(m_conn)) {
        Result r(raw);
        switch (PQresultStatus(raw)) {
        case PGRES_TUPLES_OK:
            if (!shape.res)
                shape = std::move(r);
            break;
        case PGRES_COPY_OUT: {
            char* chunk = nullptr;
            int size;
            while ((size = PQgetCopyData(m_conn, &chunk, 0)) > 0) {
                data.append(chunk, static_cast<size_t>(size));
                PQfreemem(chunk);
            }
            failed = failed || size == -2;
            break;
        }
        case PGRES_COMMAND_OK:
            break;
        default:
            failed = true;
        }
    }
    if (failed || !shape.res) {
        if (mayRetry && outside && PQstatus(m_conn) != CONNECTION_OK)
            return copyTable(table, false);
        throw failure("błąd serwera");
    }
    for (int c = 2; c < PQnfields(shape.res); ++c)
        if (!readableInBinary(PQftype(shape.res, c)))
            return nullptr;
    auto reader = std::make_unique<CopyReader>(shape.res, std::move(data));
    reader->sortByKey();
    m_lastRead = {table, reader->rows(), reader->textBytes()};
    return reader;
}

std::unique_ptr<TableReader> PgBackend::readRow(const QString& table, int64_t key)
{
    return read(table, QStringLiteral(" where _klucz = $1"), {QByteArray::number(static_cast<qlonglong>(key))}, false);
}

// The table just read answers exactly, without asking; otherwise the planner's own estimate, enough to reserve
// storage, without counting the rows.
std::pair<int64_t, int64_t> PgBackend::sizeOf(const QString& table)
{
    if (m_lastRead.table == table) {
        const std::pair<int64_t, int64_t> size{m_lastRead.rows, m_lastRead.bytes};
        m_lastRead = {};
        return size;
    }
    try {
        Result r = query(QStringLiteral("select greatest(reltuples, 0)::bigint, pg_total_relation_size(oid) from "
                                        "pg_class where oid = $1::regclass"),
                         {quotedIdentifier(table).toUtf8()});
        if (PQntuples(r.res) == 0)
            return {0, 0};
        return {std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10), std::strtoll(PQgetvalue(r.res, 0, 1), nullptr, 10)};
    } catch (const DbError&) {
        return {0, 0};
    }
}

bool PgBackend::hasRows(const QString& table)
{
    Result r = query(QStringLiteral("select exists (select 1 from %1)").arg(quotedIdentifier(table)));
    return std::strcmp(PQgetvalue(r.res, 0, 0), "t") == 0;
}

Backend::Written PgBackend::insertRow(const QString& table, const QStringList& columns,
                                      const std::vector<Value>& values)
{
    QStringList names, marks;
    std::vector<QByteArray> params;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << quotedIdentifier(columns[i]);
        marks << QStringLiteral("$%1").arg(i + 1);
        params.push_back(textOf(values[static_cast<size_t>(i)]));
    }
    const QString sql =
        names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(quotedIdentifier(table))
                        : QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Result r = query(sql + QStringLiteral(" returning _klucz, xmin::text::bigint"), params);
    return {true, std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10),
            std::strtoll(PQgetvalue(r.res, 0, 1), nullptr, 10)};
}

Backend::Written PgBackend::updateRow(const QString& table, int64_t key, int64_t version, const QStringList& columns,
                                      const std::vector<Value>& values)
{
    QStringList sets;
    std::vector<QByteArray> params;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        sets << QStringLiteral("%1=$%2").arg(quotedIdentifier(columns[i])).arg(i + 1);
        params.push_back(textOf(values[static_cast<size_t>(i)]));
    }
    params.push_back(QByteArray::number(static_cast<qlonglong>(key)));
    params.push_back(QByteArray::number(static_cast<qlonglong>(version)));
    const qsizetype n = columns.size();
    Result r = query(QStringLiteral("update %1 set %2 where _klucz = $%3 and xmin::text::bigint = $%4 returning "
                                    "xmin::text::bigint")
                         .arg(quotedIdentifier(table), sets.join(QLatin1Char(',')))
                         .arg(n + 1)
                         .arg(n + 2),
                     params);
    if (PQntuples(r.res) == 0)
        return {false, key, version};
    return {true, key, std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10)};
}

bool PgBackend::deleteRow(const QString& table, int64_t key, int64_t version)
{
    Result r = query(
        QStringLiteral("delete from %1 where _klucz = $1 and xmin::text::bigint = $2").arg(quotedIdentifier(table)),
        {QByteArray::number(static_cast<qlonglong>(key)), QByteArray::number(static_cast<qlonglong>(version))});
    return std::strcmp(PQcmdTuples(r.res), "0") != 0;
}

namespace
{
// A value in COPY's text form: its four special characters escaped.
void appendCopyText(QByteArray& out, const QByteArray& utf8)
{
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
}

// The row of the data that the server refused, from the context of its message ("COPY t, line 3: …", in the
// server's language); -1 when it names none.
qsizetype refusedRow(const PGresult* res)
{
    static const QRegularExpression line(QStringLiteral("^COPY .*?, \\D*(\\d+)"), QRegularExpression::MultilineOption);
    const char* context = res ? PQresultErrorField(res, PG_DIAG_CONTEXT) : nullptr;
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(context ? context : ""));
    return m.hasMatch() ? m.captured(1).toLongLong() - 1 : -1;
}
} // namespace

// Through COPY, as psql's \copy sends a file: the rows stream to the server without a statement each, and the
// table's trigger tells the other desks once.
void PgBackend::insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                           const std::function<QStringView(qsizetype row, int column)>& value)
{
    QStringList names;
    for (const QString& column : columns)
        names << quotedIdentifier(column);
    const QByteArray sql =
        QStringLiteral("copy %1 (%2) from stdin").arg(quotedIdentifier(table), names.join(QLatin1Char(','))).toUtf8();
    {
        Result start(PQexec(m_conn, sql.constData()));
        if (PQresultStatus(start.res) != PGRES_COPY_IN)
            throw BulkInsertError(failure("serwer nie przyjął wierszy", start.res).text(), -1);
    }
    constexpr qsizetype chunk = 1 << 16;
    QByteArray buffer, utf8;
    buffer.reserve(chunk + 4096);
    bool sent = true;
    try {
        for (qsizetype r = 0; r < rowCount && sent; ++r) {
            for (int c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    buffer += '\t';
                const QStringView text = value(r, c);
                if (text.isEmpty()) {
                    buffer += "\\N";
                } else {
                    utf8 = text.toUtf8();
                    appendCopyText(buffer, utf8);
                }
            }
            buffer += '\n';
            if (buffer.size() >= chunk) {
                sent = PQputCopyData(m_conn, buffer.constData(), static_cast<int>(buffer.size())) == 1;
                buffer.clear();
            }
        }
    } catch (...) {
        // The source of the rows gave up: the server drops what it took, and the connection is ready again.
        PQputCopyEnd(m_conn, "przerwano");
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        throw;
    }
    if (sent && !buffer.isEmpty())
        sent = PQputCopyData(m_conn, buffer.constData(), static_cast<int>(buffer.size())) == 1;
    PQputCopyEnd(m_conn, sent ? nullptr : "przerwano");
    // The outcome, then whatever follows it, so that the connection is ready for the next statement.
    Result outcome(PQgetResult(m_conn));
    while (PGresult* rest = PQgetResult(m_conn))
        PQclear(rest);
    if (PQresultStatus(outcome.res) == PGRES_COMMAND_OK)
        return;
    // The server's reason alone: the row is told apart.
    const char* reason = PQstatus(m_conn) == CONNECTION_OK && outcome.res
                             ? PQresultErrorField(outcome.res, PG_DIAG_MESSAGE_PRIMARY)
                             : nullptr;
    throw BulkInsertError(reason ? QString::fromUtf8(reason) : failure("serwer nie przyjął wierszy").text(),
                          refusedRow(outcome.res));
}

std::optional<int64_t> PgBackend::takeNextId()
{
    // One statement: two desks can never be given the same identifier.
    Result r = query(QStringLiteral("update id set id = id + 1 returning id - 1"));
    if (PQntuples(r.res) == 0)
        throw DbError(QStringLiteral("Tabela identyfikatorów na serwerze jest pusta."));
    return std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10);
}

void PgBackend::prepareTable(const QString& table, const QString& columns)
{
    const QString t = quotedIdentifier(table);
    const QString trigger = quotedIdentifier(table + QStringLiteral("_zmiana"));
    exec(QStringLiteral("create table if not exists %1 (_klucz bigserial primary key, %2)").arg(t, columns));
    exec(QStringLiteral("alter table %1 add column if not exists _klucz bigserial").arg(t));
    exec(QStringLiteral("create or replace trigger %2 after insert or update or delete or truncate on %1 for each "
                        "statement execute function rendo_zmiana()")
             .arg(t, trigger));
}

bool PgBackend::isPrepared(const QStringList& tables, bool withCounter)
{
    QByteArray list = "{";
    for (const QString& table : tables) {
        if (list.size() > 1)
            list += ',';
        list += '"' + table.toUtf8() + '"';
    }
    list += '}';
    // One question: a server without the counter table refuses it, which answers "no" as well.
    try {
        Result r =
            query(QStringLiteral("select (select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                 "join pg_attribute a on a.attrelid = c.oid and a.attname = '_klucz' where "
                                 "c.relname = any($1::text[]) and t.tgname = c.relname || '_zmiana' and "
                                 "pg_table_is_visible(c.oid)) = $2::int%1")
                      .arg(withCounter ? QLatin1String(" and exists (select 1 from id)") : QLatin1String()),
                  {list, QByteArray::number(tables.size())});
        return std::strcmp(PQgetvalue(r.res, 0, 0), "t") == 0;
    } catch (const DbError&) {
        return false;
    }
}

void PgBackend::listen()
{
    if (m_listening)
        return;
    exec(QStringLiteral("listen %1").arg(QLatin1String(channel)));
    m_listening = true;
    m_notifier = new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PgBackend::readNotifications);
}

void PgBackend::readNotifications()
{
    if (!PQconsumeInput(m_conn)) {
        // The server went away: the notifier would fire for ever on a dead socket.
        m_notifier->setEnabled(false);
        return;
    }
    const int own = PQbackendPID(m_conn);
    QStringList tables;
    while (PGnotify* note = PQnotifies(m_conn)) {
        const QString table = QString::fromUtf8(note->extra);
        if (note->be_pid != own && !tables.contains(table))
            tables << table;
        PQfreemem(note);
    }
    for (const QString& table : tables)
        emit tableChanged(table);
}
