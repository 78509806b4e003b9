#pragma once

#include "leaveregister.h"
#include "leaverules.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QSpinBox;
class QTableView;
class Tfdb;

// One row of the leave plan: an employee and what each day of the year is for them.
struct LeavePlanRow {
    qint64 id = 0;
    QString name;
    QDate employedFrom;  // invalid: from before the year
    QDate employedUntil; // invalid: beyond it
    LeaveRules::YearDays days;
    LeaveRules::RestPart rest;
    bool restOwed = false; // art. 162: a part of 14 days is possible (10 working days of leave or more), none planned
    // The rows for a year: the employees employed at some day of it, in the Polish order of their names.
    static std::vector<LeavePlanRow> of(const std::vector<LeaveRegister::Staff>& staff, int year);
};

// Employees by days of a month or of the whole year: each day's leave, day on demand, sick leave, other absence and
// public holiday in its own colour and with its own letter, weekends shaded; each cell read as "Nowak Anna, 12
// marca 2027: urlop wypoczynkowy".
class LeavePlanModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum class Cell : unsigned char { Work, Weekend, Holiday, Leave, OnDemand, Sick, Other, Outside };

    void setRows(std::vector<LeavePlanRow> rows, int year);
    // Shows the days from `first` to `last`, both within the year.
    void setPeriod(const QDate& first, const QDate& last);
    int year() const { return m_year; }
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    const std::vector<LeavePlanRow>& rows() const { return m_rows; }
    Cell cell(int row, const QDate& day) const;
    QDate dateOf(int column) const { return m_first.addDays(column); }

    static QString letter(Cell cell); // "U", "Ż", "L4", "N", "Ś", ""
    static QColor colour(Cell cell);
    static QString spokenDate(const QDate& day); // "12 marca 2027"
    // What a day is for the employee of a row: "urlop wypoczynkowy", "święto – Boże Ciało", "urlop bezpłatny", …
    QString what(int row, const QDate& day) const;
    QString spoken(int row, const QDate& day) const; // "Nowak Anna, 12 marca 2027: urlop wypoczynkowy"
    QString restNote(int row) const;                 // why the row is marked; empty when it is not

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<LeavePlanRow> m_rows;
    int m_year = 0;
    QDate m_first, m_last;
};

// "Plan urlopów": the plan in a window of its own beside the register, a month or a year on screen, the employees
// without a part of 14 days named (art. 162), and saved as a PDF on A4 landscape, a month to a page.
class LeavePlan : public QDialog
{
    Q_OBJECT
public:
    LeavePlan(Tfdb& fdb, QWidget* parent);

    QComboBox* planView; // "Miesiąc" or "Rok"
    QSpinBox* planYear;
    QComboBox* planMonth;
    QLabel* planLegend;
    QTableView* planGrid;
    QLabel* planWarnings;
    QPushButton* planPdf;   // "Zapisz jako PDF…"
    QPushButton* planClose; // "Zamknij"
    LeavePlanModel* model() const { return m_model; }

    // Reads the registers again and shows the month of `day`, or a whole year.
    void showMonth(const QDate& day);
    void showYear(int year);
    void refresh();
    // Where the staff comes from: the registers of the data module, unless another source is given.
    void setStaff(std::function<std::vector<LeaveRegister::Staff>()> staff) { m_staff = std::move(staff); }

    // Asks where and writes the PDF; false when cancelled.
    bool planPdfClick();
    void writePdf(const QString& path) const;
    // Paints the shown period, a month to a page (more pages for a month where the staff does not fit one);
    // returns the pages painted.
    static int paint(QPagedPaintDevice& device, const LeavePlanModel& model, const QString& warnings);
    QString warningsText() const;
    QString plainWarnings() const;

private:
    void showPeriod();
    Tfdb& m_fdb;
    LeavePlanModel* m_model;
    std::function<std::vector<LeaveRegister::Staff>()> m_staff;
    std::vector<LeaveRegister::Staff> m_read;
    bool m_readOnce = false;
};
