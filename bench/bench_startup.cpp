// Start-up time: from the start of the process to the first paint of its main window in its working state, the
// program against a bare Qt table window over the same catalogue, both offscreen, each time in a fresh process.
// A probe preloaded into both (firstpaint.cpp) reads the clock at that paint.
#include "bench.h"
#include "generator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <ctime>

namespace
{

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Paint {
    double first = -1;   // ms from the start to the window's first paint
    double working = -1; // ms to its first paint in the working state
};

// ready names the item view whose rows mark the working state; empty: the first paint is it.
Paint timeToPaint(const QString& program, const QStringList& args, const QString& folder, const QString& ready)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(RENDO_FIRSTPAINT));
    if (ready.isEmpty())
        env.remove(QStringLiteral("RENDO_FIRSTPAINT_READY"));
    else
        env.insert(QStringLiteral("RENDO_FIRSTPAINT_READY"), ready);
    p.setProcessEnvironment(env);
    const qint64 start = monotonicNs();
    p.start(program, args);
    Paint paint;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return paint;
    }
    const QList<QByteArray> times = p.readAllStandardOutput().trimmed().split('\n').constLast().split(' ');
    if (times.size() == 2) {
        paint.first = double(times[0].toLongLong() - start) / 1e6;
        paint.working = double(times[1].toLongLong() - start) / 1e6;
    }
    return paint;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

void benchStartUp(QTextStream& out, int rows, int treeLines)
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("halvik.db"));
    writeCatalogue(database, rows);
    writeCategoryTree(dir.filePath(QStringLiteral("tree.txt")), treeLines);
    const QString program = installProgram(dir.path());
    const QString tree = QStringLiteral("TreeView2"); // filled by the last step of the start-up
    // Once each unmeasured: the first start lays out the installation's other files, and reads the libraries.
    timeToPaint(program, {}, dir.path(), tree);
    timeToPaint(QStringLiteral(RENDO_BARE_WINDOW), {database}, dir.path(), {});
    std::vector<double> ours, oursFirst, bare;
    for (int i = 0; i < 5; ++i) {
        const Paint a = timeToPaint(program, {}, dir.path(), tree);
        const Paint b = timeToPaint(QStringLiteral(RENDO_BARE_WINDOW), {database}, dir.path(), {});
        ours.push_back(a.working);
        oursFirst.push_back(a.first);
        bare.push_back(b.working);
    }
    auto list = [](const std::vector<double>& v) {
        QStringList s;
        for (double x : v)
            s << QString::number(x, 'f', 0);
        return s.join(QStringLiteral(", "));
    };
    out << QStringLiteral("start-up to the first paint of the working window, %1 catalogue rows and a %2-line "
                          "tree: program %3 ms vs bare Qt table window %4 ms → ratio %5 (target ≤ 1.2)%6\n")
               .arg(rows)
               .arg(treeLines)
               .arg(median(ours), 0, 'f', 0)
               .arg(median(bare), 0, 'f', 0)
               .arg(median(ours) / median(bare), 0, 'f', 2)
               .arg(verdict(median(ours) / median(bare) <= 1.2));
    out << QStringLiteral("  five fresh processes each, ms: program %1; bare window %2; the program's very first "
                          "paint (before its start-up steps end) %3\n")
               .arg(list(ours), list(bare), list(oursFirst));
    out.flush();
}

// The registers filled: the program reads every register once and shows its window, what "Terminy" needs counted
// after that; the baseline reads the same tables whole, each into a Qt model of its own, and shows one of them.
void benchStartUpRegisters(QTextStream& out)
{
    const auto run = [](RegisterSizes sizes, std::vector<double>* bareTimes) {
        QTemporaryDir dir;
        writeRegisters(dir.path(), sizes);
        writeCategoryTree(dir.filePath(QStringLiteral("tree.txt")), 100);
        const QString program = installProgram(dir.path());
        const QStringList files{dir.filePath(QStringLiteral("halvik.db")), dir.filePath(QStringLiteral("auta.db"))};
        const QString tree = QStringLiteral("TreeView2");
        // Unmeasured first: the program makes its other files (the counter's, the declarations', the history's).
        timeToPaint(program, {}, dir.path(), tree);
        std::vector<double> ours;
        for (int i = 0; i < 5; ++i) {
            ours.push_back(timeToPaint(program, {}, dir.path(), tree).working);
            if (bareTimes)
                bareTimes->push_back(timeToPaint(QStringLiteral(RENDO_BARE_WINDOW),
                                                 QStringList{QStringLiteral("--all")} + files, dir.path(), {})
                                         .working);
        }
        return ours;
    };
    {
        std::vector<double> bare;
        const std::vector<double> ours = run({100000, 100000}, &bare);
        const double ratio = median(ours) / median(bare);
        out << QStringLiteral("start-up to the first paint of the working window, 100000 rows in every register "
                              "(employees and personnel files too): program %1 ms vs bare Qt table window reading the "
                              "same tables %2 ms → ratio %3 (target ≤ 1.5)%4\n")
                   .arg(median(ours), 0, 'f', 0)
                   .arg(median(bare), 0, 'f', 0)
                   .arg(ratio, 0, 'f', 2)
                   .arg(verdict(ratio <= 1.5));
        out.flush();
    }
    // The staff alone grows: the other registers keep a thousand rows.
    double previous = 0;
    int previousStaff = 0;
    for (const int staff : {1000, 10000, 100000}) {
        const double ms = median(run({staff, 1000}, nullptr));
        if (previous > 0) {
            const double growth = ms / previous;
            out << QStringLiteral("start-up with %1 employees and personnel files vs with %2: %3 ms vs %4 ms → "
                                  "ratio %5 (target ≤ 12)%6\n")
                       .arg(staff)
                       .arg(previousStaff)
                       .arg(ms, 0, 'f', 0)
                       .arg(previous, 0, 'f', 0)
                       .arg(growth, 0, 'f', 2)
                       .arg(verdict(growth <= 12));
            out.flush();
        }
        previous = ms;
        previousStaff = staff;
    }
}
