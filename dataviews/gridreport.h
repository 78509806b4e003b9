#pragma once

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QVariant>
#include <QVector>

class QAbstractItemModel;

// What the user is told when a file the program writes cannot be written: "Nie można zapisać pliku „…”: brak
// miejsca na dysku." from the system's error number.
QString fileWriteError(const QString& path, int error);
class QPagedPaintDevice;
class QTableView;

// What a grid shows now — the rows that pass its filter, in its order, under its column headings — as a
// printed list, a CSV file and a spreadsheet. The rows are read from the grid's model while painting or
// writing, never copied, so a long register costs one page at a time.
class GridReport
{
public:
    // What a column holds, as its database column is declared: a spreadsheet keeps numbers and dates as such,
    // and everything else as text.
    enum class Kind { Text, Integer, Real, Date };

    GridReport(const QTableView& grid, QString title);

    const QString& title() const { return m_title; }
    void setDate(const QDate& date) { m_date = date; }
    const QDate& date() const { return m_date; }
    int rowCount() const;
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    QString heading(int column) const { return m_columns[column].heading; }
    QString text(int row, int column) const;
    Kind kind(int column) const { return m_columns[column].kind; }
    // The value as its column holds it (QDate, qlonglong, double or QString); null when the cell is empty.
    QVariant value(int row, int column) const;
    // A4 with 15 mm margins, landscape when the grid's columns are wider than a portrait page holds.
    QPageLayout pageLayout() const;

    // Paints every page on a printer or PDF writer whose painting has not begun; returns the page count. A cell
    // never loses text: it wraps within its column and its row grows.
    int paint(QPagedPaintDevice& device) const;

    // Each raises Error with the reason; the file is replaced only once complete, and is its owner's alone (the
    // rows are personal data), whatever the file it replaces allowed.
    // The resolution is the device's the lines are measured on: the preview's printer's, for the same pages.
    void writePdf(const QString& path) const;
    void writePdf(const QString& path, const QPageLayout& layout, int resolution = 1200) const;
    void writeCsv(const QString& path) const;
    void writeXlsx(const QString& path) const;

    // One CSV field as a spreadsheet reads it back unchanged and never as a formula.
    static QString csvField(const QString& value);
    // A title as a worksheet's name: at most 31 characters, none of those a spreadsheet refuses.
    static QString sheetName(const QString& title);

private:
    struct Column {
        int section;
        QString heading;
        int width;
        Kind kind;
    };
    struct Layout;
    Layout layoutFor(QPagedPaintDevice& device) const;

    const QAbstractItemModel* m_model;
    QString m_title;
    QDate m_date;
    QVector<Column> m_columns;
};
