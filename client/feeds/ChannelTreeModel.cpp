/*
 * Holds the channel list as a two-level tree under an unlisted root: top rows are groups or
 * channels, and a group's children are its channels. Each parent owns its nodes through
 * unique_ptr, and each Qt index carries a raw Node pointer. So every structural change goes
 * through insertNode, insertNodes, takeNode or a model reset, which keep views informed. Channels
 * are found by Id and groups by GroupId with linear scans, and group id 0 means the top level.
 * Drag and drop only reports a move through channelDropped and leaves the move itself to its
 * handler.
 */
#include "feeds/ChannelTreeModel.h"

#include <QMimeData>

#include <algorithm>

namespace feeds {

ChannelTreeModel::ChannelTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

ChannelTreeModel::~ChannelTreeModel() = default;

// Linear search of the parent's children. The node must have a parent that holds it, so this is
// never called for the root.
int ChannelTreeModel::rowOf(const Node* node) const
{
    const Node* parent = node->parent;
    const auto it = std::find_if(parent->children.begin(), parent->children.end(),
        [node](const std::unique_ptr<Node>& child) { return child.get() == node; });
    return static_cast<int>(it - parent->children.begin());
}

// The root and a null node both map to the invalid index, which Qt uses for the top. That is why a
// null result from findChannel passes straight through indexOfChannel.
QModelIndex ChannelTreeModel::indexOf(const Node* node) const
{
    if (!node || node == &m_root) {
        return {};
    }
    return createIndex(rowOf(node), 0, const_cast<Node*>(node));
}

// The inverse of indexOf: the invalid index means the root. Indexes of other models are not
// checked here; record does that check.
ChannelTreeModel::Node* ChannelTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return const_cast<Node*>(&m_root);
    }
    return static_cast<Node*>(index.internalPointer());
}

// Checks top-level channels and every child of every top node. Children are not checked for kind,
// since only channels sit inside groups. When an id appears twice, the first match in tree order
// wins.
ChannelTreeModel::Node* ChannelTreeModel::findChannel(qint32 id) const
{
    for (const auto& top : m_root.children) {
        if (top->item.isChannel() && top->item.Id == id) {
            return top.get();
        }
        for (const auto& child : top->children) {
            if (child->item.Id == id) {
                return child.get();
            }
        }
    }
    return nullptr;
}

// Groups exist only at the top level, so nested nodes are not searched.
ChannelTreeModel::Node* ChannelTreeModel::findGroup(qint32 groupId) const
{
    for (const auto& top : m_root.children) {
        if (top->item.isGroup() && top->item.GroupId == groupId) {
            return top.get();
        }
    }
    return nullptr;
}

void ChannelTreeModel::insertNode(Node* parent, std::unique_ptr<Node> node)
{
    // New nodes are always appended after the parent's existing children.
    const int row = static_cast<int>(parent->children.size());
    beginInsertRows(indexOf(parent), row, row);
    node->parent = parent;
    // m_nodeCount adds a node plus its direct children, which covers everything because a group's
    // children have no children of their own. snapshot uses the count to reserve space.
    m_nodeCount += 1 + static_cast<int>(node->children.size());
    parent->children.push_back(std::move(node));
    endInsertRows();
}

std::unique_ptr<ChannelTreeModel::Node> ChannelTreeModel::takeNode(Node* node)
{
    Node* parent = node->parent;
    const int row = rowOf(node);
    beginRemoveRows(indexOf(parent), row, row);
    // The node is moved out of its slot before the slot is erased, so it survives the removal and
    // is handed to the caller. A caller that discards it destroys the node, and for a group its
    // channels with it.
    std::unique_ptr<Node> taken = std::move(parent->children[row]);
    parent->children.erase(parent->children.begin() + row);
    m_nodeCount -= 1 + static_cast<int>(taken->children.size());
    endRemoveRows();
    taken->parent = nullptr;
    return taken;
}

void ChannelTreeModel::AddGroup(qint32 id, const QString& name)
{
    // GroupId 0 stands for the top level, so it cannot name a group.
    if (id == 0) {
        return;
    }
    auto node = std::make_unique<Node>();
    node->item.Kind = 0;
    node->item.GroupId = id;
    node->item.Name = name;
    insertNode(&m_root, std::move(node));
}

