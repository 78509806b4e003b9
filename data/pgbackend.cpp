#include "pgbackend.h"

#include "bulkinsert.h"
#include "dberror.h"
#include "pgmessages.h"
#include "pgrows.h"
#include "serversettings.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

namespace
{

const char* const channel = "rendo_wiersze";

QString param(const QStringList& params, const char* key)
{
    return ServerSettings::value(params, QLatin1String(key)).trimmed();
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

// A result's cells as the client library holds them.
class ResultCells final : public PgRows::Cells
{
public:
    explicit ResultCells(PGresult* res) : m_res(res) {}
    ~ResultCells() override { PQclear(m_res); }
    int rows() const override { return PQntuples(m_res); }
    bool binary() const override { return PQbinaryTuples(m_res); }
    std::optional<std::string_view> value(int row, int field) const override
    {
        if (PQgetisnull(m_res, row, field))
            return std::nullopt;
        return std::string_view(PQgetvalue(m_res, row, field), static_cast<size_t>(PQgetlength(m_res, row, field)));
    }

private:
    PGresult* m_res;
};

std::vector<PgRows::Field> fieldsOf(const PGresult* shape)
{
    std::vector<PgRows::Field> fields;
    for (int c = 0; c < PQnfields(shape); ++c)
        fields.push_back({PQfname(shape, c), PQftype(shape, c)});
    return fields;
}

} // namespace

namespace
{

// As PQconnectdbParams, with the server's codes in its messages (libpq's verbose form), so that what failed is
// known whatever language the server speaks. Each address gets `seconds` to answer, as libpq gives it.
PGconn* connectVerbose(const char* const* keys, const char* const* values, int seconds, PgMessages::Attempt* attempt)
{
    *attempt = PgMessages::Attempt::Answered;
    PGconn* conn = PQconnectStartParams(keys, values, 0);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    int socket = -1;
    QDeadlineTimer deadline;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (PQsocket(conn) != socket) {
            socket = PQsocket(conn);
            deadline.setRemainingTime(seconds * 1000);
        }
        pollfd wait{socket, static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
        if (ready == 0) {
            *attempt = PgMessages::Attempt::TimedOut;
            break;
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            state = PQconnectPoll(conn);
    }
    return conn;
}

QString shownValue(const char* value)
{
    return ServerSettings::shown(QString::fromUtf8(value ? value : ""));
}

PgMessages::Login loginOf(const PGconn* conn, const QString& where)
{
    PgMessages::Login login;
    login.where = where;
    login.host = shownValue(PQhost(conn));
    login.port = shownValue(PQport(conn));
    login.database = shownValue(PQdb(conn));
    login.user = shownValue(PQuser(conn));
    return login;
}

// Statements that create or change tables, which only the tables' owner may run.
bool changesTables(const QString& sql)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|drop|comment)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// The table a statement of the program names, and what it does to it: what a refusal of its rights is about.
PgMessages::Failure aboutTable(const QString& sql)
{
    static const QRegularExpression named(
        QStringLiteral("^\\s*(insert\\s+into|update|delete\\s+from|copy|select\\s+_klucz,\\s*xmin,\\s*\\*\\s+from)\\s+"
                       "(\"(?:[^\"]|\"\")+\"|[A-Za-z_]\\w*)"),
        QRegularExpression::CaseInsensitiveOption);
    PgMessages::Failure about;
    const QRegularExpressionMatch m = named.match(sql);
    if (!m.hasMatch())
        return about;
    QString table = m.captured(2);
    if (table.startsWith(QLatin1Char('"')))
        table = table.mid(1, table.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    about.table = table;
    const QString verb = m.captured(1).toLower();
    about.operation = verb.startsWith(QLatin1String("insert")) || verb == QLatin1String("copy")
                          ? RegisterRoles::Operation::Add
                      : verb == QLatin1String("update")          ? RegisterRoles::Operation::Change
                      : verb.startsWith(QLatin1String("delete")) ? RegisterRoles::Operation::Delete
                                                                 : RegisterRoles::Operation::Read;
    return about;
}

} // namespace

PgBackend::PgBackend(const QStringList& params, const PasswordPrompt& askPassword)
{
    const QByteArray host = param(params, "Server").toUtf8(), port = param(params, "Port").toUtf8(),
                     database = param(params, "Database").toUtf8(), user = param(params, "User_Name").toUtf8(),
                     service = param(params, "Service").toUtf8(), sslmode = param(params, "SSLMode").toUtf8();
    // Every value bounded as shown: the setting file is outside input.
    const auto shown = [](const QByteArray& value) { return ServerSettings::shown(QString::fromUtf8(value)); };
    m_where = service.isEmpty() ? QStringLiteral("%1:%2/%3")
                                      .arg(host.isEmpty() ? QStringLiteral("localhost") : shown(host),
                                           port.isEmpty() ? QStringLiteral("5432") : shown(port), shown(database))
                                : QStringLiteral("usługa %1").arg(shown(service));
    // Named, not temporaries: libpq reads the pointers after `add` returns. Dates as the files hold them, and
    // messages in the words the program shows.
    // The desk's name goes into the history of its changes.
    const QByteArray application = ("Rendo2 " + QSysInfo::machineHostName().toLatin1()).left(63),
                     timeout = QByteArray::number(PgMessages::connectSeconds);
    const QByteArray options = "-c DateStyle=ISO,YMD -c client_encoding=UTF8 -c client_min_messages=warning";
    QByteArray password;
    PgMessages::Password source = PgMessages::Password::None;
    int refusals = 0;
    for (;;) {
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
        PgMessages::Attempt attempt;
        m_conn = connectVerbose(keys.data(), values.data(), PgMessages::connectSeconds, &attempt);
        if (PQstatus(m_conn) == CONNECTION_OK)
            break;
        const bool wantsPassword = PQconnectionNeedsPassword(m_conn);
        if (source == PgMessages::Password::None && PQconnectionUsedPassword(m_conn))
            source = PgMessages::Password::FromFile;
        PgMessages::Failure failure = PgMessages::parse(QString::fromUtf8(PQerrorMessage(m_conn)));
        // The library's words stop at "…failed:" when nothing answered; they end as its own wait ends them.
        if (attempt == PgMessages::Attempt::TimedOut)
            failure.details = (failure.details + QStringLiteral(" timeout expired")).trimmed();
        const PgMessages::Login login = loginOf(m_conn, m_where);
        PQfinish(m_conn);
        m_conn = nullptr;
        password.fill('\0');
        // A refused password may have been mistyped, or ~/.pgpass may hold an old one: asked again, a few times.
        const bool refused = failure.sqlstate == "28P01";
        if ((wantsPassword || refused) && askPassword && (!refused || ++refusals < 3)) {
            const std::optional<QString> given = askPassword(m_where, refused);
            if (!given)
                throw DbError(refused ? PgMessages::connectFailed(login, failure, attempt, source)
                                      : PgMessages::passwordDeclined(login));
            password = given->toUtf8();
            source = PgMessages::Password::Typed;
            continue;
        }
        if (wantsPassword)
            throw DbError(PgMessages::noPassword(login, failure));
        throw DbError(PgMessages::connectFailed(login, failure, attempt, source));
    }
    password.fill('\0');
    PQsetErrorVerbosity(m_conn, PQERRORS_DEFAULT);
    m_login = loginOf(m_conn, m_where);
    // Who may create and change the program's tables: named in the lines that grant the others their rights.
    Result owner(PQexec(m_conn, "select coalesce((select pg_get_userbyid(relowner) from pg_class where oid = "
                                "to_regclass('id')), (select pg_get_userbyid(datdba) from pg_database where datname = "
                                "current_database()))"));
    if (PQresultStatus(owner.res) == PGRES_TUPLES_OK && PQntuples(owner.res) == 1)
        m_login.owner = shownValue(PQgetvalue(owner.res, 0, 0));
    // The desks' roles the server has and the login holds: a refusal names the one missing.
    const QByteArray roles = RegisterRoles::groupRoles().join(QLatin1Char(',')).toUtf8();
    const char* values[] = {roles.constData()};
    Result held(PQexecParams(m_conn,
                             "select rolname, pg_has_role(oid, 'MEMBER') from pg_roles where rolname = "
                             "any(string_to_array($1, ','))",
                             1, nullptr, values, nullptr, nullptr, 0));
    for (int r = 0; PQresultStatus(held.res) == PGRES_TUPLES_OK && r < PQntuples(held.res); ++r) {
        m_login.roles << QString::fromUtf8(PQgetvalue(held.res, r, 0));
        if (std::strcmp(PQgetvalue(held.res, r, 1), "t") == 0)
            m_login.memberOf << m_login.roles.last();
    }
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
    return PgMessages::shownDetails(text.isEmpty() ? QString::fromUtf8(fallback) : text);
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
        // What was announced while the connection was gone never comes: every table is asked what changed since,
        // once the caller's work is done.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_changed)
                    m_changed(TableChange{QString(), TableChange::Kind::Since, {}, {}});
            },
            Qt::QueuedConnection);
    }
}

