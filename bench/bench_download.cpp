// The download component against curl, fetching the same large body from the same loopback server.
#include "bench.h"
#include "shell.h"
#include "webcopy.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <httplib.h>
#include <thread>
#include <unistd.h>

namespace
{

class NoShell final : public Shell
{
public:
    bool open(const QString&, Show, QWidget*) override { return true; }
    bool run(const QString&, Show, QWidget*) override { return true; }
    bool hasHandler(const QString&) const override { return true; }
};

} // namespace

void benchDownload(QTextStream& out, const QString& folder, qint64 size)
{
    httplib::Server server;
    const std::string chunk(1 << 20, 'r');
    server.Get("/duzy.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                 [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const size_t n = std::min(length, chunk.size() - offset % chunk.size());
                                     sink.write(chunk.data(), n);
                                     return true;
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const QString url = QStringLiteral("http://127.0.0.1:%1/duzy.bin").arg(port);

    NoShell shell;
    WebCopy webCopy(shell, nullptr);
    const QString ours = folder + QStringLiteral("/ours/duzy.bin"), theirs = folder + QStringLiteral("/curl.bin");
    // Each run writes a new file onto a settled disk: neither pays for the other's left-over writes, nor for
    // freeing its own previous file.
    auto settle = [&] {
        QFile::remove(ours);
        QFile::remove(theirs);
        ::sync();
    };
    qint64 saved = 0;
    auto fetch = [&] {
        QEventLoop loop;
        QObject::connect(&webCopy, &WebCopy::finished, &loop, &QEventLoop::quit);
        webCopy.fetch(QUrl(url), folder + QStringLiteral("/ours"));
        loop.exec();
        saved = QFile(ours).size();
        if (webCopy.dialog())
            webCopy.dialog()->close();
    };
    auto curl = [&] {
        QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), theirs, url});
    };
    // The component's save ends with its file on the disk; curl's ends with it in the page cache. This is what
    // curl would add for the same.
    auto syncCurl = [&] {
        QFile f(theirs);
        if (f.open(QIODevice::ReadWrite))
            ::fdatasync(f.handle());
    };
    // A main thread busy two thirds of the time, as with a busy window: the transfer must not slow down, and the
    // progress must not pile up in memory.
    QTimer busy;
    busy.setInterval(3);
    QObject::connect(&busy, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    auto busyFetch = [&] {
        busy.start();
        fetch();
        busy.stop();
    };
    // Timed with the peak resident size's growth over the run.
    auto timed = [&](const std::function<void()>& work, double* growth = nullptr) {
        settle();
        QElapsedTimer clock;
        clock.start();
        const double g = peakGrowthMiB(work);
        if (growth)
            *growth = g;
        return double(clock.nsecsElapsed()) / 1e6;
    };
    const double mib = double(size) / 1048576.0;
    timed(fetch); // once unmeasured each: the first transfer makes the worker and the network stack
    timed(curl);
    QStringList plain, throttled, synced;
    double worst = 1e9, worstThrottled = 1e9, worstSynced = 1e9, mostGrowth = 0, mostThrottledGrowth = 0;
    double sumOurs = 0, sumCurl = 0;
    for (int round = 0; round < 5; ++round) {
        double growth = 0, throttledGrowth = 0, curlMs = 0, syncMs = 0;
        auto curlRun = [&] {
            curlMs = timed(curl);
            QElapsedTimer clock;
            clock.start();
            syncCurl();
            syncMs = double(clock.nsecsElapsed()) / 1e6;
        };
        // The order alternates, so neither side always runs on a disk the other has just worked.
        if (round % 2)
            curlRun();
        const double oursMs = timed(fetch, &growth);
        const double busyMs = timed(busyFetch, &throttledGrowth);
        if (round % 2 == 0)
            curlRun();
        const double ratio = curlMs / oursMs, busyRatio = curlMs / busyMs, syncedRatio = (curlMs + syncMs) / oursMs;
        plain << QStringLiteral("%1 (%2 MiB)").arg(ratio, 0, 'f', 2).arg(growth, 0, 'f', 1);
        throttled << QStringLiteral("%1 (%2 MiB)").arg(busyRatio, 0, 'f', 2).arg(throttledGrowth, 0, 'f', 1);
        synced << QString::number(syncedRatio, 'f', 2);
        worst = std::min(worst, ratio);
        worstThrottled = std::min(worstThrottled, busyRatio);
        worstSynced = std::min(worstSynced, syncedRatio);
        mostGrowth = std::max(mostGrowth, growth);
        mostThrottledGrowth = std::max(mostThrottledGrowth, throttledGrowth);
        sumOurs += oursMs;
        sumCurl += curlMs;
    }
    settle();
    server.stop();
    thread.join();
    out << QStringLiteral("download of %1 MiB: component %2 MiB/s vs curl %3 MiB/s (five rounds together) → "
                          "lowest throughput ratio of five %4 (target ≥ 0.95); highest peak resident growth %5 MiB "
                          "(target ≤ 32)\n")
               .arg(mib, 0, 'f', 0)
               .arg(5 * mib / (sumOurs / 1000.0), 0, 'f', 0)
               .arg(5 * mib / (sumCurl / 1000.0), 0, 'f', 0)
               .arg(worst, 0, 'f', 2)
               .arg(mostGrowth, 0, 'f', 1);
    out << QStringLiteral("  each round, ratio to curl (peak resident growth): %1\n")
               .arg(plain.join(QStringLiteral(", ")));
    out << QStringLiteral("  with the main thread throttled: lowest ratio %1 (target ≥ 0.95), highest growth %2 MiB "
                          "(target ≤ 32); each round: %3\n")
               .arg(worstThrottled, 0, 'f', 2)
               .arg(mostThrottledGrowth, 0, 'f', 1)
               .arg(throttled.join(QStringLiteral(", ")));
    out << QStringLiteral("  like for like, curl with its file synced to the disk as the component's save is: lowest "
                          "ratio %1; each round: %2\n")
               .arg(worstSynced, 0, 'f', 2)
               .arg(synced.join(QStringLiteral(", ")));
    out << QStringLiteral("  saved file %1 bytes\n").arg(saved);
    out.flush();
}
