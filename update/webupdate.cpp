/*
 * Runs an update as a chain of network replies handled in the event loop. check() fetches the list
 * and parses it into m_list; download() then stages the listed files one at a time through
 * nextFile(), and install() passes the full staging folder to the journaled replacement.
 * download() reads m_list, so it must follow a check that reported NewVersion. m_download holds
 * the state of the running download and is released by fail() or at the end of install(), just
 * before installed() is emitted.
 */
#include "webupdate.h"

#include "filereplacement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>
#include <unistd.h>

struct WebUpdate::Download {
    // Declared first, so destroyed last: the open file below is closed before its folder is
    // removed.
    std::unique_ptr<QTemporaryDir> staging;
    int index = 0;
    // Bytes received over all files, the current one included; it is not reset between files as
    // fileDone is.
    qint64 totalDone = 0;
    qint64 total = 0;
    qint64 fileDone = 0;
    // Null while no request is running; cancel() and the destructor act only when it is set.
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QFile> file;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    // This flag and tooLong are set before the finished handler runs, because an aborted reply
    // alone does not tell why it was aborted.
    bool cancelled = false;
    bool tooLong = false;
};

WebUpdate::WebUpdate(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("WebUpdate1"));
    // Redirects are followed, but not from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebUpdate::~WebUpdate()
{
    // abort() emits finished, so the handlers are disconnected first; otherwise fail() would run
    // and emit a signal from an object being destroyed.
    if (m_download && m_download->reply) {
        m_download->reply->disconnect(this);
        m_download->reply->abort();
    }
}

void WebUpdate::log(const QString& text) const
{
    QFile f(QDir(folder).filePath(LogFileName));
    // A log that cannot be opened is skipped silently, so logging does not stop an update.
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1String("  ") +
                 text + QLatin1Char('\n'))
                    .toUtf8());
}

QString WebUpdate::installedVersion(const QString& folder, const QString& builtIn)
{
    QFile f(QDir(folder).filePath(versionFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return builtIn;
    // A version is short, so 64 bytes are enough; trimming removes the newline install() writes
    // after it.
    const QString recorded = QString::fromUtf8(f.read(64)).trimmed();
    if (!UpdateList::isVersion(recorded))
        return builtIn;
    // With "2.10" recorded and "2.9" built in the result is "2.10"; a record older than the
    // program is ignored.
    return UpdateList::isNewer(recorded, builtIn) ? recorded : builtIn;
}

void WebUpdate::check()
{
    log(QStringLiteral("Sprawdzanie listy %1").arg(URL.toString()));
    QNetworkRequest request(URL);
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(0);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP response the attribute is missing and converts to 0, which separates a
        // failed connection from a server that answered with an error.
        if (status == 0) {
            log(QStringLiteral("Brak połączenia z serwerem: %1").arg(reply->errorString()));
            emit checked(Check::CannotConnect, reply->errorString());
            return;
        }
        if (status >= 300) {
            log(QStringLiteral("Serwer odpowiedział %1: brak listy aktualizacji").arg(status));
            emit checked(Check::NoUpdateOnServer, QString::number(status));
            return;
        }
        // m_list is filled here, and the code below relies on it only once parse() has returned an
        // empty string.
        const QString refused = UpdateList::parse(reply->readAll(), publicKey, m_list);
        if (!refused.isEmpty()) {
            log(refused);
            emit checked(Check::Refused, refused);
            return;
        }
        const QString installed = installedVersion();
        // An equal or older list version ends here, so a list left behind on the server does not
        // downgrade the program.
        if (!UpdateList::isNewer(m_list.version, installed)) {
            log(QStringLiteral("Brak nowszej wersji (na serwerze %1, zainstalowana %2)")
                    .arg(m_list.version, installed));
            emit checked(Check::NoNewVersion, m_list.version);
            return;
        }
        log(QStringLiteral("Znaleziono wersję %1 z %2 %3").arg(m_list.version, m_list.date, m_list.time));
        // A newer version that lists no files has nothing to install and is reported as no update.
        emit checked(m_list.files.isEmpty() ? Check::NoUpdateOnServer : Check::NewVersion, m_list.version);
    });
}

void WebUpdate::download()
{
    m_download = std::make_unique<Download>();
    // Staging lies inside the target folder, which keeps it on the same file system so that files
    // can be moved by renaming. The name must begin with the updateStaging prefix, which the
    // replacement and the recovery are given.
    m_download->staging =
        std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".aktualizacja-XXXXXX")));
    if (!m_download->staging->isValid()) {
        fail(QStringLiteral("Nie można utworzyć folderu tymczasowego w %1").arg(folder));
        return;
    }
    // The total comes from the list's sizes, so progress has its full range before the first byte
    // arrives.
    for (const UpdateList::File& f : m_list.files)
        m_download->total += f.size;
    nextFile();
}

