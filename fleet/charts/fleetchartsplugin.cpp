// The fleet's charts, drawn with Qt Charts.
#include "fleetcharts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QLocale>
#include <QObject>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <cmath>

namespace
{

// Call this last, when the chart has its title, because the accessible name is copied from it. The
// view takes ownership of the chart, and the parent, when given, owns the view.
QChartView* viewOf(QChart* chart, const QString& name, QWidget* parent)
{
    chart->setAnimationOptions(QChart::NoAnimation); // drawn at once, on screen and on paper alike
    chart->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    chart->setLocalizeNumbers(true); // "7,5", not "7.5"
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setObjectName(name);
    view->setAccessibleName(chart->title());
    view->setMinimumSize(320, 220);
    return view;
}

// The axis has no owner until the caller adds it to a chart. The format is printf-style, as in
// "%.1f".
QValueAxis* valueAxis(const QString& title, const QString& format)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(format);
    return axis;
}

} // namespace

// Each chart is built in the same order: series and axes are added to the chart first and attached
// to each other afterwards, because attachAxis() works only between members of one chart. As the
// class is declared in a .cpp file, its moc output has to be included below it.
class FleetChartsPlugin final : public QObject, public FleetChartsFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FleetChartsFactory_iid)
    Q_INTERFACES(FleetChartsFactory)
public:
    // Each kind becomes one layer of the stacked bars, and its value at position i belongs to the
    // month at position i.
    QWidget* monthlyCosts(const QStringList& months, const QList<QPair<QString, QList<double>>>& kinds,
                          QWidget* parent) override
    {
        auto* series = new QStackedBarSeries;
        double highest = 0;
        // Stacked bars are as high as the month's sum, so the axis is measured by totals: kinds of
        // 300 and 200 in one month need 500, not 300.
        QList<double> totals(months.size(), 0.0);
        for (const auto& [kind, values] : kinds) {
            auto* set = new QBarSet(kind);
            for (qsizetype i = 0; i < values.size(); ++i) {
                *set << values[i];
                // Values beyond the last month are left out of the totals, which have one place
                // per month.
                if (i < totals.size())
                    totals[i] += values[i];
            }
            series->append(set);
        }
        for (double t : totals)
            highest = std::max(highest, t);
        auto* chart = new QChart;
        chart->setTitle(QStringLiteral("Koszty miesięczne według rodzaju (zł brutto)"));
        chart->addSeries(series);
        auto* x = new QBarCategoryAxis;
        x->append(months);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto* y = valueAxis(QStringLiteral("zł"), QStringLiteral("%.0f"));
        // A highest total of 500 gives 0 to 525, which applyNiceNumbers() then adjusts to round
        // ticks. With no costs the range is 0 to 1, since an axis from 0 to 0 would have no span.
        y->setRange(0, highest > 0 ? highest * 1.05 : 1);
        y->applyNiceNumbers();
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        return viewOf(chart, QStringLiteral("ChartKoszty"), parent);
    }

    // Each point holds milliseconds since the epoch in x, as QDateTimeAxis expects, and the
    // consumption in y.
    QWidget* consumption(const QList<QPair<QString, QList<QPointF>>>& vehicles, QWidget* parent) override
    {
        auto* chart = new QChart;
        chart->setTitle(QStringLiteral("Spalanie (l/100 km, od pełnego do pełnego baku)"));
        auto* x = new QDateTimeAxis;
        x->setFormat(QStringLiteral("dd.MM.yyyy"));
        x->setTickCount(5);
        x->setTitleText(QStringLiteral("dzień pełnego baku"));
        auto* y = valueAxis(QStringLiteral("l/100 km"), QStringLiteral("%.1f"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        double low = 0, high = 0, first = 0, last = 0;
        // The first point seeds all four limits. Starting from the zeros instead would stretch the
        // date axis back to 1970 and hold the lowest consumption at 0.
        bool any = false;
        for (const auto& [name, points] : vehicles) {
            auto* line = new QLineSeries;
            line->setName(name);
            // A vehicle with a single point has no line to draw, so only its marker makes it
            // visible.
            line->setPointsVisible(true);
            for (const QPointF& p : points) {
                line->append(p);
                if (!any) {
                    low = high = p.y();
                    first = last = p.x();
                    any = true;
                }
                low = std::min(low, p.y());
                high = std::max(high, p.y());
                first = std::min(first, p.x());
                last = std::max(last, p.x());
            }
            chart->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
        }
        if (any) {
            // Three days, in milliseconds, are added on both sides, so even a single date gets a
            // range six days wide.
            x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first) - 86400000LL * 3),
                        QDateTime::fromMSecsSinceEpoch(qint64(last) + 86400000LL * 3));
            // Lowest 6.4 and highest 8.2 give 5 to 10 before rounding to nice ticks; a lowest of
            // 0.5 would give -1 and is held at 0.
            y->setRange(std::max(0.0, std::floor(low) - 1.0), std::ceil(high) + 1.0);
            y->applyNiceNumbers();
        } else {
            // With no points the chart still gets readable axes: the past month and 0 to 10.
            x->setRange(QDateTime::currentDateTime().addMonths(-1), QDateTime::currentDateTime());
            y->setRange(0, 10);
        }
        return viewOf(chart, QStringLiteral("ChartSpalanie"), parent);
    }

    // The two lists run in parallel: the value at position i is that of the vehicle at position i.
    QWidget* costPerKm(const QStringList& vehicles, const QList<double>& values, QWidget* parent) override
    {
        auto* set = new QBarSet(QStringLiteral("zł/km brutto"));
        double highest = 0;
        for (double v : values) {
            *set << v;
            highest = std::max(highest, v);
        }
        auto* series = new QHorizontalBarSeries;
        series->append(set);
        series->setLabelsVisible(true);
        series->setLabelsFormat(QStringLiteral("@value"));
        // These are significant digits, not decimal places: 0.8472 is labelled with 0,847 and
        // 12.345 with one decimal.
        series->setLabelsPrecision(3);
        auto* chart = new QChart;
        chart->setTitle(QStringLiteral("Koszt na kilometr według pojazdu (zł/km brutto)"));
        chart->addSeries(series);
        // The bars lie flat, so the categories go on the left axis and the values along the
        // bottom.
        auto* y = new QBarCategoryAxis;
        y->append(vehicles);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        auto* x = valueAxis(QStringLiteral("zł/km"), QStringLiteral("%.2f"));
        x->setRange(0, highest > 0 ? highest * 1.15 : 1);
        x->applyNiceNumbers();
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        // There is only one set, so a legend would have a single entry; viewOf() aligns the legend
        // but does not show it again.
        chart->legend()->hide();
        return viewOf(chart, QStringLiteral("ChartKosztKm"), parent);
    }
};

#include "fleetchartsplugin.moc"
