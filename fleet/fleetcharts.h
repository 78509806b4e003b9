#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtPlugin>

class QWidget;

// The fleet's charts live in a plugin of their own, loaded when "Koszty floty" first opens: a session that never
// looks at them does not carry the charting library. Each chart is a widget that paints itself, on screen and
// through QWidget::render on a printer or a PDF.
class FleetChartsFactory
{
public:
    virtual ~FleetChartsFactory() = default;
    // The cost of each month stacked by kind: the months' captions, and for each kind its amounts in złoty, one
    // per month.
    virtual QWidget* monthlyCosts(const QStringList& months, const QList<QPair<QString, QList<double>>>& kinds,
                                  QWidget* parent) = 0;
    // Litres per 100 km over time, a line per vehicle: its name and points (x: the day as milliseconds since the
    // epoch, y: l/100 km).
    virtual QWidget* consumption(const QList<QPair<QString, QList<QPointF>>>& vehicles, QWidget* parent) = 0;
    // Cost per kilometre by vehicle, in złoty.
    virtual QWidget* costPerKm(const QStringList& vehicles, const QList<double>& values, QWidget* parent) = 0;
};

#define FleetChartsFactory_iid "pl.rendo.Rendo2.FleetChartsFactory/1.0"
Q_DECLARE_INTERFACE(FleetChartsFactory, FleetChartsFactory_iid)

// The plugin's factory, loaded on the first call (nullptr, with the reason, when it cannot be).
FleetChartsFactory* fleetCharts(QString* why = nullptr);
