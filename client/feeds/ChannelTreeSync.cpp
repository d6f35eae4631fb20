/*
 * Keeps the channel tree model in step with the feed service. Each onX handler reads one event's
 * numbered or named fields and changes the model, and it may emit signals for the windows.
 * Failures are routed through notice(), which may reroute them by import state and add mode.
 * deleteChannel, deleteGroup and dropChannel change the tree at once and send the request.
 * dropChannel records the moved channel so that onModifyRss can later confirm or undo the move.
 * m_dragMove stays set until clearDragMove() or clear(), so while it is set every ModifyRss answer
 * is read as the answer to a drop.
 */
#include "feeds/ChannelTreeSync.h"

#include "feeds/ItemFile.h"
#include "net/TLog.h"

#include <QFile>

namespace feeds {

ChannelTreeSync::ChannelTreeSync(ChannelTreeModel& model, FeedRequests& requests,
    std::function<QString()> itemFilePrefix, Notice notice, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_requests(requests)
    , m_itemFilePrefix(std::move(itemFilePrefix))
    , m_notice(std::move(notice))
{
}

QString ChannelTreeSync::itemFilePath(qint32 channelId) const
{
    // The prefix is asked for on every call because it depends on the signed-in user.
    return ItemFile::pathFor(m_itemFilePrefix(), channelId);
}

void ChannelTreeSync::removeItemFile(qint32 channelId) const
{
    const QString prefix = m_itemFilePrefix();
    // With no prefix known, no item file is touched.
    if (prefix.isEmpty()) {
        return;
    }
    // A missing file is skipped silently.
    QFile::remove(ItemFile::pathFor(prefix, channelId));
}

void ChannelTreeSync::notice(int code, const QString& text)
{
    // The import checks come first, so a code 12 during an import goes to importChannelRefused
    // even in discovery mode. Without a notice callback, anything not rerouted is dropped.
    if (m_importing && code == 11) {
        emit importGroupWrittenOff(text);
        return;
    }
    if (m_importing && code == 12) {
        emit importChannelRefused(text);
        return;
    }
    if (m_addMode == AddMode::Discovery && code == 12) {
        emit discoveryChannelRefused();
        return;
    }
    if (m_notice) {
        m_notice(code, text);
    }
}

// m_droppedId and m_droppedFrom are left as they are; only the modes and the drag flag are reset.
void ChannelTreeSync::clear()
{
    m_model.clear();
    m_dragMove = false;
    m_importing = false;
    m_addMode = AddMode::Single;
}

void ChannelTreeSync::onFindTypeList(const FeedEvent& event)
{
    // An event without "1" or "3" is ignored whole, and loaded() is not emitted for it.
    const QString end = event.text("end");
    if (!event.has("1")) {
        return;
    }
    const qint32 groupId = event.number("1");
    const QString groupName = event.text("2");
    if (!event.has("3")) {
        return;
    }
    const int count = event.number("3");
    emit loaded();
    QList<ChannelTreeModel::NewChannel> channels;
    channels.reserve(std::max(0, count));
    // Each channel takes three numbered keys, starting at 4. For example, i = 1 reads 4, 5 and 6
    // as id, name and url, and i = 2 reads 7, 8 and 9. A count of 0 or below adds a group with no
    // channels.
    for (int i = 1; i <= count; ++i) {
        channels.append({ event.number(3 * i + 1), event.text(3 * i + 2), event.text(3 * i + 3) });
    }
    m_model.addGroupWithChannels(groupId, groupName, channels);
    // The comparison ignores case, so "True" also starts the scheduler.
    if (end.toLower() == QLatin1String("true")) {
        emit scheduleWanted();
    }
}

void ChannelTreeSync::onFindRssList(const FeedEvent& event)
{
    const int count = event.number("1");
    if (count < 0) {
        notice(10, QStringLiteral("获取资讯列表失败"));
        return;
    }
    // Each channel takes four keys from 2: id, name, url, group. For k = 0 these are 2, 3, 4 and
    // 5. The group is passed before the url to match AddChannel's order.
    for (int k = 0; k < count; ++k) {
        m_model.AddChannel(
            event.number(4 * k + 2), event.text(4 * k + 3), event.number(4 * k + 5), event.text(4 * k + 4));
    }
}

void ChannelTreeSync::onAddType(const FeedEvent& event)
{
    if (!event.has("id")) {
        return;
    }
    const qint32 id = event.number("id");
    if (id == -2) {
        notice(11, QStringLiteral("添加分组失败"));
    } else if (id == -8) {
        notice(11, QStringLiteral("与现有组重名"));
    } else if (id > 0) {
        const QString name = event.text("name");
        m_model.AddGroup(id, name);
        emit groupAdded(id, name);
        // During an import no group dialog is open, so the done signal is kept back.
        if (!m_importing) {
            emit groupDialogDone();
        }
    }
}

void ChannelTreeSync::onModifyType(const FeedEvent& event)
{
    if (!event.has("id")) {
        return;
    }
    const qint32 id = event.number("id");
    if (id == -2) {
        notice(10, QStringLiteral("修改分组失败"));
    } else if (id == -8) {
        notice(10, QStringLiteral("与现有组重名"));
    } else if (id > 0) {
        // Kind 0 renames every group with this id; the channel id and url are not used for a
        // group.
        m_model.EditRSS(id, -1, 0, event.text("name"), QString());
        emit groupDialogDone();
    }
}

void ChannelTreeSync::onDeleteType(const FeedEvent& event)
{
    if (!event.has("id")) {
        return;
    }
    const qint32 id = event.number("id");
    if (id <= 0) {
        notice(10, QStringLiteral("删除分组失败"));
        return;
    }
    if (!event.has("push")) {
        return; // the answer to our own request: the tree changed already
    }
    QList<qint32> removed;
    // The ids are collected before removeGroup, since removing the group also drops its channels
    // from the model.
    for (const TRSSItem& channel : m_model.channels()) {
        if (channel.GroupId == id) {
            removeItemFile(channel.Id);
            removed.append(channel.Id);
        }
    }
    m_model.removeGroup(id);
    if (!removed.isEmpty()) {
        emit channelsRemoved(removed);
    }
}

void ChannelTreeSync::onAddRssInfo(const FeedEvent& event)
{
    TLog::log(QStringLiteral("interface"), 1);
    if (!event.has("num")) {
        return;
    }
    const int count = event.number("num");
    // An "id" field marks the whole answer as failed, giving one notice 12 per requested channel.
    if (event.has("id")) {
        for (int i = 0; i < count; ++i) {
            notice(12, QStringLiteral("添加资讯失败"));
        }
        return;
    }
    struct Entry {
        qint32 id = 0;
        QString name;
        QString url;
        qint32 groupId = 0;
    };
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        // Each channel takes four keys: for i = 0 these are 1 (id), 2 (name), 3 (url) and 4
        // (group).
        const qint32 id = event.number(4 * i + 1);
        if (id < 0) {
            notice(12, id == -8 ? QStringLiteral("该资讯已存在") : QStringLiteral("添加资讯失败"));
            // A one-channel answer stops here; in a longer one the remaining channels are still
            // read.
            if (count == 1) {
                return;
            }
            continue;
        }
        entries.append({ id, event.text(4 * i + 2), event.text(4 * i + 3), event.number(4 * i + 4) });
    }
    // A single add fetches its channel at once and does not resume the scheduler. An id of 0
    // passes the check above but is never added.
    if (m_addMode == AddMode::Single) {
        if (!entries.isEmpty() && entries.first().id > 0) {
            const Entry& entry = entries.first();
            m_model.AddChannel(entry.id, entry.name, entry.groupId, entry.url);
            emit fetchNowWanted(entry.url, entry.id);
        }
        return;
    }
    TLog::log(QStringLiteral("pcreceive"), 1);
    int added = 0;
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.id > 0) {
            m_model.AddChannel(entry.id, entry.name, entry.groupId, entry.url);
            ++added;
        }
    }
    if (m_addMode == AddMode::Discovery && added > 0) {
        emit discoveryChannelsAdded(added);
    }
    // The scheduler is resumed even when nothing was added.
    emit scheduleWanted();
}

