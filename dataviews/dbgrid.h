#pragma once

#include "datasetmodel.h"

#include <QHash>
#include <QTableView>
#include <functional>

class DataSource;
class ReportPreview;

// A read-only grid over a data source: whole-row selection, a row indicator, resizable columns, titles that sort
// by their column when clicked (the rows shown in another order; nothing stored changes). Its current row and the
// dataset's current row follow each other.
// Columns fill the grid's width: identifiers and dates are as wide as their widest value and never cut, the others
// share the rest in their designed proportions. A width the user drags stays (a double-click on the title's edge
// gives the column back to the grid); it and the sort are remembered per grid in the user's settings.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(const QString& objectName, QWidget* parent = nullptr);

    void bind(DataSource& source, const QVector<GridColumn>& columns = {});
    DatasetModel* datasetModel() const { return m_model; }
    // Sorts the rows shown by a column (-1: the dataset's order), as a click on its title does.
    void sortRowsBy(int column, Qt::SortOrder order);
    // Shows only the rows holding the text (see DatasetModel::setTextFilter). When the current row is no longer
    // shown, the first row shown becomes current; when the dataset moves to a hidden row, the search is dropped:
    // what the buttons act on stays in sight.
    void setTextFilter(const QString& text);

    // Whether a column is never cut (an identifier, a date), rather than sharing the grid's width.
    bool isWholeColumn(int column) const;
    // The widths the user dragged, by field.
    const QHash<QString, int>& userWidths() const { return m_userWidths; }

    // Font of the rows; the row height follows it.
    void setRowFont(const QFont& font);
    void setTitleFont(const QFont& font);

    // Makes the grid printable under a title asked for at the moment of printing: Ctrl+P and the context
    // menu's "Drukuj…" open the print preview of what the grid shows.
    void setReportTitle(std::function<QString()> title);
    // Opens the print preview (window-modal, deleted on close) and returns it; nullptr when not printable.
    ReportPreview* printPreview();

signals:
    // A double-click on a row, after it became the current one; Enter on the current row does the same.
    void rowDoubleClicked();
    // Ctrl+Delete on the grid.
    void deleteRequested();
    // The dataset's current row was one the search hid, so the search was dropped.
    void searchCleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followDataset(int datasetRow);
    // Gives every column its width for the grid's width now.
    void layOutColumns();
    // Widens the never-cut columns for the values of one dataset row, or measures all rows (-1); true when one
    // grew.
    bool measureValues(int datasetRow);
    int wholeWidth(int column) const;
    int titleWidth(int column) const;
    QString settingsGroup() const;
    void restoreWidths();
    void restoreArrangement();
    void saveWidths() const;

    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    bool m_filtering = false; // the search is being changed: a hidden current row is moved, not the search dropped
    std::function<QString()> m_reportTitle;
    std::vector<int> m_valueWidths;   // per column: its widest value, for the never-cut ones
    QHash<QString, int> m_userWidths; // by field
    bool m_layingOut = false;
    bool m_dragging = false; // the mouse is pressed on the titles
};
