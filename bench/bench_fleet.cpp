// The fleet's figures and charts: ten years of weekly fuel and monthly service for 20 vehicles, a year's figures
// against SQLite's own "group by" of the same sums, and a chart drawn.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "fleetcharts.h"
#include "fleetfigures.h"
#include "gridreport.h"
#include "mileagelogpdf.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <sqlite3.h>

namespace
{

// Both numbers feed the SQL in writeCosts, and readInput lists vehicles 1 to 20 from the same
// constant, so ids and rows agree. They give 20 × 520 fuel rows and 20 × 120 service rows, 12800
// in all. The data starts in January 2016, so years has to be at least 9 for the measured year
// 2024 to hold rows up to December.
constexpr int vehicles = 20, years = 10;

// Each insert crosses a counter of vehicles with a counter of weeks or months. arg() replaces %1
// and %2 wherever they stand, so the modulo signs need the space after them: "%9" would be taken
// for a place marker. VAT is the rounded gross less the rounded net, so the two add up to the
// gross: vehicle 1 in week 0 takes 29 litres, 176.90 gross, 143.82 net and 33.08 VAT. One
// transaction holds both inserts.
void writeCosts(Connection& c)
{
    // Weekly fuel (every fourth fill partial, one in fifty after a missed fill) and a monthly service per vehicle,
    // from 2016 on; the odometer grows by about 400 km a week.
    c.exec(
        QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE v(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM v WHERE i < %1),"
            " w(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM w WHERE k < %2 * 52 - 1)"
            " INSERT INTO koszty (IDAUTA, DATA, PRZEBIEG, RODZAJ, NETTO, VAT, BRUTTO, LITRY, PELNYBAK, POMINIETE)"
            " SELECT i, date('2016-01-04', '+' || (k * 7) || ' days'), 10000 * i + k * 400 + (i * k) % 37, 'paliwo',"
            " round((28 + (i + k) % 9) * 6.1 / 1.23, 2), round((28 + (i + k) % 9) * 6.1 - round((28 + (i + k) % 9) * "
            "6.1 "
            "/ 1.23, 2), 2), round((28 + (i + k) % 9) * 6.1, 2), 28 + (i + k) % 9, k % 4 <> 3, k % 50 = 17 FROM v, w;"
            "WITH RECURSIVE v(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM v WHERE i < %1),"
            " m(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM m WHERE k < %2 * 12 - 1)"
            " INSERT INTO koszty (IDAUTA, DATA, PRZEBIEG, RODZAJ, ZAKRES, NETTO, VAT, BRUTTO)"
            " SELECT i, date('2016-01-15', '+' || k || ' months'), 10000 * i + k * 1730, CASE k % 3 WHEN 0 THEN "
            "'serwis'"
            " WHEN 1 THEN 'myjnia' ELSE 'opłaty' END, 'Przegląd', 100 + k % 7 * 50, 23 + k % 7 * 11.5,"
            " 123 + k % 7 * 61.5 FROM v, m;"
            "COMMIT;")
            .arg(vehicles)
            .arg(years));
}

// What SQLite sums for a year by itself: per vehicle and kind, and the odometer's reach.
void sqliteFigures(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    // DATA holds ISO text, so comparing it as strings in "between" follows the calendar, both end
    // days included.
    sqlite3_prepare_v2(db,
                       "select IDAUTA, RODZAJ, sum(NETTO), sum(VAT), sum(BRUTTO), sum(LITRY), min(PRZEBIEG), "
                       "max(PRZEBIEG) from koszty where DATA between '2024-01-01' and '2024-12-31' group by IDAUTA, "
                       "RODZAJ",
                       -1, &s, nullptr);
    double sum = 0;
    // SQLite does its work while stepping, so the rows are read to the end. Column indexes start
    // at 0, which makes column 4 sum(BRUTTO).
    while (sqlite3_step(s) == SQLITE_ROW)
        sum += sqlite3_column_double(s, 4);
    sqlite3_finalize(s);
    // The amounts written are all positive, so this does not fire on them; it gives the sum a use.
    if (sum < 0)
        qFatal("no sums");
}

