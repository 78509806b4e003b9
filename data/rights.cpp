#include "rights.h"

#include "accesslog.h"
#include "backend.h"
#include "dberror.h"
#include "registerroles.h"

namespace
{

unsigned bit(Rights::Operation operation)
{
    return 1u << static_cast<unsigned>(operation);
}

QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The tables of the documents' rows, as a list of SQL literals.
QString documentTables()
{
    return QStringLiteral("'zalaczniki', 'zalaczniki_pojazdow'");
}

// Whether the login of the query sees a document of the register `registerExpr` (its record's table) and of the
// kinds `kindsExpr` (an array of text): it reads the register, and for a kind about health the sick leave too
// (art. 22¹b k.p.). The sub-selects have no outer reference, so that a query asks them once.
QString documentVisible(const QString& registerExpr, const QString& kindsExpr)
{
    QStringList kinds;
    for (const QString& k : RegisterRoles::healthKinds())
        kinds << literal(k);
    return QStringLiteral("(%1 in (select rendo_czytelne_tabele()) and (not coalesce(%2 && array[%3]::text[], false) "
                          "or 'zwolnienia' in (select rendo_czytelne_tabele())))")
        .arg(registerExpr, kindsExpr, kinds.join(QStringLiteral(", ")));
}

// Row-level security of the documents, where their tables are: a row is seen and written by the logins that see
// its document; the content and the words of a document are read by those who see a row naming it, added by any
// desk, and taken away only by the owner (for whom none of it applies), when no row names them any more.
QStringList documentStatements(const QString& path)
{
    const QString rowVisible = documentVisible(QStringLiteral("\"REJESTR\""), QStringLiteral("array[\"RODZAJ\"]"));
    const auto where = [](const QStringList& tables, const QStringList& body) {
        QStringList exist;
        for (const QString& t : tables)
            exist << QStringLiteral("to_regclass(%1) is not null").arg(literal(t));
        QStringList run;
        for (const QString& b : body)
            run << QStringLiteral("execute $s$ %1 $s$;").arg(b);
        return QStringLiteral("do $d$ begin if %1 then %2 end if; end $d$")
            .arg(exist.join(QStringLiteral(" and ")), run.join(QLatin1Char(' ')));
    };
    QStringList statements;
    for (const QString& table : {QStringLiteral("zalaczniki"), QStringLiteral("zalaczniki_pojazdow")})
        statements << where(
            {table}, {QStringLiteral("alter table %1 enable row level security").arg(table),
                      QStringLiteral("drop policy if exists %1_rejestru on %1").arg(table),
                      QStringLiteral("create policy %1_rejestru on %1 using %2 with check %2").arg(table, rowVisible)});
    const QStringList all{QStringLiteral("zalaczniki"), QStringLiteral("zalaczniki_pojazdow"),
                          QStringLiteral("zalaczniki_tresci"), QStringLiteral("zalaczniki_teksty")};
    // Whether a row the caller sees names the content. A policy's sub-select runs with the caller's rights, and a
    // desk may lack every right to the other desks' table of documents: it is asked only where the caller may.
    statements << where(
        all, {QStringLiteral("create or replace function rendo_tresc_widoczna(sha text) returns boolean language "
                             "plpgsql stable set search_path = %1 as $f$ begin if has_table_privilege("
                             "'zalaczniki', 'SELECT') then if exists (select 1 from zalaczniki z where "
                             "z.\"SHA256\" = sha) then return true; end if; end if; if has_table_privilege("
                             "'zalaczniki_pojazdow', 'SELECT') then if exists (select 1 from "
                             "zalaczniki_pojazdow z where z.\"SHA256\" = sha) then return true; end if; end if; "
                             "return false; end $f$")
                  .arg(path)});
    for (const QString& content : {QStringLiteral("zalaczniki_tresci"), QStringLiteral("zalaczniki_teksty")}) {
        const QString named = QStringLiteral("(rendo_tresc_widoczna(\"SHA256\"))");
        statements << where(
            all,
            {QStringLiteral("alter table %1 enable row level security").arg(content),
             QStringLiteral("drop policy if exists %1_odczyt on %1").arg(content),
             QStringLiteral("create policy %1_odczyt on %1 for select using %2").arg(content, named),
             QStringLiteral("drop policy if exists %1_dodanie on %1").arg(content),
             QStringLiteral("create policy %1_dodanie on %1 for insert with check (true)").arg(content),
             QStringLiteral("drop policy if exists %1_zmiana on %1").arg(content),
             QStringLiteral("create policy %1_zmiana on %1 for update using %2 with check (true)").arg(content, named),
             QStringLiteral("drop policy if exists %1_usuniecie on %1").arg(content),
             QStringLiteral("create policy %1_usuniecie on %1 for delete using (false)").arg(content)});
    }
    return statements;
}

} // namespace

