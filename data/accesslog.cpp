/*
 * Writes the log of opened personal data and reads it back, in one of two ways chosen by the kind
 * of backend. A file gets a plain insert whose login and desk come from the client; a server gets
 * a call of rendo_dostep(), where the database works out time, login and desk. The statements that
 * make the table must have run before opened() or of() is called. of() turns the rows of either
 * store into the same Entry values, and carry() copies a file's rows into a server's table.
 */
#include "accesslog.h"

#include "backend.h"
#include "connection.h"
#include "dberror.h"
#include "history.h"
#include "serverbackend.h"

#include <QHash>
#include <QTimeZone>

namespace AccessLog
{

namespace
{

bool onServer(Connection& connection)
{
    return dynamic_cast<ServerBackend*>(&connection.backend()) != nullptr;
}

// The texts are bounded as they are shown: what a record or its owner is named is the program's, never a path.
QString bounded(const QString& text)
{
    return text.left(200);
}

} // namespace

QStringList fileStatements()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS dostepy (_klucz INTEGER PRIMARY KEY, czas TEXT NOT NULL, kto "
                           "TEXT, stanowisko TEXT, tabela TEXT NOT NULL, klucz INTEGER, osoba TEXT, co TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS dostepy_rekordu ON dostepy (tabela, klucz)")};
}

QStringList serverStatements(const QString& schema)
{
    // pg_temp is named last because PostgreSQL otherwise searches the temporary schema first, and
    // a caller's temporary table called dostepy would then stand in for the real one while the
    // function runs with its owner's rights.
    const QString path = quotedIdentifier(schema) + QStringLiteral(", pg_temp");
    // The function's insert leaves out czas and kto, so their defaults fill them: now() and
    // session_user, which stays the login inside a security definer function, where current_user
    // is the owner. The desk is the application name without its prefix ("Rendo2 KADRY" gives
    // KADRY), else the client's address, else lokalnie.
    return {
        QStringLiteral("create table if not exists dostepy (_klucz bigserial primary key, czas timestamptz not null "
                       "default now(), kto text not null default session_user, stanowisko text, tabela text not "
                       "null, klucz bigint, osoba text, co text not null)"),
        QStringLiteral("create index if not exists dostepy_rekordu on dostepy (tabela, klucz)"),
        // The caller is the session's login, never a name it gives; it records only what it may read.
        QStringLiteral(
            "create or replace function rendo_dostep(text, bigint, text, text) returns bigint language plpgsql "
            "security definer set search_path = %1 as $f$ declare t regclass := to_regclass(quote_ident($1)); r "
            "bigint; begin "
            "if t is null or not has_table_privilege(session_user, t, 'SELECT') then raise exception using errcode "
            "= '42501', message = format('rendo: brak prawa odczytu tabeli %s', $1); end if; "
            "insert into dostepy (stanowisko, tabela, klucz, osoba, co) values (coalesce(nullif(regexp_replace("
            "current_setting('application_name'), '^Rendo2 ', ''), ''), host(inet_client_addr()), 'lokalnie'), $1, "
            "$2, left($3, 200), left($4, 200)) returning _klucz into r; return r; end $f$")
            .arg(path),
    };
}

QString serverPreparedCheck()
{
    // Both lookups give null, not an error, for something missing, so the check can run on a
    // server not yet prepared. The argument types must match those in serverStatements(), or the
    // function is not found.
    return QStringLiteral("to_regclass('dostepy') is not null and to_regprocedure('rendo_dostep(text, bigint, text, "
                          "text)') is not null");
}

bool kept(Connection& connection)
{
    if (!connection.isConnected())
        return false;
    return connection.schema() == Connection::Schema::Documents || connection.schema() == Connection::Schema::Registers;
}

