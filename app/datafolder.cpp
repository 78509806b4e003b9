#include "datafolder.h"

#include "ffdb.h"
#include "privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataFolder
{
namespace
{

QString usersFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Rendo2"));
}

// A folder made for this program's data is its user's alone from the start; one that stands is taken as it is
// (also through a link: the user may keep the data on another disk), and tightened by protect().
bool makePrivate(const QString& path)
{
    return QFileInfo(path).isDir() || QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

Found locate(const QString& executableFolder, const QString& editionSlug)
{
    // <prefix>/lib/rendo2 or <prefix>/lib/<architecture>/rendo2
    const QDir program(executableFolder);
    QDir prefix(program);
    bool packaged = program.dirName() == QLatin1String("rendo2") && prefix.cdUp();
    if (packaged && prefix.dirName() != QLatin1String("lib"))
        packaged = prefix.cdUp() && prefix.dirName() == QLatin1String("lib");
    packaged = packaged && prefix.cdUp();
    if (!packaged)
        return {executableFolder, false, {}};
    const QString path = QDir(usersFolder()).filePath(editionSlug);
    Found found{path, true, {}};
    if (!QDir().mkpath(QFileInfo(usersFolder()).absolutePath()) || !makePrivate(usersFolder()) || !makePrivate(path)) {
        const QFileInfo there(path);
        const QString why =
            there.isSymLink() && !there.exists()
                ? QStringLiteral(": to dowiązanie do „%1”, którego nie ma. Utwórz tamten folder albo usuń dowiązanie.")
                      .arg(QDir::toNativeSeparators(there.symLinkTarget()))
            : there.exists() && !there.isDir()
                ? QStringLiteral(": w tym miejscu jest plik, a nie folder. Przenieś go albo zmień jego nazwę.")
                : QStringLiteral(".");
        found.problem = QStringLiteral("Nie można utworzyć folderu danych programu „%1”%2")
                            .arg(QDir::toNativeSeparators(path), why);
        return found;
    }
    const QDir shipped(prefix.filePath(QStringLiteral("share/rendo2")));
    for (const QFileInfo& file : shipped.entryInfoList(QDir::Files)) {
        const QString target = QDir(path).filePath(file.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(file.filePath(), target)) {
            found.problem = QStringLiteral("Nie można skopiować pliku „%1” do folderu danych „%2”.")
                                .arg(file.fileName(), QDir::toNativeSeparators(path));
            continue;
        }
        // The package's files are read-only; the user's copy is the user's, and the user's alone.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return found;
}

bool isDataFile(const QString& name)
{
    static const QStringList endings{QStringLiteral(".db"),     QStringLiteral(".db-journal"),
                                     QStringLiteral(".db-wal"), QStringLiteral(".db-shm"),
                                     QStringLiteral(".zip"),    QStringLiteral(".przed-przywroceniem")};
    for (const QString& ending : endings)
        if (name.endsWith(ending) && name.size() > ending.size())
            return true;
    return name == Tfdb::serverSettingsFile();
}

QStringList protect(const Found& found)
{
    QStringList lines;
    const auto note = [&lines](const QString& line) {
        if (!line.isEmpty())
            lines << line;
    };
    if (found.path.isEmpty())
        return lines;
    // A folder in the user's folder for this program, however it is reached (the executable's folder of a program
    // install.sh installed is known by its real path); the folder itself is tightened only where it is not a link.
    const QString parent = QFileInfo(QFileInfo(found.path).absolutePath()).canonicalFilePath();
    const bool forThisProgram =
        found.own || (!parent.isEmpty() && parent == QFileInfo(usersFolder()).canonicalFilePath());
    if (forThisProgram)
        note(PrivateFiles::tighten(found.path, PrivateFiles::Kind::Folder));
    const QDir folder(found.path);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (isDataFile(name))
            note(PrivateFiles::tighten(folder.filePath(name), PrivateFiles::Kind::File));
    return lines;
}

} // namespace DataFolder
