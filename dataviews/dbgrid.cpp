#include "dbgrid.h"

#include "dataset.h"
#include "ffdb.h"
#include "messages.h"
#include "reportpreview.h"
#include "usersettings.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QStyleOptionHeader>
#include <algorithm>

DBGrid::DBGrid(const QString& objectName, QWidget* parent) : QTableView(parent)
{
    setObjectName(objectName); // its accessible name is the caption its owner gives it
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's built-in sorting stays off because bind() connects title clicks to sortRowsBy(),
    // which also stores the choice and brings the selection back to the current row.
    setSortingEnabled(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    // A click on a title sorts by its column, a second click the other way round.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // layOutColumns() hands out the whole width itself; a stretched last section would compete
    // with it.
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(14);
    // Mouse events of a header arrive at its viewport, so the filter has to sit there and not on
    // the header.
    horizontalHeader()->viewport()->installEventFilter(this);
    setRowFont(font());
}

// Notes whether a mouse button is held on the titles, which is how the sectionResized handler
// tells a drag from a resize made in code. The filter runs before the header sees the press, so
// the flag is up before the first resize of a drag. The event is passed on, so the header still
// sorts and resizes. The second press of a double click arrives as a different event type and
// leaves the flag down, so fitting a column that way is not stored as a dragged width.
bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_dragging = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_dragging = false;
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::bind(DataSource& source, const QVector<GridColumn>& columns)
{
    m_model = new DatasetModel(source.dataset(), columns, this);
    setModel(m_model);
    Dataset& dataset = source.dataset();
    // The never-cut columns widen as values come in; the rest lay out again only then.
    connect(m_model, &DatasetModel::valuesChanged, this, [this](int row) {
        if (measureValues(row) || row < 0)
            layOutColumns();
    });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &DBGrid::restoreWidths);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        Dataset* d = m_model->dataset();
        // While the dataset removes or inserts rows the selection moves on its own; the dataset says where
        // its current row ends up once it is done.
        if (m_syncing || !d || d->isChanging() || m_model->isRearranging() || d->state() != Dataset::State::Browse ||
            !now.isValid() || m_model->datasetRow(now.row()) == d->currentRow())
            return;
        runGuarded(this, [&] { d->setCurrentRow(m_model->datasetRow(now.row())); });
        followDataset(d->currentRow());
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, m_model, [this](int column) {
        const Qt::SortOrder order = m_model->sortColumn() == column && m_model->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortRowsBy(column, order);
    });
    // Only the user's drag of a title's edge is the user's width; a width set in code is the grid's to lay out.
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_model, [this](int column, int, int width) {
        if (m_layingOut || column < 0 || column >= m_model->columnCount())
            return;
        if (!m_dragging) {
            layOutColumns();
            return;
        }
        m_userWidths.insert(m_model->columns()[column].field, width);
        saveWidths();
        layOutColumns(); // the others share what is left
    });
    // After the view has fitted the column to what it shows: the column is the grid's to size again.
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, m_model, [this](int column) {
        if (column < 0 || column >= m_model->columnCount())
            return;
        m_userWidths.remove(m_model->columns()[column].field);
        saveWidths();
        layOutColumns();
    });
    // The current row stays current and in sight when the rows move around it.
    connect(m_model, &QAbstractItemModel::layoutChanged, this,
            [this] { followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1); });
    connect(&dataset, &Dataset::currentChanged, this, &DBGrid::followDataset);
    // A row changed so that the search no longer finds it, or sorted out of sight, is still the row the buttons act
    // on: the grid keeps it shown and selected (dropping the search, as when the dataset moves to a hidden row).
    const auto keepInSight = [this] {
        Dataset* d = m_model->dataset();
        if (d && !d->isChanging() && d->currentRow() >= 0 && m_model->modelRow(d->currentRow()) < 0)
            followDataset(d->currentRow());
    };
    connect(m_model, &DatasetModel::shownRowsChanged, this, keepInSight);
    connect(&dataset, &Dataset::stateChanged, this, keepInSight); // a new row stored, hidden while it was typed
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1); });
    followDataset(dataset.currentRow());
    m_userWidths.clear();
    restoreArrangement();
    measureValues(-1);
    layOutColumns();
}

