#include "datasetmodel.h"

#include "dataset.h"

DatasetModel::DatasetModel(Dataset& dataset, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset), m_requested(std::move(columns))
{
    refreshFieldIndices();
    connect(&dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_fieldIndex.clear();
        endResetModel();
    });
    connect(&dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(&dataset, &Dataset::reset, this, [this] {
        refreshFieldIndices();
        endResetModel();
    });
    connect(&dataset, &Dataset::rowsAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&dataset, &Dataset::rowsInserted, this, [this] { endInsertRows(); });
    connect(&dataset, &Dataset::rowsAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&dataset, &Dataset::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, row, row);
    });
    auto indicator = [this] {
        const int before = m_indicatorRow;
        m_indicatorRow = m_dataset ? m_dataset->currentRow() : -1;
        for (int row : {before, m_indicatorRow})
            if (row >= 0 && row < rowCount())
                emit headerDataChanged(Qt::Vertical, row, row);
    };
    connect(&dataset, &Dataset::currentChanged, this, indicator);
    connect(&dataset, &Dataset::stateChanged, this, indicator);
}

void DatasetModel::refreshFieldIndices()
{
    m_columns = m_requested;
    if (m_columns.isEmpty() && m_dataset)
        for (int c = 0; c < m_dataset->columnCount(); ++c)
            m_columns.append({m_dataset->columnName(c), {}, 0});
    m_fieldIndex.clear();
    for (const GridColumn& column : m_columns)
        m_fieldIndex.append(m_dataset && m_dataset->isActive() ? m_dataset->columnIndex(column.field) : -1);
}

int DatasetModel::fieldIndex(int column) const
{
    return m_fieldIndex.value(column, -1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != ValueRole))
        return {};
    const int field = fieldIndex(index.column());
    if (field < 0)
        return {};
    return role == ValueRole ? m_dataset->value(index.row(), field) : m_dataset->displayText(index.row(), field);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == FieldTypeRole && orientation == Qt::Horizontal) {
        const int field = fieldIndex(section);
        return field < 0 ? QVariant() : QVariant(static_cast<int>(m_dataset->columnType(field)));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        const GridColumn& column = m_columns.at(section);
        return column.title.isEmpty() ? column.field : column.title;
    }
    if (!m_dataset || section != m_dataset->currentRow())
        return QString();
    switch (m_dataset->state()) {
    case Dataset::State::Insert:
        return QStringLiteral("*");
    case Dataset::State::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("▶");
    }
}
