#pragma once

#include <QDir>
#include <QLockFile>
#include <QString>
#include <memory>

// One running copy per executable folder: every database file is locked exclusively, so a second copy on
// the same folder could edit nothing. The lock lives in the temporary folder, not beside the databases.
class InstanceGuard
{
public:
    enum class Result {
        Acquired,
        Running, // another live copy holds the folder
        Failed,  // the lock file could not be made: the lock folder is missing or not writable
    };

    explicit InstanceGuard(const QString& executableFolder, const QString& lockFolder = QDir::tempPath());
    Result acquire();
    const QString& lockFolder() const { return m_lockFolder; }
    // The message for a start that could not take the lock.
    QString refusal(Result result) const;

private:
    QString m_lockFolder;
    std::unique_ptr<QLockFile> m_lock;
};
