/*
 * Holds a parsed OPML outline tree as a flat node list for a checkable tree view, and turns the
 * checked nodes into an import plan. Nodes are appended depth first; each stores its parent's
 * index, its row under that parent and its children's indices. A QModelIndex's internal id is the
 * node index, so index(), parent() and data() resolve through nodeOf and indexOf without pointers.
 * Checking a node checks its subtree and its direct parent, while unchecking clears only the
 * subtree. plan() reads everything in one pass over the flat list.
 */
#include "feeds/OpmlImportModel.h"

#include <QHash>

namespace feeds {

int OpmlImportPlan::feedCount() const
{
    // The sum is kept as qsizetype and narrowed to int only at the end.
    qsizetype count = topLevel.size();
    for (const Group& group : groups) {
        count += group.feeds.size();
    }
    return static_cast<int>(count);
}

OpmlImportModel::OpmlImportModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void OpmlImportModel::setOutlines(const OpmlOutlines& outlines)
{
    // A full reset is used because the whole tree is replaced; indexes taken before it no longer
    // refer to the same nodes.
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    for (const OpmlOutline& outline : outlines) {
        add(outline, -1);
    }
    endResetModel();
}

void OpmlImportModel::clear()
{
    setOutlines({});
}

void OpmlImportModel::add(const OpmlOutline& outline, int parent)
{
    // The node's index is its position in m_nodes, and its row is the number of siblings added
    // before it; both are fixed at insertion, and every node starts checked.
    const int node = static_cast<int>(m_nodes.size());
    const int row = static_cast<int>(childrenOf(parent).size());
    m_nodes.append({ outline.name, outline.address, parent, row, {}, true });
    (parent < 0 ? m_top : m_nodes[parent].children).append(node);
    for (const OpmlOutline& child : outline.children) {
        add(child, node);
    }
}

void OpmlImportModel::toggle(const QModelIndex& index)
{
    const int node = nodeOf(index);
    if (node < 0) {
        return;
    }
    const bool checked = !m_nodes[node].checked;
    setChecked(node, checked);
    // Only the direct parent is checked, not further ancestors, and the parent's other children
    // keep their state. Example: checking a feed under an unchecked folder checks that folder too.
    if (checked && m_nodes[node].parent >= 0) {
        const int parent = m_nodes[node].parent;
        m_nodes[parent].checked = true;
        const QModelIndex changed = indexOf(parent);
        emit dataChanged(changed, changed, { Qt::CheckStateRole });
    }
}

void OpmlImportModel::setChecked(int node, bool checked)
{
    m_nodes[node].checked = checked;
    const QModelIndex changed = indexOf(node);
    emit dataChanged(changed, changed, { Qt::CheckStateRole });
    // The recursion emits dataChanged for each node of the subtree, one at a time.
    for (int child : m_nodes[node].children) {
        setChecked(child, checked);
    }
}

OpmlImportPlan OpmlImportModel::plan() const
{
    OpmlImportPlan plan;
    // groupOf maps a folder name to its position in plan.groups, so checked folders with the same
    // name merge into one group.
    QHash<QString, qsizetype> groupOf;
    // Nodes were appended in tree order, so the flat list is already the walk.
    for (const Node& node : m_nodes) {
        if (!node.checked) {
            continue;
        }
        // Any node without an address counts as a folder, and a checked folder becomes a group
        // even when it has no feeds.
        if (node.address.isEmpty()) {
            if (!groupOf.contains(node.name)) {
                groupOf.insert(node.name, plan.groups.size());
                plan.groups.append({ node.name, {} });
            }
            continue;
        }
        const OpmlImportPlan::Feed feed { node.name, node.address };
        // A top-level feed goes to topLevel; a feed under an unchecked parent is left out of the
        // plan.
        if (node.parent < 0) {
            plan.topLevel.append(feed);
        } else if (m_nodes[node.parent].checked) {
            // The group is found by the parent's name, so the feeds of two same-named folders end
            // up together.
            plan.groups[groupOf.value(m_nodes[node.parent].name)].feeds.append(feed);
        }
    }
    return plan;
}

QModelIndex OpmlImportModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) {
        return {};
    }
    const QList<int>& children = childrenOf(parent.isValid() ? nodeOf(parent) : -1);
    // The internal id carries the node index, and a row beyond the children gives an invalid
    // index.
    return row < children.size() ? createIndex(row, 0, static_cast<quintptr>(children[row])) : QModelIndex();
}

QModelIndex OpmlImportModel::parent(const QModelIndex& child) const
{
    const int node = nodeOf(child);
    // Top-level nodes store -1 as their parent, so they map to the invalid root index.
    return node < 0 ? QModelIndex() : indexOf(m_nodes[node].parent);
}

int OpmlImportModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(childrenOf(parent.isValid() ? nodeOf(parent) : -1).size());
}

int OpmlImportModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant OpmlImportModel::data(const QModelIndex& index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_nodes[node].name;
    case Qt::ToolTipRole:
        return m_nodes[node].address.isEmpty() ? QVariant() : QVariant(m_nodes[node].address);
    case Qt::CheckStateRole:
        return m_nodes[node].checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool OpmlImportModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int node = nodeOf(index);
    if (node < 0 || role != Qt::CheckStateRole) {
        return false;
    }
    // Any value other than Qt::Checked, including Qt::PartiallyChecked, counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    // Going through toggle keeps the parent and subtree rules. Setting the state a node already
    // has changes nothing and still returns true.
    if (checked != m_nodes[node].checked) {
        toggle(index);
    }
    return true;
}

Qt::ItemFlags OpmlImportModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                           : Qt::NoItemFlags;
}

int OpmlImportModel::nodeOf(const QModelIndex& index) const
{
    // Indexes from another model are rejected, and the id is checked against m_nodes so that an
    // index beyond the current nodes yields -1.
    if (!index.isValid() || index.model() != this) {
        return -1;
    }
    const auto node = static_cast<qsizetype>(index.internalId());
    return node < m_nodes.size() ? static_cast<int>(node) : -1;
}

QModelIndex OpmlImportModel::indexOf(int node) const
{
    // The stored row is used, so no search among the siblings is needed.
    return node < 0 ? QModelIndex() : createIndex(m_nodes[node].row, 0, static_cast<quintptr>(node));
}

} // namespace feeds
