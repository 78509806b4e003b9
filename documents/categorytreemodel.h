#pragma once

#include "categorytreefile.h"

#include <QAbstractItemModel>
#include <vector>

// The category tree for the view: the parsed nodes in flat arrays, read-only. Much lighter and faster to fill
// than one item object per node.
class CategoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Replaces the whole tree; nodes in file order with their depths, as the tree file gives them.
    void setNodes(QList<CategoryNode> nodes);
    void clear() { setNodes({}); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Children of node n are m_children[m_first[n] .. m_first[n + 1]); the last entry of m_first belongs to
    // the invisible root, whose id is the node count.
    int nodeOf(const QModelIndex& index) const;

    QList<CategoryNode> m_nodes;
    std::vector<int> m_parent;   // parent id of each node
    std::vector<int> m_row;      // row of each node under its parent
    std::vector<int> m_first;    // per node and the root: where its children start in m_children
    std::vector<int> m_children; // node ids, grouped by parent
};
