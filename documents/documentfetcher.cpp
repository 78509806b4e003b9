/*
 * Maps a catalogue row to a file in the downloads folder and an address on the server, then opens
 * the file or requests it. target computes both without touching the disk or the network, and
 * fetchOrOpen acts on its result. The WebCopy and Shell objects are held by reference and must
 * outlive the fetcher.
 */
#include "documentfetcher.h"

#include "messages.h"
#include "opendocument.h"
#include "shell.h"
#include "webcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

// A path from the catalogue must stay inside the downloads folder.
bool safeSegment(const QString& segment)
{
    // ".." would climb out of the folder, and a colon could name a drive, as in "C:".
    return segment != QLatin1String("..") && !segment.contains(QChar(0)) && !segment.contains(QLatin1Char(':'));
}

} // namespace

DocumentFetcher::DocumentFetcher(WebCopy& webCopy, Shell& shell, const QString& serverAddress)
    : m_webCopy(webCopy), m_shell(shell), m_server(serverAddress)
{
}

// Captions are compared exactly, case included; anything else, an empty caption too, gives
// "rendo/". The closing slash is needed because target joins the parts without adding one.
QString DocumentFetcher::serverFolderFor(const QString& mainCaption)
{
    if (mainCaption == QLatin1String("Halvik QZ") || mainCaption == QLatin1String("MIRVOS 2015 - CENTRUM DOKUMENTACJI"))
        return QStringLiteral("halvik/");
    if (mainCaption == QLatin1String("MIRVOS 2015 - PRZETARGI"))
        return QStringLiteral("przetargi/");
    return QStringLiteral("rendo/");
}

DocumentFetcher::Target DocumentFetcher::target(const QVariant& nazwaValue, const QVariant& patchValue,
                                                const QString& serverFolder, const QString& localRoot) const
{
    Target t;
    const QString nazwa = nazwaValue.toString();
    const QString patch = patchValue.toString();
    const QString refused = QStringLiteral("Nie można pobrać dokumentu „%1” z folderu „%2”: jego nazwa lub folder "
                                           "wskazuje miejsce poza folderem pobranych dokumentów.")
                                .arg(nazwa, patch);
    // A null patch is refused, while an empty one means the downloads folder itself. A leading
    // slash is refused because QDir::filePath returns an absolute path unchanged, ignoring
    // localRoot.
    if (!nazwaValue.isValid() || nazwaValue.isNull() || !patchValue.isValid() || patchValue.isNull() ||
        nazwa.trimmed().isEmpty() || nazwa.contains(QLatin1Char('\\')) || nazwa.contains(QLatin1Char('/')) ||
        !safeSegment(nazwa) || nazwa == QLatin1String(".") || patch.startsWith(QLatin1Char('\\')) ||
        patch.startsWith(QLatin1Char('/'))) {
        t.error = refused;
        return t;
    }
    const QStringList segments = patch.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        if (!safeSegment(segment)) {
            t.error = refused;
            return t;
        }
    }
    // The local path joins patch and nazwa with a separator when patch does not end with one.
    QString relative = patch;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!relative.isEmpty() && !relative.endsWith(QLatin1Char('/')))
        relative += QLatin1Char('/');
    t.localFolder = QDir::cleanPath(QDir(localRoot).filePath(relative.isEmpty() ? QStringLiteral(".") : relative));
    t.localFile = QDir(t.localFolder).filePath(nazwa);

    // The address is the plain concatenation; the path is encoded for the wire so the server sees the names.
    QString serverPath = patch;
    serverPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QUrl url(m_server);
    // With folder "rendo/", patch "umowy\2015\" and nazwa "wzor.doc", the server's path is
    // extended by rendo/umowy/2015/wzor.doc. DecodedMode takes a percent sign in a name as a plain
    // character, not as the start of an escape.
    url.setPath(url.path() + serverFolder + serverPath + nazwa, QUrl::DecodedMode);
    t.url = url;
    return t;
}

void DocumentFetcher::fetchOrOpen(const QVariant& nazwa, const QVariant& patch, const QString& serverFolder,
                                  const QString& localRoot, QWidget* owner)
{
    const Target t = target(nazwa, patch, serverFolder, localRoot);
    // On an error the target's paths and address are left empty, so this test must come before
    // they are used.
    if (!t.error.isEmpty()) {
        Messages::warning(owner, t.error);
        return;
    }
    if (QFileInfo(t.localFile).isFile()) { // a folder of the same name is not the document
        openDocument(m_shell, t.localFile, Shell::Show::Restored, owner);
        return;
    }
    m_webCopy.fetch(t.url, t.localFolder);
}