std::unique_ptr<ChannelTreeModel::Node> ChannelTreeModel::channelNode(
    qint32 id, const QString& name, qint32 groupId, const QString& url)
{
    auto node = std::make_unique<Node>();
    node->item.Kind = 1;
    node->item.Id = id;
    node->item.Name = name;
    node->item.Url = url;
    node->item.GroupId = groupId;
    return node;
}

void ChannelTreeModel::AddChannel(qint32 id, const QString& name, qint32 groupId, const QString& url)
{
    // An unknown group id also puts the channel at the top level, although its record keeps
    // groupId.
    Node* group = groupId != 0 ? findGroup(groupId) : nullptr;
    insertNode(group ? group : &m_root, channelNode(id, name, groupId, url));
}

void ChannelTreeModel::insertNodes(Node* parent, std::vector<std::unique_ptr<Node>> nodes)
{
    if (nodes.empty()) {
        return;
    }
    const int first = static_cast<int>(parent->children.size());
    beginInsertRows(indexOf(parent), first, first + static_cast<int>(nodes.size()) - 1);
    for (auto& node : nodes) {
        node->parent = parent;
        m_nodeCount += 1 + static_cast<int>(node->children.size());
        parent->children.push_back(std::move(node));
    }
    endInsertRows();
}

void ChannelTreeModel::addGroupWithChannels(
    qint32 groupId, const QString& name, const QList<NewChannel>& channels)
{
    // With no group, every channel goes to the top level in a single insertion.
    if (groupId == 0) {
        std::vector<std::unique_ptr<Node>> top;
        for (const NewChannel& channel : channels) {
            top.push_back(channelNode(channel.id, channel.name, 0, channel.url));
        }
        insertNodes(&m_root, std::move(top));
        return;
    }
    // The group arrives with its channels in it: one insertion for the view. A list that
    // names the group twice puts the channels into the first one, as AddChannel would.
    Node* existing = findGroup(groupId);
    auto group = std::make_unique<Node>();
    group->item.Kind = 0;
    group->item.GroupId = groupId;
    group->item.Name = name;
    std::vector<std::unique_ptr<Node>> into;
    for (const NewChannel& channel : channels) {
        auto node = channelNode(channel.id, channel.name, groupId, channel.url);
        if (existing) {
            into.push_back(std::move(node));
        } else {
            node->parent = group.get();
            group->children.push_back(std::move(node));
        }
    }
    // The new group is inserted with its children already attached, so the view receives one row
    // insertion.
    insertNode(&m_root, std::move(group));
    if (existing) {
        insertNodes(existing, std::move(into));
    }
}

void ChannelTreeModel::EditRSS(qint32 groupId, qint32 id, int kind, const QString& name, const QString& url)
{
    // Every top-level group with this id is renamed, duplicates included, each with its own
    // dataChanged.
    if (kind == 0) {
        for (const auto& top : m_root.children) {
            if (top->item.isGroup() && top->item.GroupId == groupId) {
                top->item.Name = name;
                const QModelIndex at = indexOf(top.get());
                emit dataChanged(at, at);
            }
        }
        return;
    }
    // In tree order: the channel in its group is renamed; found in another group, it moves.
    std::vector<Node*> order;
    for (const auto& top : m_root.children) {
        order.push_back(top.get());
        for (const auto& child : top->children) {
            order.push_back(child.get());
        }
    }
    for (Node* node : order) {
        // Kind is compared as well, so group nodes in the list never match a channel's id.
        if (node->item.Id != id || node->item.Kind != kind) {
            continue;
        }
        if (node->item.GroupId == groupId) {
            node->item.Name = name;
            // An empty url keeps the channel's current address.
            if (!url.isEmpty()) {
                node->item.Url = url;
            }
            const QModelIndex at = indexOf(node);
            emit dataChanged(at, at);
            return;
        }
        // Taking destroys the old node. AddChannel then appends a new one at the end of the target
        // group, or at the top level when that group is unknown.
        takeNode(node);
        AddChannel(id, name, groupId, url);
        return;
    }
}

