#include "durablefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFiles
{
namespace
{

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return rc == 0;
}

} // namespace

bool syncFile(const QString& path)
{
    return syncPath(path, O_RDONLY);
}

bool syncFolder(const QString& path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes a temporary file, flushes it to the disk and renames it over the target.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!syncFolder(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

bool remove(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    return syncFolder(QFileInfo(path).absolutePath());
}

} // namespace DurableFiles
