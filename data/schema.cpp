/*
 * Holds one catalogue of table definitions, written in SQLite's column types, and derives from it
 * the CREATE statements for a file, the table names that identify a file, and the names, column
 * definitions and index statements for a PostgreSQL server. The server's tables for document
 * content are the exception: they are spelled out by hand in their own function. Columns that a
 * table may gain later are kept in a second list, outside the CREATE statements. That list is
 * meant to pass through missingColumns, which compares it with the live tables, and
 * addMissingColumns, which alters them; on a server it does so under a lock and turns two kinds of
 * refusal into messages for the user.
 */
#include "schema.h"

#include "backend.h"
#include "dberror.h"
#include "serverbackend.h"

#include <vector>

namespace
{

// The pointers are kept as given and never copied, so they have to point to text that outlives the
// entry, as the string literals and constants used here do. The column text goes unchanged between
// the parentheses of a CREATE TABLE, which is why a table constraint such as a primary key can
// stand in it as well.
struct Table {
    const char* name;
    const char* columns;
    bool required = true;        // false: a table added later, which files and backups made before it lack
    const char* index = nullptr; // the columns of an index of its own, when it is read by them
};

Table table(const char* name, const char* columns)
{
    return {name, columns};
}

// Such a table is still created by schemaStatements and listed by serverTables; only schemaTables
// leaves it out. A new table added with table() instead would become one that a file must hold,
// and older files do not have it.
Table later(const char* name, const char* columns)
{
    return {name, columns, false};
}

// The documents of a register's records: which record (the register's table and the record's key), what it is, its
// name as the user gave it, its content type, size and SHA-256, when and by whom it was added; a personnel file's
// document also its part (A–E) and the date it bears.
Table attachmentRows(const char* name)
{
    // The false has the same effect as later(). The index covers the pair that identifies a
    // record, register first and key second, so a lookup by both, or by the register alone, can
    // use it.
    return {name,
            "\"REJESTR\" TEXT, \"KLUCZ\" INTEGER, \"RODZAJ\" TEXT, \"NAZWA\" TEXT, \"TYP\" TEXT, \"ROZMIAR\" INTEGER, "
            "\"SHA256\" TEXT, \"DODANO\" TEXT, \"KTO\" TEXT, \"CZESC\" TEXT, \"DATADOK\" DATE",
            false, "\"REJESTR\", \"KLUCZ\""};
}

// The entries come back in the order written here, and the statements and names made from them
// keep that order.
std::vector<Table> tablesOf(Connection::Schema schema)
{
    switch (schema) {
    case Connection::Schema::None:
        return {};
    case Connection::Schema::Registers: {
        // Every register of an installation, as a server keeps them for several desks.
        std::vector<Table> all;
        // The function calls itself once for each part, and none of these three leads back to
        // Registers, so it goes one level deep. The document catalogue, which the Documents part
        // brings along, is dropped by name, while the Attachments kind is not among the parts at
        // all.
        for (Connection::Schema part :
             {Connection::Schema::Documents, Connection::Schema::Ids, Connection::Schema::Fleet})
            for (const Table& t : tablesOf(part))
                if (qstrcmp(t.name, Tables::documents) != 0)
                    all.push_back(t);
        return all;
    }
    case Connection::Schema::Ids:
        return {table("id", "\"id\" INTEGER")};
    case Connection::Schema::Declarations:
        return {table(Tables::documents, "\"nazwa\" TEXT, \"patch\" TEXT")};
    case Connection::Schema::Documents:
        return {
            table(Tables::documents, "\"nazwa\" TEXT, \"patch\" TEXT"),
            table(Tables::employees, "\"id\" INTEGER, \"NAZWISKOIMIE\" TEXT, \"forma\" TEXT, \"DATAZAT\" DATE, "
                                     "\"DATAKONCAUMOWY\" DATE, \"URLOP\" INTEGER, \"URLOPUZAOST\" INTEGER"),
            table(Tables::lateness, "\"idprac\" INTEGER, \"DATA\" DATE, \"OPIS\" VARCHAR(255)"),
            table(Tables::sickLeave, "\"id\" INTEGER, \"DATAROZ\" DATE, \"DATAZAK\" DATE, \"ILEDNI\" VARCHAR(255)"),
            table(Tables::vacations, "\"idprac\" INTEGER, \"od\" DATE, \"do\" DATE"),
            table(Tables::personnelFiles,
                  "\"id\" INTEGER, \"NAZWISKOIMIE\" TEXT, \"NAZWISKOROD\" TEXT, \"IMIONARODZ\" TEXT, "
                  "\"NAZWISKORODMATKI\" TEXT, \"DATAURODZ\" DATE, \"MIEJSCEURODZ\" TEXT, \"OBYWATELSTWO\" TEXT, "
                  "\"NIP\" TEXT, \"PESEL\" TEXT, \"MIEJSCEZAMELD\" TEXT, \"TELEFON\" TEXT, \"FAX\" TEXT, "
                  "\"EMAIL\" TEXT, \"SERIADOW\" TEXT, \"NRDOW\" TEXT, \"WYKSZTAUCENIE\" TEXT, \"NAZWASZKOLY\" TEXT, "
                  "\"ZAWOD\" TEXT, \"SPECJALNOSC\" TEXT, \"STOPIEN\" TEXT, \"TYTUL\" TEXT, \"WYKSZTUZUP\" TEXT, "
                  "\"KURSY\" TEXT, \"STUDIAPOD\" TEXT, \"STOSUNEKDOWOJSKA\" TEXT, \"STOPIENWOJ\" TEXT, "
                  "\"NUMSPECWOJ\" TEXT, \"WKU\" TEXT, \"NRKSWOJ\" TEXT, \"PRZYDZIALMOB\" TEXT, \"OSOBADOWYP\" TEXT"),
            table(Tables::employment,
                  "\"id\" INTEGER, \"PRACODAWCA\" TEXT, \"STANOWISKO\" TEXT, \"OD\" DATE, \"DOZAT\" DATE"),
            table(Tables::contractors, "\"NAZWA\" TEXT, \"ULICA\" TEXT, \"KOD\" TEXT, \"MIASTO\" TEXT, \"NUP\" TEXT, "
                                       "\"REGON\" TEXT, \"BANK\" TEXT, \"NRRACH\" TEXT, \"TELEFON\" TEXT, "
                                       "\"FAX\" TEXT, \"NOTATKI\" TEXT"),
            attachmentRows(Tables::attachments),
        };
    // The four policy tables have no column for the vehicle here. It comes from optionalColumns,
    // as do two further columns of auta, so a file made from these definitions alone gets them
    // only once addMissingColumns has run.
    case Connection::Schema::Fleet:
        return {
            table("auta", "\"id\" INTEGER, \"NRREJ\" TEXT, \"NRREJWEW\" TEXT, \"MARKA\" TEXT, \"TYP\" TEXT, "
                          "\"PRZEZNACZENIE\" TEXT, \"NRSIL\" TEXT, \"NRNAD\" TEXT, \"NRINW\" TEXT, \"NRDOW\" TEXT, "
                          "\"NRKARTY\" TEXT, \"ROKPR\" INTEGER, \"DATAREJ\" DATE, \"KOLOR\" TEXT, \"DOPMASA\" TEXT, "
                          "\"MASAWL\" TEXT, \"LADOWNOSC\" TEXT, \"UDZWIG\" TEXT, \"RODZAJOPP\" TEXT, "
                          "\"RODZOPT\" TEXT, \"POJEMNOSC\" TEXT, \"LICZPAS\" INTEGER, \"RODZPAL\" TEXT, "
                          "\"SPALANIE\" TEXT, \"PRZEBIEG\" TEXT, \"UWAGI\" TEXT"),
            table("oc", "\"WAZNADO\" DATE, \"UBEZPIECZYCIEL\" TEXT, \"NRPOLISY\" TEXT, \"WART\" REAL"),
            table("ac", "\"WAZNA\" DATE, \"UBEZP\" TEXT, \"NR\" TEXT, \"WART\" REAL"),
            table("nw", "\"WAZNA\" DATE, \"UBEZP\" TEXT, \"NRPOLISY\" TEXT, \"WARTOSC\" REAL"),
            table("wineta", "\"WAZNA\" DATE, \"UBEZP\" TEXT, \"NRPOLISY\" TEXT, \"WARTOSC\" REAL"),
            later(FleetTables::costs,
                  "\"IDAUTA\" INTEGER, \"DATA\" DATE, \"PRZEBIEG\" INTEGER, \"RODZAJ\" TEXT, \"ZAKRES\" TEXT, "
                  "\"NETTO\" REAL, \"VAT\" REAL, \"BRUTTO\" REAL, \"DOSTAWCA\" TEXT, \"NIPDOSTAWCY\" TEXT, "
                  "\"OPIS\" TEXT, \"LITRY\" REAL, \"CENALITRA\" REAL, \"PELNYBAK\" INTEGER, \"POMINIETE\" INTEGER"),
            later(FleetTables::services, "\"IDAUTA\" INTEGER, \"NAZWA\" TEXT, \"COKM\" INTEGER, \"COMIES\" INTEGER, "
                                         "\"STALY\" INTEGER, \"ODDATA\" DATE, \"ODKM\" INTEGER"),
            later(FleetTables::logs, "\"IDAUTA\" INTEGER, \"NRREJ\" TEXT, \"DATAOD\" DATE, \"LICZNIKOD\" INTEGER, "
                                     "\"DATADO\" DATE, \"LICZNIKDO\" INTEGER"),
            later(FleetTables::trips,
                  "\"IDAUTA\" INTEGER, \"LP\" INTEGER, \"DATA\" DATE, \"CEL\" TEXT, \"SKAD\" TEXT, \"DOKAD\" TEXT, "
                  "\"KM\" INTEGER, \"KIEROWCA\" TEXT, \"IDPRAC\" INTEGER, \"UDOSTEPNIENIE\" INTEGER, "
                  "\"LICZNIKWYD\" INTEGER, \"LICZNIKZWR\" INTEGER, \"KORYGUJE\" INTEGER, \"UWAGI\" TEXT"),
            later(FleetTables::periods, "\"IDAUTA\" INTEGER, \"OKRES\" TEXT, \"LICZNIK\" INTEGER, \"KM\" INTEGER, "
                                        "\"ZAMKNIETO\" DATE, \"ZATWIERDZIL\" TEXT"),
            later(FleetTables::privateTrips,
                  "\"IDPRAC\" INTEGER, \"PRACOWNIK\" TEXT, \"NRREJ\" TEXT, \"POJAZD\" TEXT, \"POJEMNOSC\" INTEGER, "
                  "\"DATA\" DATE, \"SKAD\" TEXT, \"DOKAD\" TEXT, \"CEL\" TEXT, \"KM\" INTEGER"),
            attachmentRows(FleetTables::attachments),
        };
    // These three carry no entry in the index field; their primary keys already serve lookups by
    // hash. In the blocks table the key is the hash together with the block number, so one content
    // can have many rows but each number only once.
    case Connection::Schema::Attachments:
        // Large pages (set when the file is made): a document of 20 MB is a few hundred of them, not thousands.
        return {
            table(ContentTables::blocks, "\"SHA256\" TEXT NOT NULL, \"NR\" INTEGER NOT NULL, \"DANE\" BLOB NOT NULL, "
                                         "PRIMARY KEY (\"SHA256\", \"NR\")"),
            table(ContentTables::texts, "\"SHA256\" TEXT PRIMARY KEY, \"TEKST\" TEXT"),
            table(ContentTables::pending, "\"SHA256\" TEXT PRIMARY KEY"),
        };
    }
    // Reached only with a value that no case above names; the callers then simply have no tables
    // to work on.
    return {};
}

// Needs an entry whose index is set, which both callers check first. For the table zalaczniki it
// gives an index named "zalaczniki_rekord" on "REJESTR", "KLUCZ". The name is built from the
// table's because index names share one namespace in an SQLite database or a PostgreSQL schema, so
// two tables cannot use the same one.
QString indexStatement(const Table& t)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_rekord\" ON \"%1\" (%2)")
        .arg(QLatin1String(t.name), QLatin1String(t.index));
}

} // namespace

