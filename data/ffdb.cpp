/*
 * Owns the connections and datasets of the application and decides where the registers live: in
 * SQLite files in the program's folder, or on a PostgreSQL server named by a setting file. The
 * constructor ties datasets to file connections; setUpServer() reads the settings, connects and
 * moves the registers to adSerwer, and must run before openDatasets(), which opens them wherever
 * they are then bound. The documents and declarations datasets stay on their files either way.
 * Identifiers come from a counter row that is checked against the identifiers in use, with
 * takeId() called before a store and advanceId() after it.
 */
#include "ffdb.h"

#include "accesslog.h"
#include "backend.h"
#include "backup.h"
#include "dberror.h"
#include "history.h"
#include "regularfile.h"
#include "schema.h"
#include "serverbackend.h"
#include "serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace
{
// The name goes into the statement unquoted, so pass only fixed table names, never text from
// outside.
QString all(const char* table)
{
    return QStringLiteral("select * from %1").arg(QLatin1String(table));
}
} // namespace

// Members are built in the order the header declares them: connections, then datasets, then
// sources. Each dataset and source keeps a reference to one built before it, so that order must
// hold when a member is added.
Tfdb::Tfdb(const QString& executableFolder, QObject* parent)
    : QObject(parent), adConnection1(QStringLiteral("adConnection1"), Connection::Schema::Documents, this),
      adConnection2(QStringLiteral("adConnection2"), Connection::Schema::Ids, this),
      aDConnection3(QStringLiteral("aDConnection3"), Connection::Schema::Declarations, this),
      aDConnection4(QStringLiteral("aDConnection4"), Connection::Schema::Fleet, this),
      adSerwer(QStringLiteral("adSerwer"), Connection::Schema::Registers, this),
      adZalaczniki(QStringLiteral("adZalaczniki"), Connection::Schema::Attachments, this),
      addok(adConnection1, QStringLiteral("addok"), all(Tables::documents), false, this),
      addekl(aDConnection3, QStringLiteral("addekl"), all(Tables::documents), false, this),
      adprac(adConnection1, QStringLiteral("adprac"), all(Tables::employees), true, this),
      adid(adConnection2, QStringLiteral("adid"), all("id"), true, this),
      adauta(aDConnection4, QStringLiteral("adauta"), all("auta"), true, this),
      adac(aDConnection4, QStringLiteral("adac"), all("ac"), true, this),
      adoc(aDConnection4, QStringLiteral("adoc"), all("oc"), true, this),
      adnw(aDConnection4, QStringLiteral("adnw"), all("nw"), true, this),
      adwin(aDConnection4, QStringLiteral("adwin"), all("wineta"), true, this),
      adspoz(adConnection1, QStringLiteral("adspoz"), all(Tables::lateness), true, this),
      adl4(adConnection1, QStringLiteral("adl4"), all(Tables::sickLeave), true, this),
      adurlopy(adConnection1, QStringLiteral("adurlopy"), all(Tables::vacations), true, this),
      adakta(adConnection1, QStringLiteral("adakta"), all(Tables::personnelFiles), true, this),
      adzatr(adConnection1, QStringLiteral("adzatr"), all(Tables::employment), true, this),
      adkontr(adConnection1, QStringLiteral("adkontr"), all(Tables::contractors), true, this),
      adkoszty(aDConnection4, QStringLiteral("adkoszty"), all(FleetTables::costs), true, this),
      adserwisy(aDConnection4, QStringLiteral("adserwisy"), all(FleetTables::services), true, this),
      adewid(aDConnection4, QStringLiteral("adewid"), all(FleetTables::logs), true, this),
      adprzejazdy(aDConnection4, QStringLiteral("adprzejazdy"), all(FleetTables::trips), true, this),
      adokresy(aDConnection4, QStringLiteral("adokresy"), all(FleetTables::periods), true, this),
      adkilom(aDConnection4, QStringLiteral("adkilom"), all(FleetTables::privateTrips), true, this), Datadok(addok),
      Datadekl(addekl), Dataprac(adprac), Dataauta(adauta), Dataac(adac), Dataoc(adoc), Datanw(adnw), Datawin(adwin),
      Dataspoz(adspoz), Datal4(adl4), Dataurlopy(adurlopy), Datakta(adakta), Datazatr(adzatr), DataKONTR(adkontr),
      Datakoszty(adkoszty), Dataserwisy(adserwisy), Dataewid(adewid), Dataprzejazdy(adprzejazdy), Dataokresy(adokresy),
      Datakilom(adkilom), m_folder(executableFolder)
{
    setObjectName(QStringLiteral("fdb"));
    // Another desk's change reaches the datasets of that table (of every table, after a lost connection), which
    // read the rows it names.
    QObject::connect(&adSerwer, &Connection::rowsChanged, this, [this](const TableChange& change) {
        // A register matches only after connectServer() has bound it to adSerwer, so in files this
        // loop does nothing. An empty table name stands for every table.
        for (Dataset* d : registers())
            if (&d->connection() == &adSerwer && (change.table.isEmpty() || d->tableName() == change.table)) {
                // Caught for each dataset: one that cannot be read does not keep the others from
                // refreshing, and no exception leaves the slot into Qt's signal delivery.
                try {
                    d->refreshChanges(change);
                } catch (const DbError& e) {
                    emit refreshFailed(e.text());
                }
            }
    });
}

