#include "filereplacement.h"

#include "durablefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace JournaledReplacement
{
namespace
{

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A name from a journal as it may be shown: control and direction characters made visible, length bounded.
QString shown(const QString& name)
{
    QString text;
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text.size() > 120 ? text.left(119) + QChar(0x2026) : text;
}

std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

// A file as the journal knows it again: its inode, and its size and time of writing, which neither a link nor a
// move changes. A number the system has given to another file since (a file removed, another written) differs in
// those.
QString identityOf(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) // a folder's time changes with every move into it
        return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

// Whether a file is the one recorded; a journal of an earlier version recorded the inode alone.
bool isRecorded(const struct stat& st, const QString& recorded)
{
    if (recorded.isEmpty())
        return false;
    if (recorded.count(QLatin1Char(':')) == 1)
        return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)) == recorded;
    return identityOf(st) == recorded;
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file the replacement may move into the installation or remove: a regular file of this user with no other name.
// A second name (a hard link) would make the installation's file another file outside it, or keep a file the move
// cannot reach.
bool ownPlainFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

// Why a file is not one the replacement may take; empty when it is.
QString notPlain(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("nie jest zwykłym plikiem");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("należy do innego użytkownika");
    if (st.st_nlink != 1)
        return QStringLiteral("ma także inną nazwę (dowiązanie twarde), poza tym folderem lub w nim");
    return {};
}

// The same file under two names, or (in a copy of the folder, where a link became two files) the same bytes.
bool sameFile(const QString& aPath, const struct stat& a, const QString& bPath, const struct stat& b)
{
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size)
        return false;
    QFile first(aPath), second(bPath);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray block = first.read(1 << 20);
        if (block.isEmpty() || block != second.read(block.size()))
            return false;
    }
    return second.atEnd();
}

// Every existing part of `relative` under `folder` is a real folder (the last may be a plain file): nothing on the
// way leads out of the installation.
bool reallyInside(const QString& folder, const QString& relative, bool lastIsFolder)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const std::optional<struct stat> st = lstatOf(path);
        if (!st)
            return true; // nothing further can lead out
        const bool last = i + 1 == parts.size();
        if (S_ISLNK(st->st_mode))
            return false;
        if ((!last || lastIsFolder) && !S_ISDIR(st->st_mode))
            return false;
        if (last && !lastIsFolder && !S_ISREG(st->st_mode))
            return false;
    }
    return true;
}

// A staging folder the recovery may act on: a real folder of this user, directly inside the installation.
bool ownStagingFolder(const QString& path)
{
    const std::optional<struct stat> st = lstatOf(path);
    return st && S_ISDIR(st->st_mode) && st->st_uid == ::geteuid();
}