// The statements can be run again on a file that already has some of the tables, and only the
// absent ones are made. A table that exists is left as it is, even if its columns differ from the
// definition here; later columns are the business of addMissingColumns.
QStringList schemaStatements(Connection::Schema schema)
{
    QStringList statements;
    for (const Table& t : tablesOf(schema)) {
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)")
                          .arg(QLatin1String(t.name), QLatin1String(t.columns));
        // The index follows its own table directly, because the statement fails when the table is
        // not there yet.
        if (t.index)
            statements << indexStatement(t);
    }
    return statements;
}

// Leaves out the tables marked as not required, so the list can be shorter than the one
// schemaStatements creates. For the Fleet kind it names only auta, oc, ac, nw and wineta.
QStringList schemaTables(Connection::Schema schema)
{
    QStringList names;
    for (const Table& t : tablesOf(schema))
        if (t.required)
            names << QLatin1String(t.name);
    return names;
}

namespace
{
// A file's INTEGER holds 64 bits and its REAL a double: the server's bigint and double precision.
QString serverTypes(QString declaration)
{
    // The blank before the type word is part of the match: it finds the type after a quoted name,
    // as in "id" INTEGER, which becomes "id" bigint. A bare INTEGER with nothing before it stays
    // as it is, so a caller with only a type has to put a blank in front. TEXT, DATE and
    // VARCHAR(255) mean the same to PostgreSQL and pass through; BLOB is not translated, and the
    // tables that use it do not come this way.
    declaration.replace(QLatin1String(" INTEGER"), QLatin1String(" bigint"));
    declaration.replace(QLatin1String(" REAL"), QLatin1String(" double precision"));
    return declaration;
}
} // namespace

