/*
 * Keeps a history of record changes in SQLite files and on a PostgreSQL server, and reads it back
 * to list changes, undo an event, show deleted records in a bin and restore them. A row of
 * historia_zdarzenia says who, when, where and why; each row of historia holds one record's change
 * as JSON and points to its event. On a server the triggers built here write those rows, while for
 * a file recordChanges creates the tables and hands the recording to the backend. Readers of
 * record changes go through changesOf and changeOf, and both undo and restore end in takeBack,
 * which writes the inverse in one transaction. An Action groups the writes on its connections
 * under one token, and a map shared by all actions lets a nested one join the outer.
 */
#include "history.h"

#include "backend.h"
#include "dberror.h"
#include "schema.h"
#include "serverbackend.h"
#include "sqlitebackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace History
{
namespace
{

// The backend's class decides which SQL is built; whatever is not a ServerBackend gets the file's
// dialect.
bool onServer(Connection& connection)
{
    return dynamic_cast<ServerBackend*>(&connection.backend()) != nullptr;
}

// Statements are written with "?" for their parameters; a server numbers them.
QString dialect(Connection& connection, const QString& sql)
{
    return onServer(connection) ? numberedParameters(sql) : sql;
}

// Quotes text for direct use in a statement, where a parameter cannot stand for a list of any
// length. Inner quotes are doubled: a'b becomes 'a''b'.
QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// What every reader of changes selects, in this order.
QString changeColumns(Connection& connection)
{
    // The server's timestamp is turned to UTC and spelled as ISO text with milliseconds and a Z,
    // so changeOf can parse both engines' times the same way. A file's time is already text and
    // goes through as stored.
    const QString when = onServer(connection)
                             ? QStringLiteral("to_char(z.czas at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                             : QStringLiteral("z.czas");
    const QString changes = onServer(connection) ? QStringLiteral("h.zmiany::text") : QStringLiteral("h.zmiany");
    return QStringLiteral("h._klucz, z._klucz, %1, z.kto, z.stanowisko, z.opis, z.rodzaj, z.cofa, h.tabela, h.klucz, "
                          "h.operacja, %2")
        .arg(when, changes);
}

// The codes are those the triggers write: I, U, D, and R for an insert made while
// rendo.przywracanie is on. U has no test of its own, so it and any other code, a null one
// included, come out as Changed.
Operation operationOf(const QString& code)
{
    if (code == QLatin1String("I"))
        return Operation::Added;
    if (code == QLatin1String("D"))
        return Operation::Deleted;
    if (code == QLatin1String("R"))
        return Operation::Restored;
    return Operation::Changed;
}

// Reads a row by position, so the twelve columns of changeColumns, and the select in events that
// imitates them, must keep this order. Null numbers become 0: an event that takes nothing back has
// undoes 0.
Change changeOf(const QStringList& row)
{
    Change c;
    c.id = row.value(0).toLongLong();
    c.event = row.value(1).toLongLong();
    c.when = QDateTime::fromString(row.value(2), Qt::ISODateWithMs);
    // Times without milliseconds get a second try in the plain ISO form.
    if (!c.when.isValid())
        c.when = QDateTime::fromString(row.value(2), Qt::ISODate);
    // Sets the zone without moving the clock reading: a text with no zone of its own would have
    // been parsed as local time, though the history keeps UTC.
    c.when.setTimeZone(QTimeZone::utc());
    c.who = row.value(3);
    c.desk = row.value(4);
    c.description = row.value(5);
    c.kind = row.value(6);
    c.undoes = row.value(7).toLongLong();
    c.table = row.value(8);
    c.key = row.value(9).toLongLong();
    c.operation = operationOf(row.value(10));
    c.changes = QJsonDocument::fromJson(row.value(11).toUtf8()).object();
    return c;
}

// The one query behind the readers of record changes. The where and order texts go into the
// statement as they are, using the aliases h and z, so outside values belong in params, in the
// order of their question marks. The join is an inner one, so an event without rows does not show
// up here; events lists those. A limit of 0 or less means no limit.
QList<Change> changesOf(Connection& connection, const QString& where, const QStringList& params, const QString& order,
                        int limit = -1)
{
    // All four texts are filled in by one arg call, which does not look for place markers inside
    // what it has just inserted.
    const QString sql = QStringLiteral("select %1 from historia h join historia_zdarzenia z on z._klucz = h.zdarzenie "
                                       "where %2 order by %3%4")
                            .arg(changeColumns(connection), where, order,
                                 limit > 0 ? QStringLiteral(" limit %1").arg(limit) : QString());
    QList<Change> changes;
    for (const QStringList& row : connection.backend().select(dialect(connection, sql), params))
        changes << changeOf(row);
    return changes;
}

// A stored value from what the history wrote of it, typed as JSON typed it.
struct Typed {
    std::vector<QByteArray> texts; // the storage the values' text points into
    std::vector<Value> values;
    void add(const QJsonValue& v)
    {
        switch (v.type()) {
        case QJsonValue::Double:
            // A number written without a point was an integer; the engines write a double with one.
            if (const QVariant n = v.toVariant(); n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Int)
                values.push_back(Value::integer(n.toLongLong()));
            else
                values.push_back(Value::real(v.toDouble()));
            break;
        case QJsonValue::String: {
            texts.push_back(v.toString().toUtf8());
            values.push_back(Value::null()); // pointed at below, once the texts stay where they are
            break;
        }
        // Booleans are written as the integers 1 and 0.
        case QJsonValue::Bool:
            values.push_back(Value::integer(v.toBool() ? 1 : 0));
            break;
        default:
            values.push_back(Value::null());
        }
        kinds.push_back(v.type());
    }
    // Points the text values at their storage.
    void seal()
    {
        // t counts only the strings, as texts has an entry for those alone. With kinds String,
        // Double, String, value 0 points at texts[0] and value 2 at texts[1]. Until this has run,
        // text values are null, so it must come after the last add and before the values are used.
        size_t t = 0;
        for (size_t i = 0; i < values.size(); ++i)
            if (kinds[i] == QJsonValue::String) {
                const QByteArray& text = texts[t++];
                values[i] = Value::text(std::string_view(text.constData(), static_cast<size_t>(text.size())));
            }
    }
    // Runs parallel to values, one kind for each, and tells seal which nulls are text still
    // waiting for its pointer.
    std::vector<QJsonValue::Type> kinds;
};

// The version a server's row has now (0 in a file, where none is kept); nothing when the row is gone.
std::optional<int64_t> versionOf(Connection& connection, const QString& table, qint64 key)
{
    const std::unique_ptr<TableReader> reader = connection.backend().readRow(table, key);
    RowStorage scratch;
    int64_t k = 0, version = 0;
    if (!reader->next(k, version, scratch))
        return std::nullopt;
    return version;
}

QString tableLiteralList(const QStringList& tables)
{
    QStringList quoted;
    for (const QString& t : tables)
        quoted << literal(t);
    return quoted.join(QLatin1Char(','));
}

// Writes the inverse of the history rows, newest first, in one transaction: added rows go, changed rows get their
// earlier values, deleted rows come back with their keys. A record another change touched since is refused.
QStringList takeBack(Connection& connection, const QList<Change>& rows, const QString& description, qint64 undoes,
                     const QString& kind)
{
    Backend& backend = connection.backend();
    const bool server = onServer(connection);
    // Made before BEGIN and finished after COMMIT, so the whole transaction falls inside the
    // action. If anything below throws, the destructor ends the action once the rollback has been
    // run.
    Action action({&connection}, description, kind, undoes);
    if (const auto failed = backend.run("BEGIN"))
        throw DbError(*failed);
    QStringList tables;
    try {
        // Comes after BEGIN and ahead of every write below, so that it covers all of them.
        backend.markRestoring();
        // The newest history row of each record the rows touch: anything after them is someone's later change.
        QHash<QPair<QString, qint64>, qint64> last;
        for (const Change& c : rows) {
            // A record not met before starts at 0, which any real key exceeds. If the rows hold
            // changes 40 and 43 of one record, 43 is kept, and the event's own earlier change is
            // not mistaken for someone's later one.
            qint64& newest = last[{c.table, c.key}];
            newest = std::max(newest, c.id);
        }
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            const QString& table = it.key().first;
            const qint64 key = it.key().second;
            // The lock has to come before the search for later changes: taken after it, another
            // desk could commit a change between the two steps. It holds until this transaction
            // ends. A deleted record has no row to lock, and the select then simply finds nothing.
            if (server) // another desk's change of the record waits for this one, or this one for it
                backend.select(
                    QStringLiteral("select 1 from %1 where _klucz = $1 for update").arg(quotedIdentifier(table)),
                    {QString::number(key)});
            // Continues the example: with 43 as the record's newest row here, a row 45 for the
            // same record refuses the whole operation. Descending order with a limit of 1 picks
            // the latest such change, which the message then names.
            const QList<Change> later = changesOf(
                connection, QStringLiteral("h.tabela = ? and h.klucz = ? and h._klucz > ?"),
                {table, QString::number(key), QString::number(it.value())}, QStringLiteral("h._klucz desc"), 1);
            if (!later.isEmpty()) {
                const Change& l = later.first();
                throw DbError(QStringLiteral("Nie można cofnąć: rekord zmieniono później (%1, %2%3). Otwórz "
                                             "„Historia zmian”, by zobaczyć, co się zmieniło, i popraw rekord "
                                             "ręcznie.")
                                  .arg(l.when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")), l.who,
                                       l.desk.isEmpty() ? QString() : QStringLiteral(", stanowisko ") + l.desk));
            }
        }
        // The callers pass the rows in ascending key order, so walking backwards undoes the newest
        // first. If an event added a record (row 40) and then changed it (row 41), the change is
        // reversed before the record is deleted. This loop starts only when every record has
        // passed the check above, so a refusal comes before the first write.
        for (auto c = rows.crbegin(); c != rows.crend(); ++c) {
            if (!tables.contains(c->table))
                tables << c->table;
            // Read again for each history row, because an earlier turn of this loop may have
            // written the same record and moved its version on.
            const std::optional<int64_t> version = versionOf(connection, c->table, c->key);
            switch (c->operation) {
            case Operation::Added:
            case Operation::Restored:
                // A record that is already gone needs no deleting and is passed over. One that is
                // there is deleted only at the version just read. Undoing a restore is the same as
                // undoing an addition: the record goes again.
                if (version && !backend.deleteRow(c->table, c->key, *version))
                    throw DbError(QStringLiteral("Nie można cofnąć: rekord zmieniono w międzyczasie."));
                break;
            case Operation::Changed: {
                if (!version)
                    throw DbError(QStringLiteral("Nie można cofnąć: rekordu już nie ma (usunięto go później)."));
                QStringList names;
                Typed typed;
                // Only the columns of this change are written back, so the rest of the row keeps
                // its present values. A column that was null before comes as a JSON null and is
                // stored as null.
                for (const QString& column : c->columns()) {
                    names << column;
                    typed.add(c->before(column));
                }
                typed.seal();
                if (!backend.updateRow(c->table, c->key, *version, names, typed.values).applied)
                    throw DbError(QStringLiteral("Nie można cofnąć: rekord zmieniono w międzyczasie."));
                break;
            }
            case Operation::Deleted: {
                // The record must come back under its old key, which nothing else may hold by now.
                if (version)
                    throw DbError(QStringLiteral("Nie można przywrócić: rekord o tym kluczu już jest w rejestrze."));
                QStringList names;
                Typed typed;
                // A deletion keeps the row's values themselves, not pairs of before and after. The
                // delete trigger drops nulls, so a column that was null is not named in the
                // insert.
                for (auto v = c->changes.constBegin(); v != c->changes.constEnd(); ++v) {
                    names << v.key();
                    typed.add(v.value());
                }
                typed.seal();
                backend.insertKeyed(c->table, c->key, names, typed.values);
                break;
            }
            }
        }
    } catch (...) {
        // Whatever was thrown, the transaction is closed first. The result of the rollback is not
        // looked at, so the caller gets the original error.
        backend.run("ROLLBACK");
        throw;
    }
    if (const auto failed = backend.run("COMMIT")) {
        // A failed COMMIT may or may not have ended the transaction, so the rollback is sent only
        // when one is still open.
        if (backend.inTransaction())
            backend.run("ROLLBACK");
        throw DbError(*failed);
    }
    // Ends the action now that the changes are committed, rather than leaving it to the
    // destructor. The returned tables are those written to, each named once, for the caller to
    // refresh or report.
    action.finish(connection);
    return tables;
}

} // namespace

// In a change every column holds a pair, so {"x": [3, 5]} gives 3 here and 5 from after. A deleted
// record has its plain values before and null after; an added or restored one the reverse. A
// column missing from a change gives an undefined value, since the empty array has nothing at that
// place.
QJsonValue Change::before(const QString& column) const
{
    const QJsonValue v = changes.value(column);
    if (operation == Operation::Changed)
        return v.toArray().at(0);
    return operation == Operation::Deleted ? v : QJsonValue();
}

QJsonValue Change::after(const QString& column) const
{
    const QJsonValue v = changes.value(column);
    if (operation == Operation::Changed)
        return v.toArray().at(1);
    return operation == Operation::Deleted ? QJsonValue() : v;
}

// The tables of a schema whose changes are kept. The table named id is left out and so gets no
// history.
QStringList recordedTables(Connection::Schema schema)
{
    QStringList tables;
    for (const auto& [table, columns] : serverTables(schema))
        if (table != QLatin1String("id"))
            tables << table;
    return tables;
}

// Every statement tolerates what already exists, so recordChanges and carry can both run the list
// on a file that has been prepared before.
QStringList fileStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS historia_zdarzenia (_klucz INTEGER PRIMARY KEY, czas TEXT NOT NULL, "
                       "kto TEXT, stanowisko TEXT, opis TEXT, rodzaj TEXT, cofa INTEGER, akcja TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS historia (_klucz INTEGER PRIMARY KEY, zdarzenie INTEGER NOT NULL, "
                       "tabela TEXT NOT NULL, klucz INTEGER NOT NULL, operacja TEXT NOT NULL, zmiany TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS historia_rekordu ON historia (tabela, klucz)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS historia_wiersze_zdarzenia ON historia (zdarzenie)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS historia_zdarzenia_kto ON historia_zdarzenia (kto)"),
    };
}

