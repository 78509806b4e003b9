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
    // What curl would add to end as the component's save does.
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
    double worst = 1e9, worstThrottled = 1e9, worstPlain = 1e9, mostGrowth = 0, mostThrottledGrowth = 0;
    std::vector<double> ratios, busyRatios;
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
        // Like for like: the component's save ends with its file on the disk, curl's with it in the page cache.
        const double curlSynced = curlMs + syncMs;
        const double ratio = curlSynced / oursMs, busyRatio = curlSynced / busyMs, plainRatio = curlMs / oursMs;
        synced << QStringLiteral("%1 (%2 MiB)").arg(ratio, 0, 'f', 2).arg(growth, 0, 'f', 1);
        throttled << QStringLiteral("%1 (%2 MiB)").arg(busyRatio, 0, 'f', 2).arg(throttledGrowth, 0, 'f', 1);
        plain << QString::number(plainRatio, 'f', 2);
        ratios.push_back(ratio);
        busyRatios.push_back(busyRatio);
        worst = std::min(worst, ratio);
        worstThrottled = std::min(worstThrottled, busyRatio);
        worstPlain = std::min(worstPlain, plainRatio);
        mostGrowth = std::max(mostGrowth, growth);
        mostThrottledGrowth = std::max(mostThrottledGrowth, throttledGrowth);
        sumOurs += oursMs;
        sumCurl += curlSynced;
    }
    settle();
    server.stop();
    thread.join();
    // The figure is the median round's: one round the disk or another program slowed is no more the figure than
    // the one it sped.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double typical = median(ratios), typicalThrottled = median(busyRatios);
    out << QStringLiteral(
               "download of %1 MiB, like for like (curl, then a sync of its file, as the component's save "
               "ends with its file on the disk): component %2 MiB/s vs curl and sync %3 MiB/s (five rounds "
               "together) → median throughput ratio of five rounds %4, lowest %8 (target ≥ 0.95)%5; highest peak "
               "resident growth %6 MiB (target ≤ 32)%7\n")
               .arg(mib, 0, 'f', 0)
               .arg(5 * mib / (sumOurs / 1000.0), 0, 'f', 0)
               .arg(5 * mib / (sumCurl / 1000.0), 0, 'f', 0)
               .arg(typical, 0, 'f', 2)
               .arg(verdict(typical >= 0.95))
               .arg(mostGrowth, 0, 'f', 1)
               .arg(verdict(mostGrowth <= 32))
               .arg(worst, 0, 'f', 2);
    out << QStringLiteral("  each round, ratio to curl and sync (peak resident growth): %1\n")
               .arg(synced.join(QStringLiteral(", ")));
    out << QStringLiteral(
               "  with the main thread throttled, against curl and sync: median ratio %1 (lowest %6) (target "
               "≥ 0.95)%2, highest growth %3 MiB (target ≤ 32)%4; each round: %5\n")
               .arg(typicalThrottled, 0, 'f', 2)
               .arg(verdict(typicalThrottled >= 0.95))
               .arg(mostThrottledGrowth, 0, 'f', 1)
               .arg(verdict(mostThrottledGrowth <= 32))
               .arg(throttled.join(QStringLiteral(", ")))
               .arg(worstThrottled, 0, 'f', 2);
    out << QStringLiteral("  for information, curl without the sync (its file still in the page cache): lowest ratio "
                          "%1; each round: %2\n")
               .arg(worstPlain, 0, 'f', 2)
               .arg(plain.join(QStringLiteral(", ")));
    out << QStringLiteral("  saved file %1 bytes\n").arg(saved);
    out.flush();
}
