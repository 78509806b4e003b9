/*
 * Puts file contents and folder entries on the disk with fsync, and replaces a whole file through
 * a temporary neighbour that is written, synced, measured and renamed over the target, after which
 * the folder is synced. One process-wide fault hook can make chosen steps of that replacement
 * fail. WriteBehind is separate: the writer reports the file's growing size, and a thread started
 * on Linux asks the kernel to begin writing the new range. Its mutex guards the two byte counts
 * and the stop flag.
 */
#include "durablefiles.h"

#include "privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    // close() may overwrite errno, and callers read the reason for a failed fsync from it.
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

namespace
{
Fault& fault()
{
    static Fault installed;
    return installed;
}

int injected(const QString& path, Stage stage)
{
    return fault() ? fault()(path, stage) : 0;
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(strerror(code));
}
} // namespace

void setFault(Fault f)
{
    fault() = std::move(f);
}

int injectedFault(const QString& path, Stage stage)
{
    return injected(path, stage);
}

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    // errno is set last, since building the text could change it.
    const auto failed = [&](int code) {
        if (error)
            *error = errorText(code);
        errno = code;
        return false;
    };
    const QFileInfo info(path);
    // A name of its own in the same folder, so the rename cannot cross file systems.
    const QByteArray temporary =
        QFile::encodeName(info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(getpid())));
    // The owner's only, also over a leftover of a killed write: what it writes lies beside the user's data.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(errno);
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(code);
    };
    // The mode given to open() applies only to a file it creates; a leftover keeps its old one.
    if (!PrivateFiles::ownerOnly(fd))
        return abandon(errno);
    // write() may take less than offered: of 10 bytes it takes 4, done becomes 4, and the next
    // call offers the remaining 6.
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (const int code = injected(path, Stage::Write))
            return abandon(code);
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // a write that takes nothing would loop for ever
            return abandon(n < 0 ? errno : ENOSPC);
        done += n;
    }
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return abandon(errno);
    if (const int code = injected(path, Stage::Sync))
        return abandon(code);
    struct stat written;
    if (::fstat(fd, &written) != 0)
        return abandon(errno);
    if (written.st_size != bytes.size())
        return abandon(ENOSPC);
    // The descriptor is not closed a second time after a failure here, so this path unlinks
    // without abandon().
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failed(code);
    }
    const int code = injected(path, Stage::Commit);
    if (code != 0 || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int why = code ? code : errno;
        ::unlink(temporary.constData());
        return failed(why);
    }
    // The rename itself is durable only once the folder holding the name is synced.
    if (!syncFolder(info.absolutePath()))
        return failed(errno);
    return true;
}

void removeLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = QStringLiteral(".%1.").arg(info.fileName());
    const QDir folder = info.absoluteDir();
    // For "a.json", ".a.json.123.tmp" yields "123" and is removed; ".a.json.b.5.tmp" yields "b.5",
    // which converts to 0, and stays.
    for (const QString& name : folder.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
        if (name.mid(prefix.size()).chopped(4).toUInt() > 0) // the writer's process number
            QFile::remove(folder.filePath(name));
}

bool remove(const QString& path)
{
    // A file already missing counts as removed, and the folder is still synced.
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    return syncFolder(QFileInfo(path).absolutePath());
}

namespace
{
// Less than this of new bytes is not worth a request of its own.
constexpr qint64 writeBehindStep = 8 << 20;
} // namespace

// Works on a duplicate descriptor; if duplication fails, m_fd is negative and no thread starts.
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
        // Set under the lock so that run() cannot miss it between testing its condition and going
        // to sleep.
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
        // A total, not an increment.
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
        // Stop wins over waiting bytes; the tail is left to the caller's own sync.
        m_wake.wait(lock, [this] { return m_stop || m_written - m_taken >= writeBehindStep; });
        if (m_stop)
            return;
        const qint64 from = m_taken, to = m_written;
        // With 0 taken and 9 MiB written, the request covers 0 to 9 MiB and the next one waits for
        // 17 MiB.
        m_taken = to;
        lock.unlock();
        // The pages are handed to the disk; the call may wait while the disk is busy, which only this thread does.
        ::sync_file_range(m_fd, from, to - from, SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
#endif
}

} // namespace DurableFiles