// The body runs before any member is destroyed, so the connections let go while the datasets
// referring to them still exist. The members then go in reverse order of declaration, datasets
// ahead of connections.
Tfdb::~Tfdb()
{
    // Datasets close before their connections go.
    for (Connection* c : {&adConnection1, &adConnection2, &aDConnection3, &aDConnection4, &adSerwer, &adZalaczniki})
        c->disconnect();
}

// The datasets that move to the server together; addok and addekl are left out because they stay
// on their files. A new register belongs both here and in the list of openDatasets(): missing
// here, it would not be rebound, checked for rights or refreshed after another desk's change.
std::vector<Dataset*> Tfdb::registers()
{
    return {&adprac, &adspoz, &adl4,  &adurlopy, &adakta,    &adzatr, &adkontr,     &adid,     &adauta, &adac,
            &adoc,   &adnw,   &adwin, &adkoszty, &adserwisy, &adewid, &adprzejazdy, &adokresy, &adkilom};
}

void Tfdb::setUpServer()
{
    if (!hasServerSettings())
        return;
    try {
        connectServer();
    } catch (const DbError& e) {
        const QString why = QStringLiteral("Rejestry (pracownicy, akta osobowe, kontrahenci, pojazdy) nie są dostępne: "
                                           "są na serwerze baz danych, z którym program nie nawiązał połączenia. Usuń "
                                           "przyczynę i uruchom program ponownie.\n\nPrzyczyna: ") +
                            e.text();
        // Marked before the error goes on to the caller, so a window that asks a register later
        // gets the reason even if the caller has already shown the error and continued.
        for (Dataset* d : registers())
            d->setUnavailable(why);
        throw;
    }
}

// Tests only that the file exists, not that it is readable or correct. A broken setting file
// therefore still counts as a server installation, and the register files stay closed.
bool Tfdb::hasServerSettings() const
{
    return QFile::exists(filePath(serverSettingsFile()));
}

