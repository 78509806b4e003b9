/*
 * Decides from the program's own path whether it runs from a system package, and for a package
 * prepares a data folder for the user. A program anywhere else gets its own folder back and
 * nothing is created. Failures are reported in Found::problem beside the path, so the caller can
 * still tell which folder was meant.
 */
#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataFolder
{

Found locate(const QString& executableFolder, const QString& editionSlug)
{
    // <prefix>/lib/rendo2 or <prefix>/lib/<architecture>/rendo2
    const QDir program(executableFolder);
    // A copy, since cdUp() changes the object. From /usr/lib/x86_64-linux-gnu/rendo2 it climbs to
    // the architecture folder, then to lib, then to /usr; from /usr/lib/rendo2 the middle climb is
    // skipped.
    QDir prefix(program);
    bool packaged = program.dirName() == QLatin1String("rendo2") && prefix.cdUp();
    if (packaged && prefix.dirName() != QLatin1String("lib"))
        packaged = prefix.cdUp() && prefix.dirName() == QLatin1String("lib");
    packaged = packaged && prefix.cdUp();
    if (!packaged)
        return {executableFolder, false, {}};
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                             .filePath(QStringLiteral("Rendo2/") + editionSlug);
    Found found{path, true, {}};
    // mkpath() also succeeds when the folder is already there, so later starts pass through here
    // too. A broken link is told apart below by isSymLink() being true while exists(), which
    // follows the link, is false.
    if (!QDir().mkpath(path)) {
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
            // The remaining files are still tried; after several failures the text names the last
            // one.
            found.problem = QStringLiteral("Nie można skopiować pliku „%1” do folderu danych „%2”.")
                                .arg(file.fileName(), QDir::toNativeSeparators(path));
            continue;
        }
        // The package's files are read-only; the user's copy is the user's.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return found;
}

} // namespace DataFolder
