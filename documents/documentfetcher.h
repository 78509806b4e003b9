#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

class QWidget;
class Shell;
class WebCopy;

// A catalogue row turned into its local copy and its download: opened when the copy exists, fetched otherwise.
class DocumentFetcher
{
public:
    DocumentFetcher(WebCopy& webCopy, Shell& shell, const QString& serverAddress);

    // The server folder chosen by the main caption.
    static QString serverFolderFor(const QString& mainCaption);

    struct Target {
        QString localFile;   // where the copy lives
        QString localFolder; // the download's target folder
        QUrl url;            // what is requested
        QString error;       // set when the row would lead outside the downloads folder
    };
    // nazwa and patch as the catalogue holds them (patch with backslashes); localRoot is the downloads folder.
    Target target(const QVariant& nazwa, const QVariant& patch, const QString& serverFolder,
                  const QString& localRoot) const;

    // Opens the local copy, or starts its download and returns at once; a refused row is reported.
    void fetchOrOpen(const QVariant& nazwa, const QVariant& patch, const QString& serverFolder,
                     const QString& localRoot, QWidget* owner);

private:
    WebCopy& m_webCopy;
    Shell& m_shell;
    QString m_server;
};
