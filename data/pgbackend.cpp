#include "pgbackend.h"

#include "dberror.h"

#include <QHash>
#include <QSocketNotifier>
#include <cstring>
#include <libpq-fe.h>

namespace
{

// Type identifiers of the server's built-in types that the registers use.
enum : Oid { Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, Float4Oid = 700, Float8Oid = 701, NumericOid = 1700, DateOid = 1082 };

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

class PgReader final : public TableReader
{
public:
    explicit PgReader(PGresult* res) : m_res(res)
    {
        const int fields = PQnfields(res);
        for (int c = 2; c < fields; ++c) {
            const Oid type = PQftype(res, c);
            const FieldType t = type == Int2Oid || type == Int4Oid || type == Int8Oid                ? FieldType::Integer
                                : type == Float4Oid || type == Float8Oid || type == NumericOid ? FieldType::Real
                                : type == DateOid                                              ? FieldType::Date
                                                                                               : FieldType::Text;
            m_columns.push_back({QString::fromUtf8(PQfname(res, c)), t});
        }
    }
    ~PgReader() override { PQclear(m_res); }

    bool next(int64_t& key, int64_t& version, RowStorage& into, std::optional<size_t> at) override
    {
        if (m_row >= PQntuples(m_res))
            return false;
        key = std::strtoll(PQgetvalue(m_res, m_row, 0), nullptr, 10);
        version = std::strtoll(PQgetvalue(m_res, m_row, 1), nullptr, 10);
        const int count = static_cast<int>(m_columns.size());
        for (int c = 0; c < count; ++c) {
            size_t i;
            if (at) {
                i = *at + static_cast<size_t>(c);
            } else {
                i = into.cells.size();
                into.cells.push_back(0);
                into.tags.push_back(RowStorage::TagNull);
            }
            const int field = c + 2;
            if (PQgetisnull(m_res, m_row, field)) {
                into.cells[i] = 0;
                into.tags[i] = RowStorage::TagNull;
                continue;
            }
            const char* text = PQgetvalue(m_res, m_row, field);
            switch (m_columns[static_cast<size_t>(c)].type) {
            case FieldType::Integer:
                into.cells[i] = static_cast<uint64_t>(std::strtoll(text, nullptr, 10));
                into.tags[i] = RowStorage::TagInt;
                break;
            case FieldType::Real:
                into.cells[i] = doubleBits(std::strtod(text, nullptr));
                into.tags[i] = RowStorage::TagReal;
                break;
            default: {
                const auto size = static_cast<uint64_t>(PQgetlength(m_res, m_row, field));
                if (into.arena.size() + size > UINT32_MAX)
                    throw DbError(QStringLiteral("Tabela jest zbyt duża, by ją wczytać."));
                into.cells[i] = (static_cast<uint64_t>(into.arena.size()) << 32) | size;
                into.tags[i] = RowStorage::TagText;
                into.arena.append(text, size);
            }
            }
        }
        ++m_row;
        return true;
    }

private:
    PGresult* m_res;
    int m_row = 0;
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
        add("application_name", "Rendo2");
        add("connect_timeout", "10");
        // Dates as the files hold them, and messages in the words the program shows.
        add("options", "-c DateStyle=ISO,YMD -c client_encoding=UTF8 -c client_min_messages=warning");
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

PgBackend::Result PgBackend::query(const QString& sql, const std::vector<QByteArray>& params, bool mayRetry)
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
                          lengths.data(), nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return r;
    // A statement outside a transaction is tried once more over a new connection; inside one, the transaction
    // is gone with the connection and the apply reports it.
    if (mayRetry && outside && PQstatus(m_conn) != CONNECTION_OK)
        return query(sql, params, false);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbError(QStringLiteral("Utracono połączenie z serwerem baz danych %1 (%2). Zmiany czekają na zapis: "
                                     "sprawdź połączenie i spróbuj ponownie.")
                          .arg(m_where, serverText("brak odpowiedzi")));
    throw DbError(serverText("błąd serwera"));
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

namespace
{
// The table's own columns, without the key the program adds; from the catalogue, which answers at once.
QString columnList(PGconn* conn, const QString& table)
{
    const QByteArray name = quotedIdentifier(table).toUtf8();
    const char* values[] = {name.constData()};
    PGresult* res = PQexecParams(conn,
                                 "select attname from pg_attribute where attrelid = $1::regclass and attnum > 0 and "
                                 "not attisdropped and attname <> '_klucz' order by attnum",
                                 1, nullptr, values, nullptr, nullptr, 0);
    QStringList columns;
    if (PQresultStatus(res) == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(res); ++r)
            columns << quotedIdentifier(QString::fromUtf8(PQgetvalue(res, r, 0)));
    PQclear(res);
    return columns.isEmpty() ? QString() : QLatin1String(", ") + columns.join(QLatin1String(", "));
}
} // namespace

std::unique_ptr<TableReader> PgBackend::readTable(const QString& table)
{
    reconnectIfLost();
    Result r = query(QStringLiteral("select _klucz, xmin::text::bigint%2 from %1 order by _klucz")
                         .arg(quotedIdentifier(table), columnList(m_conn, table)));
    return std::make_unique<PgReader>(std::exchange(r.res, nullptr));
}

std::unique_ptr<TableReader> PgBackend::readRow(const QString& table, int64_t key)
{
    Result r = query(QStringLiteral("select _klucz, xmin::text::bigint%2 from %1 where _klucz = $1")
                         .arg(quotedIdentifier(table), columnList(m_conn, table)),
                     {QByteArray::number(static_cast<qlonglong>(key))});
    return std::make_unique<PgReader>(std::exchange(r.res, nullptr));
}

// The planner's own estimate: enough to reserve storage, without counting the rows.
std::pair<int64_t, int64_t> PgBackend::sizeOf(const QString& table)
{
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
    const QString sql = names.isEmpty()
                            ? QStringLiteral("insert into %1 default values").arg(quotedIdentifier(table))
                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(quotedIdentifier(table), names.join(QLatin1Char(',')),
                                       marks.join(QLatin1Char(',')));
    Result r = query(sql + QStringLiteral(" returning _klucz, xmin::text::bigint"), params);
    return {true, std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10), std::strtoll(PQgetvalue(r.res, 0, 1), nullptr, 10)};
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
    Result r = query(QStringLiteral("delete from %1 where _klucz = $1 and xmin::text::bigint = $2")
                         .arg(quotedIdentifier(table)),
                     {QByteArray::number(static_cast<qlonglong>(key)), QByteArray::number(static_cast<qlonglong>(version))});
    return std::strcmp(PQcmdTuples(r.res), "0") != 0;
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
    try {
        Result r = query(QStringLiteral("select (select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                                        "join pg_attribute a on a.attrelid = c.oid and a.attname = '_klucz' where "
                                        "c.relname = any($1::text[]) and t.tgname = c.relname || '_zmiana' and "
                                        "pg_table_is_visible(c.oid)) = $2::int and ($3::bool = false or exists "
                                        "(select 1 from pg_class where relname = 'id' and pg_table_is_visible(oid)))"),
                         {list, QByteArray::number(tables.size()), withCounter ? QByteArray("true") : QByteArray("false")});
        if (std::strcmp(PQgetvalue(r.res, 0, 0), "t") != 0)
            return false;
        if (!withCounter)
            return true;
        Result counter = query(QStringLiteral("select exists (select 1 from id)"));
        return std::strcmp(PQgetvalue(counter.res, 0, 0), "t") == 0;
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
