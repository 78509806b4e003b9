// The PDF of a long register: time and peak memory, and whether the memory grows with the page count.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "dbgrid.h"
#include "ffdb.h"
#include "gridreport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace
{

void writeContractors(const QString& file, int rows)
{
    Connection connection(QStringLiteral("write"), Connection::Schema::Documents);
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    connection.connect();
    connection.exec(QStringLiteral(
                        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO kontrahenci (NAZWA, ULICA, KOD, MIASTO, NUP, TELEFON) SELECT "
                        "'Przedsiębiorstwo Handlowo-Usługowe „Łąka” nr ' || i, 'ul. Żółkiewskiego ' || i, "
                        "'90-' || (100 + i % 900), 'Łódź', '725-' || (1000000 + i), '+48 42 ' || (6000000 + i) "
                        "FROM n; COMMIT;")
                        .arg(rows));
}

struct Figures {
    double ms = 0, peakMiB = 0;
    qint64 bytes = 0;
};

Figures measure(const QString& file, int rows, const QString& pdf)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--measure-pdf"), file, QString::number(rows), pdf});
    process.waitForFinished(-1);
    const QList<QByteArray> f = process.readAllStandardOutput().trimmed().split(' ');
    return {f.value(0).toDouble(), f.value(1).toDouble(), QFileInfo(pdf).size()};
}

} // namespace

// In a process of its own (rendo_bench --measure-pdf FILE ROWS PDF): the register read, shown in a grid, and
// written as a PDF; prints the milliseconds and the peak resident growth in MiB.
int measurePdf(const QString& file, int rows, const QString& pdf)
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
    if (report.rowCount() != rows)
        return 1;
    QElapsedTimer timer;
    double ms = 0;
    const double peak = peakGrowthMiB([&] {
        timer.start();
        report.writePdf(pdf);
        ms = double(timer.nsecsElapsed()) / 1e6;
    });
    QTextStream(stdout) << ms << ' ' << peak << '\n';
    return 0;
}

void benchPrint(QTextStream& out, const QString& folder, int rows)
{
    const int small = rows / 10;
    const QString many = folder + QStringLiteral("/kontrahenci-%1.db").arg(rows);
    const QString few = folder + QStringLiteral("/kontrahenci-%1.db").arg(small);
    writeContractors(many, rows);
    writeContractors(few, small);
    // Alternated, three each; the medians are reported.
    std::vector<Figures> a, b;
    for (int i = 0; i < 3; ++i) {
        a.push_back(measure(few, small, folder + QStringLiteral("/few.pdf")));
        b.push_back(measure(many, rows, folder + QStringLiteral("/many.pdf")));
    }
    const auto median = [](std::vector<Figures> v, double Figures::*field) {
        std::sort(v.begin(), v.end(), [&](const Figures& x, const Figures& y) { return x.*field < y.*field; });
        return v[v.size() / 2].*field;
    };
    const double fewMs = median(a, &Figures::ms), manyMs = median(b, &Figures::ms);
    const double fewPeak = median(a, &Figures::peakMiB), manyPeak = median(b, &Figures::peakMiB);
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
    out << QStringLiteral("  time per row, %1 vs %2 rows → ratio %3 (linear: 1)\n")
               .arg(rows)
               .arg(small)
               .arg((manyMs / rows) / (fewMs / small), 0, 'f', 2);
    out << QStringLiteral("  peak growth with 10× the pages: +%1 MiB (target: no more than one page's worth)\n")
               .arg(manyPeak - fewPeak, 0, 'f', 1);
    out.flush();
}
