/*
 * Shows a Dataset's records as a Qt table, sorted by one column and narrowed by a text search.
 * When mapped() holds, m_order lists the dataset rows in the order shown and m_position is its
 * inverse, with -1 for a row not shown; otherwise both numberings are the same. Sorting compares
 * keys kept by dataset row, and searching looks through one folded text for each row, its
 * haystack. rebuild() makes the order from these, while the handlers of the dataset's signals
 * adjust them for a single row. Keys and haystacks must match the dataset's row numbers before
 * before() or matches() is asked.
 */
#include "datasetmodel.h"

#include "dataset.h"
#include "inparts.h"

#include <QColor>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <functional>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace
{

// Takes the lower case and then the first character of its decomposition: Ż becomes ż, which
// decomposes into z and a dot above, so the result is z. One character always gives one character,
// which lets fold() keep the text's length.
QChar foldSlowly(QChar c)
{
    const QChar lower = c.toLower();
    if (lower.unicode() < 128)
        return lower;
    if (lower == QChar(0x0142)) // ł has no decomposition
        return QLatin1Char('l');
    const QString decomposed = lower.decomposition();
    return decomposed.isEmpty() ? lower : decomposed.at(0);
}

// One character as the search compares it: lower case, without its mark. The Latin letters from a table.
QChar foldChar(QChar c)
{
    // Filled once, on first use, from foldSlowly(); the initialisation of a local static is
    // thread-safe, which matters as haystacks are made in parallel shares.
    static const std::array<char16_t, 0x250> latin = [] {
        std::array<char16_t, 0x250> table{};
        for (char16_t u = 0; u < table.size(); ++u)
            table[u] = foldSlowly(QChar(u)).unicode();
        return table;
    }();
    return c.unicode() < latin.size() ? QChar(latin[c.unicode()]) : foldSlowly(c);
}

// Appends text as UTF-8, as Qt encodes it.
void appendUtf8(std::string& out, QStringView text)
{
    // One encoder for each thread, since an encoder holds state and the shares of buildHaystacks()
    // each append text of their own.
    static thread_local QStringEncoder utf8(QStringEncoder::Utf8);
    const size_t at = out.size();
    // requiredSpace() is an upper bound: the string is grown to it, written into, and cut back to
    // the end of what was really written.
    out.resize(at + static_cast<size_t>(utf8.requiredSpace(text.size())));
    char* end = utf8.appendToBuffer(out.data() + at, text);
    out.resize(static_cast<size_t>(end - out.data()));
}

// Appends a stored text folded as fold() folds it, as UTF-8, straight from its own UTF-8; false, and nothing
// appended, for bytes that are not UTF-8 (they are folded as they show, through QString).
bool appendFoldedUtf8(std::string& out, std::string_view text)
{
    const size_t start = out.size();
    // Also checks the index, so a sequence cut off at the end of the text is refused and not read
    // past.
    const auto continuation = [&text](size_t i) { return i < text.size() && (uchar(text[i]) & 0xC0) == 0x80; };
    const auto put = [&out](char16_t u) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uchar>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(foldChar(QChar(c)).unicode()); // ASCII folds to ASCII
            // Two bytes: Ł is C5 81, which gives (5 << 6) | 1 = 0x141 and folds to a single "l".
            // Lead bytes C0 and C1 are left out because they could only spell ASCII in a longer
            // form, which UTF-8 forbids.
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && continuation(i + 1)) {
            put(foldChar(QChar(char16_t(((c & 0x1F) << 6) | (uchar(text[i + 1]) & 0x3F)))).unicode());
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            const auto u =
                char16_t(((c & 0x0F) << 12) | ((uchar(text[i + 1]) & 0x3F) << 6) | (uchar(text[i + 2]) & 0x3F));
            // Values that fit in two bytes and surrogate halves are not valid as three bytes;
            // leaving the loop here ends in the undoing below.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                break;
            put(foldChar(QChar(u)).unicode());
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            const uint32_t u = ((c & 0x07u) << 18) | ((uchar(text[i + 1]) & 0x3Fu) << 12) |
                               ((uchar(text[i + 2]) & 0x3Fu) << 6) | (uchar(text[i + 3]) & 0x3Fu);
            if (u < 0x10000 || u > 0x10FFFF)
                break;
            out.append(text.substr(i, 4)); // beyond the letters folded: as it is
            i += 4;
        } else {
            break;
        }
        if (i == text.size())
            return true;
    }
    if (text.empty())
        return true;
    // Takes back what was already folded, so that the caller can append the whole cell through its
    // display text without having its beginning twice.
    out.resize(start);
    return false;
}

} // namespace

