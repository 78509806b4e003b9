// Side-by-side measurements of the data layer against SQLite itself. Prints ratios; never asserts.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace
{

// The baseline: a bare loop over the same query with the C API, keeping the rows as the dataset keeps them (like
// for like): each row's key, a cell per column (its offset and length) and every text in one arena.
size_t bareRead(sqlite3* db)
{
    std::vector<int64_t> keys;
    std::vector<uint64_t> cells;
    std::string arena;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select rowid, * from dokumenty", -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        keys.push_back(sqlite3_column_int64(stmt, 0));
        for (int c = 1; c < columns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const auto length = static_cast<size_t>(sqlite3_column_bytes(stmt, c));
            cells.push_back((static_cast<uint64_t>(arena.size()) << 32) | length);
            arena.append(text ? text : "", length);
        }
    }
    sqlite3_finalize(stmt);
    return keys.size();
}

// Lets SQLite do the filter's work in its own engine, for benchDataLayer to set beside the
// dataset's. A count(*) without grouping gives exactly one row, so a single step is enough.
// SQLite's like ignores the case of ASCII letters, so no lower() is needed here.
int sqliteLikeCount(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from dokumenty where patch like '%umowy%'", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

// Adds up the bytes of both text columns, the measure the memory ratios are taken against. The
// cast to blob matters: length() of a text counts characters, of a blob bytes, so in UTF-8 "łódź"
// counts 7 and not 4.
size_t rawBytes(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select sum(length(cast(nazwa as blob)) + length(cast(patch as blob))) from dokumenty", -1,
                       &stmt, nullptr);
    sqlite3_step(stmt);
    const auto n = static_cast<size_t>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return n;
}

} // namespace

// Run in a process of its own (rendo_bench --measure-open FILE): prints how far the resident size grew, as a
// signed number of bytes, while a fresh dataset read the catalogue. A process that ran other benchmarks first
// would reuse their freed memory and show too little.
int measureOpen(const QString& file)
{
    Connection connection(QStringLiteral("measure"));
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    connection.connect();
    Dataset dataset(connection, QStringLiteral("addok"), QStringLiteral("select * from dokumenty"), false);
    // Taken after connecting and building the dataset, so that only open() counts.
    const auto before = static_cast<qint64>(residentBytes());
    dataset.open();
    const auto after = static_cast<qint64>(residentBytes());
    // benchDataLayer splits this line at the space: growth first, then storage. Nothing else may
    // be printed to standard output.
    QTextStream(stdout) << (after - before) << ' ' << dataset.storageBytes() << '\n';
    return 0;
}

void benchDataLayer(QTextStream& out, const QString& folder, int rows)
{
    const QString file = folder + QStringLiteral("/halvik.db");
    writeCatalogue(file, rows);
    Connection connection(QStringLiteral("bench"));
    connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
    connection.connect();
    sqlite3* db = connection.handle();

    Dataset dataset(connection, QStringLiteral("addok"), QStringLiteral("select * from dokumenty"), false);
    const auto [ours, bare] = sideBySide(
        [&] {
            dataset.close();
            dataset.open();
        },
        [&] { bareRead(db); });
    printRatio(out, QStringLiteral("open %1 rows: dataset vs bare C API loop").arg(rows), ours, bare, 2.0);

    int filtered = 0, counted = 0;
    // The first filter after a reading folds the column it searches; the next ones find it folded.
    {
        std::vector<double> first, likes;
        for (int i = 0; i < 5; ++i) {
            dataset.close();
            dataset.setFiltered(false);
            dataset.open();
            QElapsedTimer timer;
            timer.start();
            dataset.setFilter(QStringLiteral("LOWER(patch) like '%umowy%'"));
            dataset.setFiltered(true);
            filtered = dataset.recordCount();
            first.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            counted = sqliteLikeCount(db);
            likes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(first.begin(), first.end());
        std::sort(likes.begin(), likes.end());
        printRatio(out,
                   QStringLiteral("first category filter after a reading (%1 of %2 rows, the column folded) vs SQLite "
                                  "like count")
                       .arg(filtered)
                       .arg(rows),
                   first[2], likes[2], 2.0);
    }
    const auto [filter, like] = sideBySide(
        [&] {
            dataset.setFiltered(false);
            dataset.setFilter(QStringLiteral("LOWER(patch) like '%umowy%'"));
            dataset.setFiltered(true);
            filtered = dataset.recordCount();
        },
        [&] { counted = sqliteLikeCount(db); });
    printRatio(out,
               QStringLiteral("category filter again (%1 of %2 rows, the column found folded) vs SQLite like count")
                   .arg(filtered)
                   .arg(rows),
               filter, like, 1.0);
    if (filtered != counted)
        out << "  note: SQLite counted " << counted << " rows\n";

    const double raw = double(rawBytes(db));
    QProcess measure;
    measure.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-open"), file});
    measure.waitForFinished(-1);
    const QList<QByteArray> figures = measure.readAllStandardOutput().trimmed().split(' ');
    const double growth = double(figures.value(0).toLongLong()), storage = double(figures.value(1).toLongLong());
    out << QStringLiteral("memory, raw data %1 MiB:\n").arg(raw / 1048576.0, 0, 'f', 1);
    out << QStringLiteral("  dataset storage %1 MiB → ratio %2 (target ≤ 3)%3\n")
               .arg(storage / 1048576.0, 0, 'f', 1)
               .arg(storage / raw, 0, 'f', 2)
               .arg(verdict(storage / raw <= 3));
    out << QStringLiteral("  resident growth of a fresh process %1 MiB → ratio %2 (target ≤ 3)%3\n")
               .arg(growth / 1048576.0, 0, 'f', 1)
               .arg(growth / raw, 0, 'f', 2)
               .arg(verdict(growth / raw <= 3));
    out.flush();
}