Rights Rights::everything()
{
    return Rights();
}

Rights Rights::ofServer(Backend& server, const QStringList& tables, const QString& where)
{
    Rights r;
    r.m_server = true;
    r.m_who.where = where;
    const QList<QStringList> who = server.select(
        QStringLiteral("select current_user, current_database(), (select pg_get_userbyid(relowner) from pg_class "
                       "where oid = to_regclass('id')), coalesce(has_table_privilege(to_regclass('%1'), 'SELECT'), "
                       "false)")
            .arg(QLatin1String(AccessLog::table)));
    r.m_who.user = who.value(0).value(0);
    r.m_who.database = who.value(0).value(1);
    r.m_who.owner = who.value(0).value(2);
    r.m_accessLog = who.value(0).value(3) == QLatin1String("t");
    // An insert takes its key from the table's sequence: without the right to it, no row can be added.
    const QList<QStringList> allowed = server.select(
        QStringLiteral("select c.relname, has_table_privilege(c.oid, 'SELECT'), has_table_privilege(c.oid, 'INSERT') "
                       "and coalesce(has_sequence_privilege(pg_get_serial_sequence(quote_ident(c.relname), "
                       "'_klucz'), 'USAGE'), true), has_table_privilege(c.oid, 'UPDATE'), "
                       "has_table_privilege(c.oid, 'DELETE') from pg_class c where c.relname = "
                       "any(string_to_array($1, ',')) and c.relkind in ('r', 'p') and pg_table_is_visible(c.oid)"),
        {tables.join(QLatin1Char(','))});
    for (const QStringList& row : allowed) {
        unsigned bits = 0;
        for (const Operation op : {Operation::Read, Operation::Add, Operation::Change, Operation::Delete})
            if (row.value(1 + static_cast<int>(op)) == QLatin1String("t"))
                bits |= bit(op);
        r.m_allowed.insert(row.value(0), bits);
    }
    const QList<QStringList> roles =
        server.select(QStringLiteral("select rolname, pg_has_role(oid, 'MEMBER') from pg_roles where rolname = "
                                     "any(string_to_array($1, ',')) order by rolname"),
                      {RegisterRoles::groupRoles().join(QLatin1Char(','))});
    for (const QStringList& row : roles) {
        r.m_who.roles << row.value(0);
        if (row.value(1) == QLatin1String("t"))
            r.m_who.memberOf << row.value(0);
    }
    return r;
}

bool Rights::may(const QString& table, Operation operation) const
{
    if (!m_server)
        return true;
    return (m_allowed.value(table) & bit(operation)) != 0;
}

bool Rights::mayReadAll(const QStringList& tables) const
{
    return unreadable(tables).isEmpty();
}

QStringList Rights::unreadable(const QStringList& tables) const
{
    QStringList out;
    for (const QString& t : tables)
        if (!mayRead(t))
            out << t;
    return out;
}

QString Rights::refusal(const QString& table, Operation operation) const
{
    if (may(table, operation))
        return {};
    const QString byRole = RegisterRoles::refusal(m_who, table, operation);
    if (!byRole.isEmpty())
        return byRole;
    // A table of no desk's role, or a server without the roles: the administrator grants the table itself.
    const QString words = RegisterRoles::registerWords(table);
    const QString what = operation == Operation::Read     ? QStringLiteral("odczytać %1").arg(words)
                         : operation == Operation::Add    ? QStringLiteral("dodawać wpisów do %1").arg(words)
                         : operation == Operation::Change ? QStringLiteral("zmieniać wpisów %1").arg(words)
                                                          : QStringLiteral("usuwać wpisów z %1").arg(words);
    return QStringLiteral("Użytkownik „%1” nie może %2 (tabela %3) w bazie „%4” na serwerze %5: serwer nie nadał mu "
                          "tego prawa. Administrator nadaje je jako właściciel tabel albo superużytkownik (np. w sudo "
                          "-u postgres psql %6) poleceniami:\nGRANT SELECT, INSERT, UPDATE, DELETE ON %3 TO %7;\n"
                          "GRANT USAGE, SELECT ON SEQUENCE %3__klucz_seq TO %7;")
        .arg(m_who.user, what, table, m_who.database, m_who.where, RegisterRoles::sqlName(m_who.database),
             RegisterRoles::sqlName(m_who.user));
}