RenameFunction plainRename(const RenameFunction& rename)
{
    if (rename)
        return rename;
    // Takes the place of a file already there in one step: the name is never missing.
    return [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
}

struct Journal {
    QString staging;
    QString stagingIdentity; // of the staging folder: another is a copy of the installation, whose files are new inodes
    enum class State { Replacing, Complete, Undone } state = State::Replacing;
    struct File {
        QString name;
        bool hadOld = false;
        bool staged = false;
        QString identity;  // of the new file, which a rename keeps
        QByteArray sha256; // of the new file, hex: it is known again in a copy of the folder
        QString kept;      // of the old file, which its kept copy is (a link or a rename keeps it)
    };
    std::vector<File> files;
    QJsonObject extra;

    QByteArray toJson() const
    {
        QJsonArray list;
        for (const File& f : files) {
            QJsonObject o{{QStringLiteral("name"), f.name},
                          {QStringLiteral("old"), f.hadOld},
                          {QStringLiteral("staged"), f.staged}};
            if (!f.identity.isEmpty())
                o.insert(QStringLiteral("identity"), f.identity);
            if (!f.sha256.isEmpty())
                o.insert(QStringLiteral("sha256"), QString::fromLatin1(f.sha256));
            if (!f.kept.isEmpty())
                o.insert(QStringLiteral("kept"), f.kept);
            list.append(o);
        }
        const char* names[] = {"replacing", "complete", "undone"};
        QJsonObject root{{QStringLiteral("staging"), staging},
                         {QStringLiteral("state"), QLatin1String(names[int(state)])},
                         {QStringLiteral("files"), list}};
        if (!stagingIdentity.isEmpty())
            root.insert(QStringLiteral("stagingIdentity"), stagingIdentity);
        if (!extra.isEmpty())
            root.insert(QStringLiteral("extra"), extra);
        return QJsonDocument(root).toJson();
    }

    static std::optional<Journal> parse(const QByteArray& bytes, const QString& prefix)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        const QJsonObject root = document.object();
        Journal journal;
        journal.staging = root.value(QLatin1String("staging")).toString();
        journal.stagingIdentity = root.value(QLatin1String("stagingIdentity")).toString();
        const QString state = root.value(QLatin1String("state")).toString();
        if (state == QLatin1String("complete"))
            journal.state = State::Complete;
        else if (state == QLatin1String("undone"))
            journal.state = State::Undone;
        else if (state != QLatin1String("replacing"))
            return std::nullopt;
        // A zero would cut the name short where the system reads it: another folder than the one checked.
        if (error.error != QJsonParseError::NoError || !document.isObject() || !journal.staging.startsWith(prefix) ||
            journal.staging.contains(QLatin1Char('/')) || journal.staging.contains(QLatin1Char('\\')) ||
            journal.staging.contains(QChar(0)))
            return std::nullopt;
        for (const QJsonValue& value : root.value(QLatin1String("files")).toArray()) {
            const QJsonObject f = value.toObject();
            journal.files.push_back(
                {f.value(QLatin1String("name")).toString(), f.value(QLatin1String("old")).toBool(),
                 f.value(QLatin1String("staged")).toBool(), f.value(QLatin1String("identity")).toString(),
                 f.value(QLatin1String("sha256")).toString().toLatin1(), f.value(QLatin1String("kept")).toString()});
        }
        journal.extra = root.value(QLatin1String("extra")).toObject();
        return journal;
    }
};

// Whether the file at `path` is the new file the journal placed: the same file, or one of the same contents.
bool isNewFile(const QString& path, const struct stat& st, const Journal::File& f)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if (isRecorded(st, f.identity))
        return true;
    if (f.sha256.size() != 64)
        return false;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) && hash.result().toHex() == f.sha256.toLower();
}

QString journalPath(const Place& place)
{
    return QDir(place.folder).filePath(place.journalName);
}

// The files left in a folder, as paths relative to it; links are listed, never followed.
QStringList filesIn(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Removes the empty folders of a tree, the tree's own last; what is not empty stays.
void removeEmptyFolders(const QString& folder)
{
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            folders << path;
    }
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& path : std::as_const(folders))
        ::rmdir(QFile::encodeName(path).constData());
    ::rmdir(QFile::encodeName(folder).constData());
}

QString keptNote(const QString& folder, const QStringList& files)
{
    return QStringLiteral("W folderze „%1” pozostawiono bez zmian: %2. Jeśli to w nich są właściwe dane, zamknij "
                          "program i przenieś je do folderu programu.")
        .arg(native(folder), files.join(QLatin1String(", ")));
}