// Goes through the same foldChar() as the haystacks, which is what makes needle and haystack
// comparable: "Łódź" becomes "lodz" in both.
QString DatasetModel::fold(const QString& text)
{
    QString folded(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = foldChar(text[i]);
    return folded;
}

DatasetModel::DatasetModel(Dataset& dataset, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset), m_requested(std::move(columns))
{
    refreshFieldIndices();
    // By the time destroyed() is emitted only the QObject part of the dataset is left, so this
    // handler clears the model's own lists and reads nothing from it.
    connect(&dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_fieldIndex.clear();
        m_order.clear();
        m_position.clear();
        endResetModel();
    });
    // The model's reset spans the dataset's own: it begins before the records change and ends in
    // the next handler, once fields, keys and order fit the new ones.
    connect(&dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(&dataset, &Dataset::reset, this, [this] {
        // Read again: every row's text, key and place is made anew.
        m_hayBuilt = false;
        m_hay.clear();
        m_sortedValid = false;
        m_keysColumn = -1;
        refreshFieldIndices();
        if (mapped())
            rebuild();
        endResetModel();
        emit shownRowsChanged();
        emit valuesChanged(-1);
    });
    // Mapped, a new row's place is known only once it is there: it is placed then, its own key made alone.
    connect(&dataset, &Dataset::rowsAboutToBeInserted, this, [this](int row) {
        m_inserting = row;
        if (!mapped())
            beginInsertRows({}, row, row);
    });
    connect(&dataset, &Dataset::rowsInserted, this, [this] {
        const int inserted = m_inserting;
        // The haystack goes in at the new row's index before anything is placed, because
        // placeInserted() asks matches() about that row and the later rows have moved down by one.
        if (m_hayBuilt && inserted >= 0 && static_cast<size_t>(inserted) <= m_hay.size()) {
            m_hay.insert(static_cast<size_t>(inserted));
            computeHaystack(inserted);
        }
        m_inserting = -1;
        // Mapped, no insertion has been announced yet, and placeInserted() does it if the row is
        // shown. Otherwise beginInsertRows() was called before the insertion and is completed
        // here.
        if (mapped()) {
            placeInserted(inserted);
        } else {
            m_sortedValid = false;
            m_keysColumn = -1;
            endInsertRows();
        }
        emit shownRowsChanged();
        emit valuesChanged(inserted);
    });
    connect(&dataset, &Dataset::rowsAboutToBeRemoved, this, [this](int row) {
        m_removing = row;
        // Looked up while the positions still describe the row. A row hidden by the search gives
        // -1, and then the view is told of no removal.
        m_removingShown = modelRow(row);
        if (m_removingShown >= 0)
            beginRemoveRows({}, m_removingShown, m_removingShown);
    });
    connect(&dataset, &Dataset::rowsRemoved, this, [this] {
        const int r = m_removing;
        if (m_hayBuilt && r >= 0 && static_cast<size_t>(r) < m_hay.size())
            m_hay.erase(static_cast<size_t>(r));
        m_sortedValid = false;
        if (mapped() && r >= 0 && static_cast<size_t>(r) < m_position.size()) {
            // The row leaves the order, then the numbers above it close up. Removing dataset row 2
            // from an order of 3, 0, 2, 1 leaves 3, 0, 1, which becomes 2, 0, 1.
            if (m_removingShown >= 0)
                m_order.erase(m_order.begin() + m_removingShown);
            for (int& row : m_order)
                if (row > r)
                    --row;
            const auto at = static_cast<std::ptrdiff_t>(r);
            // The sizes are checked because not every list is filled: without a sort there are no
            // keys, and in text mode the number keys are empty.
            if (at < std::ssize(m_empty))
                m_empty.erase(m_empty.begin() + at);
            if (at < std::ssize(m_numberKeys))
                m_numberKeys.erase(m_numberKeys.begin() + at);
            m_textKeys.erase(static_cast<size_t>(at));
            rebuildPositions();
        }
        m_removing = -1;
        if (m_removingShown >= 0)
            endRemoveRows();
        m_removingShown = -1;
        emit shownRowsChanged();
    });
    connect(&dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row < 0 || row >= (m_dataset ? m_dataset->recordCount() : 0))
            return;
        // The haystack is renewed first, since replace() decides by it whether the row still
        // belongs among those shown.
        if (m_hayBuilt && static_cast<size_t>(row) < m_hay.size())
            computeHaystack(row);
        if (mapped()) {
            m_rearranging = true;
            replace(row);
            m_rearranging = false;
        }
        emit valuesChanged(row);
        // Asked only after replace(), which may have moved or hidden the row; a hidden row needs
        // no repainting.
        const int shown = modelRow(row);
        if (shown < 0)
            return;
        if (columnCount() > 0)
            emit dataChanged(index(shown, 0), index(shown, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, shown, shown);
    });
    // Repaints the row header at both the old and the new current row, so that the sign leaves the
    // one and appears at the other. It also follows stateChanged, because the sign depends on the
    // state even when the row stays the same.
    auto indicator = [this] {
        const int before = m_indicatorRow;
        m_indicatorRow = m_dataset ? m_dataset->currentRow() : -1;
        for (int row : {before, m_indicatorRow})
            if (const int shown = modelRow(row); shown >= 0 && shown < rowCount())
                emit headerDataChanged(Qt::Vertical, shown, shown);
    };
    connect(&dataset, &Dataset::currentChanged, this, indicator);
    connect(&dataset, &Dataset::stateChanged, this, indicator);
}

