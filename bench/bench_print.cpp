// The PDF and the XLSX of a long register: time and peak memory, whether the PDF's memory grows with the page
// count, and the spreadsheet against the PDF of the same rows.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "dbgrid.h"
#include "ffdb.h"
#include "gridreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace
{

// Times the export of a contractor register and measures its memory, each run in a fresh process
// so that one run's peak does not carry into the next. benchPrint and benchPdfAgainstLibreOffice
// first fill SQLite files, then measure starts this same executable with a --measure switch.
// measureReport does the export in that process and prints two numbers, which measure reads back
// from its standard output. The ending of the output name picks the format on both sides of that
// pipe. The report is built from medians of three runs.
void writeContractors(const QString& file, int rows)
{
    Connection connection(QStringLiteral("write"), Connection::Schema::Documents);
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    connection.connect();
    // The recursion counts from 1 to the wanted number of rows. KOD stays three digits long
    // because 100 + i % 900 runs from 100 to 999: row 1 gets 90-101, row 900 gets 90-100. The
    // insert adds to what the table holds, so a file is filled once; a second fill would break the
    // row count that measureReport checks.
    connection.exec(
        QStringLiteral("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO kontrahenci (NAZWA, ULICA, KOD, MIASTO, NUP, TELEFON) SELECT "
                       "'Przedsiębiorstwo Handlowo-Usługowe „Łąka” nr ' || i, 'ul. Żółkiewskiego ' || i, "
                       "'90-' || (100 + i % 900), 'Łódź', '725-' || (1000000 + i), '+48 42 ' || (6000000 + i) "
                       "FROM n; COMMIT;")
            .arg(rows));
}

// One run's result. ms covers the writing of the file alone, not the start of the process or the
// reading of the register; bytes is the size of the written file.
struct Figures {
    double ms = 0, peakMiB = 0;
    qint64 bytes = 0;
};

// Runs one export in a child process and waits for it. The returned ms is the child's own timing
// of the writing, while processMs, when given, receives the wall time from before the start to the
// end of the process. An output that does not end in .xlsx goes under --measure-pdf, a .csv too,
// since measureReport looks at the ending again.
Figures measure(const QString& file, int rows, const QString& out, double* processMs = nullptr)
{
    QProcess process;
    QElapsedTimer whole;
    whole.start();
    process.start(
        QCoreApplication::applicationFilePath(),
        {out.endsWith(QLatin1String(".xlsx")) ? QStringLiteral("--measure-xlsx") : QStringLiteral("--measure-pdf"),
         file, QString::number(rows), out});
    // -1 waits without a time limit; a long register may take as long as it needs.
    process.waitForFinished(-1);
    if (processMs)
        *processMs = double(whole.nsecsElapsed()) / 1e6;
    // The child prints one line such as "812.4 35.2", milliseconds first and MiB second. A child
    // that printed nothing gives 0 for both.
    const QList<QByteArray> f = process.readAllStandardOutput().trimmed().split(' ');
    return {f.value(0).toDouble(), f.value(1).toDouble(), QFileInfo(out).size()};
}

// LibreOffice's whole process (headless, a profile of its own made beforehand) converting the CSV of the same rows,
// as "Eksportuj CSV…" writes them, to a PDF; in milliseconds, or -1 when it made none.
double libreOffice(const QString& csv, const QString& folder)
{
    // soffice names its result after the input, kontrahenci-500.csv becoming kontrahenci-500.pdf.
    // The old one is removed first, so that finding the file afterwards proves this run made it.
    const QString pdf = QFileInfo(csv).completeBaseName() + QStringLiteral(".pdf");
    QFile::remove(QDir(folder).filePath(pdf));
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/lo-profile"),
                   QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:59,34,76,1"),
                   QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), folder, csv});
    // Ten minutes at most; whether the PDF exists then decides between the time and -1.
    if (!process.waitForFinished(600000))
        process.kill();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return QFileInfo::exists(QDir(folder).filePath(pdf)) ? ms : -1;
}

} // namespace

