/*
 * Lays out the documents tab: a category tree beside the document grid, and below them a strip
 * with the letter-size switch and the collapse button. Choosing a category or searching by name
 * sets a filter on m_fdb.addok, while a double click on a grid row leaves as
 * documentDoubleClicked. The constructor puts tree and grid in a plain row, and createSplitter can
 * later move both into a splitter. The database object is held by reference and must outlive this
 * one.
 */
#include "documentsarea.h"

#include "categorytreefile.h"
#include "categorytreemodel.h"
#include "dbgrid.h"
#include "ffdb.h"
#include "fullheightdelegate.h"
#include "messages.h"
#include "toggleswitch.h"
#include "treeactivation.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

DocumentsArea::DocumentsArea(QWidget* tabSheet, Tfdb& fdb) : QObject(tabSheet), m_sheet(tabSheet), m_fdb(fdb)
{
    auto* column = new QVBoxLayout(tabSheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    Panel8 = new QWidget(tabSheet);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setMinimumWidth(120);
    Panel8->resize(337, Panel8->height());
    auto* treeLayout = new QVBoxLayout(Panel8);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    TreeView2 = new QTreeView(Panel8);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setAccessibleName(QStringLiteral("Kategorie dokumentów"));
    TreeView2->setHeaderHidden(true);
    TreeView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView2->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView2->setAllColumnsShowFocus(true);
    TreeView2->setIndentation(19);
    TreeView2->setFrameShape(QFrame::NoFrame);
    TreeView2->setUniformRowHeights(true);
    TreeView2->setItemDelegate(new FullHeightDelegate(TreeView2));
    m_tree = new CategoryTreeModel(this);
    TreeView2->setModel(m_tree);
    onClickOrEnter(TreeView2, m_sheet, [this] { TreeView2Click(); });
    treeLayout->addWidget(TreeView2);
    row->addWidget(Panel8);

    Panel9 = new QWidget(tabSheet);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    auto* gridLayout = new QVBoxLayout(Panel9);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid2 = new DBGrid(QStringLiteral("DBGrid2"), Panel9);
    DBGrid2->setAccessibleName(QStringLiteral("Lista dokumentów"));
    DBGrid2->bind(fdb.Datadok, {{QStringLiteral("nazwa"), QStringLiteral("Nazwa dokumentu"), 480},
                                {QStringLiteral("patch"), QString(), 420}});
    DBGrid2->setTitleFont(QFont(QStringLiteral("Tahoma"), 8));
    gridLayout->addWidget(DBGrid2);
    row->addWidget(Panel9, 1);
    // Pins the tree at 337 pixels, so the grid takes all spare width until createSplitter lifts
    // the limit.
    Panel8->setFixedWidth(337);
    column->addLayout(row, 1);

    Panel10 = new QWidget(tabSheet);
    Panel10->setObjectName(QStringLiteral("Panel10"));
    Panel10->setFixedHeight(67);
    auto* bottom = new QHBoxLayout(Panel10);
    bottom->setContentsMargins(10, 4, 10, 4);
    auto* sizeColumn = new QVBoxLayout;
    sizeLabel = new QLabel(QStringLiteral("Wielkość liter"), Panel10);
    AdvSmoothSlider2 = new ToggleSwitch(QStringLiteral("AdvSmoothSlider2"), QStringLiteral("Abc"), Panel10);
    AdvSmoothSlider2->setAccessibleName(QStringLiteral("Wielkość liter"));
    sizeLabel->setBuddy(AdvSmoothSlider2);
    sizeColumn->addWidget(sizeLabel);
    sizeColumn->addWidget(AdvSmoothSlider2);
    bottom->addLayout(sizeColumn);
    bottom->addSpacing(16);
    collapseButton = new QPushButton(QStringLiteral("Zwiń kategorie"), Panel10);
    collapseButton->setObjectName(QStringLiteral("collapseCategories"));
    collapseButton->setMinimumHeight(34);
    bottom->addWidget(collapseButton);
    bottom->addStretch(1);
    column->addWidget(Panel10);

    // clicked is used rather than toggled because the handler calls setChecked itself, which can
    // emit toggled but not clicked.
    connect(AdvSmoothSlider2, &QAbstractButton::clicked, this,
            [this] { runGuarded(m_sheet, [this] { AdvSmoothSlider2Click(); }); });
    connect(collapseButton, &QPushButton::clicked, this,
            [this] { runGuarded(m_sheet, [this] { collapseCategories(); }); });
    connect(DBGrid2, &DBGrid::rowDoubleClicked, this, &DocumentsArea::documentDoubleClicked);
}

void DocumentsArea::createSplitter()
{
    if (splitter)
        return;
    // Relies on the constructor adding the row of tree and grid to the sheet's layout first; item
    // 0 must stay that box layout.
    auto* row = static_cast<QBoxLayout*>(m_sheet->layout()->itemAt(0)->layout());
    splitter = new QSplitter(Qt::Horizontal, m_sheet);
    splitter->setObjectName(QStringLiteral("CategorySplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    // setFixedWidth set both limits to 337, so both must be reset or the handle could not move.
    Panel8->setMinimumWidth(120);
    Panel8->setMaximumWidth(QWIDGETSIZE_MAX);
    row->removeWidget(Panel8);
    row->removeWidget(Panel9);
    splitter->addWidget(Panel8);
    splitter->addWidget(Panel9);
    splitter->setStretchFactor(1, 1);
    // On a sheet 1000 wide the grid asks for 663; on one 600 wide it asks for 400 instead of 263.
    splitter->setSizes({337, qMax(400, m_sheet->width() - 337)});
    row->addWidget(splitter);
}

void DocumentsArea::setStartFonts()
{
    TreeView2->setFont(QFont(QStringLiteral("Tahoma"), 10));
    DBGrid2->setRowFont(QFont(QStringLiteral("Tahoma"), 10));
}

// A missing file is passed over silently, and one that can't be opened is reported; in both cases
// the tree stays as it was.
void DocumentsArea::loadCategoryTree(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::error(m_sheet, QStringLiteral("Nie można odczytać pliku „%1”: %2").arg(fileName, file.errorString()));
        return;
    }
    CategoryTree tree = parseCategoryTree(file.readAll());
    const QString error = tree.error;
    // The nodes are shown even after a parse error, so the user gets the part before the bad line
    // together with the message.
    m_tree->setNodes(std::move(tree.nodes));
    TreeView2->setFont(QFont(QStringLiteral("Tahoma"), 10));
    if (!error.isEmpty())
        Messages::error(m_sheet, error);
}

// Prepares text for a quoted SQL pattern: lower case to match LOWER() on the column, and quotes
// doubled, so that d'Or becomes d''or and doesn't end the literal.
QString DocumentsArea::filterLiteral(const QString& text)
{
    QString literal = text.toLower();
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    return literal;
}

void DocumentsArea::TreeView2Click()
{
    const QModelIndex selected = TreeView2->selectionModel()->currentIndex();
    // The current row can be unselected; without this test the filter could follow a row that
    // isn't highlighted.
    if (!selected.isValid() || !TreeView2->selectionModel()->isSelected(selected))
        return;
    // A blank line of the tree file is a node with an empty caption; it gives '%%', which matches
    // every non-null patch.
    m_fdb.addok.refilter(QStringLiteral("LOWER(patch) like '%") + filterLiteral(selected.data().toString()) +
                         QStringLiteral("%'"));
}

void DocumentsArea::setListFontSize(int points)
{
    TreeView2->setFont(QFont(QStringLiteral("Tahoma"), points));
    DBGrid2->setRowFont(QFont(QStringLiteral("Tahoma"), points));
}

void DocumentsArea::AdvSmoothSlider2Click()
{
    // The tree's font size serves as the state: 13 goes back to 10, any other size goes to 13. The
    // switch is then set from the result, whatever the click itself did to it.
    setListFontSize(TreeView2->font().pointSize() == 13 ? 10 : 13);
    AdvSmoothSlider2->setChecked(TreeView2->font().pointSize() == 13);
}

void DocumentsArea::collapseCategories()
{
    TreeView2->collapseAll();
}

int DocumentsArea::searchByName(const QString& phrase)
{
    m_fdb.addok.refilter(QStringLiteral("LOWER(nazwa) like '%") + filterLiteral(phrase) + QStringLiteral("%'"));
    // Must follow the refilter, so that the count belongs to the new phrase.
    return m_fdb.addok.recordCount();
}
