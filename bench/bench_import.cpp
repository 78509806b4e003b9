// The contractor import — the file read (encoding and separator found), checked and written in one transaction —
// against Python reading the same file with its csv module and inserting it with sqlite3 in one transaction; each
// in a fresh process, alternated, time and peak memory growth, the growth also against the file's size.
#include "bench.h"
#include "connection.h"
#include "contractorcsv.h"
#include "contractorimport.h"
#include "error.h"
#include "schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <sqlite3.h>

namespace
{

// As "Eksportuj CSV…" writes a register, every column filled in and a name that needs its quotes.
void writeFile(const QString& path, int rows)
{
    // The name holds a semicolon inside its quotes, so a reader that splits on every separator
    // would get too many columns. REGON and FAX are left empty in each row.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(
        contractorsCsv(rows, "NAZWA;ULICA;KOD;MIASTO;NIP;REGON;TELEFON;FAX;BANK;NRRACH",
                       QStringLiteral("\"Przedsiębiorstwo Handlowo-Usługowe „Łąka”; oddział %1\";ul. Żółkiewskiego %1;"
                                      "90-%2;Łódź;%3;;+48 42 %4;;Bank Pekao S.A.;61 1090 1014 0000 0712 1981 2874")));
}

// Starts each run from an empty register: the old file is removed and connecting creates a new one
// with the kontrahenci table, which the Python script inserts into without creating it. The
// connection is closed on return, before the measured process opens the file.
void makeDatabase(const QString& path)
{
    QFile::remove(path);
    Connection c(QStringLiteral("bench"), Connection::Schema::Documents);
    c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + path});
    c.connect();
}

// Writing 5 to clear_refs resets the kernel's peak resident size, so VmHWM minus the earlier VmRSS
// is the growth of the work alone, without the interpreter and its modules. The slice rows[1:]
// leaves out the header, and the connection's with block commits all the rows as one transaction.
// The two printed numbers are what run() parses.
const char* const python = R"(
import csv, sqlite3, sys, time
def field(name):
    for line in open('/proc/self/status'):
        if line.startswith(name):
            return int(line.split()[1]) * 1024
path, db = sys.argv[1], sys.argv[2]
with open('/proc/self/clear_refs', 'w') as f:
    f.write('5')
before = field('VmRSS:')
start = time.perf_counter()
with open(path, newline='', encoding='utf-8-sig') as f:
    rows = list(csv.reader(f, delimiter=';'))
con = sqlite3.connect(db)
with con:
    con.executemany('INSERT INTO kontrahenci (NAZWA, ULICA, KOD, MIASTO, NUP, REGON, TELEFON, FAX, BANK, NRRACH) '
                    'VALUES (?,?,?,?,?,?,?,?,?,?)', rows[1:])
con.close()
ms = (time.perf_counter() - start) * 1000
print(ms, (field('VmHWM:') - before) / 1048576)
)";

// Reading alone: the rows of the file one after another, none kept.
const char* const pythonRead = R"(
import csv, sys, time
def field(name):
    for line in open('/proc/self/status'):
        if line.startswith(name):
            return int(line.split()[1]) * 1024
with open('/proc/self/clear_refs', 'w') as f:
    f.write('5')
before = field('VmRSS:')
start = time.perf_counter()
rows = 0
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f, delimiter=';'):
        rows += 1
ms = (time.perf_counter() - start) * 1000
print(ms, (field('VmHWM:') - before) / 1048576, rows - 1)
)";

struct Figures {
    double ms = 0, peakMiB = 0;
    // Rows counted in the database after an import, or the number the program printed when it only
    // read.
    int rows = 0;
};

// Without a database the program prints the rows it read.
Figures run(const QString& program, const QStringList& arguments, const QString& db)
{
    // Done before the process starts, so creating the tables is in neither program's time.
    if (!db.isEmpty())
        makeDatabase(db);
    QProcess process;
    process.start(program, arguments);
    // Without -1 the wait would end after Qt's default of 30 seconds, and a long import would be
    // read before it had printed anything.
    process.waitForFinished(-1);
    // The output is one line, "ms peak" or "ms peak rows", split at the spaces. value() gives an
    // empty field for a missing one, which converts to 0.
    const QList<QByteArray> f = process.readAllStandardOutput().trimmed().split(' ');
    if (db.isEmpty())
        return {f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toInt()};
    // The stored rows are counted in the database itself, the same way for both programs, and not
    // taken from what they report.
    Connection c(QStringLiteral("count"));
    c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + db});
    c.connect();
    sqlite3_stmt* stmt = nullptr;
    // The count stays 0 if the query cannot be prepared or gives no row.
    Figures figures{f.value(0).toDouble(), f.value(1).toDouble(), 0};
    if (sqlite3_prepare_v2(c.handle(), "select count(*) from kontrahenci", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        figures.rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return figures;
}

// Takes the vector by value because it sorts it, and the member pointer chooses the figure, so the
// median time and the median peak may come from different runs. It needs at least one run; of four
// it takes the third smallest.
double median(std::vector<Figures> v, double Figures::*field)
{
    std::sort(v.begin(), v.end(), [&](const Figures& p, const Figures& q) { return p.*field < q.*field; });
    return v[v.size() / 2].*field;
}

} // namespace