PgBackend::Result PgBackend::query(const QString& sql, const std::vector<QByteArray>& params, int resultFormat,
                                   bool mayRetry, const std::vector<int>& formats)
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
                          lengths.data(), formats.empty() ? nullptr : formats.data(), resultFormat));
    const ExecStatusType status = PQresultStatus(r.res);
    readNotificationsLater();
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return r;
    // A statement outside a transaction is tried once more over a new connection; inside one, the transaction
    // is gone with the connection and the apply reports it.
    if (mayRetry && outside && PQstatus(m_conn) != CONNECTION_OK)
        return query(sql, params, resultFormat, false, formats);
    const char* state = PQresultErrorField(r.res, PG_DIAG_SQLSTATE);
    m_lastState = state ? state : "";
    throw failure("błąd serwera", r.res, changesTables(sql), aboutTable(sql));
}

DbError PgBackend::failure(const char* fallback, const pg_result* res, bool changesTables,
                           const PgMessages::Failure& about) const
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return DbError(PgMessages::withDetails(
            QStringLiteral("Utracono połączenie z serwerem baz danych %1. Zmiany czekają na zapis: sprawdź połączenie "
                           "sieciowe i czy serwer działa, i spróbuj ponownie.")
                .arg(m_where),
            serverText("brak odpowiedzi")));
    // The server's reason with its detail and hint, without the CONTEXT and LINE lines of the connection's message.
    PgMessages::Failure why = about;
    // A RAISE of the database's own code (the program's checks, an administrator's trigger) is worded for the user.
    if (const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr; state && !strcmp(state, "P0001"))
        if (const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY))
            return DbError(QString::fromUtf8(primary));
    if (res) {
        const auto field = [res](int code) {
            const char* text = PQresultErrorField(res, code);
            return QString::fromUtf8(text ? text : "").trimmed();
        };
        why.sqlstate = field(PG_DIAG_SQLSTATE).toLatin1();
        QStringList lines{field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_MESSAGE_DETAIL), field(PG_DIAG_MESSAGE_HINT)};
        lines.removeAll(QString());
        why.details = PgMessages::shownDetails(lines.join(QLatin1Char('\n')));
    }
    if (why.details.isEmpty())
        why.details = serverText(fallback);
    return DbError(PgMessages::statementFailed(m_login, why, changesTables));
}