// Staging folders no journal speaks for. One whose kept folder is empty never changed anything and goes; one that
// keeps replaced files stays, and a kept file whose name is missing from the installation is put back, so that
// opening the data creates no empty file where it belongs.
void sweep(const Place& place, const RenameFunction& rename, Recovery& recovery)
{
    const QDir installation(place.folder);
    bool strayNoted = false;
    const QStringList names =
        installation.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(place.stagingPrefix))
            continue;
        const QString path = installation.filePath(name);
        if (!ownStagingFolder(path))
            continue; // a link or another user's folder: not ours to touch
        const QString keptPath = QDir(path).filePath(keptFolderName());
        const std::optional<struct stat> keptFolder = lstatOf(keptPath);
        const QStringList kept = keptFolder && S_ISDIR(keptFolder->st_mode) ? filesIn(keptPath) : QStringList();
        if (kept.isEmpty() && (!keptFolder || S_ISDIR(keptFolder->st_mode))) {
            // What the program staged goes; a file with another name, or another user's, it did not make.
            QStringList foreign;
            for (const QString& file : filesIn(path)) {
                const QString filePath = QDir(path).filePath(file);
                const std::optional<struct stat> st = lstatOf(filePath);
                if (st && (ownPlainFile(*st) || S_ISLNK(st->st_mode)))
                    ::unlink(QFile::encodeName(filePath).constData());
                else
                    foreign << QStringLiteral("„%1”").arg(shown(file));
            }
            removeEmptyFolders(path);
            if (!foreign.isEmpty())
                recovery.notes << keptNote(path, foreign);
            else if (!strayNoted && !place.strayNote.isEmpty())
                recovery.notes << place.strayNote;
            strayNoted = strayNoted || foreign.isEmpty();
            continue;
        }
        QStringList left, putBack;
        // A companion (a database's own journal) goes back only with the file it belongs to, never beside another.
        const auto companionOf = [&](const QString& file) {
            for (const QString& suffix : place.companionSuffixes)
                if (file.endsWith(suffix))
                    return file.chopped(suffix.size());
            return QString();
        };
        QStringList ordered;
        for (const QString& file : kept)
            (companionOf(file).isEmpty() ? ordered.prepend(file) : ordered.append(file));
        for (const QString& file : std::as_const(ordered)) {
            const QString target = installation.filePath(file);
            const QString from = QDir(keptPath).filePath(file);
            const QString owner = companionOf(file);
            const std::optional<struct stat> st = lstatOf(from);
            if (safeRelativePath(file) && place.allowed && place.allowed(file) && !lstatOf(target) &&
                (owner.isEmpty() || putBack.contains(owner)) && reallyInside(place.folder, file, false) && st &&
                ownPlainFile(*st) && rename(from, target)) {
                putBack << file;
                recovery.notes << QStringLiteral("Brakowało pliku „%1”: przywrócono go z folderu „%2”.")
                                      .arg(shown(file), native(keptPath));
                continue;
            }
            left << QStringLiteral("„%1”").arg(shown(file));
        }
        DurableFiles::syncFolder(place.folder);
        if (!left.isEmpty())
            recovery.notes << keptNote(keptPath, left);
        removeEmptyFolders(path);
    }
}

// A journal that cannot be acted on: nothing is removed or replaced, the journal goes aside so the data opens as
// it is, and what the staging folders keep is named.
Recovery untrusted(const Place& place, const QString& problem, const RenameFunction& rename)
{
    Recovery recovery;
    recovery.outcome = Recovery::Outcome::Kept;
    const QString path = journalPath(place);
    QString aside = path + QStringLiteral(".nieczytelny");
    for (int i = 2; lstatOf(aside); ++i)
        aside = path + QStringLiteral(".nieczytelny-%1").arg(i);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0 ||
        !DurableFiles::syncFolder(place.folder))
        throw Error(QStringLiteral("Zapis przerwanej operacji „%1” %2, a nie można zmienić jego nazwy: %3. Dane nie "
                                   "zostały otwarte, aby niczego nie nadpisać: sprawdź, czy folder programu jest "
                                   "dostępny do zapisu, i uruchom program ponownie.")
                        .arg(native(path), problem, QString::fromLocal8Bit(strerror(errno))));
    recovery.notes << QStringLiteral("Zapis przerwanej operacji „%1” %2. Nie usunięto ani nie zastąpiono żadnego "
                                     "pliku: program pracuje na danych w obecnym stanie. Zapis zachowano jako „%3”.")
                          .arg(native(path), problem, native(aside));
    sweep(place, rename, recovery);
    return recovery;
}

} // namespace