bool ChannelTreeModel::removeChannel(qint32 id)
{
    Node* node = findChannel(id);
    if (!node) {
        return false;
    }
    takeNode(node);
    return true;
}

bool ChannelTreeModel::removeGroup(qint32 groupId)
{
    Node* node = findGroup(groupId);
    if (!node) {
        return false;
    }
    takeNode(node);
    return true;
}

bool ChannelTreeModel::moveChannel(qint32 id, qint32 groupId)
{
    Node* node = findChannel(id);
    if (!node) {
        return false;
    }
    // The group is looked up before the channel is taken out. Moving a channel into its own group
    // puts it last. Group 0 or an unknown group sends it to the top level, with GroupId still set
    // to groupId.
    Node* group = groupId != 0 ? findGroup(groupId) : nullptr;
    std::unique_ptr<Node> taken = takeNode(node);
    taken->item.GroupId = groupId;
    insertNode(group ? group : &m_root, std::move(taken));
    return true;
}

void ChannelTreeModel::clear()
{
    beginResetModel();
    m_root.children.clear();
    m_nodeCount = 0;
    endResetModel();
}

void ChannelTreeModel::setCounts(qint32 channelId, int newCount, int total)
{
    // Every node of the channel (a channel is in the tree once, but a list from an older
    // service may hold it twice).
    for (const auto& top : m_root.children) {
        // Applied to each top node and to each of its children, covering both levels.
        auto apply = [&](Node* node) {
            if (node->item.isChannel() && node->item.Id == channelId) {
                node->newCount = newCount;
                node->total = total;
                const QModelIndex at = indexOf(node);
                emit dataChanged(at, at);
            }
        };
        apply(top.get());
        for (const auto& child : top->children) {
            apply(child.get());
        }
    }
}

void ChannelTreeModel::setFetched(qint32 channelId, bool fetched)
{
    // Only the first node found is updated, and no dataChanged is sent: data() does not return
    // Fetched, so only snapshot reflects it.
    if (Node* node = findChannel(channelId)) {
        node->item.Fetched = fetched;
    }
}

const TRSSItem* ChannelTreeModel::channel(qint32 id) const
{
    const Node* node = findChannel(id);
    return node ? &node->item : nullptr;
}

const TRSSItem* ChannelTreeModel::group(qint32 groupId) const
{
    const Node* node = findGroup(groupId);
    return node ? &node->item : nullptr;
}

QList<TRSSItem> ChannelTreeModel::groups() const
{
    QList<TRSSItem> found;
    for (const auto& top : m_root.children) {
        if (top->item.isGroup()) {
            found.append(top->item);
        }
    }
    return found;
}

QList<TRSSItem> ChannelTreeModel::channels() const
{
    QList<TRSSItem> found;
    for (const auto& top : m_root.children) {
        if (top->item.isChannel()) {
            found.append(top->item);
        }
        for (const auto& child : top->children) {
            found.append(child->item);
        }
    }
    return found;
}

QList<TRSSItem> ChannelTreeModel::channelsOf(qint32 groupId) const
{
    QList<TRSSItem> found;
    if (groupId == 0) {
        for (const auto& top : m_root.children) {
            if (top->item.isChannel()) {
                found.append(top->item);
            }
        }
        return found;
    }
    if (const Node* group = findGroup(groupId)) {
        for (const auto& child : group->children) {
            found.append(child->item);
        }
    }
    return found;
}

QModelIndex ChannelTreeModel::indexOfChannel(qint32 id) const
{
    return indexOf(findChannel(id));
}

QModelIndex ChannelTreeModel::indexOfGroup(qint32 groupId) const
{
    return indexOf(findGroup(groupId));
}

const TRSSItem* ChannelTreeModel::record(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return &nodeOf(index)->item;
}

QString ChannelTreeModel::caption(const QModelIndex& index) const
{
    const Node* node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node) {
        return {};
    }
    // With newCount 3 and total 10, a channel shows "Name  (3/10)". A negative newCount shows the
    // name alone, and groups always show just the name.
    if (node->item.isChannel() && node->newCount >= 0) {
        return QStringLiteral("%1  (%2/%3)").arg(node->item.Name).arg(node->newCount).arg(node->total);
    }
    return node->item.Name;
}