// A year's log of that many trips, closed month by month.
MileageLogPdf::Document logOf(int trips)
{
    MileageLogPdf::Document d;
    d.vehicle = QStringLiteral("Škoda Octavia Combi (KR 77ZX1)");
    d.header = {QStringLiteral("KR 77ZX1"), QDate(2025, 1, 1), 50000, QDate(), -1};
    qint64 km = 50000;
    for (int i = 0; i < trips; ++i) {
        MileageLog::Entry e;
        e.number = i + 1;
        // Multiplying before dividing spreads the trips over the year in integers: of 2000 trips
        // the last gets 1999 * 365 / 2000 = 364, which is 31 December. Dividing first would put
        // them all on 1 January. The dates never go backwards.
        e.date = QDate(2025, 1, 1).addDays(i * 365 / trips);
        e.purpose = QStringLiteral("Spotkanie z klientem w sprawie dostawy nr %1").arg(i);
        e.from = QStringLiteral("Kraków, ul. Wielicka %1").arg(i % 90);
        e.to = QStringLiteral("Wieliczka, ul. Narutowicza %1").arg(i % 40);
        e.km = 10 + i % 37;
        e.driver = i % 3 ? QStringLiteral("Kowalski Jan") : QStringLiteral("Wiśniewska Małgorzata");
        km += e.km;
        d.entries.push_back(e);
    }
    // The running reading starts from the same 50000 as the header, and each month's close adds
    // that month's kilometres to it.
    qint64 at = 50000;
    for (int m = 1; m <= 12; ++m) {
        // The month is padded to two digits, so January is 2025-01.
        const QString month = QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0'));
        const qint64 driven = MileageLog::monthKm(d.entries, month);
        at += driven;
        // Each month is closed on the first day of the next one; for December that is 1 January
        // 2026.
        d.periods.push_back({month, at, driven, QDate(2025, m, 1).addMonths(1), QStringLiteral("Jan Kowalski")});
    }
    return d;
}

} // namespace

void benchMileageLog(QTextStream& out)
{
    QTemporaryDir dir;
    // The document is made before the timing starts, so only the writing of the PDF is measured.
    const auto logTime = [&](int trips) {
        const MileageLogPdf::Document d = logOf(trips);
        return medianMs([&] { MileageLogPdf::write(dir.filePath(QStringLiteral("log.pdf")), d); }, 3);
    };
    // The same rows as the register printout prints a grid.
    const MileageLogPdf::Document d = logOf(2000);
    QStandardItemModel model(static_cast<int>(d.entries.size()), 6);
    model.setHorizontalHeaderLabels({QStringLiteral("Nr wpisu"), QStringLiteral("Data wyjazdu"),
                                     QStringLiteral("Cel wyjazdu"), QStringLiteral("Opis trasy (skąd – dokąd)"),
                                     QStringLiteral("Km"), QStringLiteral("Kierowca")});
    for (int r = 0; r < model.rowCount(); ++r) {
        const MileageLog::Entry& e = d.entries[static_cast<size_t>(r)];
        // The cells follow the order of the header labels above; the start and the end of a trip
        // share the fourth column.
        const QStringList cells{QString::number(e.number),
                                e.date.toString(QStringLiteral("dd.MM.yyyy")),
                                e.purpose,
                                e.from + QStringLiteral(" – ") + e.to,
                                QString::number(e.km),
                                e.driver};
        // The model takes ownership of each item.
        for (int c = 0; c < 6; ++c)
            model.setItem(r, c, new QStandardItem(cells[c]));
    }
    QTableView grid;
    // The view does not own its model, so the model is declared first and outlives it.
    grid.setModel(&model);
    grid.resize(1200, 600);
    // The trailing underscore is needed because register is a reserved word in C++.
    const auto [ours, register_] = sideBySide(
        [&] { MileageLogPdf::write(dir.filePath(QStringLiteral("log.pdf")), d); },
        [&] { GridReport(grid, QStringLiteral("Ewidencja")).writePdf(dir.filePath(QStringLiteral("grid.pdf"))); }, 3);
    printRatio(out,
               QStringLiteral("A year's mileage log of 2,000 trips to PDF vs the register printout of the same "
                              "rows"),
               ours, register_, 0);
    // Four times the small run is what linear growth would cost. With 50 ms for 2000 trips, 220 ms
    // for 8000 gives 220 / 200 = 1.10 and meets the target, while 260 ms gives 1.30 and misses it.
    const double small = logTime(2000), large = logTime(8000);
    out << QStringLiteral("Mileage log PDF, 8,000 trips against 4 × 2,000: %1 ms vs %2 ms → ratio %3 (target ≤ 1.25, "
                          "linear)%4\n")
               .arg(large, 0, 'f', 1)
               .arg(4 * small, 0, 'f', 1)
               .arg(large / (4 * small), 0, 'f', 2)
               .arg(verdict(large / (4 * small) <= 1.25));
    out.flush();
}

