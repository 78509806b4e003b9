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

namespace
{
// Less than this of new bytes is not worth a request of its own.
constexpr qint64 writeBehindStep = 8 << 20;
} // namespace

WriteBehind::WriteBehind(int fd) : m_fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0))
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        m_thread = std::thread([this] { run(); });
#endif
}

WriteBehind::~WriteBehind()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void WriteBehind::written(qint64 size)
{
    {
        const std::lock_guard lock(m_mutex);
        m_written = size;
        if (m_written - m_taken < writeBehindStep)
            return;
    }
    m_wake.notify_one();
}

void WriteBehind::run()
{
#ifdef Q_OS_LINUX
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_written - m_taken >= writeBehindStep; });
        if (m_stop)
            return;
        const qint64 from = m_taken, to = m_written;
        m_taken = to;
        lock.unlock();
        // The pages are handed to the disk; the call may wait while the disk is busy, which only this thread does.
        ::sync_file_range(m_fd, from, to - from, SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
#endif
}

} // namespace DurableFiles