ChannelSnapshot ChannelTreeModel::snapshot() const
{
    ChannelSnapshot nodes;
    // Order is each top node followed by its children, the same order findChannel searches.
    nodes.reserve(m_nodeCount);
    auto add = [&nodes](const Node& node) {
        nodes.append(ChannelNode { node.item.Kind, node.item.Url, node.item.Id, node.item.Fetched });
    };
    for (const auto& top : m_root.children) {
        add(*top);
        for (const auto& child : top->children) {
            add(*child);
        }
    }
    return nodes;
}

QModelIndex ChannelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 and non-negative rows exist. The internal pointer is the child Node, which
    // parent() and nodeOf rely on.
    if (column != 0 || row < 0) {
        return {};
    }
    const Node* node = nodeOf(parent);
    if (row >= static_cast<int>(node->children.size())) {
        return {};
    }
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex ChannelTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) {
        return {};
    }
    // indexOf recomputes the parent's row by a linear search of the grandparent's children.
    return indexOf(nodeOf(child)->parent);
}

int ChannelTreeModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for children only of column 0; other columns have none.
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(nodeOf(parent)->children.size());
}

int ChannelTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ChannelTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip shows the same caption, so a name cut short by elision can be read in full.
    case Qt::ToolTipRole:
        return caption(index);
    case RecordRole:
        return QVariant::fromValue(node->item);
    case KindRole:
        return int(node->item.Kind);
    case IdRole:
        return node->item.Id;
    case GroupIdRole:
        return node->item.GroupId;
    case UrlRole:
        return node->item.Url;
    case NameRole:
        return node->item.Name;
    case NewCountRole:
        return node->newCount;
    case TotalRole:
        return node->total;
    default:
        return {};
    }
}

Qt::ItemFlags ChannelTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Every row accepts drops, but only channels can be dragged.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (nodeOf(index)->item.isChannel()) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

Qt::DropActions ChannelTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ChannelTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList ChannelTreeModel::mimeTypes() const
{
    return { kChannelMime };
}

QMimeData* ChannelTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first channel among the indexes is encoded, as its Id in decimal text. If there is
    // none, returning nullptr makes Qt start no drag. Qt takes ownership of the returned object.
    for (const QModelIndex& index : indexes) {
        const TRSSItem* item = record(index);
        if (item && item->isChannel()) {
            auto* data = new QMimeData;
            data->setData(kChannelMime, QByteArray::number(item->Id));
            return data;
        }
    }
    return nullptr;
}

// Returns the group the channel should move to. A drop on a group gives its GroupId; a drop on a
// channel gives that channel's GroupId, which is 0 at the top level. Any negative value means
// refuse, so a group with a negative id can never be a target. channelId is written only on
// success.
qint32 ChannelTreeModel::dropTargetGroup(
    const QMimeData* data, const QModelIndex& parent, qint32* channelId) const
{
    // Only a channel of this tree, dropped onto a node.
    if (!data || !data->hasFormat(kChannelMime) || !parent.isValid() || parent.model() != this) {
        return -1;
    }
    bool ok = false;
    const qint32 id = data->data(kChannelMime).toInt(&ok);
    if (!ok || !findChannel(id)) {
        return -1;
    }
    *channelId = id;
    const TRSSItem& target = nodeOf(parent)->item;
    return target.GroupId;
}

bool ChannelTreeModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    qint32 id = 0;
    return dropTargetGroup(data, parent, &id) >= 0;
}

bool ChannelTreeModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction) {
        // IgnoreAction asks for nothing to be done, and returning true reports it to Qt as
        // handled.
        return true;
    }
    qint32 id = 0;
    const qint32 groupId = dropTargetGroup(data, parent, &id);
    if (groupId < 0) {
        return false;
    }
    emit channelDropped(id, groupId);
    // The move is done by whoever handles channelDropped; returning false keeps the view
    // from removing the dragged row a second time.
    return false;
}

} // namespace feeds