void ChannelTreeSync::onModifyRss(const FeedEvent& event)
{
    const qint32 id = event.number("id");
    if (id < 0) {
        // The service refused the drop, so the channel goes back to the group it came from.
        if (m_dragMove && m_droppedId != 0) {
            // The service kept the channel where it was: so does the tree.
            m_model.moveChannel(m_droppedId, m_droppedFrom);
            m_droppedId = 0;
        }
        notice(10, id == -8 ? QStringLiteral("该资讯已存在") : QStringLiteral("修改资讯失败"));
        return;
    }
    const qint32 groupId = event.number("gid");
    // The group the service reports wins; no move is made when the tree already shows it.
    if (m_dragMove) {
        if (m_droppedId != 0 && m_model.channel(m_droppedId)) {
            const TRSSItem* moved = m_model.channel(m_droppedId);
            if (moved->GroupId != groupId) {
                m_model.moveChannel(m_droppedId, groupId);
            }
        }
        m_droppedId = 0;
        return;
    }
    m_model.EditRSS(groupId, id, 1, event.text("name"), event.text("url"));
    emit channelDialogDone();
}

void ChannelTreeSync::onDeleteRss(const FeedEvent& event)
{
    if (!event.has("id")) {
        return;
    }
    const qint32 id = event.number("id");
    if (id <= 0) {
        notice(10, QStringLiteral("删除资讯失败"));
        return;
    }
    if (!event.has("push")) {
        return;
    }
    removeItemFile(id);
    // The item file is removed even when the tree has no such node.
    if (m_model.removeChannel(id)) {
        emit channelsRemoved({ id });
    }
}

void ChannelTreeSync::deleteChannel(qint32 id)
{
    m_requests.deleteChannel(id);
    removeItemFile(id);
    // channelsRemoved is emitted here whether or not the node existed.
    m_model.removeChannel(id);
    emit channelsRemoved({ id });
}

void ChannelTreeSync::deleteGroup(qint32 groupId)
{
    m_requests.deleteGroup(groupId);
    QList<qint32> removed;
    for (const TRSSItem& channel : m_model.channels()) {
        if (channel.GroupId == groupId) {
            removeItemFile(channel.Id);
            removed.append(channel.Id);
        }
    }
    m_model.removeGroup(groupId);
    // An empty list is emitted as well.
    emit channelsRemoved(removed);
}

void ChannelTreeSync::dropChannel(qint32 id, qint32 targetGroupId)
{
    const TRSSItem* channel = m_model.channel(id);
    if (!channel) {
        return;
    }
    // A copy is taken because moveChannel rewrites the node's GroupId. m_droppedFrom needs the
    // original value, and the request needs the name and url.
    const TRSSItem moved = *channel;
    m_dragMove = true;
    m_droppedId = id;
    m_droppedFrom = moved.GroupId;
    m_model.moveChannel(id, targetGroupId);
    m_requests.modifyChannel(id, moved.Name, moved.Url, targetGroupId);
}

} // namespace feeds
