#include "instanceguard.h"

#include <QCryptographicHash>
#include <QDir>

InstanceGuard::InstanceGuard(const QString& executableFolder)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(executableFolder).canonicalPath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    m_lock =
        std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("rendo2-%1.lock").arg(QLatin1String(key))));
    m_lock->setStaleLockTime(0);
}

bool InstanceGuard::acquire()
{
    return m_lock->tryLock(0);
}
