/*
 * Keeps the contact tree as a two-level item model: a single group row at the root whose children
 * are the contact nodes that pass the current filter. Every node is owned by m_nodes in arrival
 * order, and m_sorted and m_rows hold raw pointers into it. Records are appended to the end of the
 * group's rows unsorted. setFilter() later rebuilds the rows from m_sorted, which is re-sorted
 * only after m_sortedValid was cleared. The internal id of each index (GroupId or ContactRowId)
 * tells which level it belongs to, so parent() needs no lookup.
 */
#include "contacts/ContactTreeModel.h"

#include <QLocale>

#include <algorithm>

namespace {

// Internal ids that tell the levels apart: index(), parent(), nodeAt() and isGroup() test them
// instead of storing pointers in the indexes.
constexpr quintptr GroupId = 0;
constexpr quintptr ContactRowId = 1;

// The presence icon of a contact row: only a contact with a service account has a presence.
int presenceIcon(const RContactNode& node)
{
    if (node.serviceAccount.isEmpty()) {
        return 9;
    }
    if (node.show == QLatin1String("online")) {
        return 5;
    }
    if (node.show == QLatin1String("dnd")) {
        return 6;
    }
    if (node.show == QLatin1String("away")) {
        return 7;
    }
    return 8;
}

} // namespace

// The zh_CN collator orders Chinese row texts by pinyin; sort keys made through it in
// RContactNode::fill and updateSortKey depend on these settings.
ContactTreeModel::ContactTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_collator(QLocale(QLocale::Chinese, QLocale::China))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

ContactTreeModel::~ContactTreeModel() = default;

void ContactTreeModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_sorted.clear();
    m_nodes.clear();
    // An empty list counts as sorted, so the next setFilter() skips the sort.
    m_sortedValid = true;
    m_hasGroup = false;
    m_count = 0;
    m_filter.clear();
    m_filterUpper.clear();
    endResetModel();
}

// clear() resets the model first, so the group row is then announced as a fresh insertion at root
// row 0.
void ContactTreeModel::startBook()
{
    clear();
    beginInsertRows({}, 0, 0);
    m_hasGroup = true;
    endInsertRows();
}

QModelIndex ContactTreeModel::groupIndex() const
{
    return m_hasGroup ? createIndex(0, 0, GroupId) : QModelIndex();
}

QString ContactTreeModel::groupText() const
{
    return QStringLiteral("通讯录好友( %1 )").arg(m_count);
}

// fill() builds the node's texts and sort key with the model's collator before it joins the lists.
const RContactNode* ContactTreeModel::appendContact(const RContactItem& record)
{
    auto node = std::make_unique<RContactNode>();
    node->fill(record, m_collator);
    return append(std::move(node));
}

const RContactNode* ContactTreeModel::appendPending(int id)
{
    auto node = std::make_unique<RContactNode>();
    node->id = id;
    node->kind = RContactNode::AddressBookContact;
    node->updateSortKey(m_collator);
    return append(std::move(node));
}

// The node is added to m_sorted on every call, so m_sorted always holds every owned node, which
// removeContact relies on when it erases it. It joins the visible rows only while the group
// exists, and then always at the end, unsorted, until the next setFilter().
const RContactNode* ContactTreeModel::append(std::unique_ptr<RContactNode> node)
{
    RContactNode* raw = node.get();
    m_nodes.push_back(std::move(node));
    m_sorted.push_back(raw);
    m_sortedValid = false;
    if (m_hasGroup) {
        const int row = int(m_rows.size());
        beginInsertRows(groupIndex(), row, row);
        m_rows.push_back(raw);
        endInsertRows();
    }
    ++m_count;
    // The group caption shows the count, so its row is repainted.
    countChanged();
    return raw;
}

// Only address-book contacts match here; the first one with the id wins when several share it.
bool ContactTreeModel::fillContact(const RContactItem& record)
{
    const int id = record.id();
    auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
        [id](const auto& node) { return node->id == id && node->kind == RContactNode::AddressBookContact; });
    if (found == m_nodes.end()) {
        return false;
    }
    RContactNode* node = found->get();
    node->fill(record, m_collator);
    m_sortedValid = false;
    // A node hidden by the filter is refilled but gets no row change; it takes its place at the
    // next setFilter().
    const int row = visibleRow(node);
    if (row < 0) {
        return true;
    }
    const QModelIndex group = groupIndex();
    emit dataChanged(index(row, 0, group), index(row, 0, group));
    // The row moves to where the sort puts it among the others.
    int target = 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (i != row && sortsBefore(*m_rows[i], *node)) {
            target = i + 1;
        }
    }
    // A target of row or row + 1 means the node already sits in its place; beginMoveRows would
    // also reject such a move.
    if (target == row || target == row + 1) {
        return true;
    }
    beginMoveRows(group, row, row, group, target);
    m_rows.erase(m_rows.begin() + row);
    // After the erase, every row past the old one has shifted up by one, so a target beyond the
    // old row is decremented.
    m_rows.insert(m_rows.begin() + (target > row ? target - 1 : target), node);
    endMoveRows();
    return true;
}

bool ContactTreeModel::removeContact(int id)
{
    auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
        [id](const auto& node) { return node->id == id && node->kind != RContactNode::Group; });
    if (found == m_nodes.end()) {
        return false;
    }
    RContactNode* node = found->get();
    const int row = visibleRow(node);
    if (row >= 0) {
        beginRemoveRows(groupIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
    // The pointer is looked up here before the owning unique_ptr is erased and the node freed,
    // which is why the kind is read first as well.
    m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), node));
    const bool inBook = node->kind == RContactNode::AddressBookContact;
    m_nodes.erase(found);
    if (inBook) {
        --m_count;
        countChanged();
    }
    return true;
}

