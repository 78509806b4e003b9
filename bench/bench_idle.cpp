// Peak resident size of the program started offscreen, against a bare Qt table window over the same file.
#include "bench.h"
#include "generator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

// Starts a program offscreen in a folder, lets it settle and returns its peak resident size in MiB.
double settledPeakMiB(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForStarted();
    p.waitForFinished(5000); // still running: it has shown its window and gone idle
    QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
    double peak = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    p.kill();
    p.waitForFinished();
    return peak;
}

// A copy of the program in an installation folder of its own.
QString install(const QString& folder)
{
    const QString program = QDir(folder).filePath(QStringLiteral("Rendo2"));
    QFile::copy(QStringLiteral(RENDO_PROGRAM), program);
    QFile::copy(QStringLiteral(RENDO_BROWSER_PLUGIN), QDir(folder).filePath(QStringLiteral("librendo_browser.so")));
    return program;
}

} // namespace

void benchIdleMemory(QTextStream& out, int rows)
{
    for (const int catalogue : {0, rows}) {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("halvik.db"));
        if (catalogue > 0)
            writeCatalogue(database, catalogue);
        const double ours = settledPeakMiB(install(dir.path()), {}, dir.path());
        const double bare = settledPeakMiB(QStringLiteral(RENDO_BARE_WINDOW), {database}, dir.path());
        out << QStringLiteral("idle memory, %1: program %2 MiB vs bare Qt table window %3 MiB → ratio %4 "
                              "(target ≤ 1.5)\n")
                   .arg(catalogue > 0 ? QStringLiteral("%1 catalogue rows").arg(catalogue)
                                      : QStringLiteral("empty installation"))
                   .arg(ours, 0, 'f', 1)
                   .arg(bare, 0, 'f', 1)
                   .arg(ours / bare, 0, 'f', 2);
        out.flush();
    }
}
