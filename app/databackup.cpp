#include "databackup.h"

#include "attachments.h"
#include "history.h"

#include "backend.h"
#include "clock.h"
#include "error.h"
#include "ffdb.h"
#include "filechooser.h"
#include "messages.h"
#include "polishwords.h"
#include "registercopy.h"
#include "schema.h"
#include "updatelist.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace
{

const QString archiveFilter = QStringLiteral("Kopia zapasowa (*.zip)");

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString describe(const Backup::Manifest& manifest)
{
    // The first names only: a manifest from outside may list thousands, and the question must stay readable.
    constexpr qsizetype listed = 12;
    const auto count = static_cast<qsizetype>(manifest.files.size());
    QStringList names;
    for (qsizetype i = 0; i < std::min(count, listed); ++i)
        names << Backup::printable(manifest.files[static_cast<size_t>(i)].name);
    if (count > listed)
        names << QStringLiteral("jeszcze %1").arg(polishCount(count - listed, u"plik", u"pliki", u"plików"));
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    return QStringLiteral("Kopia zapasowa z dnia %1, godz. %2\nWydanie: %3, wersja %4\nPliki: %5\n\n"
                          "Przywrócić dane z kopii? Obecne dane zostaną zastąpione.")
        .arg(manifest.created.date().toString(QStringLiteral("dd.MM.yyyy")),
             manifest.created.time().toString(QStringLiteral("HH:mm")), Backup::printable(manifest.edition),
             Backup::printable(manifest.version), polish.createSeparatedList(names));
}

} // namespace

DataBackup::DataBackup(Tfdb& fdb, QWidget* parent) : QObject(parent), m_parent(parent), m_fdb(fdb) {}

void DataBackup::setEdition(const QString& edition, const QString& version, const QStringList& otherFiles)
{
    m_edition = edition;
    m_version = version;
    m_otherFiles = otherFiles;
}

QString DataBackup::suggestedName(const QDate& day)
{
    return QStringLiteral("Rendo2-kopia-%1.zip").arg(day.toString(Qt::ISODate));
}

void DataBackup::backUp()
{
    const QString path =
        FileChooser::askSave(m_parent, QStringLiteral("Kopia zapasowa"),
                             QDir(FileChooser::documentsFolder()).filePath(suggestedName(Clock::today())),
                             archiveFilter, QStringLiteral("zip"));
    if (path.isEmpty())
        return;
    if (backUpTo(path))
        Messages::information(
            m_parent,
            QStringLiteral("Kopia zapasowa została zapisana w pliku „%1”.").arg(QDir::toNativeSeparators(path)));
}

QString DataBackup::preRestoreName(const QDateTime& when, int attempt)
{
    return QStringLiteral("Kopia przed przywróceniem %1%2.zip")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")),
             attempt > 1 ? QStringLiteral(" (%1)").arg(attempt) : QString());
}

void DataBackup::restore()
{
    const QString path = FileChooser::askOpen(m_parent, QStringLiteral("Przywróć kopię"), archiveFilter);
    if (path.isEmpty())
        return;
    m_restoredNote.clear();
    if (restoreFrom(path))
        Messages::information(
            m_parent, QStringLiteral("Dane zostały przywrócone z kopii zapasowej.\n\nDane sprzed przywrócenia zostały "
                                     "zapisane w pliku „%1”. Aby je przywrócić, wybierz „Przywróć kopię” i ten plik.")
                              .arg(QDir::toNativeSeparators(m_preRestoreCopy)) +
                          (m_restoredNote.isEmpty() ? QString() : QLatin1String("\n\n") + m_restoredNote));
}

void DataBackup::setDatabases(const std::vector<DatabaseFile>& databases)
{
    m_databases = databases;
}

bool DataBackup::backUpTo(const QString& archivePath)
{
    if (m_databases.empty())
        throw Error(QStringLiteral("Brak baz danych: nie ma czego zapisać w kopii."));
    requireServer(QStringLiteral("Nie zapisano kopii zapasowej"));
    write(archivePath, Backup::Unreadable::Refuse);
    return true;
}