// The model's sort column is read back after sorting and decides both the mark on the title and
// what is stored. With no sort the stored field is empty, which restoreArrangement() takes as
// nothing to restore. A grid without an object name sorts but stores nothing.
void DBGrid::sortRowsBy(int column, Qt::SortOrder order)
{
    if (!m_model)
        return;
    m_model->sortBy(column, order);
    horizontalHeader()->setSortIndicatorShown(m_model->sortColumn() >= 0);
    horizontalHeader()->setSortIndicator(m_model->sortColumn(), order);
    followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1);
    if (QSettings* settings = UserSettings::store(); settings && !objectName().isEmpty()) {
        const int sorted = m_model->sortColumn();
        settings->setValue(settingsGroup() + QStringLiteral("/sort"),
                           sorted >= 0 ? m_model->columns()[sorted].field : QString());
        settings->setValue(settingsGroup() + QStringLiteral("/descending"), order == Qt::DescendingOrder);
    }
}

bool DBGrid::isWholeColumn(int column) const
{
    return m_model && column >= 0 && column < m_model->columnCount() &&
           (m_model->columns()[column].whole || m_model->isDateColumn(column));
}

bool DBGrid::measureValues(int datasetRow)
{
    if (!m_model)
        return false;
    const int columns = m_model->columnCount();
    if (datasetRow < 0 || static_cast<int>(m_valueWidths.size()) != columns)
        m_valueWidths.assign(static_cast<size_t>(columns), 0);
    const QFontMetrics metrics(font());
    bool wider = false;
    for (int c = 0; c < columns; ++c) {
        if (!isWholeColumn(c))
            continue;
        int& widest = m_valueWidths[static_cast<size_t>(c)];
        const auto measure = [&](int row) {
            const QString text = m_model->displayText(row, c);
            if (const int width = text.isEmpty() ? 0 : metrics.horizontalAdvance(text); width > widest) {
                widest = width;
                wider = true;
            }
        };
        if (datasetRow >= 0) {
            measure(datasetRow);
            continue;
        }
        // Every row read anew: only the longest values are measured (the widest text is among them), found by
        // their stored length without making their text.
        const int rows = m_model->datasetRowCount();
        size_t longest = 0;
        for (int row = 0; row < rows; ++row)
            longest = std::max(longest, m_model->storedLength(row, c));
        if (longest == 0)
            continue;
        // The longest first; a character or two shorter may still be wider ("MM" and "iii"): a few dozen of each.
        const size_t near = longest > 2 ? longest - 2 : 1;
        int longestMeasured = 0, nearMeasured = 0;
        for (int row = 0; row < rows && (longestMeasured < 32 || nearMeasured < 16); ++row) {
            const size_t length = m_model->storedLength(row, c);
            if (length == longest && longestMeasured < 32) {
                measure(row);
                ++longestMeasured;
            } else if (length >= near && length < longest && nearMeasured < 16) {
                measure(row);
                ++nearMeasured;
            }
        }
    }
    return wider;
}

// The style is asked for the size, so its own margins and sort mark are counted and not guessed.
// Needs a model, as the title comes from its header data.
int DBGrid::titleWidth(int column) const
{
    QHeaderView* header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.fontMetrics = QFontMetrics(header->font());
    option.text = m_model->headerData(column, Qt::Horizontal).toString();
    option.section = column;
    // Room for the sort mark, so a sorted column's title is not cut either.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width() + 2;
}

// The larger of the title and the widest value with its margins. With a focus margin of 3 the
// margins come to 2 * (3 + 1) + 1 + 2 = 11, so a value of 80 needs 91, and a title of 120 would
// win over it. A column not measured yet, or with no text in it, gets its title's width.
int DBGrid::wholeWidth(int column) const
{
    // The item view's margins on each side of a cell's text, and the grid line.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1 + 2;
    const int value = column < static_cast<int>(m_valueWidths.size()) ? m_valueWidths[static_cast<size_t>(column)] : 0;
    return std::max(titleWidth(column), value > 0 ? value + margins : 0);
}