// With no columns requested, every field of the dataset becomes a column under its own name. While
// the dataset is not active each column gets the index -1, which the reading methods answer with
// an empty value.
void DatasetModel::refreshFieldIndices()
{
    m_columns = m_requested;
    if (m_columns.isEmpty() && m_dataset)
        for (int c = 0; c < m_dataset->columnCount(); ++c)
            m_columns.append({m_dataset->columnName(c), {}, 0});
    m_fieldIndex.clear();
    for (const GridColumn& column : m_columns)
        m_fieldIndex.append(m_dataset && m_dataset->isActive() ? m_dataset->columnIndex(column.field) : -1);
}

int DatasetModel::fieldIndex(int column) const
{
    return m_fieldIndex.value(column, -1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataset)
        return 0;
    return mapped() ? static_cast<int>(m_order.size()) : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

int DatasetModel::datasetRowCount() const
{
    return m_dataset ? m_dataset->recordCount() : 0;
}

QString DatasetModel::displayText(int datasetRow, int column) const
{
    const int field = fieldIndex(column);
    if (field < 0 || !m_dataset || datasetRow < 0 || datasetRow >= m_dataset->recordCount())
        return {};
    return m_dataset->displayText(datasetRow, field);
}

size_t DatasetModel::storedLength(int datasetRow, int column) const
{
    const int field = fieldIndex(column);
    if (field < 0 || !m_dataset || datasetRow < 0 || datasetRow >= m_dataset->recordCount())
        return 0;
    return m_dataset->storedLength(datasetRow, field);
}

bool DatasetModel::isDateColumn(int column) const
{
    const int field = fieldIndex(column);
    return field >= 0 && m_dataset && m_dataset->columnType(field) == FieldType::Date;
}

void DatasetModel::appendColumn(const GridColumn& column)
{
    const int at = columnCount();
    beginInsertColumns({}, at, at);
    m_requested.append(column);
    refreshFieldIndices();
    m_hayBuilt = false; // the search also looks in the new column
    m_hay.clear();
    endInsertColumns();
    // Although nothing is changed in the callback, relayout() runs rebuild(), which makes the
    // haystacks dropped above again if a search is set.
    if (mapped())
        relayout([] {});
    emit valuesChanged(-1);
}

void DatasetModel::setRowNote(std::function<RowNote(int datasetRow)> note)
{
    m_note = std::move(note);
    notesChanged();
}

// Names only the roles that come from the note, so views need not treat the cells' text as
// changed.
void DatasetModel::notesChanged()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ToolTipRole, Qt::AccessibleDescriptionRole, Qt::BackgroundRole});
}

void DatasetModel::setRowMark(std::function<bool(int datasetRow)> marked, const QIcon& icon, const QString& text)
{
    m_marked = std::move(marked);
    m_markIcon = icon;
    m_markText = text;
    marksChanged();
}

// Only the first column carries the mark, so only it is announced.
void DatasetModel::marksChanged()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {Qt::DecorationRole, MarkRole, Qt::AccessibleDescriptionRole});
}

// Marks are answered first and only in the first column. The accessible description goes to the
// mark only when no note function is set; with one, the note supplies it in every column.
QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (m_marked && index.isValid() && index.column() == 0 && index.row() < rowCount() &&
        (role == Qt::DecorationRole || role == MarkRole || (role == Qt::AccessibleDescriptionRole && !m_note))) {
        if (!m_marked(datasetRow(index.row())))
            return {};
        return role == Qt::DecorationRole ? QVariant(m_markIcon) : QVariant(m_markText);
    }
    if (m_note && index.isValid() && index.row() < rowCount() &&
        (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole || role == Qt::BackgroundRole)) {
        const RowNote note = m_note(datasetRow(index.row()));
        if (role == Qt::BackgroundRole)
            return note.marked ? QVariant(QColor(0xff, 0xf1, 0xc6)) : QVariant();
        return note.text.isEmpty() ? QVariant() : QVariant(note.text);
    }
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != ValueRole))
        return {};
    const int field = fieldIndex(index.column());
    if (field < 0)
        return {};
    const int row = datasetRow(index.row());
    return role == ValueRole ? m_dataset->value(row, field) : m_dataset->displayText(row, field);
}

