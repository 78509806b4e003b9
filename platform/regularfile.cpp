/*
 * Reads a whole file into memory under a size bound, or says why not. The checks run from cheap to
 * certain: type and size by name, then the type again on the open descriptor, then a count of the
 * bytes that really arrive. A caller passes the refused result to reason, with the same bound, to
 * get the Polish wording.
 */
#include "regularfile.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{

Read read(const QString& path, qint64 maxBytes)
{
    Read result;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // Asked before opening: opening a FIFO for reading waits for a writer, a device may do anything.
    if (::stat(name.constData(), &st) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so nothing can exist under the
        // name.
        result.refusal = errno == ENOENT || errno == ENOTDIR ? Refusal::Missing : Refusal::Unreadable;
        result.error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.refusal = Refusal::NotRegular;
        return result;
    }
    if (st.st_size > maxBytes) {
        result.refusal = Refusal::TooLarge;
        return result;
    }
    // Non-blocking, and asked again once open: the name may have been given to something else in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.refusal = Refusal::Unreadable;
        result.error = errno;
        return result;
    }
    QByteArray bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.refusal = Refusal::NotRegular;
    } else {
        // One byte beyond the bound tells a file that grew since it was measured.
        bytes.resize(std::min<qint64>(st.st_size, maxBytes) + 1);
        qsizetype have = 0;
        for (;;) {
            // A full buffer means the file outgrew its measured size. With 10 bytes measured and a
            // bound of 100, the buffer grows 11, 23, 47, 95, 101; the 101st byte proves the file
            // too large and ends the loop.
            if (have == bytes.size()) {
                if (have > maxBytes)
                    break;
                bytes.resize(std::min<qsizetype>(2 * have + 1, maxBytes + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + have, static_cast<size_t>(bytes.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.refusal = Refusal::Unreadable;
                result.error = errno;
                // A negative count skips both branches after the loop, so the refusal stays and no
                // partial content is handed out.
                have = -1;
                break;
            }
            if (n == 0)
                break;
            have += n;
        }
        if (have > maxBytes) {
            result.refusal = Refusal::TooLarge;
        } else if (have >= 0) {
            bytes.truncate(have);
            // Success shows only in bytes being set: refusal keeps its default, Missing, so test
            // bytes first.
            result.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

QString reason(const Read& read, qint64 maxBytes)
{
    switch (read.refusal) {
    case Refusal::Missing:
        return QStringLiteral("nie istnieje");
    case Refusal::NotRegular:
        return QStringLiteral("nie jest zwykłym plikiem");
    case Refusal::TooLarge:
        return QStringLiteral("jest większy niż %1")
            .arg(QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(maxBytes, 0));
    case Refusal::Unreadable:
        break;
    }
    return QStringLiteral("nie można go odczytać (%1)").arg(QString::fromLocal8Bit(strerror(read.error)));
}

} // namespace RegularFile
