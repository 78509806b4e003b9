#pragma once

#include "downloaddialog.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <deque>
#include <memory>

class QThread;
class QWidget;
class Shell;

// The download component: fetches one address at a time into a target folder, with its progress dialog.
// The transfer and the file writes run on a worker thread of their own, so neither a busy window nor a slow
// disk holds the other up; the window hears of the progress a few times a second. The body streams into a
// temporary file beside the target, which replaces the target only when the transfer completes. A fetch asked
// for while another runs waits its turn; one already waiting or running is not fetched twice.
class WebCopy : public QObject
{
    Q_OBJECT
public:
    WebCopy(Shell& shell, QWidget* owner, QObject* parent = nullptr);
    ~WebCopy() override;

    // The saved file is named by the address's last path segment. Returns false when that file is already
    // being fetched or waiting.
    bool fetch(const QUrl& url, const QString& targetFolder);

    bool isBusy() const { return m_current != nullptr; }
    int queued() const { return static_cast<int>(m_queue.size()); }
    DownloadDialog* dialog() const { return m_dialog; }

    static QString targetFile(const QUrl& url, const QString& targetFolder);

    // Why a transfer failed, in Polish, for the user.
    static QString failureText(int status, int networkError, const QString& folder);
    static QString writeFailureText(const QString& folder);

signals:
    // ok is false after an error status, a failed connection, a failed write or a cancel.
    void finished(const QString& file, bool ok);
    // How far the running transfer is: at most once for each whole percent of a known length (each MiB of an
    // unknown one), at most ten times a second, and once more at the end.
    void progress(qint64 done, qint64 total);

private:
    struct Item {
        QUrl url;
        QString folder;
        QString file;
    };
    // Who decided a transfer's end first: the user's cancel, or the worker about to keep the file.
    enum Decision { Open, Cancelled, Kept };
    struct Transfer {
        Item item;
        quint64 id = 0;
        std::shared_ptr<std::atomic<int>> decision;
    };
    class Worker;

    void startNext();
    void cancel();
    void onProgress(quint64 id, qint64 done, qint64 total, qint64 elapsedMs);
    void onEnded(quint64 id, bool ok, const QString& reason);

    Shell& m_shell;
    QWidget* m_owner;
    std::deque<Item> m_queue;
    std::unique_ptr<Transfer> m_current;
    quint64 m_lastId = 0;
    QPointer<DownloadDialog> m_dialog;
    QThread* m_thread = nullptr; // made on the first download, as is the network stack it runs
    Worker* m_worker = nullptr;  // lives on m_thread
};