// Columns the user sized and whole columns take their width first; the others share the remaining
// room in proportion to their designed widths. With 600 pixels left and designs of 100 and 200
// they get 200 and 400, unless a column's minimum is larger. A width set by the user goes before
// the whole-column rule, so dragging can make even a date column narrower than its values.
void DBGrid::layOutColumns()
{
    if (!m_model || m_layingOut)
        return;
    const int columns = m_model->columnCount();
    const auto designed = [&](int c) {
        const int width = m_model->columns()[c].width;
        return width > 0 ? width : horizontalHeader()->defaultSectionSize();
    };
    QVector<int> widths(columns, 0);
    QVector<bool> shared(columns, false);
    int taken = 0;
    double shares = 0;
    for (int c = 0; c < columns; ++c) {
        if (const auto user = m_userWidths.constFind(m_model->columns()[c].field); user != m_userWidths.constEnd())
            widths[c] = *user;
        else if (isWholeColumn(c))
            widths[c] = wholeWidth(c);
        else {
            shared[c] = true;
            shares += designed(c);
            continue;
        }
        taken += widths[c];
    }
    const int room = viewport()->width() - taken;
    int given = 0;
    int last = -1;
    for (int c = 0; c < columns; ++c) {
        if (!shared[c])
            continue;
        // On a narrow grid a column keeps its title and half its designed width; the grid then scrolls.
        const int least = std::max(titleWidth(c), designed(c) / 2);
        // The division is reached only for shared columns, whose designed widths have been added
        // up, so shares is not zero here. If the fixed columns already exceed the viewport, room
        // is negative and the minimum wins.
        widths[c] = std::max(least, static_cast<int>(room * designed(c) / shares));
        given += widths[c];
        last = c;
    }
    // Three equal columns in 500 pixels get 166 each, and the last takes the 2 left over. When
    // minimums have pushed the total past the room, nothing is added.
    if (last >= 0 && given < room)
        widths[last] += room - given; // what rounding left over
    // setColumnWidth() emits sectionResized, whose handler would otherwise start another layout in
    // the middle of this one.
    m_layingOut = true;
    for (int c = 0; c < columns; ++c)
        if (columnWidth(c) != widths[c])
            setColumnWidth(c, widths[c]);
    m_layingOut = false;
}

// Grids with the same object name share one set of stored widths and sort. The callers check for
// an empty name before using this.
QString DBGrid::settingsGroup() const
{
    return QStringLiteral("grids/") + objectName();
}

void DBGrid::restoreWidths()
{
    QSettings* settings = UserSettings::store();
    if (!settings || objectName().isEmpty() || !m_model)
        return;
    // "field:width" each, plain text in the file.
    QHash<QString, int> widths;
    for (const QString& entry : settings->value(settingsGroup() + QStringLiteral("/widths")).toStringList())
        widths.insert(entry.section(QLatin1Char(':'), 0, -2), entry.section(QLatin1Char(':'), -1).toInt());
    for (const GridColumn& column : m_model->columns()) {
        const int width = widths.value(column.field);
        if (width > 0)
            m_userWidths.insert(column.field, std::clamp(width, 16, 4000));
    }
}

// The sort is stored by field name and looked up among the present columns; if that field is no
// longer shown, the order is left as it is.
void DBGrid::restoreArrangement()
{
    restoreWidths();
    QSettings* settings = UserSettings::store();
    if (!settings || objectName().isEmpty() || !m_model)
        return;
    const QString sorted = settings->value(settingsGroup() + QStringLiteral("/sort")).toString();
    for (int c = 0; !sorted.isEmpty() && c < m_model->columnCount(); ++c)
        if (m_model->columns()[c].field == sorted)
            sortRowsBy(c, settings->value(settingsGroup() + QStringLiteral("/descending")).toBool()
                              ? Qt::DescendingOrder
                              : Qt::AscendingOrder);
}

void DBGrid::saveWidths() const
{
    QSettings* settings = UserSettings::store();
    if (!settings || objectName().isEmpty())
        return;
    QStringList widths;
    for (auto w = m_userWidths.constBegin(); w != m_userWidths.constEnd(); ++w)
        widths << w.key() + QLatin1Char(':') + QString::number(w.value());
    widths.sort();
    settings->setValue(settingsGroup() + QStringLiteral("/widths"), widths);
}

// The base class handles the resize first; the columns are then shared out over the new viewport
// width.
bool DBGrid::viewportEvent(QEvent* event)
{
    const bool handled = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        layOutColumns();
    return handled;
}

