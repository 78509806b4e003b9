#include "databackup.h"

#include "clock.h"
#include "error.h"
#include "ffdb.h"
#include "filechooser.h"
#include "messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace
{

const QString archiveFilter = QStringLiteral("Kopia zapasowa (*.zip)");

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString describe(const Backup::Manifest& manifest)
{
    QStringList names;
    for (const Backup::Entry& entry : manifest.files)
        names << entry.name;
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    return QStringLiteral("Kopia zapasowa z dnia %1, godz. %2\nWydanie: %3, wersja %4\nPliki: %5\n\n"
                          "Przywrócić dane z kopii? Obecne dane zostaną zastąpione.")
        .arg(manifest.created.date().toString(QStringLiteral("dd.MM.yyyy")),
             manifest.created.time().toString(QStringLiteral("HH:mm")), manifest.edition, manifest.version,
             polish.createSeparatedList(names));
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

void DataBackup::restore()
{
    const QString path = FileChooser::askOpen(m_parent, QStringLiteral("Przywróć kopię"), archiveFilter);
    if (path.isEmpty())
        return;
    if (restoreFrom(path))
        Messages::information(m_parent, QStringLiteral("Dane zostały przywrócone z kopii zapasowej."));
}

bool DataBackup::backUpTo(const QString& archivePath)
{
    std::vector<Backup::Source> sources;
    for (Connection* connection : m_fdb.connectedConnections())
        sources.push_back({QFileInfo(connection->databasePath()).fileName(), {}, connection->handle()});
    if (sources.empty())
        throw Error(QStringLiteral("Brak otwartych baz danych: nie ma czego zapisać w kopii."));
    for (const QString& name : m_otherFiles)
        if (QFileInfo(m_fdb.filePath(name)).isFile())
            sources.push_back({name, m_fdb.filePath(name), nullptr});
    WaitCursor wait;
    Backup::write(archivePath, m_edition, m_version, QDateTime::currentDateTime(), sources);
    return true;
}

bool DataBackup::restoreFrom(const QString& archivePath)
{
    const Backup::Manifest manifest = Backup::read(archivePath);
    Backup::requireEdition(manifest, m_edition);
    if (!Messages::confirm(m_parent, describe(manifest)))
        return false;

    const std::vector<Connection*> connections = m_fdb.connectedConnections();
    QStringList databases;
    for (Connection* connection : connections)
        databases << QFileInfo(connection->databasePath()).fileName();
    WaitCursor wait;
    // Everything is checked before the first file is touched.
    Backup::Restore restore(archivePath, m_fdb.executableFolder(), m_edition, databases + m_otherFiles, databases);
    m_fdb.closeConnections(connections);
    try {
        restore.commit(rename);
    } catch (...) {
        m_fdb.reopen(connections);
        throw;
    }
    m_fdb.reopen(connections);
    emit restored();
    return true;
}
