#pragma once

#include "datasetmodel.h"

#include <QTableView>

class DataSource;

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

signals:
    // A double-click on a row, after it became the current one; Enter on the current row does the same.
    void rowDoubleClicked();
    // Ctrl+Delete on the grid.
    void deleteRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followDataset(int row);

    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
};
