#pragma once

#include <QObject>
#include <QString>

class QListWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class Shell;

// Work area 6: the downloads folder as a folder tree and the file list of one folder.
class DownloadsArea : public QObject
{
    Q_OBJECT
public:
    DownloadsArea(QWidget* tabSheet, const QString& downloadsFolder, Shell& shell);

    QTreeView* TreeView1;
    QListWidget* FileListBoxEx2;

    // "Moje dokumenty": lists the downloads folder and rebuilds the tree.
    void showDownloads();
    // Button5's work: the tree anew from the disk, with the wait cursor and updates held meanwhile.
    void rebuildTree();
    // Adds the sub-folders of folder below parent (the top level when null), recursively.
    void GetDirectories2(QStandardItemModel* tree, const QString& folder, bool files, QStandardItem* parent);
    void listFolder(const QString& folder);
    const QString& listedFolder() const { return m_listed; }

    void TreeView1Click();
    void FileListBoxEx2DblClick();

private:
    QWidget* m_sheet;
    QString m_downloads;
    Shell& m_shell;
    QStandardItemModel* m_tree;
    QString m_listed;
};
