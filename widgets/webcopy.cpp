#include "webcopy.h"

#include "downloaddialog.h"
#include "shell.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

struct WebCopy::Transfer {
    Item item;
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QSaveFile> file;
    QElapsedTimer clock;
    qint64 done = 0;
    qint64 shownAt = -1000; // when the dialog was last brought up to date, ms into the transfer
    bool failed = false;
    bool cancelled = false;
    QString reason; // why it failed, when known before the reply ends
};

QString WebCopy::failureText(int status, int networkError, const QString& folder)
{
    if (status == 404 || status == 410)
        return QStringLiteral("Nie ma tego pliku na serwerze.");
    if (status >= 300)
        return QStringLiteral("Serwer nie wydał pliku (odpowiedź %1). Spróbuj ponownie później.").arg(status);
    switch (networkError) {
    case QNetworkReply::NoError: // the transfer went well: what failed was the writing
        return writeFailureText(folder);
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Pobieranie przerwano.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Połączenie zostało przerwane przed końcem pliku. Spróbuj ponownie.");
    default:
        return QStringLiteral("Brak połączenia z serwerem. Sprawdź połączenie z Internetem i spróbuj ponownie.");
    }
}

QString WebCopy::writeFailureText(const QString& folder)
{
    return QStringLiteral("Nie można zapisać pliku w folderze „%1”.").arg(QDir::toNativeSeparators(folder));
}

WebCopy::WebCopy(Shell& shell, QWidget* owner, QObject* parent) : QObject(parent), m_shell(shell), m_owner(owner)
{
    setObjectName(QStringLiteral("WebCopy1"));
}

WebCopy::~WebCopy()
{
    if (m_current && m_current->reply) {
        m_current->reply->disconnect(this);
        m_current->reply->abort();
    }
}

QString WebCopy::targetFile(const QUrl& url, const QString& targetFolder)
{
    return QDir(targetFolder).filePath(url.fileName(QUrl::FullyDecoded));
}

bool WebCopy::fetch(const QUrl& url, const QString& targetFolder)
{
    const QString file = QDir::cleanPath(targetFile(url, targetFolder));
    if (m_current && m_current->item.file == file)
        return false;
    for (const Item& waiting : m_queue)
        if (waiting.file == file)
            return false;
    m_queue.push_back({url, targetFolder, file});
    if (!m_current)
        startNext();
    return true;
}

void WebCopy::startNext()
{
    if (m_queue.empty())
        return;
    m_current = std::make_unique<Transfer>();
    m_current->item = m_queue.front();
    m_queue.pop_front();

    m_dialog = new DownloadDialog(m_owner);
    DownloadDialog* dialog = m_dialog;
    const QString file = m_current->item.file;
    const QString folder = m_current->item.folder;
    // Only this transfer's dialog cancels it: an older dialog still on screen cancels nothing.
    connect(dialog, &DownloadDialog::cancelRequested, this, [this, dialog] {
        if (m_dialog == dialog)
            cancel();
    });
    connect(dialog, &DownloadDialog::openFileRequested, this, [this, file] { m_shell.open(file); });
    connect(dialog, &DownloadDialog::openFolderRequested, this, [this, folder] { m_shell.open(folder); });
    dialog->start(QFileInfo(file).fileName());

    QNetworkRequest request(m_current->item.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("WebCopy"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    m_current->clock.start();
    if (!m_network) { // made on the first download: the network stack costs memory most sessions never use
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkReply* reply = m_network->get(request);
    // Back-pressure: the reply never holds more than this, whatever the file's size; 2 MiB blocks keep the
    // writes large enough to go at the network's pace.
    reply->setReadBufferSize(2 << 20);
    m_current->reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &WebCopy::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &WebCopy::onFinished);
}

void WebCopy::onReadyRead()
{
    Transfer& t = *m_current;
    if (t.failed)
        return;
    const int status = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 || status == 0) {
        t.failed = true;
        t.reason = failureText(status, QNetworkReply::UnknownNetworkError, t.item.folder);
        t.reply->abort();
        return;
    }
    if (!t.file) {
        // The folder comes into being only for a body that will be kept.
        QDir().mkpath(t.item.folder);
        t.file = std::make_unique<QSaveFile>(t.item.file);
        if (!t.file->open(QIODevice::WriteOnly)) {
            t.failed = true;
            t.reason = writeFailureText(t.item.folder);
            t.reply->abort();
            return;
        }
    }
    const QByteArray chunk = t.reply->readAll();
    if (t.file->write(chunk) != chunk.size()) {
        t.failed = true;
        t.reason = writeFailureText(t.item.folder);
        t.reply->abort();
        return;
    }
    t.done += chunk.size();
    const qint64 elapsed = qMax<qint64>(1, t.clock.elapsed());
    const qint64 total = t.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Ten updates a second are plenty for the eye and cost the transfer nothing.
    if (m_dialog && (elapsed - t.shownAt >= 100 || t.done == total)) {
        t.shownAt = elapsed;
        m_dialog->progress(t.done, total, double(t.done) * 1000.0 / double(elapsed), elapsed);
    }
}

void WebCopy::onFinished()
{
    Transfer& t = *m_current;
    if (!t.failed && !t.cancelled && t.reply->error() == QNetworkReply::NoError)
        onReadyRead();
    const int status = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = !t.failed && !t.cancelled && t.reply->error() == QNetworkReply::NoError && status > 0 && status < 300;
    // A connection dropped mid-body is not always reported as an error: the length tells.
    const QVariant length = t.reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = t.reply->rawHeader("Content-Encoding").toLower();
    QString reason = t.reason;
    if (ok && length.isValid() && (encoding.isEmpty() || encoding == "identity") && length.toLongLong() != t.done) {
        ok = false;
        reason = failureText(0, QNetworkReply::RemoteHostClosedError, t.item.folder);
    }
    if (ok && !t.file) { // an empty body
        QDir().mkpath(t.item.folder);
        t.file = std::make_unique<QSaveFile>(t.item.file);
        ok = t.file->open(QIODevice::WriteOnly);
    }
    if (ok && !t.file->commit()) {
        ok = false;
        reason = writeFailureText(t.item.folder);
    } else if (!ok && t.file) {
        t.file->cancelWriting();
    }
    if (!ok && reason.isEmpty())
        reason =
            failureText(status, t.cancelled ? QNetworkReply::OperationCanceledError : t.reply->error(), t.item.folder);
    end(ok, reason);
}

void WebCopy::cancel()
{
    if (!m_current)
        return;
    m_current->cancelled = true;
    m_current->reply->abort(); // finished follows, and the partial file is dropped
}

void WebCopy::end(bool ok, const QString& reason)
{
    std::unique_ptr<Transfer> t = std::move(m_current);
    t->reply->deleteLater();
    t->file.reset(); // an uncommitted temporary file is removed here
    if (m_dialog)
        m_dialog->finish(ok, reason);
    emit finished(t->item.file, ok);
    startNext();
}
