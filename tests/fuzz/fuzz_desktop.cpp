// The desktop's associations: the bytes cut at "\n%%\n" into the user's mimeapps.list, a folder's mimeinfo.cache and
// two desktop entries of a temporary XDG tree (a part "FIFO" leaves a FIFO in that file's place), then asked whether
// a program takes a type. The answer comes, whatever the files hold; every place an id leads to stays inside the
// applications folder; what the group reader gives is trimmed.
#include "desktopassociations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void checkPaths(const QString& id)
{
    for (const QString& path : DesktopAssociations::entryPaths(id)) {
        const QString clean = QDir::cleanPath(QStringLiteral("/a/b/") + path);
        if (!clean.startsWith(QStringLiteral("/a/b/")) || path.startsWith(QLatin1Char('/')) ||
            path.contains(QChar(0)) || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            fail("an id leads out of the folder", path);
    }
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    if (bytes == "FIFO") {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("home/.local/share")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("usr/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc/xdg")).toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("RENDO_FUZZ_ROOT", QFile::encodeName(root.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf("\n%%\n", from)) >= 0 && parts.size() < 3; from = at + 4)
        parts << bytes.sliced(from, at - from);
    parts << bytes.sliced(from);

    // The group reader alone: keys and values trimmed, no empty value.
    for (const QByteArray& part : parts)
        DesktopAssociations::readGroups(
            part,
            {QStringLiteral("Default Applications"), QStringLiteral("MIME Cache"), QStringLiteral("Desktop Entry")},
            [](const QString&, const QString& key, const QStringList& values) {
                if (key != key.trimmed() || key.isEmpty())
                    fail("a key untrimmed", key);
                for (const QString& value : values) {
                    if (value.isEmpty() || value != value.trimmed())
                        fail("a value untrimmed", value);
                    checkPaths(value);
                }
            });
    for (const QByteArray& part : parts)
        DesktopAssociations::isHidden(part);

    // The whole question over a tree of these files.
    const QDir root(QFile::decodeName(qgetenv("RENDO_FUZZ_ROOT")));
    QDir(root.filePath(QStringLiteral("home"))).removeRecursively();
    QDir(root.filePath(QStringLiteral("usr"))).removeRecursively();
    const QString places[] = {QStringLiteral("home/.config/mimeapps.list"),
                              QStringLiteral("usr/share/applications/mimeinfo.cache"),
                              QStringLiteral("usr/share/applications/a.desktop"),
                              QStringLiteral("home/.local/share/applications/kde/a.desktop")};
    for (qsizetype i = 0; i < parts.size(); ++i)
        write(root.filePath(places[i]), parts[i]);
    DesktopAssociations::hasHandlerFor({QStringLiteral("application/rtf"), QStringLiteral("text/plain")});
    return 0;
}
