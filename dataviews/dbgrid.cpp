#include "dbgrid.h"

#include "dataset.h"
#include "ffdb.h"
#include "messages.h"
#include "reportpreview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

DBGrid::DBGrid(const QString& objectName, QWidget* parent) : QTableView(parent)
{
    setObjectName(objectName); // its accessible name is the caption its owner gives it
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    // A click on a title sorts by its column, a second click the other way round.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(14);
    setRowFont(font());
}

void DBGrid::bind(DataSource& source, const QVector<GridColumn>& columns)
{
    m_model = new DatasetModel(source.dataset(), columns, this);
    setModel(m_model);
    for (int c = 0; c < m_model->columns().size(); ++c)
        if (m_model->columns()[c].width > 0)
            setColumnWidth(c, m_model->columns()[c].width);
    Dataset& dataset = source.dataset();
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
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order = m_model->sortColumn() == column && m_model->sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortRowsBy(column, order);
    });
    // The current row stays current and in sight when the rows move around it.
    connect(m_model, &QAbstractItemModel::layoutChanged, this,
            [this] { followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1); });
    connect(&dataset, &Dataset::currentChanged, this, &DBGrid::followDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1); });
    followDataset(dataset.currentRow());
}

void DBGrid::sortRowsBy(int column, Qt::SortOrder order)
{
    if (!m_model)
        return;
    m_model->sortBy(column, order);
    horizontalHeader()->setSortIndicatorShown(m_model->sortColumn() >= 0);
    horizontalHeader()->setSortIndicator(m_model->sortColumn(), order);
    followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1);
}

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

void DBGrid::followDataset(int datasetRow)
{
    if (!m_model || m_syncing)
        return;
    Dataset* d = m_model->dataset();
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
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

void DBGrid::setRowFont(const QFont& font)
{
    const QFont header = horizontalHeader()->font();
    setFont(font);
    horizontalHeader()->setFont(header);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}

void DBGrid::setTitleFont(const QFont& font)
{
    horizontalHeader()->setFont(font);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit rowDoubleClicked();
}

void DBGrid::setReportTitle(std::function<QString()> title)
{
    m_reportTitle = std::move(title);
}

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
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        emit deleteRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowDoubleClicked();
        return;
    }
    QTableView::keyPressEvent(event);
}
