#include "contacts/ContactTreeModel.h"

#include <QLocale>

#include <algorithm>

namespace {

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
    m_announced = 0;
    m_sorted.clear();
    m_nodes.clear();
    m_sortedValid = true;
    m_hasGroup = false;
    m_count = 0;
    m_filter.clear();
    m_filterUpper.clear();
    m_filterFolded.clear();
    endResetModel();
}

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

const RContactNode* ContactTreeModel::append(std::unique_ptr<RContactNode> node)
{
    RContactNode* raw = node.get();
    m_nodes.push_back(std::move(node));
    m_sorted.push_back(raw);
    m_sortedValid = false;
    if (m_hasGroup) {
        m_rows.push_back(raw);
    }
    ++m_count;
    if (!m_announceQueued) {
        m_announceQueued = true;
        QMetaObject::invokeMethod(this, &ContactTreeModel::announceRows, Qt::QueuedConnection);
    }
    return raw;
}

void ContactTreeModel::announceRows()
{
    m_announceQueued = false;
    if (!m_hasGroup) {
        return;
    }
    if (int(m_rows.size()) > m_announced) {
        beginInsertRows(groupIndex(), m_announced, int(m_rows.size()) - 1);
        m_announced = int(m_rows.size());
        endInsertRows();
    }
    countChanged();
}

bool ContactTreeModel::fillContact(const RContactItem& record)
{
    announceRows();
    const int id = record.id();
    auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
        [id](const auto& node) { return node->id == id && node->kind == RContactNode::AddressBookContact; });
    if (found == m_nodes.end()) {
        return false;
    }
    RContactNode* node = found->get();
    node->fill(record, m_collator);
    m_sortedValid = false;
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
    if (target == row || target == row + 1) {
        return true;
    }
    beginMoveRows(group, row, row, group, target);
    m_rows.erase(m_rows.begin() + row);
    m_rows.insert(m_rows.begin() + (target > row ? target - 1 : target), node);
    endMoveRows();
    return true;
}

bool ContactTreeModel::removeContact(int id)
{
    announceRows();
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
        --m_announced;
        endRemoveRows();
    }
    m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), node));
    m_sortedValid = false; // the search texts still hold the node
    const bool inBook = node->kind == RContactNode::AddressBookContact;
    m_nodes.erase(found);
    if (inBook) {
        --m_count;
        countChanged();
    }
    return true;
}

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
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
        [](const RContactNode* a, const RContactNode* b) { return sortsBefore(*a, *b); });
    m_foldedTexts.clear();
    m_initialTexts.clear();
    m_foldedStarts.clear();
    m_initialStarts.clear();
    m_foldedStarts.reserve(m_sorted.size());
    m_initialStarts.reserve(m_sorted.size());
    for (const RContactNode* node : m_sorted) {
        m_foldedStarts.push_back(int(m_foldedTexts.size()));
        m_foldedTexts += node->foldedText;
        m_foldedTexts += QLatin1Char('\n');
        m_initialStarts.push_back(int(m_initialTexts.size()));
        m_initialTexts += node->initials;
        m_initialTexts += QLatin1Char('\n');
    }
    m_sortedValid = true;
}

void ContactTreeModel::markMatches(const QString& text, const std::vector<int>& starts, const QString& filter,
    std::vector<char>& matched) const
{
    // A line feed ends every part, so a match never spans two nodes.
    if (filter.contains(QLatin1Char('\n'))) {
        return;
    }
    qsizetype at = text.indexOf(filter);
    while (at >= 0) {
        const std::size_t node
            = std::size_t(std::upper_bound(starts.begin(), starts.end(), int(at)) - starts.begin() - 1);
        matched[node] = 1;
        // On after this node's part: one match is enough.
        const qsizetype next = node + 1 < starts.size() ? starts[node + 1] : text.size();
        at = text.indexOf(filter, next);
    }
}

void ContactTreeModel::setFilter(const QString& text)
{
    m_filter = text.trimmed();
    m_filterUpper = m_filter.toUpper();
    m_filterFolded = m_filter.toCaseFolded();
    sortIfNeeded();
    std::vector<char> matched(m_sorted.size(), m_filter.isEmpty() ? 1 : 0);
    if (!m_filter.isEmpty()) {
        markMatches(m_foldedTexts, m_foldedStarts, m_filterFolded, matched);
        markMatches(m_initialTexts, m_initialStarts, m_filterUpper, matched);
    }
    beginResetModel();
    m_rows.clear();
    if (m_hasGroup) {
        m_rows.reserve(m_sorted.size());
        for (std::size_t i = 0; i < m_sorted.size(); ++i) {
            if (matched[i] && m_sorted[i]->kind == AddressBookGroup) {
                m_rows.push_back(m_sorted[i]);
            }
        }
    }
    m_announced = int(m_rows.size());
    endResetModel();
}

void ContactTreeModel::countChanged()
{
    if (m_hasGroup) {
        const QModelIndex group = groupIndex();
        emit dataChanged(group, group, { Qt::DisplayRole });
    }
}

int ContactTreeModel::visibleRow(const RContactNode* node) const
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), node);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

const RContactNode* ContactTreeModel::nodeAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != ContactRowId || index.row() < 0
        || index.row() >= m_announced) {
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

QModelIndex ContactTreeModel::indexOfId(int id) const
{
    for (int row = 0; row < m_announced; ++row) {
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

QModelIndex ContactTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return m_hasGroup && row == 0 ? createIndex(0, 0, GroupId) : QModelIndex();
    }
    if (isGroup(parent) && row < m_announced) {
        return createIndex(row, 0, ContactRowId);
    }
    return {};
}

QModelIndex ContactTreeModel::parent(const QModelIndex& child) const
{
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
        return m_announced;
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

Qt::ItemFlags ContactTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