namespace
{
bool isCommit(QByteArrayView sql)
{
    return sql.trimmed().compare("commit", Qt::CaseInsensitive) == 0;
}
} // namespace

void PgBackend::exec(const QString& sql)
{
    if (isCommit(sql.toUtf8())) {
        if (const std::optional<QString> failed = commit())
            throw DbError(*failed);
        return;
    }
    query(sql);
}

std::optional<QString> PgBackend::run(const char* sql)
{
    if (isCommit(sql))
        return commit();
    try {
        query(QString::fromUtf8(sql));
        return std::nullopt;
    } catch (const DbError& e) {
        return e.text();
    }
}

// A lost answer to COMMIT says nothing of what the server did: it may have stored everything. The transaction's
// number, taken before, is asked about on a new connection, so that a retry never stores the rows a second time.
std::optional<QString> PgBackend::commit()
{
    m_uncertainCommit.clear();
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_INTRANS:
        break;
    case PQTRANS_INERROR: {
        // The server answers COMMIT with ROLLBACK here: nothing of the transaction is stored.
        Result ended(PQexec(m_conn, "ROLLBACK"));
        return rolledBack();
    }
    case PQTRANS_IDLE:
        // No transaction: what ran is stored already, and COMMIT has nothing to do.
        try {
            query(QStringLiteral("commit"));
            return std::nullopt;
        } catch (const DbError& e) {
            return e.text();
        }
    default:
        // The connection went with the transaction, which the server then rolled back; a COMMIT over a new
        // connection would find no transaction and answer as if it had stored it.
        return PgMessages::withDetails(QStringLiteral("Utracono połączenie z serwerem baz danych %1 i serwer nie "
                                                      "zapisał zmian: sprawdź połączenie i spróbuj ponownie.")
                                           .arg(m_where),
                                       serverText("brak odpowiedzi"));
    }
    QByteArray xid;
    try {
        Result r = query(QStringLiteral("select pg_current_xact_id()::text"), {}, 0, false);
        xid = PQgetvalue(r.res, 0, 0);
    } catch (const DbError& e) {
        return e.text(); // COMMIT was never sent: the server rolls the transaction back
    }
    const int pid = PQbackendPID(m_conn);
    Result r(PQexec(m_conn, "COMMIT"));
    if (PQresultStatus(r.res) == PGRES_COMMAND_OK) {
        if (strcmp(PQcmdStatus(r.res), "ROLLBACK") == 0)
            return rolledBack();
        return std::nullopt;
    }
    if (PQstatus(m_conn) == CONNECTION_OK)
        return failure("błąd serwera", r.res).text(); // refused: rolled back
    const QString lost = serverText("brak odpowiedzi");
    switch (outcomeOf(xid, pid)) {
    case Outcome::Committed:
        return std::nullopt;
    case Outcome::RolledBack:
        return PgMessages::withDetails(QStringLiteral("Utracono połączenie z serwerem baz danych %1 i serwer nie "
                                                      "zapisał zmian: sprawdź połączenie i spróbuj ponownie.")
                                           .arg(m_where),
                                       lost);
    case Outcome::Unknown:
        break;
    }
    m_uncertainCommit = QString::fromLatin1(xid) + QLatin1Char(':') + QString::number(pid);
    return PgMessages::withDetails(QStringLiteral("Utracono połączenie z serwerem baz danych %1 w chwili "
                                                  "zatwierdzania zmian i nie wiadomo, czy serwer je zapisał. Sprawdź, "
                                                  "co jest zapisane, gdy połączenie wróci, zanim wprowadzisz je "
                                                  "ponownie.")
                                       .arg(m_where),
                                   lost);
}