std::vector<std::pair<QString, QString>> serverTables(Connection::Schema schema)
{
    std::vector<std::pair<QString, QString>> tables;
    if (schema == Connection::Schema::Attachments)
        return tables; // the content is no register: the server keeps it in tables of its own (serverContentStatements)
    for (const Table& t : tablesOf(schema)) {
        // Needed for the kinds that list the catalogue of documents themselves, Documents and
        // Declarations; for Registers, tablesOf has already taken it out. Declarations therefore
        // gives an empty list.
        if (qstrcmp(t.name, Tables::documents) == 0)
            continue;
        tables.emplace_back(QLatin1String(t.name), serverTypes(QLatin1String(t.columns)));
    }
    return tables;
}

// The statements take the tables as given, so those from serverTables have to be created before
// these are run.
QStringList serverIndexStatements(Connection::Schema schema)
{
    QStringList statements;
    for (const Table& t : tablesOf(schema))
        if (t.index)
            statements << indexStatement(t);
    return statements;
}

QStringList serverContentStatements()
{
    // The order counts: the storage setting needs the blocks table made just before it, and the
    // last two statements need the two attachment tables to exist already, since nothing here
    // creates them. The names stand unquoted, which works because they are all lower case, the
    // form to which PostgreSQL folds an unquoted name. The column names are upper case and so must
    // keep their quotes. The table of pending content is not made on a server.
    return {
        QStringLiteral(
            "create table if not exists %1 (\"SHA256\" text not null, \"NR\" bigint not null, \"DANE\" bytea "
            "not null, primary key (\"SHA256\", \"NR\"))")
            .arg(QLatin1String(ContentTables::blocks)),
        // A document is mostly compressed already (PDF, JPEG): the server does not try again.
        QStringLiteral("alter table %1 alter column \"DANE\" set storage external")
            .arg(QLatin1String(ContentTables::blocks)),
        QStringLiteral("create table if not exists %1 (\"SHA256\" text primary key, \"TEKST\" text)")
            .arg(QLatin1String(ContentTables::texts)),
        // A content is read by those who see a row naming it: the rows are found by their hash.
        QStringLiteral("create index if not exists zalaczniki_tresc on %1 (\"SHA256\")")
            .arg(QLatin1String(Tables::attachments)),
        QStringLiteral("create index if not exists zalaczniki_pojazdow_tresc on %1 (\"SHA256\")")
            .arg(QLatin1String(FleetTables::attachments)),
    };
}

