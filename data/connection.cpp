#include "connection.h"

#include "dberror.h"
#include "history.h"
#include "privatefiles.h"
#include "rights.h"
#include "schema.h"
#include "serverbackend.h"
#include "serversettings.h"
#include "sqlitebackend.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace
{
QAtomicInt g_serial;

// Tells the other desks which rows a statement changed: "<table> key:version,…" for rows written, "<table> -key,…"
// for rows deleted, a few hundred to an announcement (the server takes 8000 bytes at most); "<table> ~" when a
// statement changed too many rows to name (each desk asks the history what changed since it last read), "<table> *"
// when the history cannot tell (a table emptied, a move or a restore copying rows unrecorded). Desks of an earlier
// version hear the table's name on their own channel.
const char* const announcement = R"(create or replace function rendo_zmiana_wierszy() returns trigger language plpgsql
as $$ declare n bigint; part text; begin
perform pg_notify('rendo_zmiany', TG_TABLE_NAME);
if TG_OP = 'TRUNCATE' or coalesce(current_setting('rendo.bez_historii', true), '') = 'on' then
  perform pg_notify('rendo_wiersze', TG_TABLE_NAME || ' *'); return null; end if;
if TG_OP = 'DELETE' then select count(*) into n from stare; else select count(*) into n from nowe; end if;
if n = 0 then return null; end if;
if n > 3000 then perform pg_notify('rendo_wiersze', TG_TABLE_NAME || ' ~'); return null; end if;
if TG_OP = 'DELETE' then
  for part in select string_agg('-' || s.k, ',') from (select o._klucz as k, (row_number() over ()) / 300 as g from
      stare o) s group by s.g loop
    perform pg_notify('rendo_wiersze', TG_TABLE_NAME || ' ' || part); end loop;
else
  for part in execute format('select string_agg(t._klucz || '':'' || t.xmin::text, '','') from (select n._klucz as k, '
      '(row_number() over ()) / 300 as g from nowe n) s join %I.%I t on t._klucz = s.k group by s.g', TG_TABLE_SCHEMA,
      TG_TABLE_NAME) loop
    perform pg_notify('rendo_wiersze', TG_TABLE_NAME || ' ' || part); end loop;
end if;
return null; end $$)";
} // namespace

Connection::Connection(const QString& name, Schema schema, QObject* parent)
    : QObject(parent), m_name(name), m_qtName(QStringLiteral("%1#%2").arg(name).arg(g_serial.fetchAndAddRelaxed(1))),
      m_schema(schema)
{
    setObjectName(name);
}

Connection::~Connection()
{
    disconnect();
}

void Connection::clearParams()
{
    disconnect();
    m_params.clear();
}

void Connection::addParam(const QString& line)
{
    disconnect();
    m_params.append(line);
}

void Connection::setParams(const QStringList& lines)
{
    disconnect();
    m_params = lines;
}

QString Connection::param(const QString& key) const
{
    return ServerSettings::value(m_params, key);
}

QString Connection::databasePath() const
{
    return param(QStringLiteral("Database"));
}

Backend& Connection::backend() const
{
    if (!m_backend)
        throw DbError(QStringLiteral("Połączenie %1 nie jest otwarte.").arg(m_name));
    return *m_backend;
}

sqlite3* Connection::handle() const
{
    if (!m_handle)
        throw DbError(QStringLiteral("Połączenie %1 nie jest otwarte.").arg(m_name));
    return m_handle;
}

void Connection::setPasswordPrompt(PasswordPrompt prompt)
{
    passwordPrompt() = std::move(prompt);
}

Connection::PasswordPrompt& Connection::passwordPrompt()
{
    // A static inside the function is built at the first call, so it exists however early another
    // static object asks for it.
    static PasswordPrompt prompt;
    return prompt;
}

bool Connection::isServer() const
{
    return param(QStringLiteral("DriverID")).compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0;
}

