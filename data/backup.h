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
    QString path;              // the file in the installation folder
    sqlite3* handle = nullptr; // its open connection, copied through SQLite's online backup
    bool database = false;     // a database without an open connection: copied from its file, just as consistently
    QStringList schema;        // a database whose file does not exist goes in as an empty one of these tables
    // Run on the database's copy before it goes into the archive: the registers a server keeps are put into it.
    std::function<void(const QString& copy)> complete;

    bool isDatabase() const { return handle || database; }
};

// What a backup does with a database file that is damaged or not a database at all.
enum class Unreadable {
    Refuse,   // the whole backup is refused, naming the file
    AsItLies, // the file goes in byte for byte (the registers a server keeps: into an empty database of its tables)
};

// Writes the archive, readable and writable by its owner only (it holds personal data), and on the disk when it
// returns; an existing file of that name is replaced only once the new one is complete.
void write(const QString& archivePath, const QString& edition, const QString& version, const QDateTime& created,
           const std::vector<Source>& sources, Unreadable unreadable = Unreadable::Refuse);

// A plain zip archive of these files (a plain name or a relative path of plain names → the content), readable and
// writable by its owner only, on the disk when it returns; an existing file of that name is replaced only once the
// new one is complete. Raises Error with a Polish text.
void writeFiles(const QString& archivePath, const std::vector<std::pair<QString, QByteArray>>& files);

// The manifest of an archive, checked to be well formed.
Manifest read(const QString& archivePath);

// Refuses a backup of another edition: its databases hold other tables.
void requireEdition(const Manifest& manifest, const QString& edition);

// A name from outside as it may be shown: control and direction characters made visible, length bounded.
QString printable(const QString& name);

struct Expected {
    QStringList allowed; // the only names the archive may hold
    struct Database {
        QString name;
        QStringList tables; // what a database of its kind holds
    };
    std::vector<Database> databases; // the databases it must hold
    QStringList keep;                // names the archive holds that stay as installed
};

// Called at each step of a commit, with what is about to happen or has happened; a seam for kill tests.
using StepFunction = std::function<void(const QString& step)>;

// A restore checked in full before anything in the installation changes: every file of the manifest is
// extracted into a staging folder inside the installation folder and made durable, its digest compared, every
// database passed through SQLite's integrity check and required to hold the tables of its kind.
class Restore
{
public:
    Restore(const QString& archivePath, const QString& folder, const QString& edition, const Expected& expected);
    ~Restore();

    const Manifest& manifest() const { return m_manifest; }
    // Where a checked file of the archive waits to be put in place.
    QString stagedPath(const QString& name) const;

    // Puts the staged files in place, all or none, even across a crash: a journal written to the disk before
    // the first rename lets the next start (recover()) finish the restore or put the old files back. The
    // current files are kept in the staging folder until every new one is durably in place. A journal that
    // cannot be written stops it before the first rename. When a step fails, the files already replaced are
    // put back; where even that fails, the journal stays and the data must not be opened until recover()
    // succeeds (restorePending()). The caller closes every connection to the files before and reopens them after.
    // `server`, given for an installation whose registers a server keeps, replaces them there in one transaction
    // that also records `marker`; it runs once the journal is on the disk, so that the next start finishes the
    // files when the server holds the marker and undoes them when it does not: both sides old or both new.
    void commit(const RenameFunction& rename = {}, const StepFunction& step = {},
                const std::function<void(const QString& marker)>& server = {});

private:
    QString m_folder;
    Manifest m_manifest;
    QStringList m_keep;
    QStringList m_allowed;
    std::unique_ptr<QTemporaryDir> m_staging;
};

// What the start-up found of an interrupted restore and what it did about it.
struct Recovery {
    enum class Outcome { Nothing, Completed, RolledBack, Kept };
    Outcome outcome = Outcome::Nothing;
    QStringList notes; // older leftovers found and what was done with them

    bool foundAnything() const { return outcome != Outcome::Nothing || !notes.isEmpty(); }
    QString message() const;
};

// Finishes or rolls back a restore that a crash interrupted, and clears what an interrupted restore left;
// run before any connection opens. It moves only the files `allowed` names (with their databases' journals);
// a record it cannot trust changes nothing, and the data is opened as it is. Raises Error, leaving everything
// in place, when an old file cannot be put back.
// `serverHolds` answers, for a restore that was replacing a server's registers, whether the server holds its marker
// (the registers there are the backup's); raising Error when it cannot tell leaves everything pending.
using ServerCheck = std::function<bool(const QString& marker)>;
Recovery recover(const QString& folder, const QStringList& allowed, const RenameFunction& rename = {},
                 const ServerCheck& serverHolds = {});

// A restore is half done: opening the databases now could create empty ones where the real ones are kept.
bool restorePending(const QString& folder);

} // namespace Backup
