#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>

// Runs `work` on a thread of its own and waits for it at most `seconds`. False when it has not ended by then (a read
// blocked on a FIFO): then the FIFOs named are opened and closed again until the thread ends and is joined, so the
// test fails and never hangs. The bound is far beyond any machine's time; it is no measurement.
inline bool endsWithin(int seconds, const std::function<void()>& work, const QStringList& fifos = {})
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    // A reader blocked in open() goes on once a writer comes; it reads the end once no writer is left.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        for (const QString& fifo : fifos)
            if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
    thread.join();
    return ended;
}