// Reads and checks the settings, connects, asks for the login's rights, and only then rebinds the
// datasets. An error in any of the steps before the last loop leaves every register bound to its
// file connection.
void Tfdb::connectServer()
{
    const QString path = filePath(serverSettingsFile());
    const QString shownPath = QDir::toNativeSeparators(path);
    // Read no further than a setting file can be long, and only a regular file: whatever stands there, the start
    // goes on at once.
    const RegularFile::Read file = RegularFile::read(path, ServerSettings::maxBytes);
    // Has its own message because the general one below would not say how large a setting file may
    // be.
    if (file.refusal == RegularFile::Refusal::TooLarge)
        throw DbError(QStringLiteral("Plik ustawień „%1” jest większy niż %2 KiB, a zwykle ma kilkaset bajtów: to "
                                     "nie jest plik ustawień serwera. Popraw go lub usuń.")
                          .arg(shownPath)
                          .arg(ServerSettings::maxBytes / 1024));
    if (!file.bytes)
        throw DbError(QStringLiteral("Nie można odczytać pliku ustawień „%1”: plik %2. Popraw go lub usuń.")
                          .arg(shownPath, RegularFile::reason(file, ServerSettings::maxBytes)));
    const ServerSettings::Read read = ServerSettings::parse(*file.bytes);
    if (!read.problem.isEmpty())
        throw DbError(QStringLiteral("Plik ustawień „%1”: %2").arg(shownPath, read.problem));
    adSerwer.setParams(read.params);
    // Asked only after setParams(), since the parameters just read decide the answer. The lines
    // below merely find out which of two messages fits: no driver named, or another one.
    if (!adSerwer.isServer()) {
        QString driver;
        // The first non-empty driver counts, and the key may be in any letter case. "DriverID="
        // has 9 characters, so "DriverID=sqlite" gives "sqlite"; a bare "DriverID=" leaves the
        // driver empty and ends in the message about a missing line.
        for (const QString& line : read.params)
            if (driver.isEmpty() && line.startsWith(QLatin1String("DriverID="), Qt::CaseInsensitive))
                driver = line.mid(9);
        if (driver.isEmpty())
            throw DbError(QStringLiteral("Plik ustawień „%1” nie wskazuje serwera baz danych (brak wiersza "
                                         "„DriverID=PG”).")
                              .arg(shownPath));
        throw DbError(QStringLiteral("Plik ustawień „%1” wskazuje sterownik „%2”, a program łączy się z serwerem "
                                     "PostgreSQL: wpisz „DriverID=PG”.")
                          .arg(shownPath, ServerSettings::shown(driver)));
    }
    adSerwer.connect();
    // The tables whose rights are asked for in one go. The two attachment tables have no dataset
    // here, so they are added by hand.
    QStringList tables;
    for (Dataset* d : registers())
        tables << d->tableName();
    // The documents kept with the records: their rows are filtered by the server to this login's registers.
    tables << QLatin1String(Tables::attachments) << QLatin1String(FleetTables::attachments);
    auto& server = dynamic_cast<ServerBackend&>(adSerwer.backend());
    m_rights = Rights::ofServer(server, tables, server.describe());
    for (Dataset* d : registers()) {
        // Rebound even when the login may not read the table: openDatasets() recognises a server
        // register by its connection, and skips it only then.
        d->rebind(adSerwer);
        if (!m_rights.mayRead(d->tableName()))
            d->setUnavailable(m_rights.refusal(d->tableName(), Rights::Operation::Read));
    }
}

