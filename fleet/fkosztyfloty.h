#pragma once

#include "fleetfigures.h"

#include <QDialog>

class DateInput;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class ReportPreview;
class Tfdb;

// "Koszty floty": what each vehicle and the whole fleet cost within a month, a year or any days — the totals by
// kind, the distance, cost per kilometre and l/100 km — as two tables (by vehicle, by month) and three charts.
// The tables print and export like every grid; the charts save as PDF. It does not block the main window.
class Tkosztyfloty : public QDialog
{
    Q_OBJECT
public:
    Tkosztyfloty(Tfdb& fdb, QWidget* parent);

    QComboBox* ComboOkres; // "Miesiąc", "Rok", "Zakres"
    DateInput* EditOd;
    DateInput* EditDo;
    QComboBox* ComboPojazd; // "Cała flota" and each vehicle
    QTabWidget* PageWyniki;
    QTableView* GridPojazdy;
    QTableView* GridMiesiace;
    QLabel* LabelRazem;
    QPushButton* ButtonDrukuj;
    QPushButton* ButtonWykresPdf;
    QPushButton* ButtonZamknij;

    // Reads the registers again and shows the figures of the days chosen.
    void refresh();
    // Shows the figures of the days chosen from what was read.
    void recompute();
    const FleetFigures::Report& report() const { return m_report; }
    // The chart pages once the plugin made them (nullptr before, or when it could not be loaded).
    QWidget* chart(int i) const;

    ReportPreview* ButtonDrukujClick();
    // Writes the chart page shown (or the first chart) as a one-page PDF.
    void writeChartPdf(const QString& path, int chart = -1);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override; // read again whenever the window comes back to the front

private:
    void periodChosen();
    void makeCharts();

    Tfdb& m_fdb;
    class VehicleModel;
    class MonthModel;
    VehicleModel* m_vehicles;
    MonthModel* m_months;
    FleetFigures::Input m_input;
    FleetFigures::Report m_report;
    QWidget* m_chartPages[3] = {};
    bool m_settingDates = false;
};
