#pragma once

#include "backup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class Connection;
class QWidget;
class Tfdb;

// The buttons "Kopia zapasowa" and "Przywróć kopię": the file dialogs, the question, and taking the data
// module's files down and up again around a restore.
class DataBackup : public QObject
{
    Q_OBJECT
public:
    DataBackup(Tfdb& fdb, QWidget* parent);

    // The edition and version whose data this is, and the data files other than databases (the category tree).
    void setEdition(const QString& edition, const QString& version, const QStringList& otherFiles);

    // The installation's database files, each with the connection that opens it, whether it opened or not.
    struct DatabaseFile {
        Connection* connection;
        QString file;
    };
    void setDatabases(const std::vector<DatabaseFile>& databases);

    // The declaration forms' catalogue, the publisher's: an older backup does not take a newer one back.
    static QString declarationsFile() { return QStringLiteral("deklaracje.db"); }

    void backUp();
    void restore();

    // Both return whether they completed; errors raise Error. Before a restore replaces anything, the current data
    // are written to a backup of their own beside the archive restored (preRestoreName); a copy that cannot be
    // written stops the restore with nothing replaced.
    bool backUpTo(const QString& archivePath);
    bool restoreFrom(const QString& archivePath);
    // The copy the last restore made of the data it replaced; empty when it made none.
    QString preRestoreCopy() const { return m_preRestoreCopy; }

    static QString suggestedName(const QDate& day);
    // The name of the copy before a restore; a second one within the same second gets its number.
    static QString preRestoreName(const QDateTime& when, int attempt = 1);

    // Finishes or undoes a restore a kill interrupted; before any data file opens. Raises Error when it cannot.
    Backup::Recovery recover();
    // The names a restore may replace, and so the only ones its recovery may move.
    QStringList dataFiles() const;

    // Replace the file renaming of a restore and watch its steps, so a test can make a step fail or stop there.
    RenameFunction rename;
    Backup::StepFunction step;

signals:
    // The data files were replaced and the datasets reopened: views that read files themselves read again.
    void restored();

private:
    void write(const QString& archivePath, Backup::Unreadable unreadable);
    void writePreRestoreCopy(const QString& besideArchive);
    void reopen();
    void requireServer(const QString& notDone);
    Backup::ServerCheck serverHolds();

    QWidget* m_parent;
    Tfdb& m_fdb;
    QString m_edition;
    QString m_version;
    QStringList m_otherFiles;
    std::vector<DatabaseFile> m_databases;
    QString m_restoredNote; // what the message after a restore adds
    QString m_preRestoreCopy;
};