void DataBackup::write(const QString& archivePath, Backup::Unreadable unreadable)
{
    std::vector<Backup::Source> sources;
    for (const DatabaseFile& database : m_databases) {
        const QString path = m_fdb.filePath(database.file);
        Connection& connection = *database.connection;
        // Also the files whose connection did not open: a backup leaves none of the data out.
        const bool open = connection.isConnected() && connection.databasePath() == path;
        Backup::Source source{
            database.file, path, open ? connection.handle() : nullptr, true, schemaStatements(connection.schema()), {}};
        // The registers a server keeps go into the archive as they would lie in this file: one archive format
        // for both kinds of installation.
        const QStringList registers = RegisterCopy::registerTables(connection.schema());
        if (m_fdb.usesServer() && connection.schema() == Connection::Schema::Attachments)
            source.complete = [this](const QString& copy) {
                // The documents' content the server keeps, as the file would hold it.
                Connection target(QStringLiteral("kopia"), Connection::Schema::Attachments);
                target.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + copy});
                target.connect();
                target.exec(QStringLiteral("BEGIN"));
                Attachments::copyContent(m_fdb.adSerwer.backend(), target.backend());
                target.exec(QStringLiteral("COMMIT"));
            };
        else if (m_fdb.usesServer() && !registers.isEmpty())
            source.complete = [this, schema = connection.schema(), registers](const QString& copy) {
                RegisterCopy::File file{copy, schema};
                Connection target(QStringLiteral("kopia"), schema);
                target.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + copy});
                target.connect();
                target.exec(QStringLiteral("BEGIN"));
                RegisterCopy::copyTables(m_fdb.adSerwer.backend(), target.backend(), registers);
                // With their history; what changed no record goes with the personnel file's registers.
                History::carry(m_fdb.adSerwer.backend(), target.backend(), History::recordedTables(schema),
                               schema == Connection::Schema::Documents);
                target.exec(QStringLiteral("COMMIT"));
            };
        sources.push_back(source);
    }
    for (const QString& name : m_otherFiles)
        if (QFileInfo(m_fdb.filePath(name)).isFile())
            sources.push_back({name, m_fdb.filePath(name), nullptr, false, {}, {}});
    WaitCursor wait;
    if (!m_fdb.usesServer()) {
        Backup::write(archivePath, m_edition, m_version, QDateTime::currentDateTime(), sources, unreadable);
        return;
    }
    // One view of every register, however the other desks write meanwhile.
    Backend& server = m_fdb.adSerwer.backend();
    server.exec(QStringLiteral("begin isolation level repeatable read read only"));
    try {
        Backup::write(archivePath, m_edition, m_version, QDateTime::currentDateTime(), sources, unreadable);
    } catch (...) {
        server.run("rollback");
        throw;
    }
    server.run("commit");
}

void DataBackup::writePreRestoreCopy(const QString& besideArchive)
{
    const QDir folder = QFileInfo(besideArchive).absoluteDir();
    const QDateTime now = QDateTime::currentDateTime();
    QString path;
    for (int attempt = 1; path.isEmpty() || QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++attempt)
        path = folder.filePath(preRestoreName(now, attempt));
    try {
        // A database that cannot be read goes in as it lies: the restore is often what repairs it, and what it
        // held is not lost with it.
        write(path, Backup::Unreadable::AsItLies);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Nie przywrócono kopii zapasowej: przed przywróceniem program zapisuje kopię "
                                   "obecnych danych, a tej kopii nie można zapisać.\n\n%1\n\nZwolnij miejsce na "
                                   "dysku albo przenieś plik kopii zapasowej do folderu, w którym można zapisywać, i "
                                   "spróbuj ponownie. Obecne dane pozostały bez zmian.")
                        .arg(e.text()));
    }
    m_preRestoreCopy = path;
}