// The vertical header holds a sign only at the dataset's current row: "*" while a record is being
// inserted, "I" while one is edited, and an arrow otherwise. The current row is a dataset row, so
// the section is translated before they are compared.
QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == FieldTypeRole && orientation == Qt::Horizontal) {
        const int field = fieldIndex(section);
        return field < 0 ? QVariant() : QVariant(static_cast<int>(m_dataset->columnType(field)));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        const GridColumn& column = m_columns.at(section);
        return column.title.isEmpty() ? column.field : column.title;
    }
    if (!m_dataset || section < 0 || section >= rowCount() || datasetRow(section) != m_dataset->currentRow())
        return QString();
    switch (m_dataset->state()) {
    case Dataset::State::Insert:
        return QStringLiteral("*");
    case Dataset::State::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("▶");
    }
}

// From a shown row to its dataset row; modelRow() goes the other way. With an order of 3, 0, 2,
// shown row 0 is dataset row 3, and modelRow(1) is -1 because row 1 is not shown. Callers must
// allow for -1 while mapped.
int DatasetModel::datasetRow(int row) const
{
    if (!mapped())
        return row;
    return row >= 0 && static_cast<size_t>(row) < m_order.size() ? m_order[static_cast<size_t>(row)] : -1;
}

int DatasetModel::modelRow(int datasetRow) const
{
    if (!mapped())
        return datasetRow;
    return datasetRow >= 0 && static_cast<size_t>(datasetRow) < m_position.size()
               ? m_position[static_cast<size_t>(datasetRow)]
               : -1;
}

// A column beyond the last is taken as -1. The keys are given up only when the column changes; for
// a new direction they stay, and just the sorted order is made again.
void DatasetModel::sortBy(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        column = -1;
    relayout([&] {
        if (column != m_sortColumn)
            m_keysColumn = -1;
        m_sortColumn = column;
        m_sortOrder = order;
        m_sortedValid = false;
    });
}

void DatasetModel::setTextFilter(const QString& text)
{
    // Spaces at the ends do not count, so typing a space after a word leaves the needle the same
    // and returns below without any work.
    const QString needle = fold(text.trimmed());
    if (needle == m_needle)
        return;
    // Rows that do not hold the shorter text do not hold the longer one: only the rows shown are looked at again.
    const bool narrowing = !m_needle.isEmpty() && needle.contains(m_needle);
    beginResetModel();
    m_needle = needle;
    m_needleUtf8.clear();
    appendUtf8(m_needleUtf8, m_needle);
    // Holds one flag for each dataset row that matches by something other than its own cells. Rows
    // beyond its end count as not matching.
    m_extra = m_extraMatch && !m_needle.isEmpty() ? m_extraMatch(m_needle) : std::vector<char>();
    if (narrowing) {
        // From "lod" to "lodz" only the shown rows are sifted. They are passed in the order shown
        // and sift() keeps it, so no new sort is needed.
        const std::vector<int> shown = std::move(m_order);
        m_order = sift(&shown);
        rebuildPositions();
    } else if (mapped()) {
        rebuild();
    } else {
        dropMapping();
    }
    endResetModel();
    emit shownRowsChanged();
}

// For changes that can move many rows: applies the change, then makes the order again or drops it,
// all inside moveRows() so that selection and current cell stay with their records.
void DatasetModel::relayout(const std::function<void()>& change)
{
    moveRows([&] {
        change();
        if (mapped())
            rebuild();
        else
            dropMapping();
    });
}

// The view's persistent indexes hold shown rows, which mean something else after reordering. They
// are therefore noted as dataset rows first and translated back afterwards; the dataset itself
// must not gain or lose rows meanwhile.
void DatasetModel::moveRows(const std::function<void()>& reorder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(from.size()));
    for (const QModelIndex& i : from)
        rows.push_back(datasetRow(i.row()));
    reorder();
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int shown = modelRow(rows[static_cast<size_t>(i)]);
        // A record that is no longer shown gets an invalid index, which takes it out of the
        // selection.
        to.append(shown < 0 ? QModelIndex() : index(shown, from[i].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Without a mapping the shown rows are the dataset's own, so the order and the keys go. The
// haystacks stay for the next search.
void DatasetModel::dropMapping()
{
    m_order.clear();
    m_position.clear();
    m_textKeys.clear();
    m_numberKeys.clear();
    m_empty.clear();
    m_sortedValid = false;
    m_keysColumn = -1;
}

namespace
{
// Whether a text holds nothing but spaces, as QString::trimmed() sees them.
bool isBlank(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c != ' ' && (c < '\t' || c > '\r'))
                return false;
            ++i;
            continue;
        }
        // The length is read from the lead byte and cut to what is left of the text. A no-break
        // space, C2 A0, is taken as two bytes and counts as blank, as trimmed() would have it.
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const QString one =
            QString::fromUtf8(utf8.data() + i, static_cast<qsizetype>(std::min(length, utf8.size() - i)));
        if (!one.trimmed().isEmpty())
            return false;
        i += length;
    }
    return true;
}
} // namespace