// Builds the statements that prepare a server, in the order they must run: tables, added columns,
// indexes, functions, then the triggers that name those functions. A row trigger asks
// rendo_historia_zdarzenie for the event: first the one remembered for this transaction, then the
// one with the action's token, which lets one action span several transactions, and otherwise a
// new one. Both lookups require kto to be the login. Inside a security definer function
// session_user still names that login, while current_user would name the owner.
QStringList serverStatements(const QStringList& tables, const QString& schema)
{
    // The functions that run as their owner find tables only through this path. pg_temp is named
    // last on purpose: when it is left out, PostgreSQL searches it first, and a temporary table
    // called historia would be taken for the real one.
    const QString path = quotedIdentifier(schema) + QStringLiteral(", pg_temp");
    // Who wrote the change is the server's login, and it may not be named otherwise: the functions that write the
    // history run as its owner, and the logins may only read it.
    QStringList statements{
        QStringLiteral("create table if not exists historia_zdarzenia (_klucz bigserial primary key, czas timestamptz "
                       "not null default now(), kto text not null default session_user, stanowisko text, opis text, "
                       "rodzaj text, cofa bigint, akcja text)"),
        QStringLiteral("create table if not exists historia (_klucz bigserial primary key, zdarzenie bigint not null, "
                       "tabela text not null, klucz bigint not null, operacja text not null, zmiany jsonb)"),
        // The transaction of each change, so that a desk that missed announcements learns what changed since its
        // last read (a sequence's order is not the order of commits); older rows have none.
        QStringLiteral("alter table historia add column if not exists transakcja xid8"),
        QStringLiteral("alter table historia alter column transakcja set default pg_current_xact_id()"),
        QStringLiteral("alter table historia_zdarzenia add column if not exists transakcja xid8"),
        QStringLiteral("alter table historia_zdarzenia alter column transakcja set default pg_current_xact_id()"),
        QStringLiteral("create index if not exists historia_transakcji on historia (tabela, transakcja)"),
        QStringLiteral("create index if not exists historia_rekordu on historia (tabela, klucz)"),
        QStringLiteral("create index if not exists historia_wiersze_zdarzenia on historia (zdarzenie)"),
        QStringLiteral("create index if not exists historia_zdarzenia_kto on historia_zdarzenia (kto)"),
        QStringLiteral("create index if not exists historia_zdarzenia_akcji on historia_zdarzenia (akcja) where akcja "
                       "is not null"),
        // The event of the transaction under way: the user's action's, when the program named one and it is this
        // login's, or a new one.
        QStringLiteral(
            "create or replace function rendo_historia_zdarzenie() returns bigint language plpgsql as $f$ declare ev "
            "bigint := nullif(current_setting('rendo.zdarzenie', true), "
            "'')::bigint; tok text := nullif(current_setting('rendo.akcja', true), ''); begin "
            "if ev is not null and exists (select 1 from historia_zdarzenia where _klucz = ev and kto = session_user) "
            "then return ev; end if; ev := null; "
            "if tok is not null then select _klucz into ev from historia_zdarzenia where akcja = tok and kto = "
            "session_user; end if; "
            "if ev is null then insert into historia_zdarzenia (stanowisko, opis, rodzaj, cofa, akcja) values "
            "(coalesce(nullif(regexp_replace(current_setting('application_name'), '^Rendo2 ', ''), ''), "
            "host(inet_client_addr()), 'lokalnie'), nullif(current_setting('rendo.opis', true), ''), "
            "nullif(current_setting('rendo.rodzaj', true), ''), nullif(current_setting('rendo.cofa', true), "
            "'')::bigint, tok) returning _klucz into ev; end if; "
            "perform set_config('rendo.zdarzenie', ev::text, true); return ev; end $f$"),
        // Only the owner of a table may copy rows without recording each (a move or a restore, told as one event).
        QStringLiteral("create or replace function rendo_historia_pominieta(tabela oid) returns boolean language sql "
                       "stable security definer set search_path = %1 as $f$ select coalesce(current_setting("
                       "'rendo.bez_historii', true), '') = 'on' and pg_has_role(session_user, (select relowner from "
                       "pg_class where oid = tabela), 'MEMBER') $f$")
            .arg(path),
        // Each row as it is written (a trigger of each row, cheaper for the one-row statements of an apply than a
        // statement's transition tables); only the columns that changed, and no row when none did.
        QStringLiteral(
            "create or replace function rendo_historia_wstaw() returns trigger language plpgsql security definer set "
            "search_path = %1 as $f$ begin "
            "if coalesce(current_setting('rendo.bez_historii', true), '') = 'on' and "
            "rendo_historia_pominieta(TG_RELID) then "
            "return null; end if; "
            "insert into historia (zdarzenie, tabela, klucz, operacja, zmiany) values (rendo_historia_zdarzenie(), "
            "TG_TABLE_NAME, NEW._klucz, case when current_setting('rendo.przywracanie', true) = 'on' then 'R' else "
            "'I' end, jsonb_strip_nulls(to_jsonb(NEW) - '_klucz')); return null; end $f$")
            .arg(path),
        QStringLiteral(
            "create or replace function rendo_historia_zmien() returns trigger language plpgsql security definer set "
            "search_path = %1 as $f$ declare was jsonb := to_jsonb(OLD) - '_klucz'; now jsonb := to_jsonb(NEW) - "
            "'_klucz'; z jsonb; begin "
            "if coalesce(current_setting('rendo.bez_historii', true), '') = 'on' and "
            "rendo_historia_pominieta(TG_RELID) then "
            "return null; end if; "
            "select jsonb_object_agg(e.key, jsonb_build_array(was -> e.key, e.value)) into z from jsonb_each(now) e "
            "where was -> e.key is distinct from e.value; "
            "if z is not null then insert into historia (zdarzenie, tabela, klucz, operacja, zmiany) values "
            "(rendo_historia_zdarzenie(), TG_TABLE_NAME, NEW._klucz, 'U', z); end if; return null; end $f$")
            .arg(path),
        QStringLiteral(
            "create or replace function rendo_historia_usun() returns trigger language plpgsql security definer set "
            "search_path = %1 as $f$ begin "
            "if coalesce(current_setting('rendo.bez_historii', true), '') = 'on' and "
            "rendo_historia_pominieta(TG_RELID) then "
            "return null; end if; "
            "insert into historia (zdarzenie, tabela, klucz, operacja, zmiany) values (rendo_historia_zdarzenie(), "
            "TG_TABLE_NAME, OLD._klucz, 'D', jsonb_strip_nulls(to_jsonb(OLD) - '_klucz')); return null; end $f$")
            .arg(path),
        QStringLiteral(
            "create or replace function rendo_historia_oproznij() returns trigger language plpgsql security definer "
            "set search_path = %1 as $f$ begin "
            "if coalesce(current_setting('rendo.bez_historii', true), '') = 'on' and "
            "rendo_historia_pominieta(TG_RELID) then "
            "return null; end if; "
            "execute format('insert into historia (zdarzenie, tabela, klucz, operacja, zmiany) select "
            "rendo_historia_zdarzenie(), %L, o._klucz, ''D'', jsonb_strip_nulls(to_jsonb(o) - ''_klucz'') from %I o "
            "order by o._klucz', TG_TABLE_NAME, TG_TABLE_NAME); return null; end $f$")
            .arg(path),
        // An event the program tells without changed records (an import's counts, a restore, the bin emptied).
        QStringLiteral(
            "create or replace function rendo_historia_zapisz(opis text, rodzaj text) returns bigint language sql "
            "security definer set search_path = %1 as $f$ insert into historia_zdarzenia (stanowisko, opis, rodzaj) "
            "values (coalesce(nullif(regexp_replace(current_setting('application_name'), '^Rendo2 ', ''), ''), "
            "host(inet_client_addr()), 'lokalnie'), opis, rodzaj) returning _klucz $f$")
            .arg(path),
    };
    for (const QString& table : tables) {
        const QString t = quotedIdentifier(table);
        // The suffixes are part of a contract: serverPreparedCheck looks for triggers named after
        // the table plus exactly these four endings.
        const auto name = [&](const char* suffix) { return quotedIdentifier(table + QLatin1String(suffix)); };
        // Three triggers fire for each row after it is written. The truncate one fires once for
        // the statement and before it, because it reads the rows still in the table to record each
        // as deleted. Creating or replacing lets the list be run again.
        statements << QStringLiteral("create or replace trigger %1 after insert on %2 for each row execute function "
                                     "rendo_historia_wstaw()")
                          .arg(name("_historia_w"), t)
                   << QStringLiteral("create or replace trigger %1 after update on %2 for each row execute function "
                                     "rendo_historia_zmien()")
                          .arg(name("_historia_z"), t)
                   << QStringLiteral("create or replace trigger %1 after delete on %2 for each row execute function "
                                     "rendo_historia_usun()")
                          .arg(name("_historia_u"), t)
                   << QStringLiteral("create or replace trigger %1 before truncate on %2 for each statement execute "
                                     "function rendo_historia_oproznij()")
                          .arg(name("_historia_o"), t);
    }
    return statements;
}

