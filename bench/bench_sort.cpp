// A grid's first sort and its search line as the register grows (10,000 to 1,000,000 rows), against ICU making and
// ordering its own sort keys on one thread, and against a frame; with the memory each keeps beside the rows.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <numeric>
#include <string>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <vector>

namespace
{

// The baseline, like for like: the same rows' stored UTF-8 made UTF-16 a cell at a time, ICU's own key of each
// (Polish, case ignored, numbers by value, as the grid sets it), and the rows ordered by their keys as bytes.
double icuSortMs(const Dataset& rows, int column)
{
    // The clock covers opening the collator, making the keys, the ordering and the closing; the
    // vectors are freed after the return value is taken, so their release is not counted.
    QElapsedTimer timer;
    timer.start();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("pl", &status);
    // Secondary strength keeps accents apart but not case: „Łódź” and „łódź” get the same key,
    // „Lodz” another.
    ucol_setStrength(collator, UCOL_SECONDARY);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    const auto n = static_cast<size_t>(rows.recordCount());
    std::vector<std::string> keys(n);
    std::vector<UChar> text;
    for (size_t r = 0; r < n; ++r) {
        const std::string_view utf8 = rows.storedText(static_cast<int>(r), column).value_or(std::string_view());
        // UTF-16 never needs more units than UTF-8 has bytes („Łódź” is 7 bytes and 4 units), so
        // the byte count is room enough, and the one more leaves place for the terminator. The
        // buffer is kept across rows to spare allocations.
        text.resize(utf8.size() + 1);
        int32_t length = 0;
        // ICU calls do nothing when handed a status that already holds an error, so it is cleared
        // for each row.
        status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                             static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
        std::string& key = keys[r];
        key.resize(64);
        int32_t needed = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), 64);
        // The call returns the length the whole key needs, even when that is more than it was
        // given. A key of 90 bytes fails to fit the first 64, so the string grows to 90 and the
        // key is made again.
        if (needed > 64) {
            key.resize(static_cast<size_t>(needed));
            needed = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), needed);
        }
        // Cutting to the real length drops the unused tail of the 64 bytes, which would otherwise
        // be stored and compared as part of the key.
        key.resize(static_cast<size_t>(needed));
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Only the row numbers move, not the keys. Comparing std::string goes by unsigned byte value,
    // which is the order ICU's sort keys are made for.
    std::sort(order.begin(), order.end(),
              [&keys](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    ucol_close(collator);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

// Each size gets its own catalogue, written, measured and removed before the next, as the file
// name is shared. Five first sorts alternate with the ICU baseline; then one more model, sorted
// and shown in a view, is timed taking the focus and typing. Sizes must be above zero, since the
// memory figures are divided by them.
void benchSortAndSearch(QTextStream& out, const QString& folder, const std::vector<int>& sizes)
{
    for (const int rows : sizes) {
        const QString file = folder + QStringLiteral("/sort.db");
        writeCatalogue(file, rows);
        Connection connection(QStringLiteral("sort"));
        connection.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + file});
        connection.connect();
        Dataset dataset(connection, QStringLiteral("addok"), QStringLiteral("select * from dokumenty"), false);
        dataset.open();
        const double rowsBytes = double(dataset.storageBytes());

        // The first sort: a fresh grid each time, so that its keys are made.
        std::vector<double> ours, icu;
        double peak = 0;
        size_t sortBytes = 0, orderBytes = 0;
        for (int i = 0; i < 5; ++i) {
            auto model = std::make_unique<DatasetModel>(dataset);
            QElapsedTimer timer;
            timer.start();
            // The time spans the whole peakGrowthMiB call, so whatever its own measuring costs is
            // counted on the grid's side.
            const double growth = peakGrowthMiB([&] { model->sortBy(0, Qt::AscendingOrder); });
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);
            peak = std::max(peak, growth);
            // Both sizes must be read while the model lives. They keep the last round's value,
            // whereas the peak is the largest of the five.
            sortBytes = model->sortBytes();
            orderBytes = model->orderBytes();
            // The model goes before the baseline runs, so the two do not hold their keys in memory
            // together.
            model.reset();
            icu.push_back(icuSortMs(dataset, 0));
        }
        // With five sorted times, index 2 is the median: 12, 9, 30, 10, 11 become 9, 10, 11, 12,
        // 30 and give 11, so one slow round does not count.
        std::sort(ours.begin(), ours.end());
        std::sort(icu.begin(), icu.end());
        printRatio(out,
                   QStringLiteral("the first sort of %1 rows by name in Polish order (keys made from the stored "
                                  "text) vs ICU making its own keys and ordering by them on one thread")
                       .arg(rows),
                   ours[2], icu[2], 1.0);
        const double perRow = double(sortBytes) / rows;
        out << QStringLiteral("  kept by the sort beside the rows: %1 bytes a row (target ≤ 64)%2; the order shown "
                              "%3 bytes a row; the rows themselves %4 bytes a row; peak growth while sorting %5 MiB\n")
                   .arg(perRow, 0, 'f', 1)
                   .arg(verdict(perRow <= 64))
                   .arg(double(orderBytes) / rows, 0, 'f', 1)
                   .arg(rowsBytes / rows, 0, 'f', 1)
                   .arg(peak, 0, 'f', 1);
        out.flush();

        // The search line over the sorted grid: taking the focus reads the rows' text once, then key by key.
        DatasetModel model(dataset);
        QTableView view;
        view.setModel(&model);
        view.resize(1200, 700);
        view.show();
        model.sortBy(0, Qt::AscendingOrder);
        // Handles what showing and sorting have queued, so that this work does not fall into the
        // focus time.
        QApplication::processEvents();
        QElapsedTimer focus;
        focus.start();
        model.prepareTextFilter();
        const double focusMs = double(focus.nsecsElapsed()) / 1e6;
        const double searchPerRow = double(model.searchBytes()) / rows;
        // A word typed letter by letter and then taken back, so both narrowing and widening the
        // rows shown are measured.
        const QStringList typed{
            QStringLiteral("u"),   QStringLiteral("um"), QStringLiteral("umo"), QStringLiteral("umow"),
            QStringLiteral("umo"), QStringLiteral("um"), QStringLiteral("u"),   QString()};
        std::vector<std::vector<double>> perKey(static_cast<size_t>(typed.size()));
        // The rounds are the outer loop so that a key is timed right after the one before it in
        // the list, as when typing, and not five times in a row with the same text.
        for (int round = 0; round < 5; ++round)
            for (qsizetype k = 0; k < typed.size(); ++k) {
                QElapsedTimer key;
                key.start();
                model.setTextFilter(typed[k]);
                // repaint() paints at once, where update() would only queue it, so the time
                // includes drawing the filtered rows.
                view.viewport()->repaint();
                perKey[static_cast<size_t>(k)].push_back(double(key.nsecsElapsed()) / 1e6);
            }
        double slowest = 0;
        QStringList each;
        for (size_t k = 0; k < perKey.size(); ++k) {
            std::vector<double>& runs = perKey[k];
            std::sort(runs.begin(), runs.end());
            // The slowest key is the largest of the keys' medians, not the single worst run.
            slowest = std::max(slowest, runs[runs.size() / 2]);
            each << QStringLiteral("„%1” %2")
                        .arg(typed[static_cast<qsizetype>(k)])
                        .arg(runs[runs.size() / 2], 0, 'f', 1);
        }
        out << QStringLiteral("the search line over %1 sorted rows: taking the focus %2 ms (target ≤ 100)%3; the "
                              "slowest key %4 ms vs a frame at 60 Hz 16.67 ms → ratio %5 (target ≤ 1)%6; its text "
                              "%7 bytes a row (target ≤ 64)%8\n")
                   .arg(rows)
                   .arg(focusMs, 0, 'f', 1)
                   .arg(verdict(focusMs <= 100))
                   .arg(slowest, 0, 'f', 2)
                   .arg(slowest / (1000.0 / 60.0), 0, 'f', 2)
                   .arg(verdict(slowest <= 1000.0 / 60.0))
                   .arg(searchPerRow, 0, 'f', 1)
                   .arg(verdict(searchPerRow <= 64));
        out << QStringLiteral("  each key, ms (median of five rounds): %1\n").arg(each.join(QStringLiteral(", ")));
        out.flush();
        // The view and model live until the end of the loop body, past the closing of the dataset,
        // so the view is detached first and can ask for no more rows.
        view.setModel(nullptr);
        dataset.close();
        connection.disconnect();
        QFile::remove(file);
    }
}
