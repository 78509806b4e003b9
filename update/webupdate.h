#pragma once

#include "filereplacement.h"
#include "updatelist.h"

#include <QFile>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QTemporaryDir;

class QNetworkAccessManager;
class QNetworkReply;

// The web-update component: fetches the edition's update list, tells whether it holds a newer version,
// downloads its files, checks each against its size and SHA-256 digest, and only then replaces the
// installed files, all or none. Every step is written to the log.
class WebUpdate : public QObject
{
    Q_OBJECT
public:
    enum class Check { CannotConnect, NoUpdateOnServer, Refused, NoNewVersion, NewVersion };

    explicit WebUpdate(QObject* parent = nullptr);
    ~WebUpdate() override;

    QUrl URL; // the list's address
    QString Agent = QStringLiteral("TWebUpdate");
    QString folder; // where files are installed and the log is kept
    QString LogFileName = QStringLiteral("WUPDATE.LOG");
    QString currentVersion; // built into the program
    QByteArray publicKey;   // Ed25519, 32 bytes
    // Moves a file over another; a seam for tests that make one move fail.
    RenameFunction rename;
    // Called at each step of the replacement; a seam for kill tests.
    JournaledReplacement::StepFunction step;

    // The file beside the executable that records the version of the last completed update.
    static QString versionFileName() { return QStringLiteral("WUPDATE.VER"); }
    // The greater of the built-in version and the one the last completed update recorded.
    QString installedVersion() const { return installedVersion(folder, currentVersion); }
    static QString installedVersion(const QString& folder, const QString& builtIn);

    // Puts the files downloaded into `staging` (each at its path in the list) in place of the installed ones, all
    // or none, with the journal the next start finishes or undoes; a program keeps the permissions of the one it
    // replaces, a new one that runs (ELF or "#!") becomes executable. Throws JournaledReplacement::Failed.
    static void replace(const QString& folder, QTemporaryDir& staging, const QStringList& names,
                        const RenameFunction& rename = {}, const JournaledReplacement::StepFunction& step = {});
    // Finishes or undoes an update a kill interrupted; run at start-up. Raises Error when it cannot.
    static JournaledReplacement::Recovery recover(const QString& folder);
    // What the start-up tells of it; empty when nothing was found.
    static QString recoveryMessage(const JournaledReplacement::Recovery& recovery);

    void check();    // emits checked()
    void download(); // emits progress() and installed()
    void cancel();
    const UpdateList& list() const { return m_list; }
    void log(const QString& text) const;

signals:
    void checked(WebUpdate::Check result, const QString& detail);
    void progress(const QString& file, qint64 fileDone, qint64 fileTotal, qint64 totalDone, qint64 total);
    // ok: the files are in place, detail is the version; a warning tells what went wrong after that.
    void installed(bool ok, const QString& detail, const QString& warning = {});

private:
    struct Download;
    void nextFile();
    void install();
    void fail(const QString& detail);

    QNetworkAccessManager* m_network;
    UpdateList m_list;
    std::unique_ptr<Download> m_download;
};
