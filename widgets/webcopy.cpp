#include "webcopy.h"

#include "downloaddialog.h"
#include "durablefiles.h"
#include "opendocument.h"
#include "shell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

namespace
{
// What a reply may hold of the body before the network waits for the disk.
constexpr qint64 replyBuffer = 2 << 20;
// The body passes through one block of this size on its way to the file: no allocation per piece, so the heap
// does not grow with the pieces' many sizes.
constexpr int blockSize = 1 << 20;
} // namespace

// The transfer itself, on the worker thread: the request, the body and the file. It tells the component of the
// progress and of the end through queued calls, and never touches the dialog.
class WebCopy::Worker : public QObject
{
public:
    explicit Worker(WebCopy* owner) : m_owner(owner) {}
    ~Worker() override { drop(); }

    void start(quint64 id, const Item& item, const std::shared_ptr<std::atomic<int>>& decision);
    void abort(quint64 id);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString& reason);
    void showProgress(bool last);
    void report(bool ok, const QString& reason);
    void drop();
    bool cancelled() const { return m_decision && m_decision->load() == Cancelled; }

    WebCopy* const m_owner;
    QNetworkAccessManager* m_network = nullptr;
    quint64 m_id = 0;
    Item m_item;
    std::shared_ptr<std::atomic<int>> m_decision;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<DurableFiles::WriteBehind> m_writeBehind; // the save's closing sync has only the tail left
    QElapsedTimer m_clock;
    QTimer* m_trail = nullptr; // brings the window up to date with a body that stalls between two updates
    QByteArray m_block;
    qint64 m_done = 0;
    qint64 m_total = 0; // the announced length; 0 when unknown
    qint64 m_shownAt = -1000;
    qint64 m_shownStep = -1;
    qint64 m_shownDone = -1;
    bool m_failed = false;
    QString m_reason; // why it failed, when known before the reply ends
};

void WebCopy::Worker::start(quint64 id, const Item& item, const std::shared_ptr<std::atomic<int>>& decision)
{
    m_id = id;
    m_item = item;
    m_decision = decision;
    m_done = 0;
    m_total = 0;
    m_shownAt = -1000;
    m_shownStep = -1;
    m_shownDone = -1;
    m_failed = false;
    m_reason.clear();
    if (cancelled()) { // cancelled before it began
        report(false, failureText(0, QNetworkReply::OperationCanceledError, m_item.folder));
        return;
    }
    QNetworkRequest request(m_item.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("WebCopy"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        m_trail = new QTimer(this);
        m_trail->setSingleShot(true);
        connect(m_trail, &QTimer::timeout, this, [this] {
            if (m_reply)
                showProgress(false);
        });
    }
    m_clock.start();
    m_reply = m_network->get(request);
    // Back-pressure: the reply holds no more than this of the body, whatever the file's size or the disk's pace.
    m_reply->setReadBufferSize(replyBuffer);
    connect(m_reply, &QNetworkReply::readyRead, this, &Worker::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Worker::onFinished);
}

void WebCopy::Worker::abort(quint64 id)
{
    if (id == m_id && m_reply)
        m_reply->abort(); // finished follows, and the partial file is dropped
}

void WebCopy::Worker::fail(const QString& reason)
{
    m_failed = true;
    m_reason = reason;
    m_reply->abort();
}

void WebCopy::Worker::onReadyRead()
{
    if (m_failed || !m_reply)
        return;
    if (cancelled()) {
        m_reply->abort();
        return;
    }
    if (!m_file) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 || status == 0) {
            fail(failureText(status, QNetworkReply::UnknownNetworkError, m_item.folder));
            return;
        }
        // The folder comes into being only for a body that will be kept.
        QDir().mkpath(m_item.folder);
        m_file = std::make_unique<QSaveFile>(m_item.file);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            fail(writeFailureText(m_item.folder));
            return;
        }
        m_total = qMax<qint64>(0, m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        m_writeBehind = std::make_unique<DurableFiles::WriteBehind>(m_file->handle());
    }
    if (m_block.isEmpty())
        m_block.resize(blockSize);
    for (qint64 n; (n = m_reply->read(m_block.data(), m_block.size())) > 0;) {
        if (m_file->write(m_block.constData(), n) != n) {
            fail(writeFailureText(m_item.folder));
            return;
        }
        m_done += n;
    }
    m_writeBehind->written(m_done);
    showProgress(false);
}