void Rights::require(const QString& table, Operation operation) const
{
    const QString why = refusal(table, operation);
    if (!why.isEmpty())
        throw DbError(why);
}

QStringList Rights::serverStatements(const QStringList& made, const QString& schema)
{
    const QString path = quotedIdentifier(schema) + QStringLiteral(", pg_temp");
    const QString space = literal(quotedIdentifier(schema)) + QStringLiteral("::regnamespace");
    QStringList statements{
        // The tables the login of the query may read. Not a definer's function: the privileges asked are the
        // caller's. A policy asks it once per query (a sub-select without outer references).
        QStringLiteral("create or replace function rendo_czytelne_tabele() returns setof text language sql stable "
                       "set search_path = %1 as $f$ select c.relname::text from pg_class c where c.relnamespace = %2 "
                       "and c.relkind in ('r', 'p') and has_table_privilege(c.oid, 'SELECT') $f$")
            .arg(path, space),
        // Whether an event changed no record at all (a move, a restore, the bin emptied), whatever the caller sees.
        QStringLiteral("create or replace function rendo_zdarzenie_bez_wierszy(zdarzenie bigint) returns boolean "
                       "language sql stable security definer set search_path = %1 as $f$ select not exists (select "
                       "1 from historia h where h.zdarzenie = $1) $f$")
            .arg(path),
        // A row of the history is the register's it records: the logins that may read that register see it,
        // whatever they ask (also select * in psql). The owner, who writes it through the triggers, sees all.
        QStringLiteral("alter table historia enable row level security"),
        QStringLiteral("drop policy if exists historia_odczyt on historia"),
        // Of a document, the register of its record and its kind decide, as for the document's own row.
        QStringLiteral("create or replace function rendo_historia_dokumentu(tabela text, klucz bigint, zmiany jsonb) "
                       "returns boolean language plpgsql stable set search_path = %1 as $f$ declare rejestr text; "
                       "rodzaje text[]; teraz text; begin rejestr := case jsonb_typeof(zmiany->'REJESTR') when "
                       "'string' then zmiany->>'REJESTR' when 'array' then zmiany->'REJESTR'->>1 end; rodzaje := "
                       "case jsonb_typeof(zmiany->'RODZAJ') when 'array' then array[zmiany->'RODZAJ'->>0, "
                       "zmiany->'RODZAJ'->>1] else array[zmiany->>'RODZAJ'] end; if rejestr is null then execute "
                       "format('select \"REJESTR\", \"RODZAJ\" from %I where _klucz = $1', tabela) into rejestr, "
                       "teraz using klucz; rodzaje := rodzaje || teraz; end if; return %2; end $f$")
            .arg(path, documentVisible(QStringLiteral("rejestr"), QStringLiteral("rodzaje"))),
        QStringLiteral("create policy historia_odczyt on historia for select using (tabela in (select "
                       "rendo_czytelne_tabele()) and case when tabela in (%1) then rendo_historia_dokumentu(tabela, "
                       "klucz, zmiany) else true end)")
            .arg(documentTables()),
        // An event: its login's own, one that changed a record the login may see, or one that changed none.
        QStringLiteral("alter table historia_zdarzenia enable row level security"),
        QStringLiteral("drop policy if exists historia_zdarzenia_odczyt on historia_zdarzenia"),
        QStringLiteral("create policy historia_zdarzenia_odczyt on historia_zdarzenia for select using (kto = "
                       "session_user or exists (select 1 from historia h where h.zdarzenie = "
                       "historia_zdarzenia._klucz) or rendo_zdarzenie_bez_wierszy(historia_zdarzenia._klucz))"),
    };
    statements << documentStatements(path);
    statements << AccessLog::serverStatements(schema);

    // The desks' roles get their registers' rights to the tables this start made, where the server has them; a
    // table made before the roles gets them from the administrator's lines.
    const QStringList roles = RegisterRoles::groupRoles();
    QStringList grants;
    for (const QString& table : made) {
        const QString t = quotedIdentifier(table);
        const QString role = RegisterRoles::roleOf(table);
        const auto ifRole = [&](const QString& r, const QString& statement) {
            grants << QStringLiteral("if exists (select 1 from pg_roles where rolname = %1) then %2; end if;")
                          .arg(literal(r), statement);
        };
        if (const QStringList documentRoles = RegisterRoles::rolesOfDocuments(table); !documentRoles.isEmpty()) {
            for (const QString& r : documentRoles) {
                ifRole(r, QStringLiteral("grant select, insert, update, delete on %1 to %2").arg(t, r));
                ifRole(r, QStringLiteral("execute format('grant usage, select on sequence %s to %I', "
                                         "pg_get_serial_sequence(%1, '_klucz'), %2)")
                              .arg(literal(t), literal(r)));
            }
        } else if (table == QLatin1String("zalaczniki_tresci") || table == QLatin1String("zalaczniki_teksty")) {
            for (const QString& r : roles)
                ifRole(r, QStringLiteral("grant select, insert, update, delete on %1 to %2").arg(t, r));
        } else if (!role.isEmpty()) {
            ifRole(role, QStringLiteral("grant select, insert, update, delete on %1 to %2").arg(t, role));
            ifRole(role, QStringLiteral("execute format('grant usage, select on sequence %s to %I', "
                                        "pg_get_serial_sequence(%1, '_klucz'), %2)")
                             .arg(literal(t), literal(role)));
        } else if (table == QLatin1String("id")) {
            for (const QString& r : roles)
                ifRole(r, QStringLiteral("grant select, update on %1 to %2").arg(t, r));
        } else if (table == QLatin1String("historia") || table == QLatin1String("historia_zdarzenia")) {
            // Read by every desk through its policy; written by the triggers alone, whatever default privileges
            // gave.
            grants << QStringLiteral("for g in select distinct a.grantee::regrole::text as who from pg_class c, "
                                     "aclexplode(c.relacl) a where c.oid = %1::regclass and a.grantee <> c.relowner "
                                     "and a.grantee <> 0 loop execute format('revoke insert, update, delete, "
                                     "truncate on %2 from %s', g.who); end loop;")
                          .arg(literal(t), t);
            for (const QString& r : roles)
                ifRole(r, QStringLiteral("grant select on %1 to %2").arg(t, r));
        } else if (table == QLatin1String(AccessLog::table)) {
            // Nobody but the owner reads or changes it until the administrator lets someone read it.
            grants << QStringLiteral("for g in select distinct a.grantee::regrole::text as who from pg_class c, "
                                     "aclexplode(c.relacl) a where c.oid = %1::regclass and a.grantee <> c.relowner "
                                     "and a.grantee <> 0 loop execute format('revoke all on %2 from %s', g.who); "
                                     "end loop; revoke all on %2 from public;")
                          .arg(literal(t), t);
        }
    }
    if (!grants.isEmpty())
        statements
            << QStringLiteral("do $rendo$ declare g record; begin %1 end $rendo$").arg(grants.join(QLatin1Char(' ')));
    return statements;
}

QString Rights::serverPreparedCheck()
{
    QStringList documents;
    for (const char* policy : {"zalaczniki_rejestru", "zalaczniki_pojazdow_rejestru", "zalaczniki_tresci_odczyt",
                               "zalaczniki_teksty_odczyt"}) {
        const QString table = QLatin1String(policy).left(QLatin1String(policy).lastIndexOf(QLatin1Char('_')));
        documents << QStringLiteral("(to_regclass('%1') is null or exists (select 1 from pg_policy p where p.polname = "
                                    "'%2' and p.polrelid = to_regclass('%1')))")
                         .arg(table, QLatin1String(policy));
    }
    return QStringLiteral("exists (select 1 from pg_policy p where p.polname = 'historia_odczyt' and p.polrelid = "
                          "to_regclass('historia')) and exists (select 1 from pg_policy p where p.polname = "
                          "'historia_zdarzenia_odczyt' and p.polrelid = to_regclass('historia_zdarzenia')) and "
                          "to_regprocedure('rendo_historia_dokumentu(text, bigint, jsonb)') is not null and ") +
           documents.join(QStringLiteral(" and ")) + QStringLiteral(" and ") + AccessLog::serverPreparedCheck();
}
