/*
 * Turns the columns a table view shows, in their order on screen, into printed pages, a PDF, a CSV
 * file or an XLSX sheet. The columns are fixed when the report is made, but the cells are read
 * from the model during each output, so the rows must not change meanwhile. For paper, layoutFor
 * measures the rows and plans column widths and page starts, and paint draws by that plan. Files
 * are written beside the target and put in its place only when complete. Failures are thrown as
 * Error with a message for the user.
 */
#include "gridreport.h"

#include "clock.h"
#include "csvwriter.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "error.h"
#include "loadedlibrary.h"
#include "privatefiles.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTableView>
#include <QTextLayout>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xlsxwriter.h>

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

// A cell's text as it is laid out: its line breaks kept, tabs as spaces.
QString printable(QString text)
{
    // A CR LF pair goes first, as one break; taken character by character it would give two, with
    // an empty line between.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::LineSeparator;
        else if (c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text;
}

// A line as a start and a length in the text it was cut from.
struct Span {
    int start, length;
};

// A text's width as the sum of its characters' advances, each character measured once: enough to lay out the
// cells of a long register without shaping each, which is done once, as it is drawn. Kerning narrows such text by a
// hair at most; a character outside the table (a surrogate pair) has the text measured as drawn.
class Advances
{
public:
    // One slot for each UTF-16 unit, with -1 for a character not measured yet. The table takes 256
    // KiB, so one object serves a whole layout or printout.
    Advances(const QFont& font, QPaintDevice* device) : m_metrics(font, device), m_table(0x10000, -1.f) {}
    const QFontMetricsF& metrics() const { return m_metrics; }
    qreal width(QStringView text)
    {
        qreal sum = 0;
        for (const QChar c : text) {
            if (c.isSurrogate())
                return m_metrics.horizontalAdvance(text.toString());
            float& advance = m_table[c.unicode()];
            if (advance < 0)
                advance = static_cast<float>(m_metrics.horizontalAdvance(c));
            sum += advance;
        }
        return sum;
    }
    // Of the widest of its lines.
    qreal widest(const QString& text)
    {
        if (!text.contains(QChar::LineSeparator))
            return width(text);
        qreal widest = 0;
        for (const QStringView line : QStringView(text).split(QChar::LineSeparator))
            widest = std::max(widest, width(line));
        return widest;
    }
    bool fitsOneLine(const QString& text, qreal room)
    {
        // The 0.01 absorbs rounding, so a text exactly as wide as its column stays on one line.
        // wrap and layOut allow the same amount; if they differed, the lines counted in layoutFor
        // would not match those drawn by paint.
        return !text.contains(QChar::LineSeparator) && width(text) <= room + 0.01;
    }

private:
    QFontMetricsF m_metrics;
    std::vector<float> m_table;
};

// A text laid out in a width, broken at word boundaries and anywhere inside a run too long for a line.
void layOut(QTextLayout& layout, qreal width, qreal lineHeight, qreal ascent, int from)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int i = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++i) {
        // A column narrower than its padding gives a negative width; the line still gets a width
        // of at least 1.
        line.setLineWidth(std::max<qreal>(width + 0.01, 1));
        line.setPosition(QPointF(0, (i - from) * lineHeight + ascent - line.ascent()));
    }
    layout.endLayout();
}

// The lines a text takes in a width: broken at word boundaries, and anywhere inside a run too long for a line.
QVector<Span> wrap(const QString& text, const QFont& font, QPaintDevice* device, const QFontMetricsF& metrics,
                   qreal width)
{
    if (!text.contains(QChar::LineSeparator) && metrics.horizontalAdvance(text) <= width + 0.01)
        return {{0, static_cast<int>(text.size())}};
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QVector<Span> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width + 0.01, 1));
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // Callers turn the number of lines into a height, so there is at least one.
    if (lines.isEmpty())
        lines.push_back({0, 0});
    return lines;
}

// Draws lines [from, to) of a wrapped text, the first at the top.
void drawLines(QPainter& p, const QString& text, const QVector<Span>& lines, int from, int to, QPointF top,
               qreal lineHeight, qreal ascent)
{
    for (int i = from; i < std::min(to, static_cast<int>(lines.size())); ++i) {
        QString line = text.mid(lines[i].start, lines[i].length);
        // A line's span includes the space or separator it was broken at, which is not to be
        // drawn.
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
            line.chop(1);
        if (!line.isEmpty())
            p.drawText(QPointF(top.x(), top.y() + (i - from) * lineHeight + ascent), line);
    }
}