// Only the flag and m_sortedValid change; the visible rows keep their order until the next
// setFilter().
bool ContactTreeModel::markUpdated(const QString& account)
{
    if (account.isEmpty()) {
        return false;
    }
    for (const auto& node : m_nodes) {
        if (node->kind != RContactNode::Group && node->serviceAccount == account) {
            node->updated = true;
            m_sortedValid = false;
            return true;
        }
    }
    return false;
}

// The updated flag decides first. Then a node without a sort key goes before one with a key (false
// < true), and two nodes without keys compare equal. Otherwise the collator keys are compared.
bool ContactTreeModel::sortsBefore(const RContactNode& a, const RContactNode& b)
{
    if (a.updated != b.updated) {
        return a.updated;
    }
    if (!a.sortKey || !b.sortKey) {
        return a.sortKey.has_value() < b.sortKey.has_value();
    }
    return a.sortKey->compare(*b.sortKey) < 0;
}

void ContactTreeModel::sortIfNeeded()
{
    if (m_sortedValid) {
        return;
    }
    // stable_sort keeps the arrival order among nodes that compare equal.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
        [](const RContactNode* a, const RContactNode* b) { return sortsBefore(*a, *b); });
    m_sortedValid = true;
}

// An empty filter matches every node. Otherwise "zs" matches either through the display text,
// case-insensitively, or through initials that contain "ZS".
bool ContactTreeModel::matches(const RContactNode& node) const
{
    return m_filter.isEmpty() || node.displayText.contains(m_filter, Qt::CaseInsensitive)
        || node.initials.contains(m_filterUpper);
}

// The trimmed text is stored and its upper-case form kept for the initials test. The rows are then
// rebuilt inside a full model reset, so persistent indexes into the old rows become invalid.
// Without a group the rows stay empty.
void ContactTreeModel::setFilter(const QString& text)
{
    m_filter = text.trimmed();
    m_filterUpper = m_filter.toUpper();
    sortIfNeeded();
    beginResetModel();
    m_rows.clear();
    if (m_hasGroup) {
        m_rows.reserve(m_sorted.size());
        for (RContactNode* node : m_sorted) {
            if (node->kind == AddressBookGroup && matches(*node)) {
                m_rows.push_back(node);
            }
        }
    }
    endResetModel();
}

// Only DisplayRole is signalled, because the caption text is the only group data that depends on
// the count.
void ContactTreeModel::countChanged()
{
    if (m_hasGroup) {
        const QModelIndex group = groupIndex();
        emit dataChanged(group, group, { Qt::DisplayRole });
    }
}

// A linear search: -1 when the node is filtered out or there is no group.
int ContactTreeModel::visibleRow(const RContactNode* node) const
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), node);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

// Rejects indexes from other models, the group index and rows beyond the current list, so callers
// can pass any index.
const RContactNode* ContactTreeModel::nodeAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != ContactRowId || index.row() < 0
        || index.row() >= int(m_rows.size())) {
        return nullptr;
    }
    return m_rows[index.row()];
}

const RContactNode* ContactTreeModel::nodeById(int id) const
{
    for (const auto& node : m_nodes) {
        if (node->id == id && node->kind != RContactNode::Group) {
            return node.get();
        }
    }
    return nullptr;
}

// Searches only the visible rows and does not look at kind; the first row with the id is returned.
QModelIndex ContactTreeModel::indexOfId(int id) const
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (m_rows[row]->id == id) {
            return createIndex(row, 0, ContactRowId);
        }
    }
    return {};
}

bool ContactTreeModel::isGroup(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.internalId() == GroupId;
}

// The root has a single row, 0, and only while the group exists; the group's children are the
// visible rows.
QModelIndex ContactTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return m_hasGroup && row == 0 ? createIndex(0, 0, GroupId) : QModelIndex();
    }
    if (isGroup(parent) && row < int(m_rows.size())) {
        return createIndex(row, 0, ContactRowId);
    }
    return {};
}

QModelIndex ContactTreeModel::parent(const QModelIndex& child) const
{
    // The group and invalid indexes both have the root as their parent.
    if (child.isValid() && child.internalId() == ContactRowId) {
        return groupIndex();
    }
    return {};
}

int ContactTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return m_hasGroup ? 1 : 0;
    }
    if (parent.column() == 0 && isGroup(parent)) {
        return int(m_rows.size());
    }
    return 0;
}

int ContactTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ContactTreeModel::data(const QModelIndex& index, int role) const
{
    if (isGroup(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return groupText();
        case IdRole:
            // For the group row, IdRole carries the group number rather than a contact id.
            return AddressBookGroup;
        case KindRole:
            return int(RContactNode::Group);
        default:
            return {};
        }
    }
    const RContactNode* node = nodeAt(index);
    if (!node) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return node->rowText();
    case IdRole:
        return node->id;
    case KindRole:
        return node->kind;
    case PresenceIconRole:
        return presenceIcon(*node);
    case MarkRole:
        return node->mark;
    default:
        return {};
    }
}

// Every valid index, the group included, is selectable; dropGroupFromMultipleSelection in the view
// keeps it out of multiple selections.
Qt::ItemFlags ContactTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
