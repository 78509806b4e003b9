#pragma once

#include <QString>

class QSettings;

// What a user arranged for themselves (column widths, sorting, window sizes) lives in their own configuration
// folder, never beside the program with the firm's data. Nothing is read or written until the program names the
// file: a test that does not ask for it neither sees nor changes anybody's arrangement.
namespace UserSettings
{

// The file of this user and edition: <configuration folder>/Rendo2/<edition>.conf.
QString fileFor(const QString& edition);
// An arrangement is a few kilobytes: a larger file is something else, and reading it would cost its size many times.
inline constexpr qint64 maxBytes = 1 << 20;
// Starts keeping the arrangement in the file; an empty path stops it. A file that is not a regular one or is larger
// than maxBytes is neither read nor written: nothing is kept for the run, and refusal() says why. Values are plain
// text, numbers, sizes and bytes: a line of a serialized value of any other type is dropped from the file first.
void use(const QString& file);
// The settings, or nullptr while none are kept.
QSettings* store();
// Why the file named to use() is not used, naming it and what to do; empty when it is used.
QString refusal();

} // namespace UserSettings