QString PgBackend::rolledBack() const
{
    return QStringLiteral("Serwer baz danych %1 nie zapisał zmian: wcześniejsze polecenie tej samej transakcji nie "
                          "powiodło się, więc serwer wycofał całą transakcję. Spróbuj ponownie.")
        .arg(m_where);
}

Backend::Stored PgBackend::commitStored(const QString& token, QString* why)
{
    const qsizetype colon = token.indexOf(QLatin1Char(':'));
    switch (outcomeOf(token.left(colon).toLatin1(), token.mid(colon + 1).toInt())) {
    case Outcome::Committed:
        return Stored::Yes;
    case Outcome::RolledBack:
        return Stored::No;
    case Outcome::Unknown:
        break;
    }
    if (!why)
        return Stored::Unknown;
    if (PQstatus(m_conn) != CONNECTION_OK)
        *why = PgMessages::withDetails(QStringLiteral("Nadal nie wiadomo, czy serwer baz danych %1 zapisał poprzednie "
                                                      "zmiany. Nic nie zapisano: spróbuj ponownie, gdy połączenie "
                                                      "wróci.")
                                           .arg(m_where),
                                       serverText("brak odpowiedzi"));
    else
        *why = QStringLiteral("Serwer baz danych %1 nie może powiedzieć, czy zapisał poprzednie zmiany. Nic nie "
                              "zapisano: wybierz „Anuluj”, a lista pokaże, co jest zapisane; brakujące zmiany "
                              "wprowadź ponownie.")
                   .arg(m_where);
    return Stored::Unknown;
}

