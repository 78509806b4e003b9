#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

class Dataset;

struct GridColumn {
    QString field;
    QString title; // empty: the field's own name
    int width = 0; // 0: the view's default
};

// A table model over the rows of a dataset that pass its filter; no copy of the data is kept.
// The vertical header marks the current row, as a row indicator does.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // With no columns given, every field of the dataset is shown under its own name.
    DatasetModel(Dataset& dataset, QVector<GridColumn> columns = {}, QObject* parent = nullptr);

    // The value as its column's declared type holds it (QDate, qlonglong, double, QString; null for NULL), for
    // writers of files that keep types.
    static constexpr int ValueRole = Qt::UserRole + 1;
    // In the horizontal header: the column's declared type, a FieldType as int (none for a missing field).
    static constexpr int FieldTypeRole = Qt::UserRole + 2;

    Dataset* dataset() const { return m_dataset; }
    const QVector<GridColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refreshFieldIndices();
    int fieldIndex(int column) const;

    QPointer<Dataset> m_dataset; // the grid may outlive the data module at exit
    QVector<GridColumn> m_requested;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndex;
    int m_indicatorRow = -1;
};
