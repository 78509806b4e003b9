/*
 * Turns the program's folder into a lock file name, so that two copies started from one folder
 * contend for the same file; acquire must run first, as refusal only words the result it gave.
 */
#include "instanceguard.h"

#include <QCryptographicHash>

InstanceGuard::InstanceGuard(const QString& executableFolder, const QString& lockFolder) : m_lockFolder(lockFolder)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(executableFolder).canonicalPath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    m_lock = std::make_unique<QLockFile>(
        QDir(lockFolder).filePath(QStringLiteral("rendo2-%1.lock").arg(QLatin1String(key))));
    // Zero keeps a lock from going stale by age, so a copy may hold it for days; one left by a
    // dead process can still be taken over.
    m_lock->setStaleLockTime(0);
}

InstanceGuard::Result InstanceGuard::acquire()
{
    if (m_lock->tryLock(0))
        return Result::Acquired;
    // Only a lock held by a live copy means "running"; anything else is a folder we cannot write.
    return m_lock->error() == QLockFile::LockFailedError ? Result::Running : Result::Failed;
}

QString InstanceGuard::refusal(Result result) const
{
    if (result == Result::Running)
        return QStringLiteral("Program jest już uruchomiony.");
    return QStringLiteral("Nie można uruchomić programu: nie udało się utworzyć pliku blokady w folderze „%1”. "
                          "Sprawdź, czy folder istnieje i czy można w nim zapisywać.")
        .arg(QDir::toNativeSeparators(m_lockFolder));
}
