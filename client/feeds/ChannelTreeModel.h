#pragma once
// The channel tree as an item model: groups at the top level in the order they arrived, each
// with its channels; channels whose group is 0 or unknown sit at the top level as well. One
// column; the display text is the node's caption: the name, and once a fetch reported
// counts, "name  (new/total)".
//
// Drag and drop: a channel is dragged as its id (mime type kChannelMime); a drop onto a node
// does not move anything itself, it asks for the move with channelDropped(), so that the
// owner can tell the service and move the node in one place.

#include "feeds/PcRssGetManager.h"
#include "feeds/TRSSItem.h"

#include <QAbstractItemModel>
#include <QList>

#include <memory>
#include <vector>

namespace feeds {

class ChannelTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static inline const QString kChannelMime = QStringLiteral("application/x-qelu-channel-id");
    enum Role {
        RecordRole = Qt::UserRole + 1, // a copy of the node's TRSSItem (QVariant of TRSSItem)
        KindRole,
        IdRole,
        GroupIdRole,
        UrlRole,
        NameRole,
        NewCountRole, // -1 until a fetch reported
        TotalRole,
    };

    explicit ChannelTreeModel(QObject* parent = nullptr);
    ~ChannelTreeModel() override;

    // The tree's operations. AddGroup with id 0 does nothing.
    void AddGroup(qint32 id, const QString& name);
    void AddChannel(qint32 id, const QString& name, qint32 groupId, const QString& url);
    // One group of the list as the service sends it: AddGroup (unless groupId is 0) and then
    // AddChannel for each channel, placed the same way, with one insertion per parent.
    struct NewChannel {
        qint32 id = 0;
        QString name;
        QString url;
    };
    void addGroupWithChannels(qint32 groupId, const QString& name, const QList<NewChannel>& channels);
    // Rename (kind 1: the channel in that group; kind 0: every group with that id), or move
    // a channel found in another group into groupId.
    void EditRSS(qint32 groupId, qint32 id, int kind, const QString& name, const QString& url);
    // Removes the first channel node with this id; false when there is none.
    bool removeChannel(qint32 id);
    // Removes the first group node with this group id, with its channels; false when none.
    bool removeGroup(qint32 groupId);
    // Moves the first channel node with this id to the end of the group (0: the top level)
    // and gives it that GroupId.
    bool moveChannel(qint32 id, qint32 groupId);
    void clear();

    // Every fetch report of the channel sets its counts ("name  (new/total)").
    void setCounts(qint32 channelId, int newCount, int total);
    void setFetched(qint32 channelId, bool fetched);

    // Look-ups in tree order.
    const TRSSItem* channel(qint32 id) const;
    const TRSSItem* group(qint32 groupId) const;
    QList<TRSSItem> groups() const;
    QList<TRSSItem> channels() const; // in tree order
    QList<TRSSItem> channelsOf(qint32 groupId) const; // direct channels of a group (0: top level)
    int nodeCount() const { return m_nodeCount; }
    QModelIndex indexOfChannel(qint32 id) const;
    QModelIndex indexOfGroup(qint32 groupId) const;
    const TRSSItem* record(const QModelIndex& index) const;
    QString caption(const QModelIndex& index) const;

    // The nodes in tree order, as the scheduler reads them.
    ChannelSnapshot snapshot() const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

signals:
    // A channel was dropped onto a node: onto a group, its group id; onto a channel, that
    // channel's GroupId.
    void channelDropped(qint32 channelId, qint32 targetGroupId);

private:
    struct Node {
        TRSSItem item;
        int newCount = -1;
        int total = 0;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    int rowOf(const Node* node) const;
    QModelIndex indexOf(const Node* node) const;
    Node* nodeOf(const QModelIndex& index) const;
    Node* findChannel(qint32 id) const;
    Node* findGroup(qint32 groupId) const;
    void insertNode(Node* parent, std::unique_ptr<Node> node);
    void insertNodes(Node* parent, std::vector<std::unique_ptr<Node>> nodes);
    static std::unique_ptr<Node> channelNode(
        qint32 id, const QString& name, qint32 groupId, const QString& url);
    std::unique_ptr<Node> takeNode(Node* node);
    qint32 dropTargetGroup(const QMimeData* data, const QModelIndex& parent, qint32* channelId) const;

    Node m_root;
    int m_nodeCount = 0;
};

} // namespace feeds

Q_DECLARE_METATYPE(feeds::TRSSItem)
