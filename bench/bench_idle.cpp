// Peak resident size of the program started offscreen, against a bare Qt table window over the same file; and
// where the program's resident memory lies beside the bare window's, mapping by mapping.
#include "bench.h"
#include "generator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace
{

struct Settled {
    double peak = 0;              // MiB
    double resident = 0;          // MiB
    QMap<QString, double> mapped; // resident MiB by mapping: a file's name, or [heap], [anon], [stack]…
};

// The resident size of each mapping of a process, summed by what is mapped.
QMap<QString, double> residentByMapping(qint64 pid)
{
    QMap<QString, double> mapped;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return mapped;
    QString name;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields[0].endsWith(':')) { // "start-end perms offset device inode [path]" opens a mapping
            name = fields.size() < 6           ? QStringLiteral("[anon]")
                   : fields[5].startsWith('[') ? QString::fromUtf8(fields[5])
                                               : QFileInfo(QString::fromUtf8(fields.mid(5).join(' '))).fileName();
            continue;
        }
        if (line.startsWith("Rss:"))
            mapped[name] += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return mapped;
}

// Starts a program offscreen in a folder, lets it settle and measures it.
Settled settle(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForStarted();
    p.waitForFinished(5000); // still running: it has shown its window and gone idle
    Settled s;
    QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                s.peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (line.startsWith("VmRSS:"))
                s.resident = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    s.mapped = residentByMapping(p.processId());
    p.kill();
    p.waitForFinished();
    return s;
}

// The mappings in which the program holds more (or less) than the bare window, largest difference first.
void printMappings(QTextStream& out, const Settled& ours, const Settled& bare)
{
    QList<QString> names = ours.mapped.keys();
    for (const QString& name : bare.mapped.keys())
        if (!ours.mapped.contains(name))
            names << name;
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return ours.mapped.value(a) - bare.mapped.value(a) > ours.mapped.value(b) - bare.mapped.value(b);
    });
    out << QStringLiteral("  resident by mapping, MiB (program, bare window, difference), differences of 0.1 "
                          "MiB or more:\n");
    double rest = 0;
    for (const QString& name : names) {
        const double a = ours.mapped.value(name), b = bare.mapped.value(name);
        if (std::abs(a - b) < 0.1) {
            rest += a - b;
            continue;
        }
        out << QStringLiteral("    %1 %2 %3 %4\n")
                   .arg(name, -34)
                   .arg(a, 6, 'f', 1)
                   .arg(b, 6, 'f', 1)
                   .arg(a - b, 6, 'f', 1);
    }
    out << QStringLiteral("    %1 %2\n").arg(QStringLiteral("smaller differences together"), -48).arg(rest, 6, 'f', 1);
    out << QStringLiteral("    %1 %2 %3 %4\n")
               .arg(QStringLiteral("resident now"), -34)
               .arg(ours.resident, 6, 'f', 1)
               .arg(bare.resident, 6, 'f', 1)
               .arg(ours.resident - bare.resident, 6, 'f', 1);
    out << QStringLiteral("    %1 %2 %3 %4\n")
               .arg(QStringLiteral("peak above resident now"), -34)
               .arg(ours.peak - ours.resident, 6, 'f', 1)
               .arg(bare.peak - bare.resident, 6, 'f', 1)
               .arg((ours.peak - ours.resident) - (bare.peak - bare.resident), 6, 'f', 1);
}

} // namespace

QString installProgram(const QString& folder)
{
    const QString program = QDir(folder).filePath(QStringLiteral("Rendo2"));
    QFile::copy(QStringLiteral(RENDO_PROGRAM), program);
    QFile::copy(QStringLiteral(RENDO_BROWSER_PLUGIN), QDir(folder).filePath(QStringLiteral("librendo_browser.so")));
    return program;
}

void benchIdleMemory(QTextStream& out, int rows)
{
    for (const int catalogue : {0, rows}) {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("halvik.db"));
        if (catalogue > 0)
            writeCatalogue(database, catalogue);
        const Settled ours = settle(installProgram(dir.path()), {}, dir.path());
        const Settled bare = settle(QStringLiteral(RENDO_BARE_WINDOW), {database}, dir.path());
        const double target = catalogue > 0 ? 1.5 : 1.3;
        out << QStringLiteral("idle memory, %1: program %2 MiB vs bare Qt table window %3 MiB → ratio %4 "
                              "(target ≤ %5)%6\n")
                   .arg(catalogue > 0 ? QStringLiteral("%1 catalogue rows").arg(catalogue)
                                      : QStringLiteral("empty installation"))
                   .arg(ours.peak, 0, 'f', 1)
                   .arg(bare.peak, 0, 'f', 1)
                   .arg(ours.peak / bare.peak, 0, 'f', 2)
                   .arg(target)
                   .arg(verdict(ours.peak / bare.peak <= target));
        if (catalogue == 0)
            printMappings(out, ours, bare);
        out.flush();
    }
}
