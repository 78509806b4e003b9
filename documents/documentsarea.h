#pragma once

#include <QObject>

class DBGrid;
class QLabel;
class QPushButton;
class QSplitter;
class CategoryTreeModel;
class QTreeView;
class Tfdb;
class ToggleSwitch;

// Work area 0: the category tree on the left, the document catalogue on the right, and below them the
// letter-size toggle and "Zwiń kategorie".
class DocumentsArea : public QObject
{
    Q_OBJECT
public:
    DocumentsArea(QWidget* tabSheet, Tfdb& fdb);

    QWidget* Panel8;
    QTreeView* TreeView2;
    QWidget* Panel9;
    DBGrid* DBGrid2;
    QWidget* Panel10;
    QLabel* sizeLabel;
    ToggleSwitch* AdvSmoothSlider2;
    QPushButton* collapseButton;
    QSplitter* splitter = nullptr;

    // First-show work.
    void createSplitter();
    void setStartFonts();
    // Loads the tree file if it exists, replacing the nodes; a malformed line is reported and loading ends.
    void loadCategoryTree(const QString& fileName);

    void TreeView2Click();
    void AdvSmoothSlider2Click();
    void collapseCategories();
    // Narrows the catalogue to names holding the phrase, in any letter case; returns the count.
    int searchByName(const QString& phrase);

    // The text of a filter literal: lower-cased as LOWER does, quotes doubled.
    static QString filterLiteral(const QString& text);

signals:
    void documentDoubleClicked();

private:
    void setListFontSize(int points);

    QWidget* m_sheet;
    Tfdb& m_fdb;
    CategoryTreeModel* m_tree;
};