void Connection::connectServer()
{
    // What was typed is kept for the run, per server, so that a reconnection does not ask again; a refused one is
    // forgotten and asked for anew.
    static QHash<QString, QString> given;
    ServerBackend::PasswordPrompt ask;
    if (passwordPrompt())
        ask = [](const QString& where, bool refused) -> std::optional<QString> {
            if (refused)
                given.remove(where);
            else if (const auto known = given.constFind(where); known != given.constEnd())
                return *known;
            const std::optional<QString> typed = passwordPrompt()(where, refused);
            if (typed)
                given.insert(where, *typed);
            return typed;
        };
    std::unique_ptr<ServerBackend> server = ServerBackend::open(m_params, ask);
    const std::vector<std::pair<QString, QString>> tables = serverTables(m_schema);
    QStringList names;
    for (const auto& table : tables)
        names << table.first;
    const QStringList recorded = History::recordedTables(m_schema);
    const auto historyPrepared = [&] {
        if (recorded.isEmpty())
            return true;
        // The documents' content with the registers.
        const QString content =
            m_schema == Schema::Registers
                ? QStringLiteral(" and to_regclass('%1') is not null and to_regclass('%2') is not null")
                      .arg(QLatin1String(ContentTables::blocks), QLatin1String(ContentTables::texts))
                : QString();
        const QList<QStringList> answer =
            server->select(QStringLiteral("select ") + History::serverPreparedCheck(recorded) + content +
                           QStringLiteral(" and ") + Rights::serverPreparedCheck());
        return !answer.isEmpty() && answer.first().value(0) == QLatin1String("t");
    };
    // Most starts find everything in place: one question instead of the statements that would make it.
    if (server->isPrepared(names, m_schema == Schema::Ids || m_schema == Schema::Registers) && historyPrepared()) {
        server->listen([this](const TableChange& change) { announced(change); });
        m_backend = std::move(server);
        return;
    }
    // Several desks may start at once: one of them creates what is missing, the others wait for it.
    server->exec(QStringLiteral("begin"));
    try {
        server->exec(QStringLiteral("select pg_advisory_xact_lock(7271501)"));
        server->exec(QString::fromLatin1(announcement));
        // The tables this start makes get the desks' roles' rights (those made before get the administrator's).
        const QStringList before =
            server
                ->select(QStringLiteral("select string_agg(relname, ',') from pg_class where relkind = 'r' and "
                                        "pg_table_is_visible(oid)"))
                .value(0)
                .value(0)
                .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const auto& [table, columns] : tables)
            server->prepareTable(table, columns);
        for (const QString& statement : serverIndexStatements(m_schema))
            server->exec(statement);
        if (m_schema == Schema::Registers)
            for (const QString& statement : serverContentStatements())
                server->exec(statement);
        if (!recorded.isEmpty()) {
            const QList<QStringList> schema = server->select(QStringLiteral("select current_schema()"));
            for (const QString& statement : History::serverStatements(recorded, schema.value(0).value(0)))
                server->exec(statement);
            QStringList made;
            for (const QString& table :
                 names + QStringList{QStringLiteral("historia"), QStringLiteral("historia_zdarzenia"),
                                     QStringLiteral("dostepy"), QLatin1String(ContentTables::blocks),
                                     QLatin1String(ContentTables::texts)})
                if (!before.contains(table))
                    made << table;
            for (const QString& statement : Rights::serverStatements(made, schema.value(0).value(0)))
                server->exec(statement);
        }
        if (m_schema == Schema::Ids || m_schema == Schema::Registers)
            server->exec(QStringLiteral("insert into id (id) select 1 where not exists (select 1 from id)"));
        server->exec(QStringLiteral("commit"));
    } catch (...) {
        server->run("rollback");
        throw;
    }
    server->listen([this](const TableChange& change) { announced(change); });
    m_backend = std::move(server);
}

void Connection::announced(const TableChange& change)
{
    if (!change.table.isEmpty())
        emit tableChanged(change.table);
    emit rowsChanged(change);
}

void Connection::connect()
{
    if (m_backend)
        return;
    const QString driver = param(QStringLiteral("DriverID"));
    if (isServer()) {
        connectServer();
        return;
    }
    if (driver.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Połączenie %1: nieobsługiwany sterownik „%2”.").arg(m_name, driver));
    const QString path = databasePath();
    if (path.isEmpty())
        throw DbError(QStringLiteral("Połączenie %1: nie podano pliku bazy danych.").arg(m_name));

    // A new database holds personal data from its first row: it is made its owner's alone, whatever the umask,
    // and SQLite gives its journals the same permissions.
    if (!QFileInfo::exists(path)) {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            PrivateFiles::ownerOnly(fd);
            ::close(fd);
        }
    }

    bool busyOk = false;
    int busyTimeout = param(QStringLiteral("BusyTimeout")).toInt(&busyOk);
    if (!busyOk)
        busyTimeout = 2000;

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout));
        if (!db.open()) {
            const QString text =
                db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_qtName);
            throw DbError(text);
        }
        const QVariant h = db.driver()->handle();
        m_handle = h.isValid() ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
    }
    if (!m_handle) {
        disconnect();
        throw DbError(QStringLiteral("Połączenie %1: sterownik nie udostępnia bazy.").arg(m_name));
    }
    m_backend = std::make_unique<SqliteBackend>(m_handle);
    try {
        // Synchronous writing stays FULL: a power cut while applying must not corrupt the file.
        exec(QStringLiteral("PRAGMA cache_size=10000; PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL; "
                            "PRAGMA journal_mode=DELETE; PRAGMA foreign_keys=ON;"));
        // The documents' content: large pages (taken when the file is made), and a small cache, so that a document
        // read or written does not stay in memory after it.
        if (m_schema == Schema::Attachments)
            exec(QStringLiteral("PRAGMA page_size=65536; PRAGMA cache_size=-4096;"));
        const QStringList statements = schemaStatements(m_schema);
        if (!statements.isEmpty())
            exec(statements.join(QLatin1String("; ")));
    } catch (...) {
        disconnect();
        throw;
    }
}

void Connection::disconnect()
{
    if (!m_backend && !QSqlDatabase::contains(m_qtName))
        return;
    // Sent while the backend still works, so that listeners can finish with it. A connection that
    // failed before having a backend sends nothing.
    if (m_backend)
        emit aboutToDisconnect();
    // The backend works on the driver's handle, so it goes before the driver closes that handle.
    m_backend.reset();
    m_handle = nullptr;
    {
        // `false` keeps Qt from opening the connection just to close it. A server connection has
        // no Qt name, and then closing and removing have no effect.
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
}

void Connection::exec(const QString& sql)
{
    backend().exec(sql);
}
