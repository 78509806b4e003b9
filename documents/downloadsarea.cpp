/*
 * Builds a two-pane view of the downloads folder and keeps both panes filled from the disk.
 * showDownloads lists the files of the top folder and then rebuilds the folder tree. A click or
 * Enter in the tree turns the chosen node back into a path and lists that folder, and a double
 * click in the list opens the file. The two panes are tied by m_listed, the folder whose files are
 * on show, which listFolder sets and the double click reads.
 */
#include "downloadsarea.h"

#include "fullheightdelegate.h"
#include "messages.h"
#include "opendocument.h"
#include "shell.h"
#include "treeactivation.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <set>
#include <sys/stat.h>

namespace
{

// A folder's identity on disk, so a folder reached again through a link is not descended into twice.
using FolderId = std::pair<dev_t, ino_t>;

// Uses stat, which follows symbolic links, so a link and the folder it points to give the same
// device and inode pair. On failure it returns false and leaves id unset, so callers must test the
// result first.
bool folderId(const QString& path, FolderId& id)
{
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return false;
    id = {s.st_dev, s.st_ino};
    return true;
}

// Goes depth first and shares seen across the whole walk. Node captions must stay the plain folder
// names, because TreeView1Click joins them back into a path.
void scan(QStandardItemModel* tree, const QString& folder, QStandardItem* parent, std::set<FolderId>& seen)
{
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1Char('.')) || it.fileInfo().isHidden())
            continue;
        const QString path = it.filePath();
        auto* node = new QStandardItem(name);
        node->setEditable(false);
        if (parent)
            parent->appendRow(node);
        else
            tree->appendRow(node);
        FolderId id;
        // The node is already in the tree by now, so a repeated folder is still shown, only
        // without children. With a link A/up pointing back to the downloads folder, "up" appears
        // as a leaf and the recursion ends there. A folder whose identity can't be read is not
        // descended into either.
        if (folderId(path, id) && seen.insert(id).second)
            scan(tree, path, node, seen);
    }
}

} // namespace

DownloadsArea::DownloadsArea(QWidget* tabSheet, const QString& downloadsFolder, Shell& shell)
    : QObject(tabSheet), m_sheet(tabSheet), m_downloads(downloadsFolder), m_shell(shell)
{
    auto* row = new QHBoxLayout(tabSheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    TreeView1 = new QTreeView(tabSheet);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("Foldery pobranych dokumentów"));
    TreeView1->setFixedWidth(385);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setAllColumnsShowFocus(true);
    TreeView1->setIndentation(19);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setItemDelegate(new FullHeightDelegate(TreeView1));
    m_tree = new QStandardItemModel(this);
    TreeView1->setModel(m_tree);
    onClickOrEnter(TreeView1, m_sheet, [this] { TreeView1Click(); });
    row->addWidget(TreeView1);

    FileListBoxEx2 = new QListWidget(tabSheet);
    FileListBoxEx2->setObjectName(QStringLiteral("FileListBoxEx2"));
    FileListBoxEx2->setAccessibleName(QStringLiteral("Pobrane dokumenty"));
    FileListBoxEx2->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBoxEx2->setUniformItemSizes(true);
    FileListBoxEx2->setFont(QFont(QStringLiteral("Tahoma"), 11));
    FileListBoxEx2->setIconSize(QSize(16, 16));
    row->addWidget(FileListBoxEx2, 1);

    connect(FileListBoxEx2, &QListWidget::itemDoubleClicked, this,
            [this] { runGuarded(m_sheet, [this] { FileListBoxEx2DblClick(); }); });
}

void DownloadsArea::showDownloads()
{
    listFolder(m_downloads);
    rebuildTree();
}

void DownloadsArea::rebuildTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TreeView1->setUpdatesEnabled(false);
    // The destructor undoes both settings however the function is left, also by an exception;
    // otherwise the view would stay frozen and the wait cursor would remain.
    struct Restore {
        QTreeView* tree;
        ~Restore()
        {
            tree->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{TreeView1};
    m_tree->clear();
    GetDirectories2(m_tree, m_downloads, true, nullptr);
}

void DownloadsArea::GetDirectories2(QStandardItemModel* tree, const QString& folder, bool, QStandardItem* parent)
{
    std::set<FolderId> seen;
    FolderId root;
    // The starting folder counts as seen, so a link leading back to it is not walked again.
    if (folderId(folder, root))
        seen.insert(root);
    // Built apart from the view and handed over at once.
    QStandardItemModel built;
    scan(&built, folder, nullptr, seen);
    // takeColumn hands the items, with their children, over to the caller. Without it they would
    // be destroyed together with the local model; appendRows then gives them their new owner.
    const QList<QStandardItem*> nodes = built.takeColumn(0);
    if (parent)
        parent->appendRows(nodes);
    else
        tree->invisibleRootItem()->appendRows(nodes);
}

void DownloadsArea::listFolder(const QString& folder)
{
    // Kept so that the double click can rebuild a full path from an item, which holds only the
    // file name.
    m_listed = folder;
    FileListBoxEx2->clear();
    static const QFileIconProvider icons;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        auto* item = new QListWidgetItem(icons.icon(file), file.fileName(), FileListBoxEx2);
        item->setSizeHint(QSize(item->sizeHint().width(), 18));
    }
}

void DownloadsArea::TreeView1Click()
{
    const QModelIndex selected = TreeView1->selectionModel()->currentIndex();
    if (!selected.isValid() || !TreeView1->selectionModel()->isSelected(selected))
        return;
    QStringList captions;
    // Climbs from the clicked node to its top-level ancestor, putting each caption in front: node
    // B below A gives "A/B" under the downloads folder.
    for (QModelIndex i = selected; i.isValid(); i = i.parent())
        captions.prepend(i.data().toString());
    // A top-level folder is listed too, so documents with a one-segment folder path can be reached.
    const QString folder = QDir(m_downloads).filePath(captions.join(QLatin1Char('/')));
    // The folder may have gone since the tree was built; then the former list and m_listed stay as
    // they are.
    if (QFileInfo(folder).isDir())
        listFolder(folder);
}

void DownloadsArea::FileListBoxEx2DblClick()
{
    const QListWidgetItem* item = FileListBoxEx2->currentItem();
    if (!item)
        return;
    // The path comes from m_listed and not from the tree selection, since the two can differ, as
    // right after showDownloads, when the top folder is listed.
    openDocument(m_shell, QDir(m_listed).filePath(item->text()), Shell::Show::Current, m_sheet->window());
}