std::vector<OptionalColumn> optionalColumns(Connection::Schema schema)
{
    // An entry here only says that the column may exist, and its type is written as for a file;
    // addStatement translates it for a server. A column that should also be in new tables from the
    // start belongs in tablesOf instead.
    const std::vector<OptionalColumn> fleet{
        {"auta", FleetColumns::inspection, "DATE"}, {"auta", FleetColumns::reading, "DATE"},
        {"oc", FleetColumns::vehicle, "INTEGER"},   {"ac", FleetColumns::vehicle, "INTEGER"},
        {"nw", FleetColumns::vehicle, "INTEGER"},   {"wineta", FleetColumns::vehicle, "INTEGER"},
    };
    // Entries of one table need not stand together, but missingColumns reads a table's columns
    // anew whenever the table changes from one entry to the next. In this order akta is looked up
    // three times. Regrouping would change the number of reads and the order in which columns are
    // added, not which ones are found.
    const std::vector<OptionalColumn> personnel{
        {Tables::employees, PersonnelColumns::fraction, "TEXT"},
        {Tables::vacations, PersonnelColumns::kind, "TEXT"},
        {Tables::personnelFiles, PersonnelColumns::medical, "DATE"},
        {Tables::personnelFiles, PersonnelColumns::safety, "DATE"},
        {Tables::personnelFiles, PersonnelColumns::licence, "DATE"},
        {Tables::personnelFiles, PersonnelColumns::qualification, "DATE"},
        {Tables::employees, PersonnelColumns::registerFrom, "INTEGER"},
        {Tables::employees, PersonnelColumns::previousDays, "INTEGER"},
        {Tables::employees, PersonnelColumns::previousOnDemand, "INTEGER"},
        {Tables::personnelFiles, PersonnelColumns::programme, "INTEGER"},
        {Tables::employees, PersonnelColumns::dailyHours, "TEXT"},
        {Tables::personnelFiles, PersonnelColumns::employee, "INTEGER"},
        {Tables::personnelFiles, PersonnelColumns::hired, "DATE"},
        {Tables::personnelFiles, PersonnelColumns::ended, "DATE"},
        {Tables::personnelFiles, PersonnelColumns::zusReport, "DATE"},
    };
    switch (schema) {
    case Connection::Schema::Fleet:
        return fleet;
    case Connection::Schema::Documents:
        return personnel;
    case Connection::Schema::Registers: {
        std::vector<OptionalColumn> all = fleet;
        all.insert(all.end(), personnel.begin(), personnel.end());
        return all;
    }
    default:
        return {};
    }
}