void WebUpdate::cancel()
{
    // The flag must be set before abort(), which can run the finished handler before it returns.
    // That handler calls fail() and releases m_download, so nothing here may use it afterwards.
    // Without a running request the call does nothing.
    if (m_download && m_download->reply) {
        m_download->cancelled = true;
        m_download->reply->abort();
    }
}

// Callers must return at once, since m_download and every reference into it are gone. It is
// released before the signal, so a slot finds no download in progress.
void WebUpdate::fail(const QString& detail)
{
    log(QStringLiteral("Aktualizacja nieudana: %1").arg(detail));
    m_download.reset(); // the staged files go with their folder
    emit installed(false, detail);
}

void WebUpdate::nextFile()
{
    Download& d = *m_download;
    // Reached only after each listed file has passed its checks, because index advances nowhere
    // else.
    if (d.index >= m_list.files.size()) {
        install();
        return;
    }
    const UpdateList::File& f = m_list.files[d.index];
    d.fileDone = 0;
    d.hash.reset();
    // Each file waits at the path it is to take, so the replacement moves it as it is.
    d.file = std::make_unique<QFile>(d.staging->filePath(f.name));
    // A listed name may contain folders: "a/b.dat" needs "a" created in staging before the file
    // can be opened.
    if (!QDir().mkpath(QFileInfo(d.file->fileName()).absolutePath()) || !d.file->open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Nie można zapisać pliku %1").arg(d.file->fileName()));
        return;
    }
    // Resolving "./" drops the list's own file name, so "update/mirvos.txt" leaves "update/" and
    // file names are relative to the list's folder. DecodedMode takes the name literally, so a "%"
    // or "?" in it stays part of the path.
    QUrl url = URL.resolved(QUrl(QStringLiteral("./")));
    url.setPath(url.path() + f.name, QUrl::DecodedMode);
    log(QStringLiteral("Pobieranie %1").arg(url.toString()));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    d.reply = m_network->get(request);
    // At most 1 MiB waits in memory; the readyRead handler drains it to disk, so a large file is
    // not held whole.
    d.reply->setReadBufferSize(1 << 20);
    connect(d.reply, &QNetworkReply::readyRead, this, [this] {
        Download& d = *m_download;
        const QByteArray chunk = d.reply->readAll();
        d.fileDone += chunk.size();
        d.totalDone += chunk.size();
        d.hash.addData(chunk);
        const UpdateList::File& f = m_list.files[d.index];
        // Checked before writing, so surplus bytes do not reach the disk: with a size of 1000,
        // chunks of 900 and 200 make 1100 and the transfer stops.
        d.tooLong = d.fileDone > f.size;
        if (d.tooLong || d.file->write(chunk) != chunk.size()) {
            // abort() can run the finished handler, which releases the download, so d and f must
            // not be used after it.
            d.reply->abort();
            return;
        }
        emit progress(f.name, d.fileDone, f.size, d.totalDone, d.total);
    });
    connect(d.reply, &QNetworkReply::finished, this, [this] {
        Download& d = *m_download;
        QNetworkReply* reply = d.reply;
        // Cleared first so that cancel() no longer reaches a finished reply. The reply is still
        // emitting its signal, hence deleteLater() instead of delete.
        d.reply = nullptr;
        reply->deleteLater();
        const UpdateList::File& f = m_list.files[d.index];
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // cancelled and tooLong are tested before the reply's error, because abort() sets an error
        // too and would hide the real cause.
        if (d.cancelled) {
            fail(QStringLiteral("przerwano pobieranie"));
            return;
        }
        const QString mismatch =
            QStringLiteral("plik %1 nie zgadza się z listą aktualizacji (rozmiar lub skrót SHA-256)").arg(f.name);
        if (d.tooLong) {
            fail(mismatch);
            return;
        }
        if (reply->error() != QNetworkReply::NoError || status >= 300) {
            fail(QStringLiteral("nie pobrano pliku %1 (%2)").arg(f.name, reply->errorString()));
            return;
        }
        // flush() hands Qt's buffer to the system and fsync() forces it to disk, so the content is
        // stored before the file replaces an installed one. The handle is valid only until
        // close().
        const bool flushed = d.file->flush() && ::fsync(d.file->handle()) == 0;
        d.file->close();
        if (!flushed || d.file->error() != QFileDevice::NoError) {
            fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(d.file->fileName(), d.file->errorString()));
            return;
        }
        // The size catches a transfer that ended early, such as 999 bytes of 1000; the digest
        // catches changed content of the right length.
        if (d.fileDone != f.size || d.hash.result() != f.sha256) {
            fail(mismatch);
            return;
        }
        ++d.index;
        nextFile();
    });
}

