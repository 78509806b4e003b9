/*
 * Answers whether an installed program takes a file's type by reading the desktop's own lists. The
 * file's types are matched first against the mimeapps.list files, then against each applications
 * folder's cache or, without one, its entries. That gathers candidate ids, and the first that
 * proves installed and not hidden settles the answer. Order matters throughout: folders and lists
 * come most important first, and removals found in the lists filter whatever is read after them.
 * The environment is read again on each call, and nothing is kept between calls.
 */
#include "desktopassociations.h"

#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>

namespace
{

// Splits a colon-separated variable into folders, using the fallback when it is unset or empty.
// Relative paths are dropped, since they would depend on the working directory; if all are
// relative, the result is empty and the fallback is not used.
QStringList dirsFrom(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    QStringList dirs;
    for (const QString& dir : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    return dirs;
}

QString homeDir(const char* variable, const char* below)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset, empty or relative value gives the default folder below the user's home.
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
    // The names are lowercased to match the files: "ubuntu:GNOME" leads to ubuntu-mimeapps.list,
    // then gnome-mimeapps.list.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& config : configs) {
        // Within one folder the lists of the running desktop come before the general one, so their
        // removals are known when it is read.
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

// The "type=a.desktop;b.desktop;" lines of the named groups of a file, when it is a regular file of a fair size.
void readGroupsOf(const QString& path, const QSet<QString>& groups,
                  const std::function<void(const QString& group, const QString& type, const QStringList& ids)>& each)
{
    const RegularFile::Read read = RegularFile::read(path, DesktopAssociations::maxBytes);
    // Without bytes the callback is not called, so a missing or refused list counts as an empty
    // one.
    if (read.bytes)
        DesktopAssociations::readGroups(*read.bytes, groups, each);
}

// The desktop entry of an id, when it is installed and not hidden. The first folder that has the entry decides:
// one that cannot be read (a FIFO, a file past the bound) counts as no program.
bool installed(const QString& id)
{
    const QStringList names = DesktopAssociations::entryPaths(id);
    for (const QString& dir : applicationDirs())
        for (const QString& name : names) {
            const RegularFile::Read entry = RegularFile::read(QDir(dir).filePath(name), DesktopAssociations::maxBytes);
            // Only a missing file lets the search go on to the next name or folder. Any other
            // result ends it, so a user's own entry with Hidden=true also hides the system's entry
            // of the same id.
            if (entry.refusal == RegularFile::Refusal::Missing && !entry.bytes)
                continue;
            return entry.bytes && !DesktopAssociations::isHidden(*entry.bytes);
        }
    return false;
}

} // namespace

namespace DesktopAssociations
{

void readGroups(const QByteArray& text, const QSet<QString>& groups,
                const std::function<void(const QString& group, const QString& key, const QStringList& values)>& each)
{
    // Empty until the first header, so lines above it belong to no named group.
    QString group;
    const QString whole = QString::fromUtf8(text); // the lines are views into it
    for (QStringView line : QStringView(whole).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // In "[MIME Cache]" the bracket is at 11, so ten characters from position 1 are taken.
            // Without a closing bracket the rest of the line is the name.
            group = (end < 0 ? line.sliced(1) : line.sliced(1, end - 1)).toString();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines of other groups, comments, and lines with no "=" or nothing before it.
        if (!groups.contains(group) || equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList values;
        // Empty parts are dropped, so the usual closing ";" adds no value: "a.desktop;b.desktop;"
        // gives two.
        for (QStringView value : line.sliced(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!value.trimmed().isEmpty())
                values << value.trimmed().toString();
        each(group, line.first(equals).trimmed().toString(), values);
    }
}

bool isHidden(const QByteArray& entry)
{
    bool hidden = false;
    readGroups(entry, {QStringLiteral("Desktop Entry")},
               [&hidden](const QString&, const QString& key, const QStringList& values) {
                   // A repeated key overrides the earlier one. The comparison is exact: "True"
                   // does not count as hidden.
                   if (key == QLatin1String("Hidden"))
                       hidden = values == QStringList{QStringLiteral("true")};
               });
    return hidden;
}

QStringList entryPaths(const QString& id)
{
    // A file name, no path: ".", "..", a slash or a zero would lead elsewhere.
    const auto plain = [](QStringView name) {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
               !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
    };
    // An id comes from the text of a list and is about to become part of a path, so it is checked
    // before any name is built.
    if (!plain(id))
        return {};
    QStringList names{id};
    // Each dash in turn may stand for a folder: "a-b-c.desktop" gives itself, "a/b-c.desktop" and
    // "a-b/c.desktop". Both halves are checked again, because "..-x.desktop" is a plain name while
    // "../x.desktop" would leave the folder.
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1))
        if (plain(QStringView(id).first(dash)) && plain(QStringView(id).sliced(dash + 1)))
            names << id.first(dash) + QLatin1Char('/') + id.sliced(dash + 1);
    return names;
}

QStringList typesOf(const QString& file)
{
    const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(file);
    QStringList types{type.name()};
    // Aliases are included because a list may name the type by another of its names, and ancestors
    // because a program for the general type can open the special one.
    types << type.aliases() << type.allAncestors();
    return types;
}

bool hasHandler(const QString& file)
{
    return hasHandlerFor(typesOf(file));
}

bool hasHandlerFor(const QStringList& types)
{
    // A set, since every key of every list and cache is looked up in it.
    const QSet<QString> wanted(types.cbegin(), types.cend());

    // Filled as the lists are read, from the most important down: an id removed in one list is
    // ignored in later ones, while a candidate already taken from an earlier list stays.
    QSet<QString> removed;
    QStringList candidates;
    for (const QString& list : listFiles())
        readGroupsOf(list,
                     {QStringLiteral("Default Applications"), QStringLiteral("Added Associations"),
                      QStringLiteral("Removed Associations")},
                     [&](const QString& group, const QString& name, const QStringList& ids) {
                         if (!wanted.contains(name))
                             return;
                         if (group == QLatin1String("Removed Associations")) {
                             for (const QString& id : ids)
                                 removed.insert(id);
                         } else {
                             for (const QString& id : ids)
                                 if (!removed.contains(id))
                                     candidates << id;
                         }
                     });
    for (const QString& dir : applicationDirs()) {
        const QString cache = QDir(dir).filePath(QStringLiteral("mimeinfo.cache"));
        // Where a cache exists it stands for the whole folder, and the entries are not read for
        // their types even if the cache yields nothing.
        if (QFileInfo::exists(cache)) {
            readGroupsOf(cache, {QStringLiteral("MIME Cache")},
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
            readGroupsOf(entry.filePath(), {QStringLiteral("Desktop Entry")},
                         [&](const QString&, const QString& key, const QStringList& values) {
                             // The file name serves as the id here, as only files directly in the
                             // folder are listed.
                             if (key != QLatin1String("MimeType") || removed.contains(entry.fileName()))
                                 return;
                             for (const QString& value : values)
                                 if (wanted.contains(value))
                                     candidates << entry.fileName();
                         });
        }
    }
    // Lists and caches can still name programs that are gone, so a candidate counts only once its
    // entry is found. An id gathered twice is merely checked twice.
    for (const QString& id : std::as_const(candidates))
        if (installed(id))
            return true;
    return false;
}

} // namespace DesktopAssociations