QString keptFolderName()
{
    return QStringLiteral("poprzednie");
}

bool safeRelativePath(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool pending(const Place& place)
{
    return lstatOf(journalPath(place)).has_value();
}

void commit(const Place& place, QTemporaryDir& staging, const std::vector<Planned>& planned,
            const RenameFunction& renameFunction, const StepFunction& stepFunction, const QJsonObject& extra,
            const std::function<void()>& beforeMoves)
{
    const StepFunction step = stepFunction ? stepFunction : [](const QString&) {};
    const RenameFunction plain = plainRename(renameFunction);
    const RenameFunction rename = [&](const QString& from, const QString& to) {
        step(QStringLiteral("przed %1 → %2").arg(from, to));
        const bool done = plain(from, to);
        step(QStringLiteral("po %1 → %2").arg(from, to));
        return done;
    };
    const QDir folder(place.folder);
    const QString stagingPath = staging.path();
    const QDir stagingDir(stagingPath);
    const QDir kept(stagingDir.filePath(keptFolderName()));
    const QString journal = journalPath(place);
    const auto cannotPrepare = [&](const QString& path) {
        return Failed(QStringLiteral("nie można przygotować pliku „%1”: %2")
                          .arg(native(path), QString::fromLocal8Bit(strerror(errno))),
                      {});
    };

    Journal record;
    record.staging = stagingDir.dirName();
    if (const std::optional<struct stat> st = lstatOf(stagingPath))
        record.stagingIdentity = identityOf(*st);
    record.extra = extra;
    QSet<QString> folders{stagingPath, kept.path(), place.folder};
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The replaced data wait there: a folder for the owner alone, as the staging folder around it.
    if (place.personal && !kept.exists() &&
        !QDir().mkdir(kept.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw cannotPrepare(kept.path());
    for (const Planned& p : planned) {
        const QString target = folder.filePath(p.name);
        if (!safeRelativePath(p.name) || !reallyInside(place.folder, p.name, false))
            throw Failed(QStringLiteral("plik „%1” leży poza folderem programu albo nie jest zwykłym plikiem")
                             .arg(native(target)),
                         {});
        const std::optional<struct stat> old = lstatOf(target);
        if (!old && !p.staged)
            continue;
        // Its kept copy is this file under another name: one the recovery can tell for the program's own.
        if (const QString why = old ? notPlain(*old) : QString(); !why.isEmpty())
            throw Failed(
                QStringLiteral("plik „%1” %2, więc nie można go bezpiecznie zastąpić").arg(native(target), why), {});
        const QString keptPath = kept.filePath(p.name);
        if (!QDir().mkpath(QFileInfo(keptPath).absolutePath()) || !QDir().mkpath(QFileInfo(target).absolutePath()))
            throw cannotPrepare(keptPath);
        folders << QFileInfo(keptPath).absolutePath() << QFileInfo(target).absolutePath();
        Journal::File file{p.name, old.has_value(), p.staged, {}, {}, {}};
        if (p.staged) {
            const QString stagedPath = stagingDir.filePath(p.name);
            const std::optional<struct stat> st = lstatOf(stagedPath);
            if (!st || !S_ISREG(st->st_mode))
                throw cannotPrepare(stagedPath);
            // Only a file the program made: a hard link to a file elsewhere would have that file's mode changed
            // and become the installation's file.
            if (const QString why = notPlain(*st); !why.isEmpty())
                throw Failed(QStringLiteral("plik „%1” przygotowany do umieszczenia w folderze programu %2")
                                 .arg(native(stagedPath), why),
                             {});
            // The new file takes the place of the old one with its permissions: a program stays runnable. The
            // user's data keep only the owner's, so a restore never hands another account what an old file allowed.
            const mode_t kept = old ? (old->st_mode & 07777) : p.executable ? (0777 & ~mask) : (st->st_mode & 07777);
            const mode_t mode = !place.personal ? kept : old ? (kept & 0700) : (S_IRUSR | S_IWUSR);
            if (::chmod(QFile::encodeName(stagedPath).constData(), mode) != 0 || !DurableFiles::syncFile(stagedPath))
                throw cannotPrepare(stagedPath);
            if (const std::optional<struct stat> now = lstatOf(stagedPath); !now || !sameInode(*now, *st))
                throw cannotPrepare(stagedPath); // another file took its name meanwhile
            file.identity = identityOf(*st);
            file.sha256 = p.sha256;
            folders << QFileInfo(stagedPath).absolutePath();
        }
        if (old)
            file.kept = identityOf(*old);
        record.files.push_back(file);
    }
    for (const QString& path : std::as_const(folders))
        if (!DurableFiles::syncFolder(path))
            throw cannotPrepare(path);

    step(QStringLiteral("przed zapisem dziennika"));
    QString why;
    if (!DurableFiles::write(journal, record.toJson(), &why)) {
        // Nothing was moved: a record that may have reached the disk must not send the next start looking.
        DurableFiles::remove(journal);
        throw Failed(QStringLiteral("nie można zapisać pliku „%1”: %2").arg(native(journal), why), {});
    }
    staging.setAutoRemove(false); // the journal's now: recover() clears it
    step(QStringLiteral("po zapisie dziennika"));

    // After a failure the recovery settles it: undone (the failure stands), or finished where a step outside the
    // folder already went through (then the replacement stands after all).
    const auto settle = [&](const QString& cause) {
        Recovery settled;
        try {
            try {
                settled = recover(place, renameFunction);
            } catch (const Error&) {
                settled = recover(place, renameFunction); // what failed once may go the second time
            }
        } catch (const Error& e) {
            throw Failed(cause, e.text());
        }
        if (settled.outcome != Recovery::Outcome::Completed)
            throw Failed(cause,
                         settled.outcome == Recovery::Outcome::Kept ? settled.notes.join(QLatin1Char(' ')) : QString());
    };
    if (beforeMoves) {
        try {
            beforeMoves();
        } catch (const Error& e) {
            settle(e.text());
            return;
        }
    }
    for (const Journal::File& f : record.files) {
        const QString target = folder.filePath(f.name);
        const QString keptPath = kept.filePath(f.name);
        if (f.hadOld) {
            bool aside = false;
            if (f.staged) {
                // A second name for the old file: the target is never missing, the new one replaces it in one step.
                step(QStringLiteral("przed dowiązaniem %1 → %2").arg(target, keptPath));
                aside = ::link(QFile::encodeName(target).constData(), QFile::encodeName(keptPath).constData()) == 0;
                step(QStringLiteral("po dowiązaniu %1 → %2").arg(target, keptPath));
            }
            if (!aside && !rename(target, keptPath)) {
                settle(QStringLiteral("nie można przenieść pliku „%1”").arg(native(target)));
                return;
            }
        }
        // The name is moved, whatever file it has: it must still be the one checked.
        const std::optional<struct stat> now = f.staged ? lstatOf(stagingDir.filePath(f.name)) : std::nullopt;
        if (f.staged && (!now || !isRecorded(*now, f.identity) || !ownPlainFile(*now))) {
            settle(QStringLiteral("plik „%1” przygotowany do umieszczenia w folderze programu zmienił się")
                       .arg(native(stagingDir.filePath(f.name))));
            return;
        }
        if (f.staged && !rename(stagingDir.filePath(f.name), target)) {
            settle(QStringLiteral("nie można umieścić pliku „%1” w folderze „%2”")
                       .arg(shown(f.name), native(place.folder)));
            return;
        }
    }
    // Every new file is in place: its name must be on the disk before the old ones may go.
    for (const QString& path : std::as_const(folders))
        if (!DurableFiles::syncFolder(path)) {
            settle(QStringLiteral("nie można zapisać zmian w folderze „%1”").arg(native(path)));
            return;
        }

    record.state = Journal::State::Complete;
    step(QStringLiteral("przed zapisem zakończenia"));
    const bool written = DurableFiles::write(journal, record.toJson(), &why);
    step(QStringLiteral("po zapisie zakończenia"));
    // From here on clearing up is the same work as a start-up after a kill here; a record that did not reach the
    // disk leaves the journal of the replacement, which is then undone.
    Recovery result;
    try {
        result = recover(place, renameFunction);
    } catch (const Error& e) {
        if (!written)
            throw Failed(QStringLiteral("nie można zapisać pliku „%1”: %2").arg(native(journal), why), e.text());
        throw;
    }
    if (result.outcome != Recovery::Outcome::Completed)
        throw Failed(QStringLiteral("nie można zapisać pliku „%1”: %2").arg(native(journal), why),
                     result.outcome == Recovery::Outcome::Kept ? result.notes.join(QLatin1Char(' ')) : QString());
    step(QStringLiteral("po usunięciu poprzednich plików"));
}

Recovery recover(const Place& place, const RenameFunction& renameFunction)
{
    const RenameFunction rename = plainRename(renameFunction);
    const QDir installation(place.folder);
    const QString path = journalPath(place);
    DurableFiles::removeLeftovers(path); // a journal killed while written never took its name
    const std::optional<struct stat> journalStat = lstatOf(path);
    Recovery recovery;
    if (!journalStat) {
        sweep(place, rename, recovery);
        return recovery;
    }
    if (!S_ISREG(journalStat->st_mode))
        return untrusted(place, QStringLiteral("nie jest zwykłym plikiem"), rename);
    QFile file(path);
    const std::optional<Journal> journal =
        file.open(QIODevice::ReadOnly) ? Journal::parse(file.read(1 << 20), place.stagingPrefix) : std::nullopt;
    if (!journal)
        return untrusted(place,
                         journalStat->st_size == 0 ? QStringLiteral("jest pusty") : QStringLiteral("jest nieczytelny"),
                         rename);
    for (const Journal::File& f : journal->files)
        if (!safeRelativePath(f.name) || !place.allowed || !place.allowed(f.name) ||
            !reallyInside(place.folder, f.name, false))
            return untrusted(place,
                             QStringLiteral("wymienia plik „%1”, którego ta operacja nie zmienia").arg(shown(f.name)),
                             rename);
    const QString stagingPath = installation.filePath(journal->staging);
    const std::optional<struct stat> stagingStat = lstatOf(stagingPath);
    const bool stagingGone = !stagingStat;
    if (stagingGone && journal->state == Journal::State::Replacing)
        return untrusted(place, QStringLiteral("wskazuje folder „%1”, którego nie ma").arg(native(stagingPath)),
                         rename);
    if (!stagingGone && !ownStagingFolder(stagingPath))
        return untrusted(place,
                         QStringLiteral("wskazuje folder „%1”, który nie jest zwykłym folderem programu (jest "
                                        "dowiązaniem albo należy do innego użytkownika)")
                             .arg(native(stagingPath)),
                         rename);
    const QDir staging(stagingPath);
    const QDir kept(staging.filePath(keptFolderName()));
    if (!stagingGone && (!reallyInside(stagingPath, keptFolderName(), true) ||
                         !std::all_of(journal->files.begin(), journal->files.end(), [&](const Journal::File& f) {
                             return reallyInside(kept.path(), f.name, false) &&
                                    reallyInside(stagingPath, f.name, false);
                         })))
        return untrusted(place, QStringLiteral("wskazuje pliki poza folderem „%1”").arg(native(stagingPath)), rename);

    // In the folder the journal was written in, its files are the inodes it recorded; in a copy of the installation
    // they are new inodes, and the new files are known by their contents.
    const bool original =
        !stagingGone && !journal->stagingIdentity.isEmpty() && identityOf(*stagingStat) == journal->stagingIdentity;
    // The new file the journal staged: this user's regular file, the one recorded.
    const auto isOurNew = [&](const QString& path, const struct stat& st, const Journal::File& f) {
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return false;
        return original ? isRecorded(st, f.identity) : isNewFile(path, st, f);
    };
    // The kept copy of an old file: this user's regular file with no other name but the file in the installation it
    // still is between the link and the move, and here the very file the journal recorded. Nothing else is moved
    // into the installation or removed.
    const auto isOurKept = [&](const struct stat& k, const std::optional<struct stat>& t, const Journal::File& f) {
        if (!S_ISREG(k.st_mode) || k.st_uid != ::geteuid())
            return false;
        if (k.st_nlink != (t && sameInode(k, *t) ? 2u : 1u))
            return false;
        return !original || isRecorded(k, f.kept);
    };
    // A file that only went aside is a companion (a database's own journal) of a file that was replaced: beside the
    // new file it would spoil it.
    const auto companionOfReplaced = [&](const QString& name) {
        for (const QString& suffix : place.companionSuffixes)
            if (name.endsWith(suffix))
                for (const Journal::File& other : journal->files)
                    if (other.staged && other.name == name.chopped(suffix.size()))
                        return true;
        return false;
    };

    QStringList stuck;
    QStringList left;
    Journal::State state = journal->state;
    if (state == Journal::State::Replacing && !stagingGone && place.finishes && place.finishes(journal->extra)) {
        // The step outside the folder went through: the files follow it, as the commit would have placed them.
        for (const Journal::File& f : journal->files) {
            const QString keptPath = kept.filePath(f.name);
            const QString target = installation.filePath(f.name);
            const QString stagedPath = staging.filePath(f.name);
            const std::optional<struct stat> k = lstatOf(keptPath), t = lstatOf(target), s = lstatOf(stagedPath);
            if (f.staged && !s)
                continue; // in place already
            if (f.staged && (!isOurNew(stagedPath, *s, f) || !ownPlainFile(*s))) {
                stuck << shown(f.name); // not the file staged: the old one stays where it is
                continue;
            }
            if (f.hadOld && t && !k) {
                const bool linked = f.staged && ::link(QFile::encodeName(target).constData(),
                                                       QFile::encodeName(keptPath).constData()) == 0;
                if (!linked && !rename(target, keptPath)) {
                    stuck << shown(f.name);
                    continue;
                }
            }
            if (f.staged && !rename(stagedPath, target))
                stuck << shown(f.name);
        }
        if (!stuck.isEmpty())
            throw Error(QStringLiteral("Nie udało się dokończyć przerwanej operacji: nie można umieścić plików %1 z "
                                       "folderu „%2”. Dane nie zostały otwarte, aby niczego nie nadpisać: sprawdź, "
                                       "czy folder programu jest dostępny do zapisu, i uruchom program ponownie.")
                            .arg(stuck.join(QLatin1String(", ")), native(stagingPath)));
        DurableFiles::syncFolder(place.folder);
        for (const Journal::File& f : journal->files)
            DurableFiles::syncFolder(QFileInfo(installation.filePath(f.name)).absolutePath());
        Journal complete = *journal;
        complete.state = state = Journal::State::Complete;
        DurableFiles::write(path, complete.toJson()); // a kill from here on finds every file in place either way
    }
    if (state == Journal::State::Complete) {
        recovery.outcome = Recovery::Outcome::Completed;
        for (const Journal::File& f : stagingGone ? std::vector<Journal::File>() : journal->files) {
            const QString keptPath = kept.filePath(f.name);
            const QString target = installation.filePath(f.name);
            const std::optional<struct stat> k = lstatOf(keptPath), t = lstatOf(target);
            if (!k)
                continue;
            if (!isOurKept(*k, t, f)) {
                left << QStringLiteral("„%1”").arg(shown(f.name));
            } else if (f.staged ? t && (isOurNew(target, *t, f) || sameFile(keptPath, *k, target, *t))
                                : companionOfReplaced(f.name)) {
                ::unlink(QFile::encodeName(keptPath).constData()); // the new file stands
            } else if (!t && rename(keptPath, target)) {
                recovery.notes
                    << QStringLiteral("Brakowało pliku „%1”: przywrócono jego poprzednią wersję.").arg(shown(f.name));
            } else {
                left << QStringLiteral("„%1”").arg(shown(f.name));
            }
        }
    } else if (state == Journal::State::Replacing) {
        recovery.outcome = Recovery::Outcome::RolledBack;
        for (auto it = journal->files.rbegin(); it != journal->files.rend(); ++it) {
            const Journal::File& f = *it;
            const QString keptPath = kept.filePath(f.name);
            const QString target = installation.filePath(f.name);
            const QString stagedPath = staging.filePath(f.name);
            const std::optional<struct stat> k = lstatOf(keptPath), t = lstatOf(target);
            const bool ours = t && f.staged && isOurNew(target, *t, f);
            if (k && !isOurKept(*k, t, f)) {
                left << QStringLiteral("„%1”").arg(shown(f.name)); // not the copy kept: it stays, and so does the file
            } else if (k) {
                if (t && sameFile(keptPath, *k, target, *t))
                    ::unlink(QFile::encodeName(keptPath).constData()); // the old file never left
                else if ((!t || ours) && !rename(keptPath, target))
                    stuck << shown(f.name);
                else if (t && !ours)
                    left << QStringLiteral("„%1”").arg(shown(f.name));
            } else if (ours && !f.hadOld && !lstatOf(stagedPath)) {
                // A new file with no old one before it goes back where it came from, not away.
                if (!rename(target, stagedPath))
                    stuck << shown(f.name);
            }
        }
        if (!stuck.isEmpty() || !DurableFiles::syncFolder(place.folder))
            throw Error(QStringLiteral("Nie udało się przywrócić poprzednich plików: %1. Są one bezpieczne w "
                                       "folderze „%2”. Dane nie zostały otwarte, aby niczego nie nadpisać: sprawdź, "
                                       "czy folder programu jest dostępny do zapisu, i uruchom program ponownie.")
                            .arg(stuck.join(QLatin1String(", ")), native(kept.path())));
        // A kill while clearing up must not make the next start doubt what happened.
        Journal undone = *journal;
        undone.state = Journal::State::Undone;
        DurableFiles::write(path, undone.toJson());
    } else {
        recovery.outcome = Recovery::Outcome::RolledBack;
    }
    if (!left.isEmpty()) {
        recovery.outcome = Recovery::Outcome::Kept;
        recovery.notes << keptNote(kept.path(), left);
    }
    if (!stagingGone) {
        // Only what the journal names: the copies of the new files, which the archive or the server still holds.
        for (const Journal::File& f : journal->files)
            if (f.staged)
                if (const auto st = lstatOf(staging.filePath(f.name));
                    st && (isOurNew(staging.filePath(f.name), *st, f) ||
                           (!original && f.sha256.isEmpty() && ownPlainFile(*st)))) // a copy tells no more
                    ::unlink(QFile::encodeName(staging.filePath(f.name)).constData());
        removeEmptyFolders(stagingPath);
        if (lstatOf(stagingPath) && left.isEmpty()) {
            QStringList rest;
            for (const QString& name : filesIn(stagingPath))
                rest << QStringLiteral("„%1”").arg(shown(name));
            if (!rest.isEmpty())
                recovery.notes << keptNote(stagingPath, rest);
        }
        DurableFiles::syncFolder(place.folder);
    }
    recovery.extra = journal->extra;
    if (!DurableFiles::remove(path))
        throw Error(QStringLiteral("Nie można usunąć pliku „%1”. Sprawdź, czy folder programu jest dostępny do "
                                   "zapisu, i uruchom program ponownie.")
                        .arg(native(path)));
    sweep(place, rename, recovery);
    return recovery;
}

} // namespace JournaledReplacement
