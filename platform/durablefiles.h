#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// What a power cut cannot undo: a file's bytes and a folder's names reach the disk before the caller goes on.
namespace DurableFiles
{
// Both return false when the system refuses (the reason is in errno).
bool syncFile(const QString& path);
bool syncFolder(const QString& path);

// Replaces `path` with `bytes` so that after a crash it holds either the old or the new contents, never a part;
// the new contents and the name are on the disk when it returns true. Every step is checked (each write, the
// sync, the close, the size on the disk, the rename): a full disk returns false and leaves the old file as it
// was, with no temporary file beside it.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files a write() of `path` that was killed left beside it.
void removeLeftovers(const QString& path);

// The steps of write() a test may make fail, as a full disk or a failing device would.
enum class Stage { Write, Sync, Commit };
// Returns the error number the step is to fail with, or 0 to let it run; none by default.
using Fault = std::function<int(const QString& path, Stage stage)>;
void setFault(Fault fault);
// What the installed fault says of a step another writer takes (a document's content written into its store): the
// error number it is to fail with, or 0.
int injectedFault(const QString& path, Stage stage);

// Removes a file and makes the removal durable.
bool remove(const QString& path);

// Takes a file that is being written to the disk while it grows, from a thread of its own, so that the sync that
// ends the write finds only the tail left, and the writer never waits for the disk here. Where the system cannot
// start a write without a sync, it does nothing.
class WriteBehind
{
public:
    explicit WriteBehind(int fd); // the file is not closed by this, and may be closed before it goes
    ~WriteBehind();               // waits for a request under way, no longer
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The file now holds this many bytes from its start.
    void written(qint64 size);

private:
    void run();

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0;
    qint64 m_taken = 0;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace DurableFiles