// Gives an SQL condition that is true when the server already has what serverStatements makes,
// judged by counting triggers and columns. Three tables need 12 triggers, and both history tables
// need their transakcja column, hence the 2. A trigger added to or dropped from serverStatements
// must change the names and the factor 4 here, or the condition stays false.
QString serverPreparedCheck(const QStringList& tables)
{
    return QStringLiteral("(select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid where c.relname in "
                          "(%1) and t.tgname in (c.relname || '_historia_w', c.relname || '_historia_z', c.relname || "
                          "'_historia_u', c.relname || '_historia_o') and pg_table_is_visible(c.oid)) = %2 and "
                          "(select count(*) from pg_attribute where attrelid in (to_regclass('historia'), "
                          "to_regclass('historia_zdarzenia')) and attname = 'transakcja' and not attisdropped) = 2")
        .arg(tableLiteralList(tables))
        .arg(tables.size() * 4);
}

QString currentLogin()
{
    // The effective user's name from the system's account list. Where the account has no entry
    // there, the USER variable stands in, and it may be empty.
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name)
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

QString currentDesk()
{
    return QSysInfo::machineHostName();
}

// Turns recording on for a file. It returns without effect for a server connection and for a
// schema with no recorded tables.
void recordChanges(Connection& connection)
{
    auto* file = dynamic_cast<SqliteBackend*>(&connection.backend());
    if (!file)
        return; // a server records by itself
    const QStringList tables = recordedTables(connection.schema());
    if (tables.isEmpty())
        return;
    // The tables have to exist before recordHistory is told to write into them.
    for (const QString& statement : fileStatements())
        file->exec(statement);
    file->recordHistory(currentLogin(), currentDesk(), tables);
}