// In a process of its own (rendo_bench --measure-pdf|--measure-xlsx FILE ROWS OUT): the register read, shown in a
// grid, and written as a PDF or a spreadsheet; prints the milliseconds and the peak resident growth in MiB.
int measureReport(const QString& file, int rows, const QString& out)
{
    Connection connection(QStringLiteral("measure"));
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    connection.connect();
    Dataset dataset(connection, QStringLiteral("adkontr"), QStringLiteral("select * from kontrahenci"), false);
    dataset.open();
    DataSource source(dataset);
    DBGrid grid(QStringLiteral("DBGrid3"));
    grid.bind(source, {{QStringLiteral("NAZWA"), QStringLiteral("NAZWA"), 260},
                       {QStringLiteral("ULICA"), QStringLiteral("ULICA"), 160},
                       {QStringLiteral("KOD"), QStringLiteral("KOD"), 60},
                       {QStringLiteral("MIASTO"), QStringLiteral("MIASTO"), 100},
                       {QStringLiteral("NUP"), QStringLiteral("NIP"), 100},
                       {QStringLiteral("TELEFON"), QStringLiteral("TELEFON"), 110}});
    GridReport report(grid, QStringLiteral("Kontrahenci"));
    // Leaves before anything is printed when the register does not hold the expected rows, so no
    // figures are reported for a different amount of work.
    if (report.rowCount() != rows)
        return 1;
    QElapsedTimer timer;
    double ms = 0;
    // The register is already loaded and bound to the grid here, so the time holds the writing
    // alone. The timer starts inside the callback, which keeps any work peakGrowthMiB does around
    // it out of the milliseconds.
    const double peak = peakGrowthMiB([&] {
        timer.start();
        if (out.endsWith(QLatin1String(".xlsx")))
            report.writeXlsx(out);
        else if (out.endsWith(QLatin1String(".csv")))
            report.writeCsv(out);
        else
            report.writePdf(out);
        ms = double(timer.nsecsElapsed()) / 1e6;
    });
    // measure splits this line at the space and takes the values by position, so order and
    // separator must stay as they are.
    QTextStream(stdout) << ms << ' ' << peak << '\n';
    return 0;
}