// Digits with the separators of numbers, codes, dates and phone numbers: printed whole where the page allows.
bool identifierLike(const QString& text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u" +-()./").contains(c))
            return false;
    }
    // A digit is required, so a lone "-" does not count. "2024-01-31" and "12/34" pass; "12 kg"
    // fails for its letters and "12,50" for the comma.
    return digit;
}

// Column widths on a page: every column as wide as its widest value when the page holds them all, the spare
// width to the text columns; otherwise identifiers whole and the text columns sharing the rest by the grid's
// proportions (never narrower than a few words), wrapping; where not even that fits, all in proportion.
QVector<qreal> columnWidths(qreal page, const QVector<qreal>& natural, const QVector<qreal>& minimum,
                            const QVector<bool>& identifier, const QVector<qreal>& weight)
{
    // The vectors run in parallel, one entry for each column. The widths start as the natural
    // ones, and the cases below widen, replace or scale them.
    const int n = static_cast<int>(natural.size());
    QVector<qreal> width = natural;
    qreal total = 0, identifiers = 0, textMinimum = 0;
    bool anyText = false;
    for (int c = 0; c < n; ++c) {
        total += natural[c];
        if (identifier[c])
            identifiers += natural[c];
        else
            textMinimum += minimum[c];
        anyText = anyText || !identifier[c];
    }
    const auto share = [&](qreal amount, const auto& takes) {
        // Spread by weight, each column up to its cap; what a capped column cannot take goes to the others.
        for (int round = 0; round < n && amount > 1e-6; ++round) {
            // With 60 to share, equal weights and room for 10 and 100, the first round gives 10
            // and 30; the second gives the remaining 20 to the second column. A round either
            // shares out everything or fills at least one column, so as many rounds as columns are
            // enough.
            qreal weights = 0;
            for (int c = 0; c < n; ++c)
                if (takes(c) > 1e-9)
                    weights += weight[c];
            // No column has room left; what remains of the amount stays unused.
            if (weights <= 0)
                break;
            qreal given = 0;
            for (int c = 0; c < n; ++c) {
                const qreal room = takes(c);
                if (room <= 1e-9)
                    continue;
                const qreal part = std::min(room, amount * weight[c] / weights);
                width[c] += part;
                given += part;
            }
            amount -= given;
        }
    };
    if (total <= page) {
        // On a page of 700, an identifier of 100 and a text of 300 leave 300 spare, all of it for
        // the text column, which becomes 600. Identifiers are widened only when there is no text
        // column. The cap of a whole page is never reached, as the spare width is at most that.
        share(page - total, [&](int c) { return !anyText || !identifier[c] ? page : 0.0; });
    } else if (identifiers + textMinimum <= page) {
        // On a page of 700, an identifier of 100 and two texts of natural 500 and 400, minimum 80
        // each, leave 440 to share. With equal weights each text gets 220 and ends at 300. The cap
        // keeps a text from growing past its natural width.
        for (int c = 0; c < n; ++c)
            if (!identifier[c])
                width[c] = minimum[c];
        share(page - identifiers - textMinimum, [&](int c) { return identifier[c] ? 0.0 : natural[c] - width[c]; });
    } else {
        // Identifiers of 900 and text minimums of 300 on a page of 600 give a scale of 0.5. The
        // widths then add up to the page, and identifiers may wrap too.
        const qreal scale = page / (identifiers + textMinimum);
        for (int c = 0; c < n; ++c)
            width[c] = (identifier[c] ? natural[c] : minimum[c]) * scale;
    }
    return width;
}

// Why a file could not be written, in the user's words.
QString systemReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do zapisu w tym miejscu");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("folder nie istnieje");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("brak miejsca na dysku");
    case EROFS:
        return QStringLiteral("dysk jest tylko do odczytu");
    case EISDIR:
        return QStringLiteral("pod tą nazwą jest folder");
    case ENAMETOOLONG:
        return QStringLiteral("nazwa pliku jest za długa");
    default:
        // Zero means that no system error was recorded, so a general text is used instead of the
        // system's message for success.
        return error ? qt_error_string(error) : QStringLiteral("błąd zapisu");
    }
}

QString fileError(const QString& path, const QString& why)
{
    return QStringLiteral("Nie można zapisać pliku „%1”: %2.").arg(QDir::toNativeSeparators(path), why);
}

// The error comes in as a value that the caller reads straight after the failed call, because
// building the message may itself change errno.
[[noreturn]] void refuse(const QString& path, int error)
{
    throw Error(fileError(path, systemReason(error)));
}

