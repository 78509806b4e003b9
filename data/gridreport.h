#pragma once

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QVector>

class QAbstractItemModel;
class QPagedPaintDevice;
class QTableView;

// What a grid shows now — the rows that pass its filter, in its order, under its column headings — as a
// printed list and as a CSV file. The rows are read from the grid's model while painting or writing, never
// copied, so a long register costs one page at a time.
class GridReport
{
public:
    GridReport(const QTableView& grid, QString title);

    const QString& title() const { return m_title; }
    void setDate(const QDate& date) { m_date = date; }
    const QDate& date() const { return m_date; }
    int rowCount() const;
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    QString heading(int column) const { return m_columns[column].heading; }
    QString text(int row, int column) const;
    // A4 with 15 mm margins, landscape when the grid's columns are wider than a portrait page holds.
    QPageLayout pageLayout() const;

    // Paints every page on a printer or PDF writer whose painting has not begun; returns the page count.
    int paint(QPagedPaintDevice& device) const;

    // Both raise Error with the reason; the file is replaced only once complete.
    void writePdf(const QString& path) const;
    void writeCsv(const QString& path) const;

    // One CSV field as a spreadsheet reads it back unchanged and never as a formula.
    static QString csvField(const QString& value);

private:
    struct Column {
        int section;
        QString heading;
        int width;
    };
    struct Layout;
    Layout layoutFor(QPagedPaintDevice& device) const;

    const QAbstractItemModel* m_model;
    QString m_title;
    QDate m_date;
    QVector<Column> m_columns;
};
