#pragma once

#include "backup.h"

#include <QObject>
#include <QString>
#include <functional>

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

    void backUp();
    void restore();

    // Both return whether they completed; errors raise Error.
    bool backUpTo(const QString& archivePath);
    bool restoreFrom(const QString& archivePath);

    static QString suggestedName(const QDate& day);

    // Replaces the file renaming of a restore, so a test can make a step fail.
    RenameFunction rename;

signals:
    // The data files were replaced and the datasets reopened: views that read files themselves read again.
    void restored();

private:
    QWidget* m_parent;
    Tfdb& m_fdb;
    QString m_edition;
    QString m_version;
    QStringList m_otherFiles;
};