// m_filtering stays set throughout, because followDataset() would otherwise clear the very search
// being typed when it finds the current row hidden. If no row matches, or the dataset is not
// merely browsing, its current row stays and the grid shows no selection while that row is hidden.
void DBGrid::setTextFilter(const QString& text)
{
    if (!m_model)
        return;
    m_filtering = true;
    m_model->setTextFilter(text);
    // Typed by the user: the first row found becomes current when the current one is no longer shown.
    Dataset* d = m_model->dataset();
    if (d && d->state() == Dataset::State::Browse && !d->isChanging() && m_model->modelRow(d->currentRow()) < 0 &&
        m_model->rowCount() > 0)
        runGuarded(this, [&] { d->setCurrentRow(m_model->datasetRow(0)); });
    followDataset(d ? d->currentRow() : -1);
    m_filtering = false;
}

// Puts the selection on a dataset row, or clears it for -1 or a row not shown. It does nothing
// while already syncing, so signals raised by its own selection change cannot start it again.
void DBGrid::followDataset(int datasetRow)
{
    if (!m_model || m_syncing)
        return;
    Dataset* d = m_model->dataset();
    // The search is given up only while the dataset is browsing and settled; during an insert,
    // delete or edit a hidden row merely loses its selection.
    if (d && !m_filtering && datasetRow >= 0 && m_model->modelRow(datasetRow) < 0 && !m_model->textFilter().isEmpty() &&
        !d->isChanging() && d->state() == Dataset::State::Browse) {
        // The dataset's row is one the search hides (a deadline opened its vehicle, a delete moved on to it): what
        // the buttons act on must be in sight, so every row is shown again.
        m_model->setTextFilter(QString());
        emit searchCleared();
    }
    m_syncing = true;
    const int rows = m_model->rowCount();
    const int row = m_model->modelRow(datasetRow);
    if (datasetRow < 0 || row < 0 || row >= rows) {
        selectionModel()->clear();
    } else if (currentIndex().row() != row) {
        // The current column is kept so that following a row does not jump sideways; with no
        // current cell its column is -1, which becomes 0.
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

// The view's font passes down to its headers, so the title font is saved and put back. Row height
// follows the font: a height of 17 gives rows of 23. The values must be measured again before the
// layout, since their old widths belong to the old font.
void DBGrid::setRowFont(const QFont& font)
{
    const QFont header = horizontalHeader()->font();
    setFont(font);
    horizontalHeader()->setFont(header);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    measureValues(-1);
    layOutColumns();
}

// Value widths do not depend on the title font, so a new layout is enough without measuring.
void DBGrid::setTitleFont(const QFont& font)
{
    horizontalHeader()->setFont(font);
    layOutColumns();
}

// A double click on the empty area below the rows has no valid index and opens nothing.
void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit rowDoubleClicked();
}

// Setting a title function also switches on printing: without one there is no print menu, no print
// key and no preview. The function is called for each preview, so the title can follow what the
// grid shows.
void DBGrid::setReportTitle(std::function<QString()> title)
{
    m_reportTitle = std::move(title);
}

// Returns null without a title function or a model. The preview deletes itself when closed, so a
// caller must not use the pointer after that.
ReportPreview* DBGrid::printPreview()
{
    if (!m_reportTitle || !model())
        return nullptr;
    auto* preview = new ReportPreview(std::make_unique<GridReport>(*this, m_reportTitle()), window());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
    return preview;
}

void DBGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_reportTitle) {
        QTableView::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* print = menu.addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Drukuj…"));
    // The menu lives only while it is open, so this shows the key beside the entry;
    // keyPressEvent() handles the key itself.
    print->setShortcut(QKeySequence::Print);
    if (menu.exec(event->globalPos()) == print)
        printPreview();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (m_reportTitle && event->matches(QKeySequence::Print)) {
        printPreview();
        return;
    }
    // The modifiers must be exactly Ctrl: Delete alone, or with Shift added, goes on to the base
    // class. The grid deletes nothing itself and leaves that to whoever receives the signal.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        emit deleteRequested();
        return;
    }
    // Enter emits the same signal as a double click, so both open the current row. Without a
    // current row the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowDoubleClicked();
        return;
    }
    QTableView::keyPressEvent(event);
}