// libxlsxwriter is loaded on the first spreadsheet export: linked into the program it would bring OpenSSL's
// libcrypto (1.4 MiB resident) into every session.
struct XlsxLibrary {
    // decltype does not evaluate its operand, so each pointer gets the exact signature from the
    // header without the program referring to the library's symbol. A new function needs a member
    // here and a matching resolve in xlsx().
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_set_properties) workbook_set_properties = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

const XlsxLibrary& xlsx()
{
    // Declared before the library, whose initializer fills it. Both are set once, on the first
    // call: after a failed load each later call throws the same reason without trying again.
    static QString failure;
    static const XlsxLibrary library = [] {
        XlsxLibrary x;
        LoadedLibrary loaded(QStringLiteral("xlsxwriter"), 4);
        loaded.resolve(x.workbook_new_opt, "workbook_new_opt");
        loaded.resolve(x.workbook_set_properties, "workbook_set_properties");
        loaded.resolve(x.workbook_add_worksheet, "workbook_add_worksheet");
        loaded.resolve(x.workbook_add_format, "workbook_add_format");
        loaded.resolve(x.workbook_close, "workbook_close");
        loaded.resolve(x.format_set_bold, "format_set_bold");
        loaded.resolve(x.format_set_num_format, "format_set_num_format");
        loaded.resolve(x.worksheet_write_string, "worksheet_write_string");
        loaded.resolve(x.worksheet_write_datetime, "worksheet_write_datetime");
        loaded.resolve(x.worksheet_write_number, "worksheet_write_number");
        loaded.resolve(x.worksheet_set_column, "worksheet_set_column");
        loaded.resolve(x.worksheet_freeze_panes, "worksheet_freeze_panes");
        loaded.resolve(x.lxw_strerror, "lxw_strerror");
        failure = loaded.failure();
        return x;
    }();
    if (!failure.isEmpty())
        throw Error(QStringLiteral("Nie można wczytać biblioteki arkuszy (pakiet libxlsxwriter4): %1").arg(failure));
    return library;
}

QString xlsxReason(lxw_error error, int systemError)
{
    // The system error is used only for failures of files; for the others errno has no bearing on
    // what went wrong.
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("brak pamięci");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return systemReason(systemError);
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("nie można utworzyć pliku tymczasowego (%1)").arg(systemReason(systemError));
    default:
        // An lxw_error can only come from a library already loaded, so xlsx() does not throw here.
        return QStringLiteral("błąd zapisu arkusza (%1)").arg(QString::fromUtf8(xlsx().lxw_strerror(error)));
    }
}

} // namespace

QString fileWriteError(const QString& path, int error)
{
    return fileError(path, systemReason(error));
}

// The plan of a printout, made by layoutFor and followed by paint. Lengths are in the device's
// pixels from the top left corner of the printable area, so a plan holds only for the device and
// page it was measured on.
struct GridReport::Layout {
    QSizeF page;
    QFont titleFont = reportFont(14, true);
    QFont headFont = reportFont(9, true);
    QFont rowFont = reportFont(9);
    QFont footFont = reportFont(8);
    qreal padding = 0; // left and right of a cell's text
    qreal margin = 0;  // above and below a row's lines
    qreal rowLine = 0, headLine = 0, titleLine = 0;
    QVector<qreal> left; // the left edge of each column, and the right edge of the last
    QString date;
    QVector<Span> title;
    qreal titleHeight = 0, headHeight = 0, footHeight = 0;
    qreal body = 0;    // the height below the heading row for the rows of a page
    int pageLines = 1; // the lines of one row that fit a page's body
    // for each row, the lines of its tallest cell, at least 1
    std::vector<int> rowLines;
    struct Start {
        int row, line;
    };
    std::vector<Start> pages; // where each page's rows begin: a row taller than a page goes on over the next
    int pageCount() const { return static_cast<int>(pages.size()); }
    // The room for text between the paddings. It can be negative in a very narrow column, which
    // layOut and wrap allow for.
    qreal cellWidth(int c) const { return left[c + 1] - left[c] - 2 * padding; }
};

// Takes the columns as they stand at this moment: hiding, moving or resizing them later does not
// change the report. The date printed is the day the report was made, not the day it is printed.
GridReport::GridReport(const QTableView& grid, QString title)
    : m_model(grid.model()), m_title(std::move(title)), m_date(Clock::today())
{
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Goes from the place on screen to the model's section, so columns the user has dragged
        // come out in the order seen.
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
            continue;
        Kind kind = Kind::Text;
        // A model that does not know this role answers with an invalid variant, and the column
        // stays text.
        const QVariant type = m_model->headerData(section, Qt::Horizontal, DatasetModel::FieldTypeRole);
        if (type.isValid()) {
            switch (static_cast<FieldType>(type.toInt())) {
            case FieldType::Integer:
                kind = Kind::Integer;
                break;
            case FieldType::Real:
                kind = Kind::Real;
                break;
            case FieldType::Date:
                kind = Kind::Date;
                break;
            case FieldType::Text:
                break;
            }
        }
        m_columns.push_back(
            {section, m_model->headerData(section, Qt::Horizontal).toString(), header->sectionSize(section), kind});
    }
}

