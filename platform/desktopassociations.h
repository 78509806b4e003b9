#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Whether the desktop has a program for a file's type, read as the desktop itself reads it (the XDG MIME
// applications lists and the installed programs' entries), so that a file nothing can open is said so plainly
// instead of handed to a desktop that silently does nothing.
namespace DesktopAssociations
{

// The file's type by its name and content; true when some installed program is associated with it or with a type
// it belongs to (a CSV file is also plain text).
bool hasHandler(const QString& file);
// The steps of it: the types a file belongs to, its own first, and whether a program takes one of them.
QStringList typesOf(const QString& file);
bool hasHandlerFor(const QStringList& types);

// The readers of the desktop's files, on their text. Only regular files are read, each up to maxBytes: a FIFO where
// a list or an entry belongs is passed over at once.
inline constexpr qint64 maxBytes = 4 * 1024 * 1024;
// The "key=value;value;" lines of the named groups of a desktop-style file, the key and each value trimmed.
void readGroups(const QByteArray& text, const QSet<QString>& groups,
                const std::function<void(const QString& group, const QString& key, const QStringList& values)>& each);
// Whether an entry's [Desktop Entry] group says Hidden=true (spaces around "=" count): the entry is removed.
bool isHidden(const QByteArray& entry);
// Where, below an applications folder, the entry of an id may lie ("kde-okular.desktop" also in
// "kde/okular.desktop"); nothing for an id that would lead out of the folder or is no file name.
QStringList entryPaths(const QString& id);

} // namespace DesktopAssociations
