#include "dbgrid.h"

#include "dataset.h"
#include "ffdb.h"
#include "messages.h"
#include "reportpreview.h"

#include <QHeaderView>
#include <QContextMenuEvent>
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
    horizontalHeader()->setSectionsClickable(false);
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
        if (m_syncing || !d || d->isChanging() || !now.isValid() || now.row() == d->currentRow())
            return;
        runGuarded(this, [&] { d->setCurrentRow(now.row()); });
        followDataset(d->currentRow());
    });
    connect(&dataset, &Dataset::currentChanged, this, &DBGrid::followDataset);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { followDataset(m_model->dataset() ? m_model->dataset()->currentRow() : -1); });
    followDataset(dataset.currentRow());
}

void DBGrid::followDataset(int row)
{
    if (!m_model || m_syncing)
        return;
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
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