// Sets the row's empty flag and, outside text mode, its number key; m_empty and m_numberKeys must
// already have a place for the row. In text mode the key is returned as a view into the dataset's
// stored text or into spare, so it must be copied before either changes.
std::string_view DatasetModel::computeKey(int row, std::string& spare)
{
    const auto r = static_cast<size_t>(row);
    const int field = fieldIndex(m_sortColumn);
    if (m_textMode) {
        // The stored text itself, not a copy of it.
        if (const auto text = field < 0 ? std::nullopt : m_dataset->storedText(row, field)) {
            m_empty[r] = isBlank(*text);
            return m_empty[r] ? std::string_view() : *text;
        }
        // NULL, or a number kept in a text column: its digits.
        const QVariant v = field < 0 ? QVariant() : m_dataset->value(row, field);
        m_empty[r] = v.isNull() || v.toString().trimmed().isEmpty();
        spare = m_empty[r] ? std::string() : v.toString().toStdString();
        return spare;
    }
    const QVariant v = field < 0 ? QVariant() : m_dataset->value(row, field);
    // Blank text counts as empty just like NULL, so both end up after the filled cells.
    m_empty[r] = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    m_numberKeys[r] = 0;
    if (m_empty[r])
        return {};
    // Dates are compared by their day number: 1 January 2000 gives 2451545 and the next day one
    // more. A value of a type not listed keeps the key 0.
    switch (v.typeId()) {
    case QMetaType::QDate:
        m_numberKeys[r] = static_cast<double>(v.toDate().toJulianDay());
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        m_numberKeys[r] = v.toDouble();
        break;
    default:
        break;
    }
    return {};
}

// Lets a caller have the haystacks made ahead of the first search, which otherwise makes them in
// rebuild().
void DatasetModel::prepareTextFilter()
{
    if (!m_hayBuilt)
        buildHaystacks();
}

void DatasetModel::buildHaystacks()
{
    const auto n = static_cast<size_t>(datasetRowCount());
    // A share of the rows for each core, each share's text end to end, then joined in the rows' order.
    const size_t parts = partsFor(n, 50000);
    std::vector<std::string> bytes(parts);
    std::vector<std::vector<uint32_t>> ends(parts);
    const auto work = [&](size_t part) {
        // The shares meet without gaps or overlaps: 10 rows in 3 parts give rows 0 to 2, 3 to 5
        // and 6 to 9. Each share writes only its own strings and has its own scratch, so they can
        // run side by side.
        const size_t from = n * part / parts, to = n * (part + 1) / parts;
        QString scratch;
        // Room for the text as stored (folded, it is hardly ever longer), so that it is not moved as it grows.
        size_t room = 0;
        // Counts one byte more for each cell, for the line feed that appendHaystack() puts after
        // it.
        for (size_t r = from; r < to; ++r)
            for (int c = 0; c < columnCount(); ++c)
                if (const int field = fieldIndex(c); field >= 0)
                    room += m_dataset->storedLength(static_cast<int>(r), field) + 1;
        bytes[part].reserve(room + room / 16 + 64);
        ends[part].reserve(to - from);
        for (size_t r = from; r < to; ++r) {
            appendHaystack(static_cast<int>(r), scratch, bytes[part]);
            // The end of the row's text, counted from the start of this share; a row's text begins
            // where the one before it ends.
            ends[part].push_back(static_cast<uint32_t>(bytes[part].size()));
        }
    };
    inParts(parts, work);
    m_hay.assignShares(bytes, ends);
    m_hayBuilt = true;
}

// Takes the scratch string as a parameter and not from m_scratch, because several shares of
// buildHaystacks() call it at once.
void DatasetModel::appendHaystack(int row, QString& scratch, std::string& out) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (const int field = fieldIndex(c); field >= 0) {
            // A text shows as it is stored: folded from its own bytes. A date or a number as it shows.
            const auto stored =
                m_dataset->columnType(field) == FieldType::Date ? std::nullopt : m_dataset->storedText(row, field);
            // Falls back to the display text for dates, for cells without stored text and for
            // bytes that are not valid UTF-8. A failed fold has appended nothing, so the cell
            // appears once.
            if (!stored || !appendFoldedUtf8(out, *stored)) {
                scratch = m_dataset->displayText(row, field);
                for (QChar& ch : scratch)
                    ch = foldChar(ch);
                appendUtf8(out, scratch);
            }
            out += '\n'; // a text found across two cells is not there
        }
}