// On a new connection: the transaction's fate. One still running belongs to the old connection, which the server
// has not yet seen go; it is ended (a transaction whose COMMIT the server is carrying out finishes first), so the
// answer is final.
PgBackend::Outcome PgBackend::outcomeOf(const QByteArray& xid, int pid)
{
    reconnectIfLost();
    if (PQstatus(m_conn) != CONNECTION_OK)
        return Outcome::Unknown;
    const QByteArray xid32 = QByteArray::number(xid.toULongLong() & 0xffffffffu);
    try {
        for (int attempt = 0; attempt < 2; ++attempt) {
            Result r = query(QStringLiteral("select pg_xact_status($1::xid8)"), {xid}, 0, false);
            const QByteArray status = PQgetisnull(r.res, 0, 0) ? QByteArray() : QByteArray(PQgetvalue(r.res, 0, 0));
            if (status == "committed")
                return Outcome::Committed;
            if (status == "aborted")
                return Outcome::RolledBack;
            if (status != "in progress" || attempt > 0)
                return Outcome::Unknown;
            query(QStringLiteral("select pg_terminate_backend(pid, 10000) from pg_stat_activity where pid = $1 and "
                                 "backend_xid = $2::xid"),
                  {QByteArray::number(pid), xid32}, 0, false);
        }
    } catch (const DbError&) {
    }
    return Outcome::Unknown;
}

bool PgBackend::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// Binary results: the server writes no digits and the reader parses none. A table with a column of another type
// (altered on the server by hand) is asked again in text.
std::unique_ptr<TableReader> PgBackend::read(const QString& table, const QString& where,
                                             const std::vector<QByteArray>& params, bool ordered, bool whole)
{
    const QString sql = QStringLiteral("select _klucz, xmin, * from %1%2").arg(quotedIdentifier(table), where);
    Result r = query(sql, params, 1);
    for (int c = 2; c < PQnfields(r.res); ++c)
        if (!PgRows::readableInBinary(PQftype(r.res, c))) {
            r = query(sql, params, 0);
            break;
        }
    const std::vector<PgRows::Field> fields = fieldsOf(r.res);
    auto reader = PgRows::readResult(fields, std::make_unique<ResultCells>(std::exchange(r.res, nullptr)), ordered);
    if (whole)
        m_lastRead = {table, reader->rows(), reader->textBytes()};
    return reader;
}

// A whole table as psql's \copy reads it, in one exchange: a query of no rows names the columns and their types,
// then the rows come as a binary COPY, which the server writes and the reader takes faster than a result.
std::unique_ptr<TableReader> PgBackend::readTable(const QString& table)
{
    std::unique_ptr<TableReader> reader = copyTable(table, true);
    return reader ? std::move(reader) : read(table, QString(), {}, true, true);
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
    Result shape, refusal;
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
            if (!refusal.res)
                refusal = std::move(r);
        }
    }
    readNotificationsLater();
    if (failed || !shape.res) {
        if (mayRetry && outside && PQstatus(m_conn) != CONNECTION_OK)
            return copyTable(table, false);
        throw failure("błąd serwera", refusal.res, false, aboutTable(select));
    }
    for (int c = 2; c < PQnfields(shape.res); ++c)
        if (!PgRows::readableInBinary(PQftype(shape.res, c)))
            return nullptr;
    auto reader = PgRows::readCopy(fieldsOf(shape.res), std::move(data));
    m_lastRead = {table, reader->rows(), reader->textBytes()};
    return reader;
}

std::unique_ptr<TableReader> PgBackend::readRow(const QString& table, int64_t key)
{
    return read(table, QStringLiteral(" where _klucz = $1"), {QByteArray::number(static_cast<qlonglong>(key))}, false);
}

