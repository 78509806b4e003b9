/*
 * Turns the visible columns of a table view into a paged print or a CSV file. The constructor
 * fixes the columns, headings and widths, while cells are fetched from the model through text() at
 * the moment of output. paint() takes its measures from layoutFor() and then draws page after
 * page; writePdf() runs it on a PDF writer, and writeCsv() goes straight from cells to bytes. Both
 * writers use a QSaveFile, so an exception or a failed commit leaves an existing file at that path
 * as it was.
 */
#include "gridreport.h"

#include "clock.h"
#include "error.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>

namespace
{

QFont reportFont(qreal points, bool bold = false)
{
    // Arial's metric twin; fontconfig finds another family with Polish letters where it is missing.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString oneLine(QString text)
{
    // A line break left in a cell would make drawText start a second line, outside the single row
    // the cell has.
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return text;
}

QString fileError(const QString& path, const QString& why)
{
    return QStringLiteral("Nie można zapisać pliku „%1”: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

// Measures in the device's pixels, valid only for the device and page layout they were taken from.
struct GridReport::Layout {
    QSizeF page;
    QFont titleFont = reportFont(14, true);
    QFont headFont = reportFont(9, true);
    QFont rowFont = reportFont(9);
    QFont footFont = reportFont(8);
    qreal titleHeight = 0, rowHeight = 0, footHeight = 0, padding = 0;
    int rowsPerPage = 1;
    int pages = 1;
    QVector<qreal> left; // the left edge of each column, and the right edge of the last
};

GridReport::GridReport(const QTableView& grid, QString title)
    : m_model(grid.model()), m_title(std::move(title)), m_date(Clock::today())
{
    // Walking by visual index keeps the order the columns were dragged into; the logical index is
    // what the model understands. The model is not owned and must outlive the report.
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
            continue;
        m_columns.push_back(
            {section, m_model->headerData(section, Qt::Horizontal).toString(), header->sectionSize(section)});
    }
}

int GridReport::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QString GridReport::text(int row, int column) const
{
    // The column counts the report's own columns, not the model's: with section 0 hidden, column 0
    // here may be section 1. The caller keeps both indexes in range.
    return m_model->index(row, m_columns[column].section).data().toString();
}

QPageLayout GridReport::pageLayout() const
{
    // Widths are the grid's screen pixels: three columns of 250 make 750 and stay portrait, three
    // of 260 make 780 and turn the page.
    int total = 0;
    for (const Column& column : m_columns)
        total += column.width;
    const bool wide = total > 760; // about what an A4 portrait page holds at the grid's own letter size
    return QPageLayout(QPageSize(QPageSize::A4), wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

GridReport::Layout GridReport::layoutFor(QPagedPaintDevice& device) const
{
    Layout l;
    l.page = device.pageLayout().paintRectPixels(device.logicalDpiX()).size();
    // Measured against the device, because the same point size takes more pixels at 300 dpi than
    // on a screen.
    const QFontMetricsF rows(l.rowFont, &device);
    l.rowHeight = rows.height() * 1.5;
    l.padding = rows.averageCharWidth() * 0.6;
    l.titleHeight = QFontMetricsF(l.titleFont, &device).height() + rows.height() * 1.2;
    l.footHeight = QFontMetricsF(l.footFont, &device).height() * 2;
    const qreal body = l.page.height() - l.titleHeight - l.footHeight - l.rowHeight; // the heading row repeats
    l.rowsPerPage = std::max(1, static_cast<int>(body / l.rowHeight));
    // Rounds up: 81 rows at 40 a page give (81 + 39) / 40 = 3 pages. An empty grid still gets one
    // page with its title and headings.
    l.pages = std::max(1, (rowCount() + l.rowsPerPage - 1) / l.rowsPerPage);

    qreal total = 0;
    for (const Column& column : m_columns)
        total += column.width;
    // Columns share the page in proportion: widths 100 and 300 on a page 800 wide give the edges
    // 0, 200 and 800.
    qreal x = 0;
    l.left.push_back(0);
    for (const Column& column : m_columns) {
        x += total > 0 ? l.page.width() * column.width / total : 0;
        l.left.push_back(x);
    }
    return l;
}

int GridReport::paint(QPagedPaintDevice& device) const
{
    const Layout l = layoutFor(device);
    QPainter p;
    if (!p.begin(&device))
        throw Error(QStringLiteral("Nie można rozpocząć drukowania."));
    const QFontMetricsF titleMetrics(l.titleFont, &device);
    const QFontMetricsF rowMetrics(l.rowFont, &device);
    const QFontMetricsF headMetrics(l.headFont, &device);
    const QPen rule(QColor(0xb0, 0xb4, 0xba), 0);
    const QString date = m_date.toString(QStringLiteral("dd.MM.yyyy"));
    const int rows = rowCount();

    // Draws one row of cells at height y, headings and data alike. The painter's font must already
    // be the one that metrics describes, or texts would be shortened for other letter widths than
    // are drawn.
    const auto cells = [&](qreal y, const QFontMetricsF& metrics, const auto& textOf) {
        for (int c = 0; c < columnCount(); ++c) {
            const QRectF cell(l.left[c] + l.padding, y, l.left[c + 1] - l.left[c] - 2 * l.padding, l.rowHeight);
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(oneLine(textOf(c)), Qt::ElideRight, cell.width()));
        }
    };

    for (int page = 0; page < l.pages; ++page) {
        // begin() has already opened the first page, so a new one is needed only from the second
        // on.
        if (page > 0 && !device.newPage())
            throw Error(QStringLiteral("Nie można rozpocząć nowej strony wydruku."));
        p.setPen(Qt::black);
        p.setFont(l.titleFont);
        const QRectF top(0, 0, l.page.width(), titleMetrics.height());
        // The title leaves twice the date's width free, so a long one ends in an ellipsis before
        // it reaches the date.
        p.drawText(
            top, Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(m_title, Qt::ElideRight, l.page.width() - rowMetrics.horizontalAdvance(date) * 2));
        p.setFont(l.rowFont);
        p.drawText(top, Qt::AlignRight | Qt::AlignVCenter, date);

        qreal y = l.titleHeight;
        p.fillRect(QRectF(0, y, l.page.width(), l.rowHeight), QColor(0xe4, 0xe7, 0xeb));
        p.setFont(l.headFont);
        cells(y, headMetrics, [&](int c) { return m_columns[c].heading; });
        y += l.rowHeight;
        p.setPen(rule);
        p.drawLine(QPointF(0, y), QPointF(l.page.width(), y));

        p.setFont(l.rowFont);
        const int last = std::min(rows, (page + 1) * l.rowsPerPage);
        for (int r = page * l.rowsPerPage; r < last; ++r) {
            // The line under the previous row left its grey pen set.
            p.setPen(Qt::black);
            cells(y, rowMetrics, [&](int c) { return text(r, c); });
            y += l.rowHeight;
            p.setPen(rule);
            p.drawLine(QPointF(0, y), QPointF(l.page.width(), y));
        }

        p.setPen(Qt::black);
        p.setFont(l.footFont);
        p.drawText(QRectF(0, l.page.height() - l.footHeight / 2, l.page.width(), l.footHeight / 2),
                   Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Strona %1 z %2").arg(page + 1).arg(l.pages));
    }
    p.end();
    return l.pages;
}

void GridReport::writePdf(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(fileError(path, file.errorString()));
    {
        // The block ends the writer's life before commit(), so nothing writes to the file once it
        // is put in place.
        QPdfWriter writer(&file);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Rendo2"));
        writer.setResolution(300);
        writer.setPageLayout(pageLayout());
        paint(writer);
    }
    // A write that failed along the way, as on a full disk, is remembered by QSaveFile and
    // reported here.
    if (!file.commit())
        throw Error(fileError(path, file.errorString()));
}

QString GridReport::csvField(const QString& value)
{
    QString field = value;
    // A cell that starts like a formula is kept as text, unless it is merely a signed number.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    // "=A1" becomes "'=A1", while "-5,20" matches the number pattern and stays. This must precede
    // the quoting, after which the first character may be a quotation mark.
    if (!field.isEmpty() && formulaStart.contains(field.front()) && !number.match(field).hasMatch())
        field.prepend(QLatin1Char('\''));
    // The semicolon is the separator writeCsv() puts between fields, so the two must change
    // together.
    static const QRegularExpression needsQuotes(QStringLiteral("[;\"\\r\\n]|^\\s|\\s$"));
    if (needsQuotes.match(field).hasMatch())
        field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return field;
}

void GridReport::writeCsv(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(fileError(path, file.errorString()));
    QString line;
    QByteArray out("\xEF\xBB\xBF"); // spreadsheets read UTF-8 only with its byte-order mark
    // Rows gather in out and leave for the file once it passes 64 KiB; the remainder is written
    // after the last row.
    const auto writeLine = [&](const auto& textOf) {
        for (int c = 0; c < columnCount(); ++c) {
            if (c > 0)
                line += QLatin1Char(';');
            line += csvField(textOf(c));
        }
        line += QLatin1String("\r\n");
        out += line.toUtf8();
        line.clear();
        if (out.size() > (1 << 16)) {
            file.write(out);
            out.clear();
        }
    };
    writeLine([this](int c) { return heading(c); });
    for (int r = 0; r < rowCount(); ++r)
        writeLine([this, r](int c) { return text(r, c); });
    file.write(out);
    if (!file.commit())
        throw Error(fileError(path, file.errorString()));
}
