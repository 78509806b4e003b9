// Side-by-side measurements of the data layer against SQLite itself. Prints ratios; never asserts.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "generator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace
{

// The baseline: a bare loop over the same query with the C API, copying each row into memory.
size_t bareRead(sqlite3* db)
{
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select rowid, * from dokumenty", -1, &stmt, nullptr);
    // Column 0 is the rowid; 1 and 2 are the table's first two columns. Each text is copied
    // because SQLite's pointers hold only until the next step.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                          reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    sqlite3_finalize(stmt);
    return rows.size();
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

// Writes a fresh catalogue, then times the dataset against plain SQLite on the same connection,
// first for reading all rows, then for filtering them. The memory figures come from a child
// process running measureOpen on the same file.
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
    const auto [filter, like] = sideBySide(
        [&] {
            dataset.setFiltered(false);
            dataset.setFilter(QStringLiteral("LOWER(patch) like '%umowy%'"));
            dataset.setFiltered(true);
            filtered = dataset.recordCount();
        },
        [&] { counted = sqliteLikeCount(db); });
    printRatio(out, QStringLiteral("category filter (%1 of %2 rows) vs SQLite like count").arg(filtered).arg(rows),
               filter, like, 1.0);
    if (filtered != counted)
        out << "  note: SQLite counted " << counted << " rows\n";

    const double raw = double(rawBytes(db));
    QProcess measure;
    // The program starts itself again; -1 waits without a time limit, however long the reading
    // takes.
    measure.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-open"), file});
    measure.waitForFinished(-1);
    const QList<QByteArray> figures = measure.readAllStandardOutput().trimmed().split(' ');
    // Signed, as the resident size can also shrink.
    const double growth = double(figures.value(0).toLongLong()), storage = double(figures.value(1).toLongLong());
    out << QStringLiteral("memory, raw data %1 MiB:\n").arg(raw / 1048576.0, 0, 'f', 1);
    // With 20 MiB of raw text, 50 MiB of storage gives 2.50 and meets the target, 70 MiB gives
    // 3.50 and does not.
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
