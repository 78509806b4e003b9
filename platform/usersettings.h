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
// Starts keeping the arrangement in the file; an empty path stops it.
void use(const QString& file);
// The settings, or nullptr while none are kept.
QSettings* store();

} // namespace UserSettings