void benchPrint(QTextStream& out, const QString& folder, int rows)
{
    // Needs at least 10 rows, and a multiple of ten for the "10×" line below to be exact: 20000
    // rows are compared with 2000.
    const int small = rows / 10;
    const QString many = folder + QStringLiteral("/kontrahenci-%1.db").arg(rows);
    const QString few = folder + QStringLiteral("/kontrahenci-%1.db").arg(small);
    writeContractors(many, rows);
    writeContractors(few, small);
    // Alternated in fresh processes, three each; the medians are reported.
    std::vector<Figures> a, b, x;
    // a collects the PDFs of the small register, b those of the large one and x the spreadsheets
    // of the large one.
    for (int i = 0; i < 3; ++i) {
        a.push_back(measure(few, small, folder + QStringLiteral("/few.pdf")));
        b.push_back(measure(many, rows, folder + QStringLiteral("/many.pdf")));
        x.push_back(measure(many, rows, folder + QStringLiteral("/many.xlsx")));
    }
    // Takes the vector by value, so sorting leaves the callers' order alone and back() below is
    // still the last run. Each field is sorted separately, so the median time and the median peak
    // may come from different runs. With three runs the index is 1.
    const auto median = [](std::vector<Figures> v, double Figures::*field) {
        std::sort(v.begin(), v.end(), [&](const Figures& p, const Figures& q) { return p.*field < q.*field; });
        return v[v.size() / 2].*field;
    };
    const double fewMs = median(a, &Figures::ms), manyMs = median(b, &Figures::ms);
    const double fewPeak = median(a, &Figures::peakMiB), manyPeak = median(b, &Figures::peakMiB);
    const double xlsxMs = median(x, &Figures::ms), xlsxPeak = median(x, &Figures::peakMiB);
    out << QStringLiteral("PDF of %1 rows: %2 ms, peak resident growth %3 MiB, %4 KiB file\n")
               .arg(rows)
               .arg(manyMs, 0, 'f', 0)
               .arg(manyPeak, 0, 'f', 1)
               .arg(b.back().bytes / 1024);
    out << QStringLiteral("PDF of %1 rows: %2 ms, peak resident growth %3 MiB, %4 KiB file\n")
               .arg(small)
               .arg(fewMs, 0, 'f', 0)
               .arg(fewPeak, 0, 'f', 1)
               .arg(a.back().bytes / 1024);
    // For example, 20000 rows in 4000 ms and 2000 rows in 400 ms both cost 0.2 ms a row, a ratio
    // of 1; a higher one means the cost of a row rises with the length.
    out << QStringLiteral("  time per row, %1 vs %2 rows → ratio %3 (linear: 1)\n")
               .arg(rows)
               .arg(small)
               .arg((manyMs / rows) / (fewMs / small), 0, 'f', 2);
    out << QStringLiteral("  peak growth with 10× the pages: +%1 MiB (target: no more than one page's worth)\n")
               .arg(manyPeak - fewPeak, 0, 'f', 1);
    out << QStringLiteral("XLSX of %1 rows: %2 ms, peak resident growth %3 MiB, %4 KiB file (target ≤ 16 MiB)%5\n")
               .arg(rows)
               .arg(xlsxMs, 0, 'f', 0)
               .arg(xlsxPeak, 0, 'f', 1)
               .arg(x.back().bytes / 1024)
               .arg(verdict(xlsxPeak <= 16));
    out << QStringLiteral("  XLSX vs PDF of the same %1 rows, for information: %2 ms vs %3 ms → ratio %4\n")
               .arg(rows)
               .arg(xlsxMs, 0, 'f', 0)
               .arg(manyMs, 0, 'f', 0)
               .arg(xlsxMs / manyMs, 0, 'f', 2);
    out.flush();
}

// Like for like: the program's whole process (started, the register read into a grid, the PDF written) against
// LibreOffice's whole process converting the CSV of the same rows to a PDF, alternated, three each.
void benchPdfAgainstLibreOffice(QTextStream& out, const QString& folder, int rows)
{
    // A name apart from benchPrint's files, because writeContractors inserts and would add to a
    // register already filled.
    const QString db = folder + QStringLiteral("/kontrahenci-lo-%1.db").arg(rows);
    const QString csv = folder + QStringLiteral("/kontrahenci-%1.csv").arg(rows);
    writeContractors(db, rows);
    // Only the CSV is wanted here, as LibreOffice's input; the figures are dropped.
    measure(db, rows, csv);
    if (libreOffice(csv, folder) < 0) { // the first run makes LibreOffice's profile
        out << QStringLiteral("PDF of %1 rows against LibreOffice: soffice made no PDF (libreoffice-calc-nogui "
                              "installed?) (target ≤ 0.5) MISSED\n")
                   .arg(rows);
        return;
    }
    std::vector<double> ours, theirs;
    for (int i = 0; i < 3; ++i) {
        double ms = 0;
        // The program writes to ours-N.pdf, as libreOffice deletes and recreates the PDF named
        // after the CSV. The whole process time is taken, to match what is timed for soffice.
        measure(db, rows, folder + QStringLiteral("/ours-%1.pdf").arg(rows), &ms);
        ours.push_back(ms);
        theirs.push_back(libreOffice(csv, folder));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    printRatio(out,
               QStringLiteral("PDF of %1 rows, the whole process: program vs LibreOffice headless converting the "
                              "same rows' CSV")
                   .arg(rows),
               ours[1], theirs[1], 0.5);
}
