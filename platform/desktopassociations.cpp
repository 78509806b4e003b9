/*
 * Answers whether an installed program can open a file, from the desktop's own association files.
 * The file's type is widened to its aliases and ancestors, and programs named for one of these are
 * gathered from the mimeapps lists and then from the applications folders. Candidates are checked
 * for being installed only at the end, and one is enough. Nothing is kept between calls: the
 * environment and the files are read again each time.
 */
#include "desktopassociations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>
#include <QTextStream>

namespace
{

// Splits a colon-separated variable and drops relative paths. The fallback stands in only for an
// unset or empty variable, so one holding nothing but relative paths gives an empty list.
QStringList dirsFrom(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    QStringList dirs;
    for (const QString& dir : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    return dirs;
}

// A relative value is treated like a missing one: the folder under the user's home is used.
QString homeDir(const char* variable, const char* below)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QDir::home().filePath(QLatin1String(below));
}

// The applications folders, most important first.
QStringList applicationDirs()
{
    QStringList dirs{QDir(homeDir("XDG_DATA_HOME", ".local/share")).filePath(QStringLiteral("applications"))};
    for (const QString& dir : dirsFrom("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        dirs << QDir(dir).filePath(QStringLiteral("applications"));
    return dirs;
}

// The mimeapps.list files, most important first.
QStringList listFiles()
{
    QStringList files;
    QStringList configs{homeDir("XDG_CONFIG_HOME", ".config")};
    configs << dirsFrom("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Within a folder the desktop's own list precedes the general one. With XDG_CURRENT_DESKTOP
    // "ubuntu:GNOME" the order is ubuntu-mimeapps.list, gnome-mimeapps.list, mimeapps.list; the
    // names were lowercased above.
    for (const QString& config : configs) {
        for (const QString& desktop : desktops)
            files << QDir(config).filePath(desktop + QStringLiteral("-mimeapps.list"));
        files << QDir(config).filePath(QStringLiteral("mimeapps.list"));
    }
    for (const QString& dir : applicationDirs()) {
        for (const QString& desktop : desktops)
            files << QDir(dir).filePath(desktop + QStringLiteral("-mimeapps.list"));
        files << QDir(dir).filePath(QStringLiteral("mimeapps.list"));
        files << QDir(dir).filePath(QStringLiteral("defaults.list"));
    }
    return files;
}

// Reads "type=a.desktop;b.desktop;" lines of the named groups of a desktop-style file.
void readGroups(const QString& path, const QSet<QString>& groups,
                const std::function<void(const QString& group, const QString& type, const QStringList& ids)>& each)
{
    QFile file(path);
    // The size limit keeps an absurdly large file from being read. A missing file has size 0,
    // passes that test and fails to open, so it simply adds nothing.
    if (file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // For "[MIME Cache]" the closing bracket is at index 11, so 10 characters are taken
            // from index 1: "MIME Cache".
            group = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A position of 0 or less drops lines with an empty key or without an equals sign.
        if (!groups.contains(group) || equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        // The value usually ends in a semicolon; skipping empty parts keeps that from producing an
        // empty id.
        each(group, line.left(equals).trimmed(), line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts));
    }
}

// The desktop entry of an id ("org.kde.okular.desktop"; "kde-okular.desktop" may live in "kde/okular.desktop"),
// when it is installed and not hidden.
bool installed(const QString& id)
{
    QStringList names{id};
    // One dash at a time becomes a slash: "a-b-c.desktop" is also looked for as "a/b-c.desktop"
    // and "a-b/c.desktop".
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        QString nested = id;
        nested[dash] = QLatin1Char('/');
        names << nested;
    }
    // Folders form the outer loop, so the most important folder holding the entry under one of its
    // names decides, and later ones are not asked.
    for (const QString& dir : applicationDirs())
        for (const QString& name : names) {
            QFile entry(QDir(dir).filePath(name));
            if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            // Hidden=true in the first folder that has the entry removes it everywhere.
            return !QString::fromUtf8(entry.read(256 * 1024)).contains(QLatin1String("\nHidden=true"));
        }
    return false;
}

} // namespace

namespace DesktopAssociations
{

QStringList typesOf(const QString& file)
{
    const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(file);
    // Aliases are included because a list may name the type by another of its names, and ancestors
    // because a program for a general type can take the special one.
    QStringList types{type.name()};
    types << type.aliases() << type.allAncestors();
    return types;
}

bool hasHandler(const QString& file)
{
    return hasHandlerFor(typesOf(file));
}

bool hasHandlerFor(const QStringList& types)
{
    const QSet<QString> wanted(types.cbegin(), types.cend());

    // Filled while the lists are read, so a removal affects only what is read after it. This makes
    // the order of listFiles() matter: a removal in the user's own list hides an association from
    // a system folder, but not one already gathered.
    QSet<QString> removed;
    QStringList candidates;
    for (const QString& list : listFiles())
        readGroups(list,
                   {QStringLiteral("Default Applications"), QStringLiteral("Added Associations"),
                    QStringLiteral("Removed Associations")},
                   [&](const QString& group, const QString& name, const QStringList& ids) {
                       if (!wanted.contains(name))
                           return;
                       if (group == QLatin1String("Removed Associations")) {
                           for (const QString& id : ids)
                               removed.insert(id);
                       } else {
                           // Defaults and added associations count alike, since the question is
                           // whether there is a program, not which one comes first.
                           for (const QString& id : ids)
                               if (!removed.contains(id))
                                   candidates << id;
                       }
                   });
    for (const QString& dir : applicationDirs()) {
        const QString cache = QDir(dir).filePath(QStringLiteral("mimeinfo.cache"));
        // Where a cache exists it speaks for the whole folder, which spares opening each entry
        // there.
        if (QFileInfo::exists(cache)) {
            readGroups(cache, {QStringLiteral("MIME Cache")},
                       [&](const QString&, const QString& name, const QStringList& ids) {
                           if (wanted.contains(name))
                               for (const QString& id : ids)
                                   if (!removed.contains(id))
                                       candidates << id;
                       });
            continue;
        }
        // No cache made for this folder: the entries themselves say which types they take.
        for (const QFileInfo& entry : QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files)) {
            readGroups(entry.filePath(), {QStringLiteral("Desktop Entry")},
                       [&](const QString&, const QString& key, const QStringList& values) {
                           // The groups reader splits values at semicolons, so
                           // "MimeType=text/csv;text/plain;" arrives as a key with two types.
                           if (key != QLatin1String("MimeType") || removed.contains(entry.fileName()))
                               return;
                           for (const QString& value : values)
                               if (wanted.contains(value.trimmed()))
                                   candidates << entry.fileName();
                       });
        }
    }
    // Lists can still name programs that have since been uninstalled, so a mention alone does not
    // count.
    for (const QString& id : std::as_const(candidates))
        if (installed(id.trimmed()))
            return true;
    return false;
}

} // namespace DesktopAssociations
