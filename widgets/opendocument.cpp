/*
 * Tries the file first and the folder second. A missing file ends with a warning; a missing
 * program or a failed start becomes the first sentence of the offer to open the folder.
 */
#include "opendocument.h"

#include "messages.h"

#include <QDir>
#include <QFileInfo>

void openDocument(Shell& shell, const QString& file, Shell::Show show, QWidget* owner)
{
    const QFileInfo info(file);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!info.isFile()) {
        Messages::warning(owner, QStringLiteral("Nie ma już pliku „%1” w folderze %2.").arg(info.fileName(), folder));
        return;
    }
    QString problem;
    // Asked before opening, so the message can tell a missing program from one that did not start.
    // "Raport.PDF" is named as „.pdf”, a file without a suffix as "tego typu".
    if (!shell.hasHandler(info.absoluteFilePath())) {
        const QString kind = info.suffix().isEmpty() ? QStringLiteral("tego typu")
                                                     : QStringLiteral("„.%1”").arg(info.suffix().toLower());
        problem = QStringLiteral("Na tym komputerze nie ma programu, który otwiera pliki %1.").arg(kind);
    } else if (!shell.open(info.absoluteFilePath(), show, owner)) {
        problem = QStringLiteral("Nie udało się uruchomić programu, który otwiera ten plik.");
    } else {
        return;
    }
    const QString text = QStringLiteral("%1\n\nPlik „%2” jest zapisany w folderze:\n%3\n\nOtworzyć ten folder?")
                             .arg(problem, info.fileName(), folder);
    // The folder is opened only after Yes, and the last warning appears only if that fails too.
    if (Messages::warnAndOffer(owner, text) && !shell.open(info.absolutePath(), Shell::Show::Normal, owner))
        Messages::warning(owner, QStringLiteral("Nie udało się otworzyć folderu %1.").arg(folder));
}