QList<Change> ofRecord(Connection& connection, const QString& table, qint64 key)
{
    return changesOf(connection, QStringLiteral("h.tabela = ? and h.klucz = ?"), {table, QString::number(key)},
                     QStringLiteral("h._klucz desc"));
}

QList<Change> ofRegister(Connection& connection, const Filter& filter)
{
    // The condition that is always true keeps the where clause valid when no filter is set. Each
    // later condition with a question mark adds its parameter at the same moment, which keeps the
    // two lists in step.
    QStringList where{QStringLiteral("1 = 1")}, params;
    if (!filter.tables.isEmpty())
        where << QStringLiteral("h.tabela in (%1)").arg(tableLiteralList(filter.tables));
    if (!filter.who.isEmpty()) {
        where << QStringLiteral("z.kto = ?");
        params << filter.who;
    }
    if (!filter.column.isEmpty()) {
        // A key of the changes' object, in either engine's JSON.
        where << (onServer(connection) ? QStringLiteral("jsonb_exists(h.zmiany, ?)")
                                       : QStringLiteral("json_type(h.zmiany, ?) is not null"));
        // The server's function takes the bare key, while SQLite wants a path, such as $."x",
        // quoted so that unusual characters in the name do not break it. jsonb_exists is used
        // because the operator form is itself a question mark, the sign for a parameter here. A
        // key whose value is a JSON null still counts as present in both engines.
        params << (onServer(connection) ? filter.column : QStringLiteral("$.\"%1\"").arg(filter.column));
    }
    // Local days into the instants the history keeps.
    if (filter.from.isValid()) {
        where << QStringLiteral("z.czas >= ?");
        // In a file the times are text and compare as text, which gives time order only while both
        // sides have the same fixed-width UTC form.
        params << QDateTime(filter.from, QTime(0, 0)).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("z.czas < ?");
        // The last day is included whole: the bound is the next local midnight, compared with less
        // than. For the 5th in a zone two hours ahead of UTC, that is 22:00 UTC on the 5th.
        params << QDateTime(filter.to.addDays(1), QTime(0, 0))
                      .toUTC()
                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    }
    return changesOf(connection, where.join(QStringLiteral(" and ")), params, QStringLiteral("h._klucz desc"),
                     filter.limit);
}

