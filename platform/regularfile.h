#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading a small file that someone else may have put in its place: only a regular file is opened (a FIFO, a device
// or a folder under the name would block or never end), and no more than `maxBytes` of it is read, so that a file of
// any size costs at most that.
namespace RegularFile
{

enum class Refusal {
    Missing,    // nothing under the name
    NotRegular, // a FIFO, a device, a socket or a folder (a link is followed to what it names)
    TooLarge,   // more than maxBytes
    Unreadable, // the system refused to open or read it
};

struct Read {
    std::optional<QByteArray> bytes; // the whole file, when it could be read
    Refusal refusal = Refusal::Missing;
    int error = 0; // errno of an unreadable file
};

Read read(const QString& path, qint64 maxBytes);

// Where a refusal is told: "nie jest zwykłym plikiem", "jest większy niż 1 MiB", the system's reason.
QString reason(const Read& read, qint64 maxBytes);

} // namespace RegularFile
