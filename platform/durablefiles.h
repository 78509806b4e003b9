#pragma once

#include <QByteArray>
#include <QString>

// What a power cut cannot undo: a file's bytes and a folder's names reach the disk before the caller goes on.
namespace DurableFiles
{
// Both return false when the system refuses (the reason is in errno).
bool syncFile(const QString& path);
bool syncFolder(const QString& path);

// Replaces `path` with `bytes` so that after a crash it holds either the old or the new contents, never a part;
// the new contents and the name are on the disk when it returns true.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes a file and makes the removal durable.
bool remove(const QString& path);
} // namespace DurableFiles