// In a process of its own (rendo_bench --measure-import FILE DB): prints the milliseconds and the peak resident
// growth in MiB of the import without its window. With "-" for the database, the reading and the checks alone,
// and the rows read (-1: the file was refused).
int measureImport(const QString& file, const QString& db)
{
    if (db == QLatin1String("-")) {
        double ms = 0;
        int rows = 0;
        // The timer and the import object live inside the measured function, so its growth covers
        // all that the import allocates.
        const double peak = peakGrowthMiB([&] {
            QElapsedTimer timer;
            timer.start();
            ContractorImport import;
            try {
                import.load(file);
                import.setRegister({});
                rows = import.counts().rows;
            } catch (const Error&) { // refused: -1 rows
                rows = -1;
            }
            // Read while the import still exists, so freeing its memory is not part of the time.
            ms = double(timer.nsecsElapsed()) / 1e6;
        });
        // The same order as the Python reading script prints, since run() parses both alike.
        QTextStream(stdout) << ms << ' ' << peak << ' ' << rows << '\n';
        return 0;
    }
    Connection connection(QStringLiteral("measure"));
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + db});
    // Connected before the measurement begins, so opening the database counts neither in the time
    // nor in the growth.
    connection.connect();
    double ms = 0;
    const double peak = peakGrowthMiB([&] {
        QElapsedTimer timer;
        timer.start();
        ContractorImport import;
        import.load(file);
        import.setRegister({});
        import.store(connection, QString::fromLatin1(Tables::contractors));
        ms = double(timer.nsecsElapsed()) / 1e6;
    });
    QTextStream(stdout) << ms << ' ' << peak << '\n';
    return 0;
}

void benchImport(QTextStream& out, const QString& folder, int rows, int runs)
{
    const QString file = folder + QStringLiteral("/kontrahenci-import.csv");
    const QString script = folder + QStringLiteral("/import.py");
    writeFile(file, rows);
    // Taken now because the file is deleted before the figures are printed.
    const double fileMiB = double(QFileInfo(file).size()) / 1048576.0;
    {
        // The block closes the file at its end, which writes out the buffer before Python opens
        // the script.
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(python);
    }
    {
        QFile f(folder + QStringLiteral("/read.py"));
        f.open(QIODevice::WriteOnly);
        f.write(pythonRead);
    }
    std::vector<Figures> ours, theirs, oursRead, theirsRead;
    // Each round runs all four programs in turn, so a change in the machine's load touches every
    // series. Each gets a new process, because memory kept from an earlier run would hide the
    // growth.
    for (int i = 0; i < runs; ++i) {
        // The benchmark starts its own executable again, in the mode that ends up in
        // measureImport. An empty database name tells run() to take the row count from the output.
        oursRead.push_back(run(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--measure-import"), file, QStringLiteral("-")}, QString()));
        theirsRead.push_back(run(QStringLiteral("python3"), {folder + QStringLiteral("/read.py"), file}, QString()));
        // Each program writes to a database of its own, which run() makes anew every time.
        ours.push_back(run(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--measure-import"), file, folder + QStringLiteral("/ours.db")},
                           folder + QStringLiteral("/ours.db")));
        theirs.push_back(run(QStringLiteral("python3"), {script, file, folder + QStringLiteral("/python.db")},
                             folder + QStringLiteral("/python.db")));
    }
    QFile::remove(file);
    const double ms = median(ours, &Figures::ms), pyMs = median(theirs, &Figures::ms);
    const double peak = median(ours, &Figures::peakMiB), pyPeak = median(theirs, &Figures::peakMiB);
    out << QStringLiteral("Contractor import of %1 CSV rows, a file of %2 MiB (read, encoding and separator found, "
                          "NIP/REGON/NRB checked, one transaction): %3 rows stored; Python csv + sqlite3: %4 rows "
                          "stored; median of %5 runs each\n")
               .arg(rows)
               .arg(fileMiB, 0, 'f', 1)
               .arg(ours.back().rows)
               .arg(theirs.back().rows)
               .arg(runs);
    printRatio(out, QStringLiteral("  time"), ms, pyMs, 1);
    out << QStringLiteral("  peak resident growth: %1 MiB vs %2 MiB → ratio %3 (target ≤ 1)%4\n")
               .arg(peak, 0, 'f', 1)
               .arg(pyPeak, 0, 'f', 1)
               .arg(peak / pyPeak, 0, 'f', 2)
               .arg(verdict(peak <= pyPeak));
    // Measured against the CSV's size: a 20 MiB file and a growth of 30 MiB give 1.50×, within the
    // target of twice the file.
    out << QStringLiteral("  peak resident growth against the file's size: %1× (Python %2×) (target ≤ 2×)%3\n")
               .arg(peak / fileMiB, 0, 'f', 2)
               .arg(pyPeak / fileMiB, 0, 'f', 2)
               .arg(verdict(peak <= 2 * fileMiB));
    // These runs store nothing, so they show how much of the whole import's time goes into reading
    // and checking.
    const double readMs = median(oursRead, &Figures::ms), pyReadMs = median(theirsRead, &Figures::ms);
    const double readPeak = median(oursRead, &Figures::peakMiB), pyReadPeak = median(theirsRead, &Figures::peakMiB);
    out << QStringLiteral("  the reading alone (ours: encoding found, every row read and checked, none stored; "
                          "Python: csv.reader over the file): %1 rows vs %2 rows\n")
               .arg(oursRead.back().rows)
               .arg(theirsRead.back().rows);
    printRatio(out, QStringLiteral("  reading time"), readMs, pyReadMs, 0);
    // Printed for information, without a target or a verdict.
    out << QStringLiteral("  reading's peak resident growth: %1 MiB = %2× the file (Python %3 MiB = %4×)\n")
               .arg(readPeak, 0, 'f', 1)
               .arg(readPeak / fileMiB, 0, 'f', 2)
               .arg(pyReadPeak, 0, 'f', 1)
               .arg(pyReadPeak / fileMiB, 0, 'f', 2);
    out.flush();
}