// Rebuilds a record's latest values from its history alone, which also works for a deleted one.
// Given, newest first, a change of x from 1 to 2 and an addition with x 1 and y 9, it starts from
// the addition and ends with x 2 and y 9. A record without history gives an empty object.
QJsonObject lastValues(Connection& connection, const QString& table, qint64 key)
{
    const QList<Change> changes = ofRecord(connection, table, key); // newest first
    QJsonObject values;
    // If no row holds the full record, as when recording began after it was added, replay starts
    // at the oldest change, and the result has only the columns changed since. With no changes at
    // all this is -1 and the replay loop does not run.
    int whole = static_cast<int>(changes.size()) - 1;
    for (int i = 0; i < changes.size(); ++i)
        if (changes[i].operation != Operation::Changed) {
            // The newest addition, deletion or restore carries the whole record, so nothing older
            // matters.
            whole = i;
            break;
        }
    for (int i = whole; i >= 0; --i) {
        const Change& c = changes[i];
        if (c.operation != Operation::Changed) {
            // Only the starting row can get here, as everything newer is a plain change.
            values = c.changes;
            continue;
        }
        for (const QString& column : c.columns()) {
            const QJsonValue after = c.after(column);
            // A column that became null is removed, to match whole rows, which leave nulls out.
            if (after.isNull() || after.isUndefined())
                values.remove(column);
            else
                values.insert(column, after);
        }
    }
    return values;
}

