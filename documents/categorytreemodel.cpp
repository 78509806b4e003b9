/*
 * Presents the depth-tagged node list as a Qt tree. setNodes works out parents, rows and child
 * ranges once; the other methods look them up by the node's position in the list, which each valid
 * model index carries as its internal id.
 */
#include "categorytreemodel.h"

// Depths 0, 1, 1, 0 give parents 4, 0, 0, 4 (4 is the root), rows 0, 0, 1, 1, m_first 0, 2, 2, 2,
// 2, 4 and m_children 1, 2, 0, 3.
void CategoryTreeModel::setNodes(QList<CategoryNode> nodes)
{
    beginResetModel();
    m_nodes = std::move(nodes);
    const int n = static_cast<int>(m_nodes.size());
    const int root = n;
    m_parent.assign(static_cast<size_t>(n), root);
    m_row.assign(static_cast<size_t>(n), 0);
    std::vector<int> count(static_cast<size_t>(n) + 1, 0);
    std::vector<int> last; // last[d]: the latest node of depth d
    for (int i = 0; i < n; ++i) {
        const int depth = m_nodes[i].depth;
        // Cuts the path back to the ancestors of this node, so its last entry is the parent. This
        // needs a depth at most one above the previous node's, and 0 for the first node, as
        // parseCategoryTree ensures.
        last.resize(static_cast<size_t>(depth));
        const int parent = depth == 0 ? root : last.back();
        m_parent[static_cast<size_t>(i)] = parent;
        m_row[static_cast<size_t>(i)] = count[static_cast<size_t>(parent)]++;
        last.push_back(i);
    }
    m_first.assign(static_cast<size_t>(n) + 2, 0);
    // Running sum of the child counts; the extra entry at the end closes the root's range.
    for (int p = 0; p <= n; ++p)
        m_first[static_cast<size_t>(p) + 1] = m_first[static_cast<size_t>(p)] + count[static_cast<size_t>(p)];
    m_children.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto p = static_cast<size_t>(m_parent[static_cast<size_t>(i)]);
        m_children[static_cast<size_t>(m_first[p] + m_row[static_cast<size_t>(i)])] = i;
    }
    endResetModel();
}

int CategoryTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<int>(index.internalId()) : static_cast<int>(m_nodes.size());
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    const auto p = static_cast<size_t>(nodeOf(parent));
    return createIndex(row, 0, static_cast<quintptr>(m_children[static_cast<size_t>(m_first[p] + row)]));
}

QModelIndex CategoryTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = m_parent[child.internalId()];
    // The parent of a top-level node is the invisible root, which Qt represents by an invalid
    // index.
    if (p == static_cast<int>(m_nodes.size()))
        return {};
    return createIndex(m_row[static_cast<size_t>(p)], 0, static_cast<quintptr>(p));
}

int CategoryTreeModel::rowCount(const QModelIndex& parent) const
{
    // m_first is empty until the first setNodes call, so it can't be indexed before that.
    if (parent.column() > 0 || m_first.empty())
        return 0;
    const auto p = static_cast<size_t>(nodeOf(parent));
    return m_first[p + 1] - m_first[p];
}

int CategoryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CategoryTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant CategoryTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return m_nodes[static_cast<qsizetype>(index.internalId())].caption;
}

Qt::ItemFlags CategoryTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
