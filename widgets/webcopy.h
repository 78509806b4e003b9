#pragma once

#include "downloaddialog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <deque>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QWidget;
class Shell;

// The download component: fetches one address at a time into a target folder, with its progress dialog.
// The body streams into a temporary file beside the target, which replaces the target only when the transfer
// completes. A fetch asked for while another runs waits its turn; one already waiting or running is not
// fetched twice.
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

signals:
    // ok is false after an error status, a failed connection, a failed write or a cancel.
    void finished(const QString& file, bool ok);

public:
    // Why a transfer failed, in Polish, for the user.
    static QString failureText(int status, int networkError, const QString& folder);
    static QString writeFailureText(const QString& folder);

private:
    struct Item {
        QUrl url;
        QString folder;
        QString file;
    };
    struct Transfer;

    void startNext();
    void onReadyRead();
    void onFinished();
    void cancel();
    void end(bool ok, const QString& reason = {});

    Shell& m_shell;
    QWidget* m_owner;
    QNetworkAccessManager* m_network = nullptr;
    std::deque<Item> m_queue;
    std::unique_ptr<Transfer> m_current;
    QPointer<DownloadDialog> m_dialog;
};
