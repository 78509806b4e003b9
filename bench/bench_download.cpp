// The download component against curl, fetching the same large body from the same loopback server.
#include "bench.h"
#include "shell.h"
#include "webcopy.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <httplib.h>
#include <thread>

namespace
{

class NoShell final : public Shell
{
public:
    bool open(const QString&, Show, QWidget*) override { return true; }
    bool run(const QString&, Show, QWidget*) override { return true; }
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
    auto fetch = [&] {
        QEventLoop loop;
        QObject::connect(&webCopy, &WebCopy::finished, &loop, &QEventLoop::quit);
        QFile::remove(folder + QStringLiteral("/ours/duzy.bin"));
        webCopy.fetch(QUrl(url), folder + QStringLiteral("/ours"));
        loop.exec();
        if (webCopy.dialog())
            webCopy.dialog()->close();
    };
    const double growth = peakGrowthMiB(fetch);
    const auto [ours, curl] = sideBySide(
        fetch,
        [&] {
            QProcess::execute(QStringLiteral("curl"),
                              {QStringLiteral("-s"), QStringLiteral("-o"), folder + QStringLiteral("/curl.bin"), url});
        },
        3);
    // A main thread busy two thirds of the time, as with a slow disk or a busy window: the body must wait in
    // the socket, not in memory.
    QTimer busy;
    busy.setInterval(3);
    QObject::connect(&busy, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    QElapsedTimer slowClock;
    slowClock.start();
    const double slowGrowth = peakGrowthMiB([&] {
        busy.start();
        fetch();
        busy.stop();
    });
    const double slowMs = double(slowClock.elapsed());
    server.stop();
    thread.join();
    const double mib = double(size) / 1048576.0;
    out << QStringLiteral("download of %1 MiB: component %2 MiB/s vs curl %3 MiB/s → throughput ratio %4 "
                          "(target ≥ 0.9); peak resident growth %5 MiB (target ≤ 32)\n")
               .arg(mib, 0, 'f', 0)
               .arg(mib / (ours / 1000.0), 0, 'f', 0)
               .arg(mib / (curl / 1000.0), 0, 'f', 0)
               .arg(curl / ours, 0, 'f', 2)
               .arg(growth, 0, 'f', 1);
    out << QStringLiteral("  with the main thread throttled: %1 MiB/s, peak resident growth %2 MiB (target ≤ 32)\n")
               .arg(mib / (slowMs / 1000.0), 0, 'f', 0)
               .arg(slowGrowth, 0, 'f', 1);
    out << QStringLiteral("  saved file %1 bytes\n").arg(QFile(folder + QStringLiteral("/ours/duzy.bin")).size());
    out.flush();
}