namespace
{
QByteArray keyArray(const std::vector<int64_t>& keys)
{
    QByteArray list = "{";
    for (const int64_t key : keys) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(static_cast<qlonglong>(key));
    }
    return list + '}';
}
} // namespace

std::unique_ptr<TableReader> PgBackend::readRows(const QString& table, const std::vector<int64_t>& keys)
{
    return read(table, QStringLiteral(" where _klucz = any($1::bigint[])"), {keyArray(keys)}, true);
}

// The server's snapshot: which transactions it had seen end. The history names the transaction of each change, so
// what a desk has not seen since is what no earlier read could have seen.
QString PgBackend::changeMark()
{
    try {
        Result r = query(QStringLiteral("select pg_current_snapshot()::text"));
        return QString::fromLatin1(PQgetvalue(r.res, 0, 0));
    } catch (const DbError&) {
        return {};
    }
}

std::optional<std::vector<int64_t>> PgBackend::changedSince(const QString& table, QString& mark)
{
    if (mark.isEmpty())
        return std::nullopt;
    // One statement, so the history it reads is exactly what its snapshot, the new mark, has seen. A table whose
    // changes the history does not keep, or a restore or a move since (their copies are not recorded row by row),
    // is read whole.
    static const QString unseen = QStringLiteral(
        "transakcja >= pg_snapshot_xmin($3::pg_snapshot) and not pg_visible_in_snapshot(transakcja, $3::pg_snapshot)");
    try {
        Result r = query(
            QStringLiteral("select exists (select 1 from pg_trigger where tgrelid = $1::regclass and tgname = $2 || "
                           "'_historia_w') and not exists (select 1 from historia_zdarzenia where rodzaj in "
                           "('przywrocenie', 'przeniesienie') and %1), (select coalesce(array_agg(distinct klucz), "
                           "'{}') from historia where tabela = $2 and %1)::text, pg_current_snapshot()::text")
                .arg(unseen),
            {quotedIdentifier(table).toUtf8(), table.toUtf8(), mark.toLatin1()});
        if (std::strcmp(PQgetvalue(r.res, 0, 0), "t") != 0)
            return std::nullopt;
        std::vector<int64_t> keys;
        const QByteArray list = QByteArray(PQgetvalue(r.res, 0, 1)).mid(1).chopped(1);
        for (const QByteArray& key : list.split(','))
            if (!key.isEmpty())
                keys.push_back(key.toLongLong());
        mark = QString::fromLatin1(PQgetvalue(r.res, 0, 2));
        return keys;
    } catch (const DbError&) {
        return std::nullopt;
    }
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
    return insertKeyed(table, 0, columns, values);
}

Backend::Written PgBackend::insertKeyed(const QString& table, int64_t key, const QStringList& columns,
                                        const std::vector<Value>& values)
{
    QStringList names, marks;
    std::vector<QByteArray> params;
    if (key > 0) {
        names << QStringLiteral("_klucz");
        params.push_back(QByteArray::number(static_cast<qlonglong>(key)));
        marks << QStringLiteral("$1");
    }
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << quotedIdentifier(columns[i]);
        params.push_back(textOf(values[static_cast<size_t>(i)]));
        marks << QStringLiteral("$%1").arg(params.size());
    }
    const QString sql =
        names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(quotedIdentifier(table))
                        : QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(quotedIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Result r = query(sql + QStringLiteral(" returning _klucz, xmin::text::bigint"), params);
    return {true, std::strtoll(PQgetvalue(r.res, 0, 0), nullptr, 10),
            std::strtoll(PQgetvalue(r.res, 0, 1), nullptr, 10)};
}

// Never lowered: a key the sequence handed out once is not handed out again.
void PgBackend::keysCopied(const QString& table)
{
    Result named =
        query(QStringLiteral("select pg_get_serial_sequence($1, '_klucz')"), {quotedIdentifier(table).toUtf8()});
    if (PQntuples(named.res) == 0 || PQgetisnull(named.res, 0, 0))
        return;
    const QString sequence = QString::fromUtf8(PQgetvalue(named.res, 0, 0)); // quoted by the server
    query(QStringLiteral("select setval($1::regclass, greatest(coalesce((select max(_klucz) from %1), 1), (select "
                         "last_value from %2)))")
              .arg(quotedIdentifier(table), sequence),
          {sequence.toUtf8()});
}