std::vector<OptionalColumn> missingColumns(Backend& backend, const std::vector<OptionalColumn>& columns)
{
    // A file's names are alike in any case; a server's are as they were quoted.
    const Qt::CaseSensitivity cs = dynamic_cast<ServerBackend*>(&backend) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::vector<OptionalColumn> missing;
    QString table;
    QStringList present;
    for (const OptionalColumn& c : columns) {
        // Remembers the columns of the last table only. The name starts out empty, so the first
        // entry always causes a read, and a run of entries for the same table, such as the first
        // two of auta, shares one.
        if (table != QLatin1String(c.table)) {
            table = QLatin1String(c.table);
            present.clear();
            // No row has key -1: the answer is the columns alone, on either engine.
            const std::unique_ptr<TableReader> none = backend.readRow(table, -1);
            for (const TableColumn& column : none->columns())
                present << column.name;
        }
        // With a file, a column stored as "idauta" counts as IDAUTA and is not reported. With a
        // server the two are different columns, so IDAUTA would still be missing.
        if (!present.contains(QLatin1String(c.column), cs))
            missing.push_back(c);
    }
    return missing;
}

namespace
{

QString addStatement(const OptionalColumn& c, bool server)
{
    // For the vehicle's column in oc, a file gets ADD COLUMN with INTEGER, and a server gets ADD
    // COLUMN IF NOT EXISTS with bigint. SQLite has no such IF NOT EXISTS clause, so for a file the
    // caller must have checked that the column is absent. The blank put before the type lets
    // serverTypes recognise it and mid(1) takes it off again; lower case only makes DATE read date
    // like the server's other types.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3 %4")
        .arg(quotedIdentifier(QLatin1String(c.table)), server ? QStringLiteral("IF NOT EXISTS ") : QString(),
             quotedIdentifier(QLatin1String(c.column)),
             server ? serverTypes(QLatin1Char(' ') + QLatin1String(c.type)).mid(1).toLower() : QLatin1String(c.type));
}

// Both marks are set inside quoted SQL text in addMissingColumns and compared in explained. They
// must stay free of apostrophes, which would end the quoted text, and of percent signs, which
// RAISE treats as placeholders in its format.
const char* const refusedMark = "rendo-brak-prawa";
const char* const busyMark = "rendo-zajete";

// The server's refusal in words the administrator can act on.
DbError explained(const DbError& e, ServerBackend& server, const std::vector<OptionalColumn>& missing)
{
    // A refusal carries four lines in a fixed order: the mark, the user, the database and the
    // owners. The order must match the message put together in addMissingColumns.
    const QStringList lines = e.text().split(QLatin1Char('\n'));
    QStringList statements, names;
    for (const OptionalColumn& c : missing) {
        statements << addStatement(c, true) + QLatin1Char(';');
        names << QStringLiteral("%1.%2").arg(QLatin1String(c.table), QLatin1String(c.column));
    }
    // value(0) gives an empty string where indexing an empty list would fail, and the size check
    // protects the three indexed reads that follow. A marked text with fewer lines falls through
    // and is returned as it came.
    if (lines.value(0).trimmed() == QLatin1String(refusedMark) && lines.size() >= 4) {
        // The owners arrive as one string joined with a comma and a blank, the separator
        // string_agg was given. The message shows that string as it is, but each name is quoted on
        // its own for the GRANT, so that it can be copied and run.
        const QString user = lines[1], database = lines[2], owners = lines[3];
        QStringList grantees;
        for (const QString& owner : owners.split(QLatin1String(", "), Qt::SkipEmptyParts))
            grantees << quotedIdentifier(owner);
        return DbError(
            QStringLiteral("Nie można dodać kolumn %1 na serwerze baz danych %2: użytkownik „%3” nie ma prawa "
                           "zmieniać tabel bazy „%4” (może to tylko ich właściciel: %5). Administrator serwera "
                           "powinien raz wykonać w tej bazie, jako właściciel tabel:\n\n%6\n\nalbo nadać "
                           "użytkownikowi „%3” prawa właściciela: GRANT %7 TO %8; Potem wystarczy uruchomić program "
                           "ponownie.")
                .arg(names.join(QLatin1String(", ")), server.describe(), user, database, owners,
                     statements.join(QLatin1Char('\n')), grantees.join(QLatin1String(", ")), quotedIdentifier(user)));
    }
    if (lines.value(0).trimmed() == QLatin1String(busyMark))
        return DbError(QStringLiteral("Nie można teraz dodać kolumn %1 na serwerze baz danych %2: tabel używa inne "
                                      "stanowisko (np. trwa kopia zapasowa). Spróbuj ponownie za chwilę.")
                           .arg(names.join(QLatin1String(", ")), server.describe()));
    return e;
}

} // namespace

