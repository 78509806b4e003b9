#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

// The fleet's printouts: paragraphs and framed rows of wrapped cells down A4 pages, a row at a time, with the
// page number at the foot and, on each new page, what setHeader() repeats (a table's headings).
// Paints text down the pages, a new page when the next block does not fit.
class PdfPages
{
public:
    PdfPages(QPdfWriter& pdf, QPainter& painter) : m_pdf(pdf), m_painter(painter)
    {
        m_area = QRectF(m_painter.viewport());
        m_y = m_area.top();
        m_text.setPointSizeF(8);
        m_bold = m_text;
        m_bold.setBold(true);
        m_title = m_bold;
        m_title.setPointSizeF(13);
    }
    double width() const { return m_area.width(); }
    QFont text() const { return m_text; }
    QFont bold() const { return m_bold; }
    QFont title() const { return m_title; }

    void ensure(double height)
    {
        if (m_y + height <= m_area.bottom())
            return;
        footer();
        m_pdf.newPage();
        m_y = m_area.top();
        if (m_header)
            m_header();
    }
    // A paragraph across the page.
    void paragraph(const QString& text, const QFont& font, double gapAfter = 0.4)
    {
        m_painter.setFont(font);
        const QRectF box = m_painter.boundingRect(QRectF(m_area.left(), 0, m_area.width(), 1e6),
                                                  Qt::TextWordWrap | Qt::AlignLeft, text);
        ensure(box.height());
        m_painter.drawText(QRectF(m_area.left(), m_y, m_area.width(), box.height()), Qt::TextWordWrap | Qt::AlignLeft,
                           text);
        m_y += box.height() + lineHeight(font) * gapAfter;
    }
    // A row of cells of the given widths (fractions of the page), wrapped within each, framed.
    void row(const QStringList& cells, const std::vector<double>& widths, const QFont& font, bool shaded = false)
    {
        m_painter.setFont(font);
        const double pad = lineHeight(font) * 0.25;
        double height = 0;
        std::vector<double> x;
        double at = m_area.left();
        for (size_t i = 0; i < widths.size(); ++i) {
            x.push_back(at);
            const double w = widths[i] * m_area.width();
            const QRectF box = m_painter.boundingRect(QRectF(0, 0, w - 2 * pad, 1e6), Qt::TextWordWrap | Qt::AlignLeft,
                                                      cells.value(static_cast<qsizetype>(i)));
            height = std::max(height, box.height());
            at += w;
        }
        height += 2 * pad;
        ensure(height);
        for (size_t i = 0; i < widths.size(); ++i) {
            const QRectF cell(x[i], m_y, widths[i] * m_area.width(), height);
            if (shaded)
                m_painter.fillRect(cell, QColor(0xe8, 0xe8, 0xe8));
            m_painter.drawRect(cell);
            m_painter.drawText(cell.adjusted(pad, pad, -pad, -pad), Qt::TextWordWrap | Qt::AlignLeft,
                               cells.value(static_cast<qsizetype>(i)));
        }
        m_y += height;
    }
    void space(double lines) { m_y += lineHeight(m_text) * lines; }
    void setHeader(std::function<void()> header) { m_header = std::move(header); }
    void footer()
    {
        ++m_page;
        m_painter.setFont(m_text);
        m_painter.drawText(
            QRectF(m_area.left(), m_area.bottom() + lineHeight(m_text) * 0.3, m_area.width(), lineHeight(m_text)),
            Qt::AlignRight, QStringLiteral("strona %1").arg(m_page));
    }

private:
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &m_pdf).lineSpacing(); }

    QPdfWriter& m_pdf;
    QPainter& m_painter;
    QRectF m_area;
    double m_y = 0;
    int m_page = 0;
    QFont m_text, m_bold, m_title;
    std::function<void()> m_header;
};