// The server's history triggers read these settings of the session; the event itself is made by the first change.
void PgBackend::beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes)
{
    query(QStringLiteral("select set_config('rendo.akcja', $1, false), set_config('rendo.opis', $2, false), "
                         "set_config('rendo.rodzaj', $3, false), set_config('rendo.cofa', $4, false)"),
          {token.toUtf8(), description.toUtf8(), kind.toUtf8(),
           undoes > 0 ? QByteArray::number(undoes) : QByteArray("")});
}

int64_t PgBackend::endAction(const QString& token)
{
    const QList<QStringList> event = select(
        QStringLiteral("select _klucz from historia_zdarzenia where akcja = $1 and kto = session_user"), {token});
    query(QStringLiteral("select set_config('rendo.akcja', '', false), set_config('rendo.opis', '', false), "
                         "set_config('rendo.rodzaj', '', false), set_config('rendo.cofa', '', false)"));
    return event.isEmpty() ? 0 : event.first().value(0).toLongLong();
}

void PgBackend::markRestoring()
{
    query(QStringLiteral("select set_config('rendo.przywracanie', 'on', true)"));
}

QList<QStringList> PgBackend::select(const QString& sql, const QStringList& params)
{
    std::vector<QByteArray> values;
    for (const QString& p : params)
        values.push_back(p.isNull() ? QByteArray() : p.toUtf8());
    Result r = query(sql, values);
    QList<QStringList> rows;
    const int columns = PQnfields(r.res);
    for (int row = 0; row < PQntuples(r.res); ++row) {
        QStringList cells;
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c)
            cells << (PQgetisnull(r.res, row, c)
                          ? QString()
                          : QString::fromUtf8(PQgetvalue(r.res, row, c), PQgetlength(r.res, row, c)));
        rows << cells;
    }
    return rows;
}

QList<QList<QByteArray>> PgBackend::selectBytes(const QString& sql, const std::vector<Bytes>& params)
{
    std::vector<QByteArray> values;
    std::vector<int> formats;
    for (const Bytes& p : params) {
        values.push_back(p.bytes);
        formats.push_back(p.blob ? 1 : 0);
    }
    Result r = query(sql, values, 0, true, formats);
    QList<QList<QByteArray>> rows;
    const int columns = PQnfields(r.res);
    constexpr Oid bytea = 17;
    for (int row = 0; row < PQntuples(r.res); ++row) {
        QList<QByteArray> cells;
        cells.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(r.res, row, c)) {
                cells << QByteArray();
                continue;
            }
            const char* value = PQgetvalue(r.res, row, c);
            const int length = PQgetlength(r.res, row, c);
            // bytea's text form is "\\x" and two hex digits a byte.
            if (PQftype(r.res, c) == bytea && length >= 2 && value[0] == '\\' && value[1] == 'x')
                cells << QByteArray::fromHex(QByteArray::fromRawData(value + 2, length - 2));
            else
                cells << QByteArray(value, length);
        }
        rows << cells;
    }
    return rows;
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
            throw BulkInsertError(
                failure("serwer nie przyjął wierszy", start.res, false, aboutTable(QString::fromUtf8(sql))).text(), -1);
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
    // One trigger for each kind of statement: only such a trigger sees the rows its statement changed.
    exec(QStringLiteral("create or replace trigger %2 after truncate on %1 for each statement execute function "
                        "rendo_zmiana_wierszy()")
             .arg(t, trigger));
    const auto named = [&table](const char* suffix) { return quotedIdentifier(table + QLatin1String(suffix)); };
    exec(QStringLiteral("create or replace trigger %2 after insert on %1 referencing new table as nowe for each "
                        "statement execute function rendo_zmiana_wierszy()")
             .arg(t, named("_zmiana_w")));
    exec(QStringLiteral("create or replace trigger %2 after update on %1 referencing new table as nowe for each "
                        "statement execute function rendo_zmiana_wierszy()")
             .arg(t, named("_zmiana_z")));
    exec(QStringLiteral("create or replace trigger %2 after delete on %1 referencing old table as stare for each "
                        "statement execute function rendo_zmiana_wierszy()")
             .arg(t, named("_zmiana_u")));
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
                                 "c.relname = any($1::text[]) and t.tgname in (c.relname || '_zmiana', c.relname || "
                                 "'_zmiana_w', c.relname || '_zmiana_z', c.relname || '_zmiana_u') and t.tgfoid = "
                                 "to_regproc('rendo_zmiana_wierszy') and pg_table_is_visible(c.oid)) = 4 * "
                                 "$2::int%1")
                      .arg(withCounter ? QLatin1String(" and exists (select 1 from id)") : QLatin1String()),
                  {list, QByteArray::number(tables.size())});
        return std::strcmp(PQgetvalue(r.res, 0, 0), "t") == 0;
    } catch (const DbError&) {
        // Tables the login may not read are there all the same: what it lacks is rights, not tables.
        if (m_lastState == "42501")
            throw;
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

// A notification that came in with a statement's answer was taken off the socket by libpq, where the notifier no
// longer sees it: it is read once the event loop runs again, never in the middle of the caller's work.
void PgBackend::readNotificationsLater()
{
    if (!m_listening || m_readingLater)
        return;
    m_readingLater = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readingLater = false;
            if (m_listening && m_notifier && m_notifier->isEnabled())
                readNotifications();
        },
        Qt::QueuedConnection);
}