// Looks twice on a server: once without a lock, so that the usual start with nothing to add costs
// no transaction, and again under the lock before altering. The result is what this call found
// missing at the last look, so it is empty when another desk added the columns in between.
std::vector<OptionalColumn> addMissingColumns(Backend& backend, const std::vector<OptionalColumn>& columns)
{
    std::vector<OptionalColumn> missing = missingColumns(backend, columns);
    if (missing.empty())
        return missing; // a desk that may not alter the tables finds them ready and asks nothing more
    auto* server = dynamic_cast<ServerBackend*>(&backend);
    if (!server) {
        // A new column of SQLite is a change of the table's definition only: no row is written.
        for (const OptionalColumn& c : missing)
            backend.exec(addStatement(c, false));
        return missing;
    }
    // Within a caller's transaction this function neither commits nor rolls back, and it sets no
    // lock timeout, since set local would stay in force for the rest of that transaction.
    const bool own = !backend.inTransaction();
    if (own)
        backend.exec(QStringLiteral("begin"));
    try {
        if (own) // a desk in a long transaction elsewhere must not keep this start waiting for ever
            backend.exec(QStringLiteral("set local lock_timeout = '20s'"));
        // The lock of the start-up's preparation: desks starting at once add the columns one after another, and
        // the later ones find them there.
        backend.exec(QStringLiteral("select pg_advisory_xact_lock(7271501)"));
        // The advisory lock is held until the transaction ends, so a desk that had to wait gets
        // here after the other one has finished, and sees its columns. The first answer may be out
        // of date by then, and the statements and any message are built from this one.
        missing = missingColumns(backend, columns);
        if (!missing.empty()) {
            QStringList statements, tables;
            for (const OptionalColumn& c : missing) {
                statements << addStatement(c, true) + QLatin1Char(';');
                // Gives the quoted table name inside an SQL string, such as '"auta"', because the
                // cast to regclass reads its text as an identifier and would fold an unquoted one
                // to lower case. Each table is listed once, however many columns it gains. The
                // list serves only to look up the owners whose rights the user lacks.
                const QString t = QLatin1Char('\'') + quotedIdentifier(QLatin1String(c.table)) + QLatin1Char('\'');
                if (!tables.contains(t))
                    tables << t;
            }
            // Only the owner may alter a table: its refusal comes back as a mark the message is made from.
            backend.exec(QStringLiteral("do $rendo$ begin %1 exception when insufficient_privilege then raise "
                                        "exception using message = '%2' || chr(10) || current_user || chr(10) || "
                                        "current_database() || chr(10) || (select string_agg(distinct "
                                        "pg_get_userbyid(relowner), ', ') from pg_class where oid in (%3) and not "
                                        "pg_has_role(relowner, 'USAGE')); "
                                        "when lock_not_available then raise exception '%4'; end $rendo$")
                             .arg(statements.join(QLatin1Char(' ')), QLatin1String(refusedMark),
                                  tables.join(QStringLiteral("::regclass, ")) + QStringLiteral("::regclass"),
                                  QLatin1String(busyMark)));
        }
        // The commit stands inside the try, so an error raised by it takes the same way out as one
        // from the statements. When another desk has left nothing to add, it just ends the
        // transaction and releases the advisory lock.
        if (own)
            backend.exec(QStringLiteral("commit"));
    } catch (const DbError& e) {
        // Ends the failed transaction and with it the advisory lock, so that other desks can go on
        // and this connection accepts statements again. In a caller's transaction PostgreSQL
        // refuses further statements after the error until the caller rolls back, so the exception
        // must reach the code that opened it.
        if (own)
            backend.run("rollback");
        throw explained(e, *server, missing);
    }
    return missing;
}