void opened(Connection& connection, const QString& table, qint64 key, const QString& person, const QString& what)
{
    Backend& backend = connection.backend();
    // A key of zero or less becomes a null string, not "0": such a row belongs to no single
    // record, and of() looks for it with "klucz is null".
    const QString keyText = key > 0 ? QString::number(key) : QString();
    if (onServer(connection)) {
        backend.select(QStringLiteral("select rendo_dostep($1, $2::bigint, $3, $4)"),
                       {table, keyText, bounded(person), bounded(what)});
        return;
    }
    // The time is UTC with milliseconds, such as 2024-05-01T08:15:30.250Z, the form of() also asks
    // a server for, so one parser reads both.
    backend.select(QStringLiteral("INSERT INTO dostepy (czas, kto, stanowisko, tabela, klucz, osoba, co) VALUES "
                                  "(strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?, ?, ?, ?, ?, ?)"),
                   {History::currentLogin(), History::currentDesk(), table, keyText, bounded(person), bounded(what)});
}

void carry(Backend& file, Backend& server)
{
    if (file.select(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'dostepy'")).isEmpty())
        return;
    // Read in key order, so that the server's new serial keys rise in the same order, which of()
    // sorts by.
    const QList<QStringList> rows = file.select(
        QStringLiteral("select czas, kto, stanowisko, tabela, klucz, osoba, co from dostepy order by _klucz"));
    // Inserted straight into the table, since rendo_dostep() would stamp the present time and the
    // login doing the move. The selected columns match $1 to $7 by position. Rows carried earlier
    // are not looked for, so a second call would add them again.
    for (const QStringList& row : rows)
        server.select(QStringLiteral("insert into dostepy (czas, kto, stanowisko, tabela, klucz, osoba, co) values "
                                     "($1::timestamptz, coalesce($2, session_user), $3, $4, $5::bigint, $6, $7)"),
                      row);
}

QList<Entry> of(Connection& connection, const QList<std::pair<QString, qint64>>& records, bool everyone)
{
    const bool server = onServer(connection);
    QStringList wanted, params;
    int n = 0;
    // Server placeholders are numbered in the order they are asked for, so the values must join
    // params in the order of the mark() calls.
    const auto mark = [&] { return server ? QStringLiteral("$%1").arg(++n) : QStringLiteral("?"); };
    QHash<QString, QStringList> keys;
    for (const auto& [table, key] : records)
        keys[table] << QString::number(key);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        // The keys go as one list parameter each, whatever their number.
        const QString table = mark();
        const QString list = mark();
        // For keys 3 and 7 the list is "3,7" on a server, split by string_to_array, and "[3,7]" in
        // a file, unpacked by json_each.
        wanted << (server ? QStringLiteral("(tabela = %1 and klucz = any(string_to_array(%2, ',')::bigint[]))")
                          : QStringLiteral("(tabela = %1 and klucz in (select value from json_each(%2)))"))
                      .arg(table, list);
        params << it.key()
               << (server ? it.value().join(QLatin1Char(','))
                          : QLatin1Char('[') + it.value().join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    if (everyone)
        wanted << QStringLiteral("klucz is null");
    // With no condition the where clause would be empty and the statement invalid, so nothing
    // asked for gives no rows.
    if (wanted.isEmpty())
        return {};
    const QString when = server ? QStringLiteral("to_char(czas at time zone 'UTC', "
                                                 "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                                : QStringLiteral("czas");
    const QList<QStringList> rows = connection.backend().select(
        QStringLiteral(
            "select %1, kto, stanowisko, tabela, klucz, osoba, co from dostepy where %2 order by _klucz desc")
            .arg(when, wanted.join(QStringLiteral(" or "))),
        params);
    QList<Entry> entries;
    for (const QStringList& row : rows) {
        Entry e;
        e.when = QDateTime::fromString(row.value(0), Qt::ISODateWithMs);
        e.when.setTimeZone(QTimeZone::utc());
        e.who = row.value(1);
        e.desk = row.value(2);
        e.table = row.value(3);
        // Text that is no number, such as the empty text of a null key, becomes 0 here.
        e.key = row.value(4).toLongLong();
        e.person = row.value(5);
        e.what = row.value(6);
        entries << e;
    }
    return entries;
}

} // namespace AccessLog
