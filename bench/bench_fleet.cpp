// The fleet's figures and charts: ten years of weekly fuel and monthly service for 20 vehicles, a year's figures
// against SQLite's own "group by" of the same sums, and a chart drawn.
#include "bench.h"
#include "connection.h"
#include "dataset.h"
#include "fleetcharts.h"
#include "fleetfigures.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <sqlite3.h>

namespace
{

constexpr int vehicles = 20, years = 10;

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
    sqlite3_prepare_v2(db,
                       "select IDAUTA, RODZAJ, sum(NETTO), sum(VAT), sum(BRUTTO), sum(LITRY), min(PRZEBIEG), "
                       "max(PRZEBIEG) from koszty where DATA between '2024-01-01' and '2024-12-31' group by IDAUTA, "
                       "RODZAJ",
                       -1, &s, nullptr);
    double sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        sum += sqlite3_column_double(s, 4);
    sqlite3_finalize(s);
    if (sum < 0)
        qFatal("no sums");
}

} // namespace

void benchFleet(QTextStream& out, const QString& folder)
{
    Connection c(QStringLiteral("bench-fleet"), Connection::Schema::Fleet);
    c.setParams({QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + folder + QStringLiteral("/auta.db")});
    c.connect();
    writeCosts(c);
    Dataset costs(c, QStringLiteral("adkoszty"), QStringLiteral("select * from koszty"), true);
    costs.open();
    FleetFigures::Input input;
    const auto readInput = [&] {
        input = FleetFigures::Input();
        for (int v = 1; v <= vehicles; ++v)
            input.vehicles.push_back({v, QStringLiteral("Pojazd %1").arg(v)});
        for (VehicleCosts::Entry& e : VehicleCosts::entries(costs))
            input.entries[e.vehicle].push_back(std::move(e));
    };
    readInput();
    out << "Fleet costs: " << costs.recordCount() << " entries of " << vehicles << " vehicles over " << years
        << " years\n";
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
    if (!charts) {
        out << "Fleet chart: the plugin did not load: " << why << "\n";
        return;
    }
    QStringList months;
    QList<QPair<QString, QList<double>>> kinds;
    for (const FleetFigures::Month& m : report.months)
        months << m.first.toString(QStringLiteral("MM.yyyy"));
    for (const QString& kind : VehicleCosts::kinds()) {
        QList<double> values;
        for (const FleetFigures::Month& m : report.months)
            values << double(m.grossByKind.value(kind)) / 100.0;
        kinds.append({kind, values});
    }
    QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
    const auto [chart, bare] = sideBySide(
        [&] {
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
    out << QStringLiteral("Fleet chart (a year's monthly cost stacked by kind, made and drawn at 1000×600): %1 ms vs "
                          "%2 ms for a bare widget of that size → ratio %3 (target ≤ 100 ms)%4\n")
               .arg(chart, 0, 'f', 2)
               .arg(bare, 0, 'f', 2)
               .arg(chart / bare, 0, 'f', 1)
               .arg(verdict(chart <= 100.0));
    out.flush();
}
