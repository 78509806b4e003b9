#pragma once

#include "error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// Moves a file over another in one step; a seam for tests that make one move fail.
using RenameFunction = std::function<bool(const QString& from, const QString& to)>;

class QTemporaryDir;

// A replacement of files in an installation folder that a kill at any moment leaves whole: every old file or
// every new one. The new files wait in a staging folder inside the installation, at the paths they are to take;
// a journal beside them, durably written before the first move, lets the next start finish or undo the work.
// A replaced file is kept (hard-linked when the file system allows it, so its name never goes missing) in the
// staging folder's "poprzednie" until every new file stands. The restore of a backup and the web update both
// go through it.
namespace JournaledReplacement
{
struct Place {
    QString folder;        // the installation
    QString journalName;   // the journal's file name in it
    QString stagingPrefix; // every staging folder's name begins with it
    // The only names (relative paths) the recovery may move; a journal naming another is not acted on.
    std::function<bool(const QString& name)> allowed;
    QString strayNote; // told when a staging folder that changed nothing is cleared away
    // For a replacement under way: whether a step outside the folder (recorded in the journal's `extra`) is done,
    // so the replacement must be finished rather than undone. Raises Error when it cannot tell. None: undone.
    std::function<bool(const QJsonObject& extra)> finishes;
    // Name endings of files that belong to another (a database's journal): without a journal to follow, such a
    // kept file is put back only together with the file it belongs to.
    QStringList companionSuffixes;
    // The files hold personal data: each new one is its owner's alone, whatever the file it replaces allowed.
    bool personal = false;
};

QString keptFolderName();

struct Planned {
    QString name;            // relative path; the new file waits at the same path in the staging folder
    bool staged = true;      // a new file replaces it (else it only goes aside: a database's own journal)
    bool executable = false; // a new file with none before it, that is to run
    QByteArray sha256;       // the new file's digest (hex), when known: it is recognised in a copy of the folder
};

using StepFunction = std::function<void(const QString& step)>;

// A replacement that did not happen. `cause` says what failed (lower case, no full stop); `stuck` is empty when
// every old file is in place again, else it says (in sentences) which are not and where they wait.
class Failed : public Error
{
public:
    Failed(const QString& cause, const QString& stuck) : Error(cause), cause(cause), stuck(stuck) {}
    QString cause;
    QString stuck;
};

// Puts the staged files in place, all or none. `extra` goes into the journal as it is, for Place::finishes;
// `beforeMoves` runs once the journal is on the disk, before the first move (a step outside the folder that
// must go with the files; raising Error there undoes the replacement). A new file takes the mode of the file it
// replaces (in a personal place, its owner's permissions only). Throws Failed.
void commit(const Place& place, QTemporaryDir& staging, const std::vector<Planned>& files,
            const RenameFunction& rename = {}, const StepFunction& step = {}, const QJsonObject& extra = {},
            const std::function<void()>& beforeMoves = {});

struct Recovery {
    enum class Outcome {
        Nothing,
        Completed,  // the new files stand
        RolledBack, // the old files stand
        Kept,       // the journal could not be trusted: nothing was removed, the data stays as it is
    };
    Outcome outcome = Outcome::Nothing;
    QStringList notes; // what was found and where it is kept
    QJsonObject extra;
};

// Finishes or undoes an interrupted replacement and clears what one left. Acts only on a staging folder that is
// a real folder of this user inside the installation and on the names `allowed` accepts; removes nothing it cannot
// prove its own. Raises Error, leaving everything in place, when an old file cannot be put back.
Recovery recover(const Place& place, const RenameFunction& rename = {});

bool pending(const Place& place);

// A path relative to the folder with no "..", no root and no empty part.
bool safeRelativePath(const QString& name);
} // namespace JournaledReplacement