int GridReport::rowCount() const
{
    // text and value do not check the model themselves; with no model there are no rows to ask
    // them for.
    return m_model ? m_model->rowCount() : 0;
}

QString GridReport::text(int row, int column) const
{
    // The column counts within the report; its section is where the model keeps it, which differs
    // once columns are hidden or moved.
    return m_model->index(row, m_columns[column].section).data().toString();
}

QVariant GridReport::value(int row, int column) const
{
    const QModelIndex index = m_model->index(row, m_columns[column].section);
    const QVariant typed = index.data(DatasetModel::ValueRole);
    if (typed.isValid())
        return typed;
    // A model that knows no types: its text.
    const QString shown = index.data().toString();
    // An empty text becomes an invalid variant, for which writeXlsx leaves the cell unwritten.
    return shown.isEmpty() ? QVariant() : QVariant(shown);
}

QPageLayout GridReport::pageLayout() const
{
    // The widths on screen choose the orientation: 760 in all stays upright, 761 turns the page.
    // This is only the default, since writePdf also takes a layout from its caller.
    int total = 0;
    for (const Column& column : m_columns)
        total += column.width;
    const bool wide = total > 760; // about what an A4 portrait page holds at the grid's own letter size
    return QPageLayout(QPageSize(QPageSize::A4), wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

// Works in three passes, each needing the one before it complete: measure every value to settle
// the column widths, count the lines each row takes in those widths, then cut the rows into pages.
// The cells are therefore read twice here and once more by paint.
GridReport::Layout GridReport::layoutFor(QPagedPaintDevice& device) const
{
    Layout l;
    l.page = device.pageLayout().paintRectPixels(device.logicalDpiX()).size();
    // The metrics are taken for the device, as its resolution can be far finer than the screen's;
    // widths measured for the screen would not fit.
    const QFontMetricsF rows(l.rowFont, &device), heads(l.headFont, &device);
    const QFontMetricsF titles(l.titleFont, &device), feet(l.footFont, &device);
    l.padding = rows.averageCharWidth() * 0.6;
    l.margin = rows.height() * 0.25;
    l.rowLine = rows.lineSpacing();
    l.headLine = heads.lineSpacing();
    l.titleLine = titles.lineSpacing();
    const int n = columnCount();
    const int count = rowCount();

    // The widest value of each column, and whether all of its values are identifiers.
    QVector<qreal> natural(n, 0), minimum(n, 0), weight(n, 1);
    // A column stays an identifier until a value says otherwise. One with no values would pass
    // untested, so filled is needed to count it as text.
    QVector<bool> identifier(n, true), filled(n, false);
    Advances advances(l.rowFont, &device);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < n; ++c) {
            const QString value = printable(text(r, c));
            if (value.isEmpty())
                continue;
            filled[c] = true;
            identifier[c] = identifier[c] && identifierLike(value);
            natural[c] = std::max(natural[c], advances.widest(value));
        }
    const qreal fewWords = rows.averageCharWidth() * 8;
    for (int c = 0; c < n; ++c) {
        qreal word = 0;
        // A heading may wrap between its words, so its longest word, not the whole heading, sets
        // how narrow the column may get.
        for (const QString& part : heading(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, heads.horizontalAdvance(part));
        identifier[c] = identifier[c] && filled[c];
        // A widest value of 50.2, a longest word of 40 and a padding of 4 give 59.2, rounded up to
        // 60. The extra 1 leaves some slack over the summed advances.
        natural[c] = std::ceil(std::max(natural[c], word) + 2 * l.padding + 1);
        // Never above the natural width: columnWidths takes the difference between the two as the
        // room a text column has to grow.
        minimum[c] = std::min(natural[c], std::max(word, fewWords) + 2 * l.padding);
        weight[c] = std::max(1, m_columns[c].width);
    }
    const QVector<qreal> widths = columnWidths(l.page.width(), natural, minimum, identifier, weight);
    // A running sum: widths of 60 and 100 give the edges 0, 60 and 160, one more edge than there
    // are columns.
    l.left.push_back(0);
    for (const qreal w : widths)
        l.left.push_back(l.left.back() + w);

    l.date = m_date.toString(QStringLiteral("dd.MM.yyyy"));
    // The title wraps short of the date, which paint puts at the right end of the same line, with
    // four characters' width kept between them.
    l.title = wrap(m_title, l.titleFont, &device, titles,
                   l.page.width() - rows.horizontalAdvance(l.date) - rows.averageCharWidth() * 4);
    l.titleHeight = l.title.size() * l.titleLine + rows.height() * 1.2;
    // The tallest heading sets the height of the heading row, which is the same on each page.
    int headLines = 1;
    for (int c = 0; c < n; ++c)
        headLines =
            std::max(headLines, static_cast<int>(wrap(heading(c), l.headFont, &device, heads, l.cellWidth(c)).size()));
    l.headHeight = headLines * l.headLine + 2 * l.margin;
    l.footHeight = feet.height() * 2;
    l.body = l.page.height() - l.titleHeight - l.headHeight - l.footHeight;
    // At least 1, because the page loop below moves on by this many lines when it splits a row.
    // With 0 it would stay at the same line and add pages without end.
    l.pageLines = std::max(1, static_cast<int>((l.body - 2 * l.margin) / l.rowLine));

    // A cell that fits its width is one line, told by its characters' advances; only a longer one is laid out.
    l.rowLines.resize(static_cast<size_t>(count), 1);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < n; ++c) {
            const QString value = printable(text(r, c));
            if (advances.fitsOneLine(value, l.cellWidth(c)))
                continue;
            const auto lines = wrap(value, l.rowFont, &device, rows, l.cellWidth(c)).size();
            l.rowLines[static_cast<size_t>(r)] = std::max(l.rowLines[static_cast<size_t>(r)], static_cast<int>(lines));
        }

    // Pages: a row goes whole to the next page when it does not fit below the rows before it.
    l.pages.push_back({0, 0});
    // The height already taken on the last page listed. The first page is listed even without
    // rows, so an empty report still prints its title and headings.
    qreal y = 0;
    for (int r = 0; r < count; ++r) {
        int from = 0;
        const int lines = l.rowLines[static_cast<size_t>(r)];
        for (;;) {
            // What is left of the row, with the margins counted again for each part, since paint
            // draws them around each part too.
            const qreal needs = (lines - from) * l.rowLine + 2 * l.margin;
            // The tiny allowance keeps rounding in the running sum from pushing out a row that
            // just fits.
            if (y + needs <= l.body + 1e-6) {
                y += needs;
                break;
            }
            // There are rows above on this page, so the row is tried again at the top of a new
            // one. Only a row that does not fit even there gets split.
            if (y > 0) {
                l.pages.push_back({r, from});
                y = 0;
                continue;
            }
            from += l.pageLines;
            l.pages.push_back({r, from});
        }
    }
    return l;
}

int GridReport::paint(QPagedPaintDevice& device) const
{
    // Planned for the very device that is painted on, before painting starts.
    const Layout l = layoutFor(device);
    QPainter p;
    if (!p.begin(&device))
        throw Error(QStringLiteral("Nie można rozpocząć drukowania."));
    const QFontMetricsF titleMetrics(l.titleFont, &device);
    const QFontMetricsF rowMetrics(l.rowFont, &device);
    const QFontMetricsF headMetrics(l.headFont, &device);
    // A pen of width 0 is cosmetic: it draws a line one pixel wide at any scale.
    const QPen rule(QColor(0xb0, 0xb4, 0xba), 0);
    const int rows = rowCount();
    // Same font and device as in layoutFor, so fitsOneLine gives the same answers here. If it
    // judged a cell differently, the text would not match the height planned for its row.
    Advances advances(l.rowFont, &device);
    const int pages = l.pageCount();

    for (int page = 0; page < pages; ++page) {
        // begin() has already opened the first page, so a new one is asked for only from the
        // second on.
        if (page > 0 && !device.newPage())
            throw Error(QStringLiteral("Nie można rozpocząć nowej strony wydruku."));
        p.setPen(Qt::black);
        p.setFont(l.titleFont);
        drawLines(p, m_title, l.title, 0, static_cast<int>(l.title.size()), QPointF(0, 0), l.titleLine,
                  titleMetrics.ascent());
        p.setFont(l.rowFont);
        p.drawText(QRectF(0, 0, l.page.width(), titleMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, l.date);

        qreal y = l.titleHeight;
        p.fillRect(QRectF(0, y, l.page.width(), l.headHeight), QColor(0xe4, 0xe7, 0xeb));
        p.setFont(l.headFont);
        for (int c = 0; c < columnCount(); ++c) {
            const QString head = heading(c);
            const auto lines = wrap(head, l.headFont, &device, headMetrics, l.cellWidth(c));
            drawLines(p, head, lines, 0, static_cast<int>(lines.size()), QPointF(l.left[c] + l.padding, y + l.margin),
                      l.headLine, headMetrics.ascent());
        }
        y += l.headHeight;
        p.setPen(rule);
        p.drawLine(QPointF(0, y), QPointF(l.page.width(), y));

        p.setFont(l.rowFont);
        const qreal ascent = rowMetrics.ascent();
        // A page ends where the next one starts. An end line of 0 means that the end row is not on
        // this page at all; the last page ends after the last row.
        const Layout::Start end = page + 1 < pages ? l.pages[static_cast<size_t>(page) + 1] : Layout::Start{rows, 0};
        for (Layout::Start at = l.pages[static_cast<size_t>(page)];
             at.row < end.row || (at.row == end.row && at.line < end.line); at = {at.row + 1, 0}) {
            const int to = at.row == end.row ? end.line : l.rowLines[static_cast<size_t>(at.row)];
            p.setPen(Qt::black);
            for (int c = 0; c < columnCount(); ++c) {
                const QString value = printable(text(at.row, c));
                const QPointF top(l.left[c] + l.padding, y + l.margin);
                // Shaped once, as it is drawn: on one line as it is, or laid out over its lines.
                if (advances.fitsOneLine(value, l.cellWidth(c))) {
                    // In a row split over pages, a cell of one line is drawn only with the row's
                    // first part, not again on each page.
                    if (at.line == 0 && to > 0 && !value.isEmpty())
                        p.drawText(QPointF(top.x(), top.y() + ascent), value);
                    continue;
                }
                QTextLayout layout(value, l.rowFont, &device);
                // The whole text is laid out again on each page the row covers, placed so that the
                // first line wanted here falls at the top.
                layOut(layout, l.cellWidth(c), l.rowLine, ascent, at.line);
                // A cell may have fewer lines than its row, so its own count limits the loop as
                // well.
                for (int i = at.line; i < std::min(to, layout.lineCount()); ++i)
                    layout.lineAt(i).draw(&p, top);
            }
            // Must come to the same height as the one layoutFor reserved for this part of the row,
            // or the rows would drift into the footer.
            y += (to - at.line) * l.rowLine + 2 * l.margin;
            p.setPen(rule);
            p.drawLine(QPointF(0, y), QPointF(l.page.width(), y));
        }

        p.setPen(Qt::black);
        p.setFont(l.footFont);
        // The page number takes the lower half of the footer; the upper half stays blank between
        // it and the rows.
        p.drawText(QRectF(0, l.page.height() - l.footHeight / 2, l.page.width(), l.footHeight / 2),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Strona %1 z %2").arg(page + 1).arg(pages));
    }
    p.end();
    return pages;
}

void GridReport::writePdf(const QString& path) const
{
    writePdf(path, pageLayout());
}

void GridReport::writePdf(const QString& path, const QPageLayout& layout, int resolution) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If paint
    // throws, the file is dropped uncommitted and an earlier export stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::ownerOnly(file))
        refuse(path, errno);
    {
        // The block ends the writer before commit(), so nothing is still using the file when it is
        // put in place.
        QPdfWriter writer(&file);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Rendo2"));
        // Resolution and page are set before paint, which measures by both.
        writer.setResolution(resolution);
        writer.setPageLayout(layout);
        paint(writer);
    }
    if (!file.commit())
        refuse(path, errno);
}

QString GridReport::csvField(const QString& value)
{
    return Csv::writtenField(value);
}

void GridReport::writeCsv(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::ownerOnly(file))
        refuse(path, errno);
    QString line;
    QByteArray out("\xEF\xBB\xBF"); // spreadsheets read UTF-8 only with its byte-order mark
    // Takes a function from column to text, so the headings and the rows go through the same
    // quoting and line ends.
    const auto writeLine = [&](const auto& textOf) {
        for (int c = 0; c < columnCount(); ++c) {
            if (c > 0)
                line += QLatin1Char(';');
            line += csvField(textOf(c));
        }
        line += QLatin1String("\r\n");
        out += line.toUtf8();
        line.clear();
        // Output is gathered and handed over once it passes 65536 bytes, so a long register is not
        // held in memory whole.
        if (out.size() > (1 << 16)) {
            file.write(out);
            out.clear();
        }
    };
    writeLine([this](int c) { return heading(c); });
    for (int r = 0; r < rowCount(); ++r)
        writeLine([this, r](int c) { return text(r, c); });
    // Writes the rest. The results of the writes are not looked at one by one: QSaveFile remembers
    // a failed write, and commit() then returns false.
    file.write(out);
    if (!file.commit())
        refuse(path, errno);
}

QString GridReport::sheetName(const QString& title)
{
    // Excel refuses the characters replaced here, names over 31 characters and an apostrophe at
    // either end. "Faktury 1/2024 [VAT]" becomes "Faktury 1-2024 -VAT-".
    QString name;
    for (const QChar c : title) {
        if (QStringView(u"[]:*?/\\").contains(c))
            name += QLatin1Char('-');
        else if (c.category() == QChar::Other_Control)
            name += QLatin1Char(' ');
        else
            name += c;
    }
    name = name.simplified();
    const auto trim = [&name] {
        while (name.startsWith(QLatin1Char('\'')) || name.startsWith(QLatin1Char(' ')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char(' ')))
            name.chop(1);
    };
    trim();
    if (name.size() > 31) {
        // When the 31st unit is the first half of a surrogate pair, the cut falls one earlier so
        // that the pair is not split. A cut can leave a space or an apostrophe at the end, hence
        // the second trim.
        name.truncate(name.at(30).isHighSurrogate() ? 30 : 31);
        trim();
    }
    // Excel keeps "History" for itself.
    if (name.isEmpty() || name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        name = name.isEmpty() ? QStringLiteral("Arkusz1") : name + QLatin1Char('1');
    // A title of nothing but apostrophes is trimmed to empty and gives "Arkusz1"; "history" gives
    // "history1".
    return name;
}

void GridReport::writeXlsx(const QString& path) const
{
    constexpr int sheetRows = 1048576;
    const int rows = rowCount();
    // The headings take one row of the sheet, so 1048575 rows of data still fit and one more is
    // refused, before any file is created.
    if (rows >= sheetRows)
        throw Error(fileError(path, QStringLiteral("arkusz mieści najwyżej %1 wierszy z danymi").arg(sheetRows - 1)));
    // Loaded before the staged file is created, so a missing library leaves nothing behind on
    // disk.
    const XlsxLibrary& lib = xlsx();

    // The library writes a file by its name: a new file beside the target, put in its place once complete.
    const QFileInfo target(path);
    QFile staged;
    for (int attempt = 0;; ++attempt) {
        // In the target's own folder, so the final rename stays within one file system. For
        // "spis.xlsx" the name looks like ".spis.xlsx.0a1b2c3d.tmp".
        staged.setFileName(
            target.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                      .arg(target.fileName())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        // NewOnly fails when the name exists, so no other file is overwritten. A taken name is
        // tried again with a new number, ten tries in all; any other error ends the export at
        // once.
        if (staged.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!PrivateFiles::ownerOnly(staged)) {
                // Kept before remove(), which may change errno.
                const int why = errno;
                staged.remove();
                refuse(path, why);
            }
            break;
        }
        if (errno != EEXIST || attempt > 8)
            refuse(path, errno);
    }
    // Closed but left on disk, as the library opens it again by name.
    staged.close();
    const QByteArray stagedName = QFile::encodeName(staged.fileName());
    // Removes the staged file on any exit by exception until done is set. It refers to stagedName,
    // so it must be declared after it and thus be destroyed first.
    struct Cleanup {
        const QByteArray& name;
        bool done = false;
        ~Cleanup()
        {
            if (!done)
                std::remove(name.constData());
        }
    } cleanup{stagedName};

    lxw_workbook_options options{};
    // In this mode a row is written out once a later one is begun, so cells must go in with rows
    // rising; a cell added to an earlier row would be lost.
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    lxw_workbook* book = lib.workbook_new_opt(stagedName.constData(), &options);
    if (!book)
        throw Error(fileError(path, QStringLiteral("brak pamięci")));
    // Nothing below throws until the workbook is closed: the first error is kept and reported after.
    lxw_error failed = LXW_NO_ERROR;
    const auto check = [&failed](lxw_error e) {
        if (failed == LXW_NO_ERROR)
            failed = e;
    };
    const QByteArray title = m_title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.constData());
    check(lib.workbook_set_properties(book, &properties));
    lxw_worksheet* sheet = lib.workbook_add_worksheet(book, sheetName(m_title).toUtf8().constData());
    lxw_format* bold = lib.workbook_add_format(book);
    lib.format_set_bold(bold);
    lxw_format* date = lib.workbook_add_format(book);
    lib.format_set_num_format(date, "dd.mm.yyyy");

    const int n = columnCount();
    // The widest text of each column in characters, gathered while the cells are written, so the
    // rows are not read a second time for the widths.
    QVector<double> chars(n, 0);
    const auto fit = [&chars](int c, double width) { chars[c] = std::max(chars[c], width); };
    const auto longestLine = [](const QString& s) {
        qsizetype longest = 0;
        for (const QStringView line : QStringView(s).split(QLatin1Char('\n')))
            longest = std::max(longest, line.size());
        return static_cast<double>(longest);
    };
    // The most characters a cell can hold. A longer text is cut, as the library would answer it
    // with an error and the whole export would fail over one cell.
    constexpr qsizetype maxString = 32767;
    const auto writeText = [&](int r, int c, const QString& s, lxw_format* format) {
        check(lib.worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                         (s.size() > maxString ? s.left(maxString) : s).toUtf8().constData(), format));
        fit(c, longestLine(s));
    };
    if (sheet) {
        for (int c = 0; c < n; ++c) {
            writeText(0, c, heading(c), bold);
            chars[c] *= 1.15; // bold letters are wider
        }
        // Row r of the model goes to row r + 1 of the sheet, below the headings. The first failure
        // stops the loop, since the file will be dropped anyway.
        for (int r = 0; r < rows && failed == LXW_NO_ERROR; ++r) {
            const lxw_row_t row = static_cast<lxw_row_t>(r + 1);
            for (int c = 0; c < n; ++c) {
                const QVariant v = value(r, c);
                const auto col = static_cast<lxw_col_t>(c);
                switch (v.typeId()) {
                case QMetaType::QDate:
                    // Dates outside these years cannot be stored as dates in a sheet, so they are
                    // written as the text the grid shows.
                    if (const QDate d = v.toDate(); d.year() >= 1900 && d.year() <= 9999) {
                        lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                        check(lib.worksheet_write_datetime(sheet, row, col, &when, date));
                        // The length of a date shown as dd.mm.yyyy.
                        fit(c, 10);
                    } else {
                        writeText(r + 1, c, text(r, c), nullptr);
                    }
                    break;
                case QMetaType::LongLong:
                case QMetaType::Int:
                case QMetaType::Double:
                    // A number only where the column is declared numeric; an integer beyond a double's exact range
                    // stays text, digit for digit.
                    if ((kind(c) == Kind::Integer || kind(c) == Kind::Real) &&
                        (v.typeId() == QMetaType::Double || std::llabs(v.toLongLong()) <= (1LL << 53))) {
                        check(lib.worksheet_write_number(sheet, row, col, v.toDouble(), nullptr));
                        fit(c, static_cast<double>(text(r, c).size()));
                    } else {
                        // As a double, 9007199254740993 would turn into 9007199254740992. Numbers
                        // held in a column not declared numeric also come here and stay text.
                        writeText(r + 1, c, v.toString(), nullptr);
                    }
                    break;
                default:
                    if (const QString s = v.toString(); !s.isEmpty())
                        writeText(r + 1, c, s, nullptr);
                }
            }
        }
        // The longest line plus 2, held between 6 and 60: 10 characters give a width of 12, and
        // 200 give 60.
        for (int c = 0; c < n; ++c)
            check(lib.worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                           std::clamp(chars[c] + 2, 6.0, 60.0), nullptr));
        // Keeps the heading row in view while the rows scroll.
        lib.worksheet_freeze_panes(sheet, 1, 0);
    } else {
        // Without a sheet the error is only noted, so that the workbook still reaches
        // workbook_close, which frees it.
        check(LXW_ERROR_PARAMETER_VALIDATION);
    }
    // Cleared so that a value left by an earlier call is not taken for the reason the close
    // failed, and read right after it, before other calls can change it.
    errno = 0;
    check(lib.workbook_close(book));
    const int systemError = errno;
    if (failed != LXW_NO_ERROR)
        throw Error(fileError(path, xlsxReason(failed, systemError)));

    // On disk before it replaces the old file, as a saved file is; like every export, its owner's alone.
    QFile written(staged.fileName());
    // ReadWrite keeps the contents; WriteOnly alone would empty the finished file.
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
        refuse(path, errno);
    written.close();
    // std::rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // target exists.
    if (std::rename(stagedName.constData(), QFile::encodeName(path).constData()) != 0)
        refuse(path, errno);
    // The staged name no longer exists, so there is nothing left for the cleanup to remove.
    cleanup.done = true;
}
