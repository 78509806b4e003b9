#pragma once

#include "filereplacement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

// One-file backup of an installation's data: a zip archive holding a consistent copy of every database file,
// the other data files as they are, and a manifest with the edition, the program version, the date and a
// SHA-256 per file. Errors raise Error with a Polish text for the user.
namespace Backup
{

struct Entry {
    QString name; // a plain file name, never a path
    qint64 size = 0;
    QByteArray sha256; // hex
    bool database = false;
};

struct Manifest {
    QString edition;
    QString version;
    QDateTime created;
    std::vector<Entry> files;

    const Entry* find(const QString& name) const;
};

struct Source {
    QString name;              // the name in the archive and in the installation folder
    QString path;              // a file copied as it is, when there is no open database
    sqlite3* handle = nullptr; // an open database, copied through SQLite's online backup
};

// Writes the archive; an existing file of that name is replaced only once the new one is complete.
void write(const QString& archivePath, const QString& edition, const QString& version, const QDateTime& created,
           const std::vector<Source>& sources);

// The manifest of an archive, checked to be well formed.
Manifest read(const QString& archivePath);

// Refuses a backup of another edition: its databases hold other tables.
void requireEdition(const Manifest& manifest, const QString& edition);

// A restore checked in full before anything in the installation changes: every file of the manifest is
// extracted into a staging folder inside the installation folder, its digest compared and every database
// passed through SQLite's integrity check.
class Restore
{
public:
    // `allowed`: the only names the archive may hold; `required`: the databases it must hold.
    Restore(const QString& archivePath, const QString& folder, const QString& edition, const QStringList& allowed,
            const QStringList& required);
    ~Restore();

    const Manifest& manifest() const { return m_manifest; }

    // Puts the staged files in place. Each current file is first kept as "<name>.przed-przywroceniem" and
    // removed once every file is in place; when a step fails, the files already replaced are put back and
    // the error says so. The caller closes every connection to the files before and reopens them after.
    void commit(const RenameFunction& rename = {});

private:
    QString m_folder;
    Manifest m_manifest;
    std::unique_ptr<QTemporaryDir> m_staging;
};

} // namespace Backup