// Renews a single row's text after a change or an insertion; the row must already have its place
// in m_hay.
void DatasetModel::computeHaystack(int row)
{
    m_hay.set(static_cast<size_t>(row), [this, row](std::string& out) { appendHaystack(row, m_scratch, out); });
}

namespace
{
// Whether the bytes hold the needle. Sixteen places at a time are tried by the needle's first and last bytes, and
// only where both are found is the rest compared: fewer calls than a search from each first byte.
bool holds(std::string_view hay, std::string_view needle)
{
    const size_t m = needle.size(), n = hay.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    if (m == 1)
        return std::memchr(hay.data(), needle[0], n) != nullptr;
    const char* h = hay.data();
    size_t i = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]), last = _mm_set1_epi8(needle[m - 1]);
    // The second load begins m - 1 bytes further on, so the limit keeps both within the text. With
    // 20 bytes and a needle of 3, only the block at 0 is tried, and the plain loop below takes the
    // places 16 and 17.
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const auto at = static_cast<size_t>(__builtin_ctz(mask));
            // The first and last bytes are known to match, so only those between are compared; a
            // needle of two has none.
            if (m == 2 || std::memcmp(h + i + at + 1, needle.data() + 1, m - 2) == 0)
                return true;
            // Clears the lowest set bit, to go on to the next candidate: 1010 becomes 1000.
            mask &= mask - 1;
        }
    }
#endif
    // Tries the places left over at the end, or all of them where SSE2 is not available.
    for (; i + m <= n; ++i)
        if (h[i] == needle[0] && h[i + m - 1] == needle[m - 1] && std::memcmp(h + i, needle.data(), m) == 0)
            return true;
    return false;
}
} // namespace

// With a needle set, the row must have its haystack already; nothing is built here, as sift()
// calls this from parallel shares.
bool DatasetModel::matches(int row) const
{
    if (m_needle.isEmpty())
        return true;
    // Found by its own text, or by the words of its documents.
    return holds(m_hay.at(static_cast<size_t>(row)), m_needleUtf8) ||
           (static_cast<size_t>(row) < m_extra.size() && m_extra[static_cast<size_t>(row)]);
}

