#pragma once

#include "datasetmodel.h"

#include <QTableView>
#include <functional>

class DataSource;
class ReportPreview;

// A read-only grid over a data source: whole-row selection, a row indicator, resizable columns, titles that do
// nothing when clicked. Its current row and the dataset's current row follow each other.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(const QString& objectName, QWidget* parent = nullptr);

    void bind(DataSource& source, const QVector<GridColumn>& columns = {});
    DatasetModel* datasetModel() const { return m_model; }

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

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followDataset(int row);

    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    std::function<QString()> m_reportTitle;
};
