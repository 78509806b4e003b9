/*
 * Keeps files closed to group and other accounts, both those still to be written and those already
 * on disk. The umask change affects only files created after it, so restrictNewFiles has to run
 * before them; ownerOnly sets the mode of one file being written, and tighten narrows an existing
 * path. From its check to its change tighten works through one descriptor, so both concern the
 * same object even if the name is reused meanwhile. Its messages pass through told, which gives
 * the log and the caller the same text.
 */
#include "privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles
{
namespace
{

QString octal(mode_t mode)
{
    // The mask drops the file type bits: a regular file's 0100644 gives "644", padded to "0644".
    return QString::number(mode & 07777, 8).rightJustified(4, QLatin1Char('0'));
}

QString told(const QString& line)
{
    qCInfo(log()).noquote() << line;
    return line;
}

} // namespace

const QLoggingCategory& log()
{
    static const QLoggingCategory category("rendo2.privacy", QtInfoMsg);
    return category;
}

void restrictNewFiles()
{
    // umask() returns the old mask only while setting a new one, hence two calls. Adding to the
    // old mask keeps whatever it already withheld: 022 becomes 077, 0177 stays 0177.
    const mode_t mask = ::umask(077);
    ::umask(mask | 077);
}

bool ownerOnly(int fd)
{
    int rc;
    do
        rc = ::fchmod(fd, S_IRUSR | S_IWUSR);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool ownerOnly(QFileDevice& file)
{
    // A file that is not open has no descriptor (-1), so its permissions are set through
    // QFileDevice instead.
    const int fd = file.handle();
    if (fd >= 0)
        return ownerOnly(fd);
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString tighten(const QString& path, Kind kind)
{
    const QByteArray name = QFile::encodeName(path);
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode)) {
        // What it points to may be another folder of the user's, or another account's: only told.
        struct stat target;
        if (::stat(name.constData(), &target) != 0 || (target.st_mode & 077) == 0)
            return {};
        return told(QStringLiteral("„%1” jest dowiązaniem symbolicznym do „%2”, do którego mają dostęp także inne "
                                   "konta (uprawnienia %3). Program nie zmienia uprawnień przez dowiązanie: jeśli są "
                                   "tam dane osobowe, ogranicz je poleceniem chmod go-rwx.")
                        .arg(shown, QDir::toNativeSeparators(QFile::symLinkTarget(path)), octal(target.st_mode)));
    }
    // The path may have changed since lstat: O_NOFOLLOW refuses a link put there, and O_NONBLOCK
    // keeps a FIFO from waiting for a writer.
    const int fd = ::open(name.constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (kind == Kind::Folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return told(QStringLiteral("Nie można sprawdzić uprawnień „%1”: %2.")
                        .arg(shown, QString::fromLocal8Bit(strerror(errno))));
    QString line;
    if (::fstat(fd, &st) != 0) {
        line = QStringLiteral("Nie można sprawdzić uprawnień „%1”: %2.")
                   .arg(shown, QString::fromLocal8Bit(strerror(errno)));
    } else if (kind == Kind::File && !S_ISREG(st.st_mode)) {
        line = QStringLiteral("„%1” nie jest zwykłym plikiem: jego uprawnień nie zmieniono.").arg(shown);
    } else if ((st.st_mode & 077) == 0) {
        // already the owner's alone
    } else if (st.st_uid != ::geteuid()) {
        line = QStringLiteral("„%1” należy do innego konta: jego uprawnień (%2) nie zmieniono, choć mają do niego "
                              "dostęp także inne konta.")
                   .arg(shown, octal(st.st_mode));
    } else {
        // Masking can only remove bits: 0644 becomes 0600, 0755 becomes 0700.
        const mode_t to = st.st_mode & 0700;
        int rc;
        do
            rc = ::fchmod(fd, to);
        while (rc != 0 && errno == EINTR);
        line = rc == 0 ? QStringLiteral("Ograniczono uprawnienia %1 „%2” z %3 do %4: dostęp ma tylko właściciel.")
                             .arg(kind == Kind::Folder ? QStringLiteral("folderu") : QStringLiteral("pliku"), shown,
                                  octal(st.st_mode), octal(to))
                       : QStringLiteral("Nie można ograniczyć uprawnień „%1” (%2): %3.")
                             .arg(shown, octal(st.st_mode), QString::fromLocal8Bit(strerror(errno)));
    }
    ::close(fd);
    return line.isEmpty() ? line : told(line);
}

} // namespace PrivateFiles