// Returns the matching rows in the order to be shown: from the given rows in their order, or from
// all rows in sorted or dataset order when among is null. For a sorted call without among,
// m_sortedAll must be up to date, which rebuild() sees to.
std::vector<int> DatasetModel::sift(const std::vector<int>* among) const
{
    const auto n = static_cast<size_t>(datasetRowCount());
    const std::vector<int>* order = among ? among : sorted() ? &m_sortedAll : nullptr;
    std::vector<int> out;
    if (m_needle.isEmpty()) {
        if (order)
            return *order;
        out.resize(n);
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    // The rows' text is looked through in the order it is stored, which the memory reads fastest, on the machine's
    // cores for many rows; then the rows found are taken in the order shown.
    std::vector<char> hit(n, among ? 0 : 1);
    // Rows outside the given list start at 0 and are not searched. The flags are chars and not
    // bits, so parallel shares can write neighbouring rows without touching the same memory.
    if (among)
        for (const int r : *among)
            if (static_cast<size_t>(r) < n)
                hit[static_cast<size_t>(r)] = 1;
    const size_t parts = partsFor(n, 100000);
    const auto work = [&](size_t part) {
        for (size_t r = n * part / parts, to = n * (part + 1) / parts; r < to; ++r)
            if (hit[r])
                hit[r] = matches(static_cast<int>(r)) ? 1 : 0;
    };
    inParts(parts, work);
    if (order) {
        // Picks the hits by walking the order: with an order of 2, 0, 1 and hits in rows 0 and 2,
        // the result is 2, 0.
        for (const int r : *order)
            if (static_cast<size_t>(r) < n && hit[static_cast<size_t>(r)])
                out.push_back(r);
    } else {
        for (size_t r = 0; r < n; ++r)
            if (hit[r])
                out.push_back(static_cast<int>(r));
    }
    return out;
}

// A strict order in which two different rows are never equal, because ties fall back to the row
// number. So std::sort gives one definite result and std::lower_bound finds one definite place.
// With the values 5, 5, 7 in rows 0 to 2, descending order is 2, 0, 1.
bool DatasetModel::before(int a, int b) const
{
    if (!sorted())
        return a < b;
    const auto x = static_cast<size_t>(a), y = static_cast<size_t>(b);
    if (m_empty[x] != m_empty[y])
        return m_empty[y]; // empty cells last, in either order
    int c = 0;
    if (!m_empty[x]) {
        if (m_textMode)
            c = m_textKeys.compare(x, y);
        else
            c = m_numberKeys[x] < m_numberKeys[y] ? -1 : m_numberKeys[x] > m_numberKeys[y] ? 1 : 0;
    }
    if (c == 0)
        return a < b; // equal values keep the dataset's order
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

// Makes what is out of date and keeps the rest, in an order that matters: keys first, then the
// sorted list that compares them, then the haystacks, and last the sifting that needs both.
void DatasetModel::rebuild()
{
    const int n = datasetRowCount();
    const auto rows = static_cast<size_t>(n);
    if (sorted()) {
        // Every row in the chosen order, kept for the next key of a search: a search then only sifts it.
        // The keys stay while the column does: a second click only turns the order round.
        if (m_keysColumn != m_sortColumn || m_empty.size() != rows) {
            const int field = fieldIndex(m_sortColumn);
            m_textMode = field >= 0 && m_dataset->columnType(field) == FieldType::Text;
            // Sized before the loops below, since computeKey() writes into it by row.
            m_empty.assign(rows, 0);
            m_textKeys.clear();
            if (m_textMode) {
                m_numberKeys = {};
                // Text keys are made all at once, on the machine's cores, each from its row's stored text; only a
                // cell that holds no text has its digits kept aside for it.
                std::unordered_map<size_t, std::string> spares;
                std::string spare;
                // A view that points into spare means the key is not in the dataset's storage. It
                // is moved aside, because the next such row would overwrite it. Other rows need
                // nothing kept, as their stored text is fetched again when the keys are assigned.
                for (int r = 0; r < n; ++r)
                    if (const std::string_view text = computeKey(r, spare);
                        !spare.empty() && text.data() == spare.data())
                        spares.emplace(static_cast<size_t>(r), std::move(spare));
                m_textKeys.assign(rows, [this, field, &spares](size_t r) -> std::string_view {
                    if (m_empty[r])
                        return {};
                    if (const auto found = spares.find(r); found != spares.end())
                        return found->second;
                    return m_dataset->storedText(static_cast<int>(r), field).value_or(std::string_view());
                });
            } else {
                m_numberKeys.assign(rows, 0);
                std::string unused;
                for (int r = 0; r < n; ++r)
                    computeKey(r, unused);
            }
            // Keys of another column, or for another number of rows, make the sorted list useless
            // even where its size happens to fit.
            m_keysColumn = m_sortColumn;
            m_sortedValid = false;
        }
        if (!m_sortedValid || m_sortedAll.size() != rows) {
            m_sortedAll.resize(rows);
            std::iota(m_sortedAll.begin(), m_sortedAll.end(), 0);
            std::sort(m_sortedAll.begin(), m_sortedAll.end(), [this](int a, int b) { return before(a, b); });
            m_sortedValid = true;
        }
    } else {
        m_textKeys.clear();
        m_numberKeys.clear();
        m_empty.clear();
        m_sortedAll.clear();
        m_sortedValid = false;
        m_keysColumn = -1;
    }
    // The haystacks are made only once a search needs them, so sorting alone does not pay for
    // them.
    if (!m_needle.isEmpty() && (!m_hayBuilt || m_hay.size() != rows))
        buildHaystacks();
    m_order = sift(nullptr);
    rebuildPositions();
}

// Places one new row without sorting or folding the others again. It runs after the dataset has
// the row and, where haystacks exist, after its text was inserted.
void DatasetModel::placeInserted(int inserted)
{
    const auto rows = static_cast<size_t>(datasetRowCount());
    const auto at = static_cast<size_t>(inserted);
    // The keys must describe exactly the rows from before the insertion, hence one fewer than now.
    const bool keysKept = !sorted() || (m_keysColumn == m_sortColumn && m_empty.size() + 1 == rows &&
                                        (!m_textMode || m_textKeys.size() + 1 == rows));
    if (inserted < 0 || at >= rows || !keysKept || (!m_needle.isEmpty() && (!m_hayBuilt || m_hay.size() != rows))) {
        beginResetModel(); // nothing kept to place it among: everything is made anew
        m_sortedValid = false;
        m_keysColumn = -1;
        rebuild();
        endResetModel();
        return;
    }
    // Rows at or after the new one have moved down: with a row inserted at 1, an order of 2, 0, 1
    // becomes 3, 0, 2, and the new row 1 is still to be placed.
    for (int& row : m_order)
        if (row >= inserted)
            ++row;
    if (sorted()) {
        // Makes room in the key lists before computeKey() writes there, which also brings the
        // later rows' keys to their new numbers.
        m_empty.insert(m_empty.begin() + static_cast<std::ptrdiff_t>(at), 0);
        if (m_textMode)
            m_textKeys.insert(at);
        else
            m_numberKeys.insert(m_numberKeys.begin() + static_cast<std::ptrdiff_t>(at), 0);
        std::string spare;
        if (const std::string_view text = computeKey(inserted, spare); m_textMode && !m_empty[at])
            m_textKeys.set(at, text);
        if (m_sortedValid && m_sortedAll.size() + 1 == rows) {
            // Renumbered before the search, since before() reads the keys by the new row numbers.
            for (int& row : m_sortedAll)
                if (row >= inserted)
                    ++row;
            m_sortedAll.insert(std::lower_bound(m_sortedAll.begin(), m_sortedAll.end(), inserted,
                                                [this](int a, int b) { return before(a, b); }),
                               inserted);
        } else {
            m_sortedValid = false;
        }
    }
    // A row that does not match stays hidden, but the positions are made again all the same,
    // because the numbers of the rows after it have changed.
    if (!matches(inserted)) {
        rebuildPositions();
        return;
    }
    const auto where =
        std::lower_bound(m_order.begin(), m_order.end(), inserted, [this](int a, int b) { return before(a, b); });
    const auto shown = static_cast<int>(where - m_order.begin());
    // The order changes only between the begin and end calls, with the positions renewed before
    // the end, as a view may ask for rows as soon as it is told.
    beginInsertRows({}, shown, shown);
    m_order.insert(where, inserted);
    rebuildPositions();
    endInsertRows();
}

// Derives the inverse of m_order, and so must follow each change to it. An order of 2, 0 over
// three rows gives the positions 1, -1, 0.
void DatasetModel::rebuildPositions()
{
    m_position.assign(static_cast<size_t>(datasetRowCount()), -1);
    for (size_t i = 0; i < m_order.size(); ++i)
        if (static_cast<size_t>(m_order[i]) < m_position.size())
            m_position[static_cast<size_t>(m_order[i])] = static_cast<int>(i);
}

// Puts a changed row where it now belongs: it may disappear, appear, stay or move. Its haystack
// must have been renewed before the call; its sort key is renewed here.
void DatasetModel::replace(int row)
{
    if (static_cast<size_t>(row) >= m_position.size() || (sorted() && static_cast<size_t>(row) >= m_empty.size()) ||
        (!m_needle.isEmpty() && static_cast<size_t>(row) >= m_hay.size())) {
        relayout([] {}); // not placed yet: read again
        return;
    }
    if (sorted()) {
        std::string spare;
        if (const std::string_view text = computeKey(row, spare); m_textMode && !m_empty[static_cast<size_t>(row)])
            m_textKeys.set(static_cast<size_t>(row), text);
        m_sortedValid = false; // its place among all rows may have changed
    }
    const int at = m_position[static_cast<size_t>(row)];
    const bool wanted = matches(row);
    if (at >= 0 && !wanted) { // changed so that it no longer holds the text looked for
        beginRemoveRows({}, at, at);
        m_order.erase(m_order.begin() + at);
        rebuildPositions();
        endRemoveRows();
        emit shownRowsChanged();
        return;
    }
    const auto place = [this, row] {
        return std::lower_bound(m_order.begin(), m_order.end(), row, [this](int a, int b) { return before(a, b); });
    };
    if (at < 0) {
        if (!wanted)
            return;
        // The row is not in the order yet, so the rest is still sorted and the binary search can
        // be relied on.
        const auto where = place();
        const int shown = static_cast<int>(where - m_order.begin());
        beginInsertRows({}, shown, shown);
        m_order.insert(where, row);
        rebuildPositions();
        endInsertRows();
        emit shownRowsChanged();
        return;
    }
    const auto i = static_cast<size_t>(at);
    // Comparing with the two neighbours is enough, since the other rows are still in order. With
    // 10, 20, 30 ascending, changing 20 to 25 moves nothing, while 40 fails against 30.
    const bool afterPrevious = at == 0 || before(m_order[i - 1], row);
    const bool beforeNext = i + 1 >= m_order.size() || before(row, m_order[i + 1]);
    if (afterPrevious && beforeNext)
        return; // still in its place
    moveRows([&] {
        // The row is taken out first, as the binary search needs a sorted list and the changed row
        // would break it. For the change to 40 the order 0, 1, 2 becomes 0, 2, and then 0, 2, 1.
        m_order.erase(m_order.begin() + at);
        m_order.insert(place(), row);
        rebuildPositions();
    });
}