// Rows come in the order they were written, oldest first, unlike the newest-first lists. takeBack
// depends on this order, as it walks the rows backwards.
QList<Change> ofEvent(Connection& connection, qint64 event)
{
    return changesOf(connection, QStringLiteral("h.zdarzenie = ?"), {QString::number(event)},
                     QStringLiteral("h._klucz"));
}

QList<Change> events(Connection& connection, int limit)
{
    const QString when = onServer(connection)
                             ? QStringLiteral("to_char(z.czas at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                             : QStringLiteral("z.czas");
    // Describes events that have a text but no record changes. The constants fill the places of
    // the absent history row so that changeOf can read it: id and key are 0, the table is empty,
    // and the null operation reads as Changed with no columns.
    const QString sql = QStringLiteral("select 0, z._klucz, %1, z.kto, z.stanowisko, z.opis, z.rodzaj, z.cofa, null, "
                                       "0, null, null from historia_zdarzenia z where z.opis is not null and not "
                                       "exists (select 1 from historia h where h.zdarzenie = z._klucz) order by "
                                       "z._klucz desc limit %2")
                            .arg(when)
                            .arg(limit);
    QList<Change> all;
    for (const QStringList& row : connection.backend().select(sql))
        all << changeOf(row);
    return all;
}

namespace
{
// The action each connection is in: an action begun inside another joins it (a user's import inside the handler
// that offers to undo it), and only gives it its description.
QHash<const Connection*, QString>& actionsUnderWay()
{
    // Holds the token of the outermost action on each connection. The map has no lock, so actions
    // must begin and end on one thread.
    static QHash<const Connection*, QString> actions;
    return actions;
}
} // namespace

Action::Action(const std::vector<Connection*>& connections, const QString& description, const QString& kind,
               qint64 undoes)
    : m_token(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    for (Connection* c : connections) {
        // Repeats are skipped because the first occurrence has already entered the map: without
        // the test, the second would find this action's own token and take it for an outer one.
        if (!c || !c->isConnected() ||
            std::any_of(m_parts.begin(), m_parts.end(), [c](const Part& p) { return p.connection == c; }))
            continue;
        // A joined connection is not added to m_parts. The outer action therefore stays open when
        // this one ends, and finish on this one gives 0 for that connection.
        if (const auto outer = actionsUnderWay().constFind(c); outer != actionsUnderWay().constEnd()) {
            if (!description.isEmpty()) {
                try {
                    c->backend().beginAction(*outer, description, kind, undoes);
                } catch (const DbError&) {
                    // the outer action goes on without the description
                }
            }
            continue;
        }
        try {
            c->backend().beginAction(m_token, description, kind, undoes);
        } catch (const DbError&) {
            continue; // a server out of reach: its changes, if any get through, are events of their own
        }
        // Registered only after beginAction succeeded, so a connection that refused is neither
        // joined by later actions nor ended by this one.
        actionsUnderWay().insert(c, m_token);
        m_parts.push_back({c});
    }
}

// Ends the parts that finish has not ended; a negative event marks those. The connections must
// outlive the action, since they are used here.
Action::~Action()
{
    for (Part& p : m_parts)
        if (p.event < 0) {
            // Removed before the connection is tested, so that a lost connection does not leave
            // its token behind for later actions to join.
            actionsUnderWay().remove(p.connection);
            if (!p.connection->isConnected())
                continue;
            try {
                // A DbError is caught here because an exception leaving a destructor would end the
                // program.
                p.event = p.connection->backend().endAction(m_token);
            } catch (const DbError&) {
                p.event = 0; // a server gone away takes its settings with it
            }
        }
}

// Ends this connection's part and gives the number of its event, or 0 when there is none to name.
// The number is kept, so a second call returns it again without asking the backend. Parts on other
// connections stay open until their own finish or the destructor.
qint64 Action::finish(Connection& connection)
{
    for (Part& p : m_parts)
        if (p.connection == &connection) {
            if (p.event < 0) {
                actionsUnderWay().remove(p.connection);
                try {
                    p.event = connection.isConnected() ? connection.backend().endAction(m_token) : 0;
                } catch (const DbError&) {
                    p.event = 0; // nothing is offered to take back while the server cannot say what was written
                }
            }
            return p.event;
        }
    return 0;
}

// Writes an event that has no record changes and returns its number. It returns 0 for a file that
// is not recording, and also when an outer action is open on the file's connection, as the event
// is then the outer one's.
qint64 recordEvent(Connection& connection, const QString& description, const QString& kind)
{
    Backend& backend = connection.backend();
    if (onServer(connection)) {
        const QList<QStringList> made =
            backend.select(QStringLiteral("select rendo_historia_zapisz($1, $2)"), {description, kind});
        return made.isEmpty() ? 0 : made.first().value(0).toLongLong();
    }
    auto* file = dynamic_cast<SqliteBackend*>(&backend);
    if (!file || !file->recordsHistory())
        return 0;
    Action action({&connection}, description, kind);
    // Must run between the beginning and the end of the action, which supplies the description and
    // kind.
    file->writeEvent();
    return action.finish(connection);
}

// Reverses everything an event wrote and returns the tables touched. The reversal is an event of
// its own that points back at the first, and its kind, cofniecie, is what bin tests to leave out
// the deletions it makes.
QStringList undo(Connection& connection, qint64 event)
{
    const QList<Change> rows = ofEvent(connection, event);
    if (rows.isEmpty())
        throw DbError(QStringLiteral("Nie ma czego cofnąć: ta czynność niczego nie zapisała."));
    return takeBack(connection, rows, QStringLiteral("Cofnięto zmiany"), event, QStringLiteral("cofniecie"));
}

// Lists deletions that can still be restored: later than the last emptying and with no newer row
// for the same record. If event 15 emptied the bin, a deletion from event 12 is gone from the list
// and one from event 16 is in it. The kind may be null, hence the coalesce: comparing null with
// the name would give null and drop ordinary deletions.
QList<Change> bin(Connection& connection)
{
    return changesOf(
        connection,
        // A record whose adding was taken back was never the register's: it is not offered.
        QStringLiteral("h.operacja = 'D' and coalesce(z.rodzaj, '') <> 'cofniecie' and h.zdarzenie > "
                       "coalesce((select max(e._klucz) from historia_zdarzenia e where e.rodzaj = 'kosz'), "
                       "0) and not exists (select 1 from historia l where l.tabela = h.tabela and l.klucz "
                       "= h.klucz and l._klucz > h._klucz)"),
        {}, QStringLiteral("h._klucz desc"));
}

// Takes the key of one history row but brings back the whole deletion it was part of, such as a
// record together with its dependent rows. Rows of that event restored separately in the meantime
// are no longer in the bin and are left out.
QStringList restore(Connection& connection, qint64 historyRow)
{
    const QList<Change> chosen = changesOf(connection, QStringLiteral("h._klucz = ?"), {QString::number(historyRow)},
                                           QStringLiteral("h._klucz"));
    if (chosen.isEmpty() || chosen.first().operation != Operation::Deleted)
        throw DbError(QStringLiteral("Tego rekordu nie ma w koszu."));
    // What the same deletion took with it, and is still in the bin.
    QList<Change> together;
    const QList<Change> inBin = bin(connection);
    // Keeps the event's ascending order, so takeBack brings back first what was deleted last.
    for (const Change& c : ofEvent(connection, chosen.first().event))
        if (c.operation == Operation::Deleted &&
            std::any_of(inBin.begin(), inBin.end(), [&c](const Change& b) { return b.id == c.id; }))
            together << c;
    return takeBack(connection, together, QStringLiteral("Przywrócono z kosza"), chosen.first().event,
                    QStringLiteral("przywrocenie"));
}

// Deletes nothing. It writes an event of the kind kosz, and bin then ignores deletions from events
// up to that one; the history itself remains.
void emptyBin(Connection& connection)
{
    recordEvent(connection, QStringLiteral("Opróżniono kosz"), QStringLiteral("kosz"));
}

namespace
{

bool serverBackend(Backend& backend)
{
    return dynamic_cast<ServerBackend*>(&backend) != nullptr;
}

QString numbered(Backend& backend, const QString& sql)
{
    return serverBackend(backend) ? numberedParameters(sql) : sql;
}

// Gives 0 for an empty table, so rows carried into it keep their own numbers.
qint64 highest(Backend& backend, const char* table)
{
    const QList<QStringList> top =
        backend.select(QStringLiteral("select coalesce(max(_klucz), 0) from %1").arg(QLatin1String(table)));
    return top.isEmpty() ? 0 : top.first().value(0).toLongLong();
}

// A missing link stays missing; turning it into 0 plus the shift would point at an unrelated
// event.
QString shifted(const QString& id, qint64 by)
{
    return id.isNull() ? QString() : QString::number(id.toLongLong() + by);
}

// Values as text: each engine stores them in its column's type.
void insertText(Backend& to, const char* table, qint64 key, const QStringList& names, const QStringList& texts)
{
    // The values only point into this storage, so every text is converted first and the pointers
    // are taken in a second loop, when the vector no longer grows. A null text is stored as null,
    // an empty one as empty text.
    std::vector<QByteArray> storage;
    std::vector<Value> values;
    storage.reserve(static_cast<size_t>(texts.size()));
    for (const QString& t : texts)
        storage.push_back(t.toUtf8());
    for (qsizetype i = 0; i < texts.size(); ++i)
        values.push_back(texts[i].isNull() ? Value::null()
                                           : Value::text(std::string_view(
                                                 storage[static_cast<size_t>(i)].constData(),
                                                 static_cast<size_t>(storage[static_cast<size_t>(i)].size()))));
    to.insertKeyed(QLatin1String(table), key, names, values);
}

} // namespace

// Copies the history of the given tables after whatever the target already has. Keys are given
// anew on each call, so repeating it for the same tables copies their history twice. A file target
// gets its history tables made here; a server must already have them.
void carry(Backend& from, Backend& to, const QStringList& tables, bool eventsWithoutRows)
{
    // A file of an older installation has no history to carry.
    const QString present = serverBackend(from)
                                ? QStringLiteral("select 1 where to_regclass('historia_zdarzenia') is not null and "
                                                 "to_regclass('historia') is not null")
                                : QStringLiteral("select 1 from sqlite_master where name = 'historia_zdarzenia' and "
                                                 "exists (select 1 from sqlite_master where name = 'historia')");
    if (from.select(present).isEmpty() || tables.isEmpty())
        return;
    if (!serverBackend(to))
        for (const QString& statement : fileStatements())
            to.exec(statement);
    // Read before anything is copied, as these are the shifts for the whole run. If the target's
    // events end at 100, source event 3 becomes 103, and every row or undo link that named 3 names
    // 103.
    const qint64 events = highest(to, "historia_zdarzenia"), rows = highest(to, "historia");
    const QString when = serverBackend(from)
                             ? QStringLiteral("to_char(czas at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                             : QStringLiteral("czas");
    const QString these = tableLiteralList(tables);
    // An event goes over when at least one of its rows is for these tables. Events without rows
    // belong to no table, so the caller decides on them; carrying a source in several calls, it
    // should ask for them in only one.
    const QString belongs =
        QStringLiteral("(_klucz in (select zdarzenie from historia where tabela in (%1))%2)")
            .arg(these, eventsWithoutRows
                            ? QStringLiteral(" or not exists (select 1 from historia h where h.zdarzenie = "
                                             "historia_zdarzenia._klucz)")
                            : QString());
    // A long history is never held whole: it goes over in parts, in key order, each row renumbered after the
    // target's own and its link to its event shifted likewise.
    const auto copy = [&](const char* table, const QString& columns, const QString& where, const QStringList& names,
                          int link, qint64 by) {
        constexpr int chunk = 5000;
        // The position is kept in the source's own keys, not the shifted ones, and each part
        // starts after the last key of the one before.
        for (qint64 after = 0;;) {
            const QList<QStringList> part = from.select(
                numbered(from, QStringLiteral("select _klucz, %1 from %2 where _klucz > ? and %3 order by _klucz "
                                              "limit %4")
                                   .arg(columns, QLatin1String(table), where)
                                   .arg(chunk)),
                {QString::number(after)});
            for (const QStringList& row : part) {
                QStringList texts = row.mid(1);
                // link is the place among names of the column that refers to an event: cofa, at 5,
                // for events and zdarzenie, at 0, for rows. Both refer to events, so they move by
                // the events' shift, whereas the row's own key moves by the shift of its own
                // table.
                texts[link] = shifted(texts[link], events);
                insertText(to, table, row[0].toLongLong() + by, names, texts);
            }
            // A short part is the last one. When the count is an exact multiple of the chunk, one
            // more select returns nothing and ends the loop here.
            if (part.size() < chunk)
                return;
            after = part.last().value(0).toLongLong();
        }
    };
    copy("historia_zdarzenia", when + QStringLiteral(", kto, stanowisko, opis, rodzaj, cofa, akcja"), belongs,
         {QStringLiteral("czas"), QStringLiteral("kto"), QStringLiteral("stanowisko"), QStringLiteral("opis"),
          QStringLiteral("rodzaj"), QStringLiteral("cofa"), QStringLiteral("akcja")},
         5, events);
    copy("historia",
         QStringLiteral("zdarzenie, tabela, klucz, operacja, ") +
             (serverBackend(from) ? QStringLiteral("zmiany::text") : QStringLiteral("zmiany")),
         QStringLiteral("tabela in (%1)").arg(these),
         {QStringLiteral("zdarzenie"), QStringLiteral("tabela"), QStringLiteral("klucz"), QStringLiteral("operacja"),
          QStringLiteral("zmiany")},
         0, rows);
    // The rows went in with explicit keys, which do not advance a server's bigserial sequence, so
    // the target is told about both tables after the last row is in.
    to.keysCopied(QStringLiteral("historia_zdarzenia"));
    to.keysCopied(QStringLiteral("historia"));
}

// Asks the server's triggers not to record the rows copied next. The setting is local to the
// transaction, so this must be called inside the one that copies; it lapses when that ends. The
// triggers heed it only if the login is a member of the role that owns the table. For a file
// nothing is done.
void copyingUnrecorded(Backend& backend)
{
    if (serverBackend(backend))
        backend.select(QStringLiteral("select set_config('rendo.bez_historii', 'on', true)"));
}

} // namespace History