bool DataBackup::restoreFrom(const QString& archivePath)
{
    requireServer(QStringLiteral("Nie przywrócono kopii zapasowej"));
    const Backup::Manifest manifest = Backup::read(archivePath);
    Backup::requireEdition(manifest, m_edition);
    m_preRestoreCopy.clear();
    if (!Messages::confirmAction(m_parent, describe(manifest), QStringLiteral("Przywróć")))
        return false;

    Backup::Expected expected;
    std::vector<Connection*> connections;
    for (const DatabaseFile& database : m_databases) {
        expected.allowed << database.file;
        // A backup made before documents were kept has no content file: the one in place stays, and what it holds
        // that the restored registers do not name is taken away afterwards.
        const bool optional = database.connection->schema() == Connection::Schema::Attachments;
        if (!optional || manifest.find(database.file))
            expected.databases.push_back({database.file, schemaTables(database.connection->schema())});
        connections.push_back(database.connection);
    }
    expected.allowed += m_otherFiles;
    // The documents' content of a desk with the extended features is restored on any desk, to be there when they
    // are turned on.
    if (!expected.allowed.contains(Tfdb::attachmentsFile()))
        expected.allowed << Tfdb::attachmentsFile();
    // The catalogue and the version the update check compares stay in step: an older backup's catalogue
    // would stay old for good, the check finding nothing newer than the recorded version.
    const bool keepCatalogue = expected.allowed.contains(declarationsFile()) &&
                               UpdateList::isNewer(m_version, manifest.version) && m_fdb.aDConnection3.isConnected();
    if (keepCatalogue)
        expected.keep << declarationsFile();

    WaitCursor wait;
    // What a failed start-up left goes first.
    Backup::recover(m_fdb.executableFolder(), expected.allowed, rename, serverHolds());
    // Everything is checked before the first file is touched.
    Backup::Restore restore(archivePath, m_fdb.executableFolder(), m_edition, expected);
    // The way back, should this be the wrong archive: the current data in an archive of the same kind, beside
    // the one restored, where the user keeps the backups. Without it nothing is replaced.
    writePreRestoreCopy(archivePath);
    std::function<void(const QString&)> server;
    std::vector<RegisterCopy::File> files;
    if (m_fdb.usesServer()) {
        // The registers go to the server in one transaction, once the journal can tell the next start to finish
        // or undo the files by whether the server took them; the files then bring the catalogues.
        for (const DatabaseFile& database : m_databases)
            if (!RegisterCopy::registerTables(database.connection->schema()).isEmpty() ||
                (database.connection->schema() == Connection::Schema::Attachments && manifest.find(database.file)))
                files.push_back({restore.stagedPath(database.file), database.connection->schema()});
        server = [this, &files](const QString& marker) {
            try {
                RegisterCopy::replaceOnServer(files, m_fdb.adSerwer, marker);
            } catch (...) {
                m_fdb.adSerwer.disconnect();
                throw;
            }
            m_fdb.adSerwer.disconnect(); // its datasets read the restored registers when it reconnects
        };
    }
    m_fdb.closeConnections(connections);
    try {
        restore.commit(rename, step, server);
    } catch (...) {
        // A restore that could not even be undone keeps the data closed: opening would create empty files.
        if (!Backup::restorePending(m_fdb.executableFolder()))
            reopen();
        throw;
    }
    if (keepCatalogue)
        m_restoredNote = QStringLiteral("Katalog formularzy deklaracji pozostał w zainstalowanej wersji %1, "
                                        "nowszej niż wersja kopii zapasowej (%2).")
                             .arg(m_version, Backup::printable(manifest.version));
    reopen();
    // The content the restored registers and their history no longer name goes.
    m_fdb.reclaimAttachments(true);
    // The restored files hold their history as it was then; that they were restored is its next event (a server
    // recorded it with its registers).
    if (!m_fdb.usesServer())
        for (const DatabaseFile& database : m_databases)
            if (database.connection->isConnected() && !History::recordedTables(database.connection->schema()).isEmpty())
                History::recordEvent(*database.connection,
                                     QStringLiteral("Przywrócono kopię zapasową z %1")
                                         .arg(manifest.created.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
                                     QStringLiteral("przywrocenie"));
    emit restored();
    return true;
}

// A server desk's registers are the server's: without it a backup would hold none of them, and a restore would put
// them into files that this desk does not read.
void DataBackup::requireServer(const QString& notDone)
{
    if (!m_fdb.hasServerSettings() || m_fdb.usesServer())
        return;
    try {
        m_fdb.setUpServer();
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1: rejestry tej instalacji są na serwerze baz danych, a program nie może się z "
                                   "nim połączyć.\n\nPrzyczyna: %2")
                        .arg(notDone, e.text()));
    }
}

QStringList DataBackup::dataFiles() const
{
    QStringList names;
    for (const DatabaseFile& database : m_databases)
        names << database.file;
    if (!names.contains(Tfdb::attachmentsFile()))
        names << Tfdb::attachmentsFile();
    return names + m_otherFiles;
}

Backup::Recovery DataBackup::recover()
{
    return Backup::recover(m_fdb.executableFolder(), dataFiles(), rename, serverHolds());
}

Backup::ServerCheck DataBackup::serverHolds()
{
    return [this](const QString& marker) {
        // At start-up only for the question: the start-up connects for good later, with its datasets.
        const bool connected = m_fdb.usesServer();
        if (!connected)
            m_fdb.setUpServer();
        if (!m_fdb.usesServer())
            throw Error(QStringLiteral("brak pliku ustawień „%1”").arg(Tfdb::serverSettingsFile()));
        bool holds = false;
        try {
            holds = RegisterCopy::holdsMarker(m_fdb.adSerwer, marker);
        } catch (...) {
            if (!connected)
                m_fdb.adSerwer.disconnect();
            throw;
        }
        if (!connected)
            m_fdb.adSerwer.disconnect();
        return holds;
    };
}

void DataBackup::reopen()
{
    for (const DatabaseFile& database : m_databases)
        m_fdb.setUpConnection(*database.connection, database.file);
    m_fdb.setUpServer();
    m_fdb.openDatasets();
    m_fdb.seedIds();
}