void PgBackend::readNotifications()
{
    if (!PQconsumeInput(m_conn)) {
        // The server went away: the notifier would fire for ever on a dead socket.
        m_notifier->setEnabled(false);
        return;
    }
    const int own = PQbackendPID(m_conn);
    // Everything that came together is told once per table: a thousand one-row statements are one read.
    std::vector<TableChange> changes;
    while (PGnotify* note = PQnotifies(m_conn)) {
        if (note->be_pid != own) {
            TableChange change = parseAnnouncement(QByteArrayView(note->extra));
            auto same = std::find_if(changes.begin(), changes.end(),
                                     [&change](const TableChange& c) { return c.table == change.table; });
            if (same == changes.end()) {
                changes.push_back(std::move(change));
            } else {
                same->kind = std::max(same->kind, change.kind);
                same->written.insert(same->written.end(), change.written.begin(), change.written.end());
                same->deleted.insert(same->deleted.end(), change.deleted.begin(), change.deleted.end());
            }
        }
        PQfreemem(note);
    }
    for (const TableChange& change : changes)
        if (m_changed)
            m_changed(change);
}

TableChange PgBackend::parseAnnouncement(QByteArrayView payload)
{
    TableChange change;
    const qsizetype space = payload.indexOf(' ');
    change.table = QString::fromUtf8(space < 0 ? payload : payload.first(space));
    const QByteArrayView rest = space < 0 ? QByteArrayView() : payload.sliced(space + 1);
    if (rest == "*") {
        change.kind = TableChange::Kind::Whole;
        return change;
    }
    change.kind = TableChange::Kind::Since;
    if (rest.isEmpty() || rest == "~")
        return change;
    std::vector<std::pair<int64_t, int64_t>> written;
    std::vector<int64_t> deleted;
    for (const QByteArray& item : rest.toByteArray().split(',')) {
        bool ok = false, versionOk = false;
        if (item.startsWith('-')) {
            const qlonglong key = item.mid(1).toLongLong(&ok);
            if (!ok || key <= 0)
                return change;
            deleted.push_back(key);
            continue;
        }
        const qsizetype colon = item.indexOf(':');
        const qlonglong key = colon > 0 ? item.left(colon).toLongLong(&ok) : 0;
        const qlonglong version = colon > 0 ? item.mid(colon + 1).toLongLong(&versionOk) : 0;
        if (!ok || !versionOk || key <= 0)
            return change;
        written.emplace_back(key, version);
    }
    change.kind = TableChange::Kind::Rows;
    change.written = std::move(written);
    change.deleted = std::move(deleted);
    return change;
}
