/*
 * Runs the benchmarks from one executable, which also serves as the child process that measures a
 * single figure. The arguments are tried in order: modes with an exact number of arguments do one
 * job and return before a heading is printed or a temporary folder made, the "-only" switches then
 * pick one group, and without them the groups run one after another. Figures go to standard output
 * and Qt's messages to standard error.
 */
#include "bench.h"
#include "generator.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

// Declared by hand, so a parameter changed at the definition has to be changed here as well; a
// mismatch shows only when linking.
void benchDataLayer(QTextStream& out, const QString& folder, int rows);
int measureOpen(const QString& file);
void benchIdleMemory(QTextStream& out, int rows);
void benchCatalogue(QTextStream& out, const QString& folder, int rows);
void benchDownload(QTextStream& out, const QString& folder, qint64 size);
void benchDownloadsScan(QTextStream& out, const QString& folder);
int measureReport(const QString& file, int rows, const QString& out);
void benchPrint(QTextStream& out, const QString& folder, int rows);
void benchPdfAgainstLibreOffice(QTextStream& out, const QString& folder, int rows);
void benchStartUp(QTextStream& out, int rows, int treeLines);
void benchStartUpRegisters(QTextStream& out);
void benchSortAndSearch(QTextStream& out, const QString& folder, const std::vector<int>& sizes);
int measureImport(const QString& file, const QString& db);
void benchImport(QTextStream& out, const QString& folder, int rows, int runs);
void benchFleet(QTextStream& out, const QString& folder);
void benchMileageLog(QTextStream& out);
void benchLeavePlan(QTextStream& out);

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // platform already set in the environment wins over offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The offscreen platform's notes on what it cannot do would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
            return;
        // An installed handler replaces Qt's own output, so whatever is not dropped above must be
        // printed here or it is lost.
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--measure-import"))
        return measureImport(args[2], args[3]);
    // An installation's registers for a look by hand (a profiler, the program itself): FOLDER STAFF OTHERS.
    if (args.size() == 5 && args[1] == QLatin1String("--write-registers")) {
        writeRegisters(args[2], {args[3].toInt(), args[4].toInt()});
        return 0;
    }
    // Must return before the heading below: benchDataLayer starts this mode as a child and splits
    // its standard output at spaces, taking the first two words as numbers.
    if (args.size() == 3 && args[1] == QLatin1String("--measure-open"))
        return measureOpen(args[2]);
    if (args.size() == 5 && (args[1] == QLatin1String("--measure-pdf") || args[1] == QLatin1String("--measure-xlsx")))
        return measureReport(args[2], args[3].toInt(), args[4]);
    const int rows = args.contains(QStringLiteral("--quick")) ? 20000 : 200000;
    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "Rendo2 benchmarks (" << rows << " catalogue rows)\n";
    if (args.contains(QStringLiteral("--catalogue-only"))) {
        benchCatalogue(out, dir.path(), rows);
        return 0;
    }
    if (args.contains(QStringLiteral("--print-only"))) {
        benchPrint(out, dir.path(), 10000);
        for (const int n : {10000, 100000})
            benchPdfAgainstLibreOffice(out, dir.path(), n);
        return 0;
    }
    if (args.contains(QStringLiteral("--import-only"))) {
        benchImport(out, dir.path(), 10000, 7);
        benchImport(out, dir.path(), 1000000, 3);
        return 0;
    }
    if (args.contains(QStringLiteral("--fleet-only"))) {
        benchFleet(out, dir.path());
        benchMileageLog(out);
        return 0;
    }
    if (args.contains(QStringLiteral("--plan-only"))) {
        benchLeavePlan(out);
        return 0;
    }
    if (args.contains(QStringLiteral("--idle-only"))) {
        benchIdleMemory(out, rows);
        return 0;
    }
    if (args.contains(QStringLiteral("--startup-only"))) {
        benchStartUp(out, rows, 20000);
        benchStartUpRegisters(out);
        return 0;
    }
    if (args.contains(QStringLiteral("--sort-only"))) {
        // The word after the switch may be a row count: "--sort-only 50000" measures that size
        // alone. When it is absent or no number, toInt gives 0 and the three standard sizes are
        // measured.
        const int only = args.value(args.indexOf(QStringLiteral("--sort-only")) + 1).toInt();
        benchSortAndSearch(out, dir.path(),
                           only > 0 ? std::vector<int>{only} : std::vector<int>{10000, 100000, 1000000});
        return 0;
    }
    if (args.contains(QStringLiteral("--registers-only"))) {
        benchStartUpRegisters(out);
        return 0;
    }
    {
        // First, so the peak resident size is measured over an idle start.
        QTemporaryDir downloads;
        // 64 MiB with --quick, 512 MiB otherwise. The folder goes at the end of this block, so the
        // download takes no disk space during the later benchmarks.
        benchDownload(out, downloads.path(),
                      args.contains(QStringLiteral("--quick")) ? (64 << 20) : (qint64(512) << 20));
    }
    // Tested only here because the download has already run by now; the other switches return
    // before it.
    if (args.contains(QStringLiteral("--download-only")))
        return 0;
    benchDataLayer(out, dir.path(), rows);
    // A folder apart from dir, where benchDataLayer has just written its halvik.db; the sorting
    // benchmark below shares this one.
    QTemporaryDir catalogue;
    benchCatalogue(out, catalogue.path(), rows);
    benchSortAndSearch(out, catalogue.path(), {10000, 100000, 1000000});
    QTemporaryDir scanned;
    benchDownloadsScan(out, scanned.path());
    benchIdleMemory(out, rows);
    benchStartUp(out, rows, 20000);
    benchStartUpRegisters(out);
    benchPrint(out, dir.path(), 10000);
    for (const int n : {10000, 100000})
        benchPdfAgainstLibreOffice(out, dir.path(), n);
    benchImport(out, dir.path(), 10000, 7);
    benchImport(out, dir.path(), 1000000, 3);
    QTemporaryDir fleet;
    benchFleet(out, fleet.path());
    benchMileageLog(out);
    benchLeavePlan(out);
    return 0;
}