void benchFleet(QTextStream& out, const QString& folder)
{
    Connection c(QStringLiteral("bench-fleet"), Connection::Schema::Fleet);
    c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder + QStringLiteral("/auta.db")});
    c.connect();
    // The rows go in after connecting and before the dataset opens, so its select finds them.
    writeCosts(c);
    Dataset costs(c, QStringLiteral("adkoszty"), QStringLiteral("select * from koszty"), true);
    costs.open();
    FleetFigures::Input input;
    const auto readInput = [&] {
        // Starting from an empty input matters because the lines below append: without it each
        // repeated run would add the same entries again.
        input = FleetFigures::Input();
        for (int v = 1; v <= vehicles; ++v)
            input.vehicles.push_back({v, QStringLiteral("Pojazd %1").arg(v)});
        // Entries are grouped under their vehicle's id, and moved since the list they come from is
        // dropped after the loop.
        for (VehicleCosts::Entry& e : VehicleCosts::entries(costs))
            input.entries[e.vehicle].push_back(std::move(e));
    };
    // Read once here, so the first comparison times the computing alone.
    readInput();
    out << "Fleet costs: " << costs.recordCount() << " entries of " << vehicles << " vehicles over " << years
        << " years\n";
    // Declared outside the timed work because the chart below is drawn from the last result.
    FleetFigures::Report report;
    const auto [ours, baseline] =
        sideBySide([&] { report = FleetFigures::compute(input, QDate(2024, 1, 1), QDate(2024, 12, 31)); },
                   [&] { sqliteFigures(c.handle()); }, 9);
    printRatio(out,
               QStringLiteral("Fleet figures for a year (every vehicle, by kind and month, km, l/100 km) vs "
                              "SQLite's group by of the sums"),
               ours, baseline, 2.0);
    const auto [withRead, baseline2] = sideBySide(
        [&] {
            readInput();
            report = FleetFigures::compute(input, QDate(2024, 1, 1), QDate(2024, 12, 31));
        },
        [&] { sqliteFigures(c.handle()); }, 9);
    printRatio(out, QStringLiteral("The same with the entries read from the dataset first (once per window opening)"),
               withRead, baseline2, 0);

    QString why;
    FleetChartsFactory* charts = fleetCharts(&why);
    // Without the plugin the chart is left out; the figures above have already been written.
    if (!charts) {
        out << "Fleet chart: the plugin did not load: " << why << "\n";
        return;
    }
    QStringList months;
    QList<QPair<QString, QList<double>>> kinds;
    for (const FleetFigures::Month& m : report.months)
        months << m.first.toString(QStringLiteral("MM.yyyy"));
    // One list per kind, its values in the same order as the month labels, so position i in both
    // means the same month. Sums are divided by 100 for the chart: 17690 becomes 176.9.
    for (const QString& kind : VehicleCosts::kinds()) {
        QList<double> values;
        for (const FleetFigures::Month& m : report.months)
            values << double(m.grossByKind.value(kind)) / 100.0;
        kinds.append({kind, values});
    }
    QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
    const auto [chart, bare] = sideBySide(
        [&] {
            // Made without a parent, so the pointer here has to delete the widget. The painter is
            // declared later and therefore ends first, freeing the image for the next run's
            // painter.
            std::unique_ptr<QWidget> w(charts->monthlyCosts(months, kinds, nullptr));
            w->resize(image.size());
            QPainter p(&image);
            w->render(&p);
        },
        [&] {
            QWidget w;
            w.resize(image.size());
            QPainter p(&image);
            w.render(&p);
        },
        9);
    // The verdict rests on the chart's own milliseconds, not on the ratio: 40 ms against 0.5 ms
    // prints a ratio of 80.0 and still meets the target.
    out << QStringLiteral("Fleet chart (a year's monthly cost stacked by kind, made and drawn at 1000×600): %1 ms vs "
                          "%2 ms for a bare widget of that size → ratio %3 (target ≤ 100 ms)%4\n")
               .arg(chart, 0, 'f', 2)
               .arg(bare, 0, 'f', 2)
               .arg(chart / bare, 0, 'f', 1)
               .arg(verdict(chart <= 100.0));
    out.flush();
}
