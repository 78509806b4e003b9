#pragma once

#include <QLoggingCategory>
#include <QString>

class QFileDevice;

// The registers hold personal data (PESEL numbers, sick leave): what the program writes is for the account that
// runs it alone, and what an earlier version or a copy by hand left open to other accounts is closed at start.
namespace PrivateFiles
{

// The log of what was closed at start ("rendo2.privacy").
const QLoggingCategory& log();

// From now on nothing the process creates is open to other accounts: the umask gains group and others, so files
// that others make for us (SQLite's journals, temporary folders, the settings) follow.
void restrictNewFiles();

// A file being written is readable and writable by its owner only, whatever it was created with and whatever
// the file it is to replace allowed. False when the system refuses (the reason is in errno).
bool ownerOnly(int fd);
bool ownerOnly(QFileDevice& file);

// Takes group's and others' permissions away from a folder or a file of this account's; adds none and keeps the
// owner's as they are. A link is never followed: neither it nor what it points to changes. Returns the line it
// wrote to the log about what it did or why it left the path as it was; empty when there was nothing to do (the
// path already private, or not there).
enum class Kind { File, Folder };
QString tighten(const QString& path, Kind kind);

} // namespace PrivateFiles
