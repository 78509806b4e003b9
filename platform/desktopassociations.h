#pragma once

#include <QString>
#include <QStringList>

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

} // namespace DesktopAssociations