namespace
{
const QString updateJournal = QStringLiteral(".aktualizacja.json");
const QString updateStaging = QStringLiteral(".aktualizacja-");

// Shared by replace() and recover(), so the start-up looks for the same journal and staging names
// the replacement used.
JournaledReplacement::Place updatePlace(const QString& folder)
{
    // Any file of the installation an update list may name; never the journals and staging folders themselves.
    const auto allowed = [](const QString& name) {
        // Only the first path component is compared: ".aktualizacja-Ab12/x" is refused because of
        // its folder.
        const QString first = name.section(QLatin1Char('/'), 0, 0);
        return JournaledReplacement::safeRelativePath(name) && !first.startsWith(updateStaging) &&
               !first.startsWith(updateJournal) && !first.startsWith(QLatin1String(".przywracanie"));
    };
    return {folder,
            updateJournal,
            updateStaging,
            allowed,
            QStringLiteral("Znaleziono pliki aktualizacji, która została przerwana, zanim zdążyła niczego zmienić. "
                           "Zostały usunięte; program pozostał w poprzedniej wersji."),
            {},
            {},
            false};
}

// A file the system runs: a program or a script.
bool runnable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(4);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. A file shorter than four bytes cannot match the ELF mark.
    return start == QByteArray("\x7f"
                               "ELF",
                               4) ||
           start.startsWith("#!");
}
} // namespace

void WebUpdate::replace(const QString& folder, QTemporaryDir& staging, const QStringList& names,
                        const RenameFunction& rename, const JournaledReplacement::StepFunction& step)
{
    std::vector<JournaledReplacement::Planned> files;
    // The staged copy is inspected, so this must happen before commit() moves the files away.
    for (const QString& name : names)
        files.push_back({name, true, runnable(QDir(staging.path()).filePath(name)), {}});
    JournaledReplacement::commit(updatePlace(folder), staging, files, rename, step);
}

JournaledReplacement::Recovery WebUpdate::recover(const QString& folder)
{
    return JournaledReplacement::recover(updatePlace(folder));
}

QString WebUpdate::recoveryMessage(const JournaledReplacement::Recovery& recovery)
{
    using Outcome = JournaledReplacement::Recovery::Outcome;
    QStringList parts;
    if (recovery.outcome == Outcome::Completed)
        parts << QStringLiteral("Aktualizacja programu została przerwana, gdy wszystkie pliki były już na miejscu. "
                                "Została dokończona.");
    else if (recovery.outcome == Outcome::RolledBack)
        parts << QStringLiteral("Aktualizacja programu została przerwana, zanim wszystkie pliki były na miejscu. "
                                "Przywrócono poprzednią wersję wszystkich plików; aby zaktualizować program, wybierz "
                                "„Sprawdź aktualizacje” jeszcze raz.");
    else if (recovery.outcome == Outcome::Kept)
        parts << QStringLiteral("Aktualizacja programu została przerwana, a jej zapis nie pozwala ustalić, co "
                                "zmieniła. Żaden plik nie został usunięty.");
    // The notes follow the outcome's text, with a blank line between parts; with neither, the
    // result is an empty string.
    parts += recovery.notes;
    return parts.join(QLatin1String("\n\n"));
}

void WebUpdate::install()
{
    Download& d = *m_download;
    const QDir target(folder);
    QStringList names;
    for (const UpdateList::File& f : std::as_const(m_list.files))
        names << f.name;
    try {
        replace(folder, *d.staging, names, rename, step);
    } catch (const JournaledReplacement::Failed& failed) {
        if (!failed.stuck.isEmpty())
            log(failed.stuck); // the old files that could not be put back wait in the kept staging folder
        fail(failed.cause);
        return;
    }
    // The new files are in place from here on, so later trouble becomes a warning and installed()
    // still reports success.
    log(QStringLiteral("Zainstalowano wersję %1 (%2 plików)").arg(m_list.version).arg(m_list.files.size()));
    // Without this record a list that ships no new program would be found new at every check.
    QSaveFile record(target.filePath(versionFileName()));
    QString warning;
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves
    // the earlier record intact.
    if (!record.open(QIODevice::WriteOnly) || record.write(m_list.version.toUtf8() + '\n') < 0 || !record.commit()) {
        const QString file = QDir::toNativeSeparators(record.fileName());
        log(QStringLiteral("Nie można zapisać numeru wersji w %1: %2").arg(file, record.errorString()));
        warning = QStringLiteral("Pliki aktualizacji zostały zainstalowane, ale nie udało się zapisać numeru wersji "
                                 "%1 w pliku %2, więc przy następnym sprawdzeniu ta sama aktualizacja zostanie "
                                 "zaproponowana ponownie.\nSprawdź, czy w folderze %3 można zapisywać pliki (prawo "
                                 "zapisu, wolne miejsce) i czy %4 nie jest folderem ani plikiem tylko do odczytu, "
                                 "a następnie ponów aktualizację.\n\nSzczegóły: %5")
                      .arg(m_list.version, file, QDir::toNativeSeparators(target.absolutePath()), versionFileName(),
                           record.errorString());
    }
    m_download.reset();
    emit installed(true, m_list.version, warning);
}