void WebCopy::Worker::showProgress(bool last)
{
    const qint64 elapsed = m_clock.elapsed();
    const qint64 step = m_total > 0 ? qMin<qint64>(m_done * 100 / m_total, 100) : m_done >> 20;
    if (last ? m_done == m_shownDone : step <= m_shownStep)
        return;
    if (!last && elapsed - m_shownAt < 100 && m_done != m_total) {
        if (!m_trail->isActive())
            m_trail->start(int(100 - (elapsed - m_shownAt)));
        return;
    }
    m_trail->stop();
    m_shownAt = elapsed;
    m_shownStep = step;
    m_shownDone = m_done;
    QMetaObject::invokeMethod(
        m_owner,
        [owner = m_owner, id = m_id, done = m_done, total = m_total, elapsed] {
            owner->onProgress(id, done, total, elapsed);
        },
        Qt::QueuedConnection);
}

void WebCopy::Worker::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_trail->stop();
    if (!m_failed && !cancelled() && reply->error() == QNetworkReply::NoError)
        onReadyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = !m_failed && !cancelled() && reply->error() == QNetworkReply::NoError && status > 0 && status < 300;
    // A connection dropped mid-body is not always reported as an error: the length tells.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").toLower();
    QString reason = m_reason;
    if (ok && length.isValid() && (encoding.isEmpty() || encoding == "identity") && length.toLongLong() != m_done) {
        ok = false;
        reason = failureText(0, QNetworkReply::RemoteHostClosedError, m_item.folder);
    }
    if (ok && !m_file) { // an empty body
        QDir().mkpath(m_item.folder);
        m_file = std::make_unique<QSaveFile>(m_item.file);
        ok = m_file->open(QIODevice::WriteOnly);
    }
    if (ok) {
        // From here the file is kept: a cancel that comes now is too late, as one after the end would be.
        int open = Open;
        ok = m_decision->compare_exchange_strong(open, Kept);
    }
    m_writeBehind.reset();
    if (ok) {
        showProgress(true);
        if (!m_file->commit()) {
            ok = false;
            reason = writeFailureText(m_item.folder);
        }
    } else if (m_file) {
        m_file->cancelWriting();
    }
    if (!ok && reason.isEmpty())
        reason =
            failureText(status, cancelled() ? QNetworkReply::OperationCanceledError : reply->error(), m_item.folder);
    m_file.reset();
    m_reply = nullptr;
    reply->deleteLater();
    report(ok, reason);
}

void WebCopy::Worker::report(bool ok, const QString& reason)
{
    QMetaObject::invokeMethod(
        m_owner, [owner = m_owner, id = m_id, ok, reason] { owner->onEnded(id, ok, reason); }, Qt::QueuedConnection);
    m_id = 0;
    m_decision.reset();
}

void WebCopy::Worker::drop()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    m_writeBehind.reset();
    m_file.reset(); // an uncommitted temporary file is removed here
}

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
    if (!m_thread)
        return;
    if (m_current) {
        int open = Open;
        m_current->decision->compare_exchange_strong(open, Cancelled);
    }
    // The worker goes with its thread, and with it the reply and any temporary file.
    m_thread->quit();
    m_thread->wait();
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
    m_current->id = ++m_lastId;
    m_current->decision = std::make_shared<std::atomic<int>>(Open);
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
    connect(dialog, &DownloadDialog::openFileRequested, this,
            [this, file] { openDocument(m_shell, file, Shell::Show::Normal, m_owner); });
    connect(dialog, &DownloadDialog::openFolderRequested, this, [this, folder] { m_shell.open(folder); });
    dialog->start(QFileInfo(file).fileName());

    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("WebCopy"));
        m_worker = new Worker(this);
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, id = m_current->id, item = m_current->item, decision = m_current->decision] {
            worker->start(id, item, decision);
        },
        Qt::QueuedConnection);
}

void WebCopy::cancel()
{
    if (!m_current)
        return;
    int open = Open;
    if (!m_current->decision->compare_exchange_strong(open, Cancelled))
        return; // the whole body is already written and being kept
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id = m_current->id] { worker->abort(id); }, Qt::QueuedConnection);
}

void WebCopy::onProgress(quint64 id, qint64 done, qint64 total, qint64 elapsedMs)
{
    if (!m_current || m_current->id != id || m_current->decision->load() == Cancelled)
        return;
    if (m_dialog)
        m_dialog->progress(done, total, double(done) * 1000.0 / double(qMax<qint64>(1, elapsedMs)), elapsedMs);
    emit progress(done, total);
}

void WebCopy::onEnded(quint64 id, bool ok, const QString& reason)
{
    if (!m_current || m_current->id != id)
        return;
    const std::unique_ptr<Transfer> t = std::move(m_current);
    if (m_dialog)
        m_dialog->finish(ok, reason);
    emit finished(t->item.file, ok);
    startNext();
}