// Names are taken relative to the program's folder, not the working directory, which may differ
// from one start to the next.
QString Tfdb::filePath(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

// Must run before the declarations file is opened. If the program stops between the deletion and
// the renaming, the waiting file is still there and the next start finishes the work.
void Tfdb::replaceDeclarations()
{
    const QString waiting = filePath(QStringLiteral("deklaracje.db.NEW"));
    if (!QFile::exists(waiting))
        return;
    const QString current = filePath(QStringLiteral("deklaracje.db"));
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QFile::remove(current); // a failed deletion shows up as a failed rename
    if (!QFile::rename(waiting, current))
        throw DbError(QStringLiteral("Błąd wejścia/wyjścia: nie można zmienić nazwy pliku „%1” na „%2”.")
                          .arg(QDir::toNativeSeparators(waiting), QDir::toNativeSeparators(current)));
}

// Prepares a connection to one SQLite file and opens it, unless the file holds registers alone and
// a server is configured. It may be called again for the same connection after closeConnections().
void Tfdb::setUpConnection(Connection& connection, const QString& file)
{
    // Connecting creates a missing file: not while the real one may be in a restore's keeping.
    if (Backup::restorePending(m_folder))
        throw DbError(QStringLiteral("Przerwane przywracanie kopii zapasowej nie zostało dokończone: dane nie "
                                     "zostaną otwarte, aby niczego nie nadpisać. Uruchom program ponownie."));
    // Without clearing, a second call would add its two lines to those of the first.
    connection.clearParams();
    connection.addParam(QStringLiteral("DriverID=sqlite"));
    connection.addParam(QStringLiteral("Database=") + filePath(file));
    // The document database stays in use for its catalogue; the others hold nothing a server desk reads.
    const bool registersOnly = connection.schema() == Connection::Schema::Ids ||
                               connection.schema() == Connection::Schema::Fleet ||
                               connection.schema() == Connection::Schema::Attachments;
    // Asks for the setting file, not for a live connection: after a failed connection to the
    // server the desk must not quietly work on its local files.
    if (registersOnly && hasServerSettings())
        return;
    connection.connect();
    History::recordChanges(connection);
    if (connection.schema() == Connection::Schema::Documents)
        for (const QString& statement : AccessLog::fileStatements())
            connection.exec(statement);
}

// A dataset on a file connection is always opened; only those on the server are first checked
// against the login's rights. It therefore has to follow setUpServer(), which sets both the
// binding and the rights.
void Tfdb::openDatasets()
{
    for (Dataset* d : {&addok,   &addekl,   &adprac,    &adid,   &adauta,      &adac,     &adoc,
                       &adnw,    &adwin,    &adspoz,    &adl4,   &adurlopy,    &adakta,   &adzatr,
                       &adkontr, &adkoszty, &adserwisy, &adewid, &adprzejazdy, &adokresy, &adkilom})
        if (&d->connection() != &adSerwer || m_rights.mayRead(d->tableName()))
            d->open(); // a register the login may not read stays closed, and says why
}

// Needs adid open. An empty counter table gets its single row with 1; in files the counter is then
// raised, never lowered, to the first unused identifier. With a counter of 5 and a highest
// identifier of 7, it becomes 8.
void Tfdb::seedIds()
{
    if (adid.recordCount() == 0) {
        adid.insert();
        adid.setFieldValue(QStringLiteral("id"), 1);
        if (adid.applyUpdates() > 0)
            throw DbError(adid.pendingErrors().value(0));
    }
    if (usesServer())
        return;
    adid.first();
    const qint64 unused = firstUnusedId();
    if (adid.fieldValue(QStringLiteral("id")).toLongLong() < unused)
        writeCounter(unused);
}

// Takes the maximum over the registers and over the tables that refer to them. Rows may outlive
// the record they point at, and a new record given that old identifier would seem to own them.
qint64 Tfdb::firstUnusedId()
{
    struct Use {
        Connection& connection;
        const char* table;
        const char* column;
    };
    const Use uses[] = {{adConnection1, Tables::employees, "id"},
                        {adConnection1, Tables::personnelFiles, "id"},
                        {aDConnection4, "auta", "id"},
                        {adConnection1, Tables::lateness, "idprac"},
                        {adConnection1, Tables::sickLeave, "id"},
                        {adConnection1, Tables::vacations, "idprac"},
                        {adConnection1, Tables::employment, "id"},
                        {aDConnection4, "oc", FleetColumns::vehicle},
                        {aDConnection4, "ac", FleetColumns::vehicle},
                        {aDConnection4, "nw", FleetColumns::vehicle},
                        {aDConnection4, "wineta", FleetColumns::vehicle}};
    qint64 highest = 0;
    for (const Use& use : uses) {
        // The queries below go through SQLite's own interface, so a closed connection or a server
        // has to be passed over.
        if (!use.connection.isConnected() || use.connection.isServer())
            continue;
        // The cast makes the comparison numeric: as text, "9" would be greater than "10".
        const QByteArray sql =
            QStringLiteral("select max(cast(%1 as integer)) from %2")
                .arg(quotedIdentifier(QLatin1String(use.column)), quotedIdentifier(QLatin1String(use.table)))
                .toUtf8();
        sqlite3_stmt* statement = nullptr;
        // A table or a column that a file lacks (a fleet without the extended features) holds no identifier.
        if (sqlite3_prepare_v2(use.connection.handle(), sql.constData(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            highest = std::max<qint64>(highest, sqlite3_column_int64(statement, 0));
        // Reached on failure too; finalizing a null statement does nothing. An empty table yields
        // NULL, which reads as 0 and leaves the maximum unchanged.
        sqlite3_finalize(statement);
    }
    // With no identifier in use this gives 1, the value seedIds() starts from.
    return highest + 1;
}

// Expects the counter row to exist, which seedIds() sees to. The dataset is closed and opened
// again on either outcome, so later reads start from the stored row.
void Tfdb::writeCounter(qint64 next)
{
    adid.first();
    adid.edit();
    adid.setFieldValue(QStringLiteral("id"), next);
    const int refused = adid.applyUpdates();
    if (refused > 0) {
        // The text is taken before close(), and the reopening drops the refused edit, so takeId()
        // cannot read a number that was never stored.
        const QString text = adid.pendingErrors().value(0);
        adid.close();
        adid.open();
        throw DbError(text);
    }
    adid.close();
    adid.open();
}

// On a server this call already uses the identifier up. In files it writes nothing: two calls with
// no store or advanceId() between them return the same number. A counter of 5 with 7 as the
// highest identifier in use gives 8.
qint64 Tfdb::takeId()
{
    if (usesServer()) {
        // When the server's side gives no identifier, the counter row is read as below.
        if (const std::optional<int64_t> id = adSerwer.backend().takeNextId())
            return *id;
    }
    adid.first();
    return std::max(adid.fieldValue(QStringLiteral("id")).toLongLong(), firstUnusedId());
}

// Call it after the record is stored. Normally counter 12 becomes 13; a lagging counter of 5,
// after a record was stored under 8, becomes max(6, 9) = 9.
void Tfdb::advanceId()
{
    if (usesServer())
        return; // taken and advanced at once

    adid.first();
    writeCounter(std::max(adid.fieldValue(QStringLiteral("id")).toLongLong() + 1, firstUnusedId()));
}

// Compares the connection as well as the name, so a register that has moved to the server is not
// reread for a change made in a file.
void Tfdb::reread(Connection& connection, const QStringList& tables)
{
    for (Dataset* d : registers())
        if (&d->connection() == &connection && tables.contains(d->tableName()))
            d->refresh();
}

Attachments::Store Tfdb::attachments(const QString& registerTable)
{
    // On a server the rows and the content share one connection; in files they lie in two, and
    // both must be open.
    if (usesServer())
        return Attachments::Store(adSerwer, adSerwer);
    Connection& rows = Attachments::rowsTable(registerTable) == QLatin1String(FleetTables::attachments) ? aDConnection4
                                                                                                        : adConnection1;
    // The message names one file: that of the rows if it is closed, otherwise that of the content.
    if (!rows.isConnected() || !adZalaczniki.isConnected())
        throw DbError(QStringLiteral("Załączniki nie są dostępne: plik „%1” nie jest otwarty.")
                          .arg(rows.isConnected() ? attachmentsFile() : QFileInfo(rows.databasePath()).fileName()));
    return Attachments::Store(rows, adZalaczniki);
}

int Tfdb::reclaimAttachments(bool full)
{
    // On a server only a full pass does any work; an ordinary one returns 0 at once.
    if (usesServer())
        return full ? Attachments::reclaim(adSerwer, {&adSerwer}, true) : 0;
    if (!adZalaczniki.isConnected())
        return 0;
    // Both row files are handed over because documents of either may refer to content in the one
    // attachments file.
    return Attachments::reclaim(adZalaczniki, {&adConnection1, &aDConnection4}, full);
}

// The connection objects live on, so the references that datasets hold to them stay valid until
// the files are taken up again.
void Tfdb::closeConnections(const std::vector<Connection*>& connections)
{
    for (Connection* c : connections)
        c->disconnect();
}
