#pragma once
// The channel tree kept in step with the service: the feed-service events applied to the
// tree model, the deleting and moving the channel window asks for, and the notice codes
// with which failures reach the user. Plain logic (no widgets); the channel window and the
// dialogs render what it says.
//
//   FindTypeList  one group per event: the group, then its channels; "end" true starts the
//                 scheduler (scheduleWanted)
//   AddType       -2 "添加分组失败" / -8 "与现有组重名" (notice 11); above 0 the group is added
//   ModifyType    -2 "修改分组失败" / -8 "与现有组重名" (notice 10); above 0 it is renamed
//   DeleteType    0 or below "删除分组失败" (10); a push removes the group and its item files
//   AddRssInfo    failures are notice 12 ("该资讯已存在" for -8, else "添加资讯失败"); the
//                 channels added, by add mode (single add: fetched at once; import and
//                 discovery: the scheduler is resumed)
//   ModifyRss     -8 "该资讯已存在" / below 0 "修改资讯失败" (10); else renamed or moved
//   DeleteRss     0 or below "删除资讯失败" (10); a push removes the channel and its file
//   FindRssList   below 0 "获取资讯列表失败" (10); else the channels are added
// Notice 11 during an import writes off one pending group instead of being shown; notice 12
// during an import is not shown, nor in discovery mode, where it counts one refused feed of
// the history search (discoveryChannelRefused) as each added one counts (discoveryChannelsAdded).

#include "feeds/ChannelTreeModel.h"
#include "feeds/FeedEvent.h"
#include "feeds/FeedRequests.h"

#include <QObject>

#include <functional>

namespace feeds {

class ChannelTreeSync : public QObject {
    Q_OBJECT
public:
    enum class AddMode { Single = 0, Discovery = 1, Import = 2 };
    using Notice = std::function<void(int code, const QString& text)>;

    // itemFilePrefix: where the item files are (the feed folder ending in '/'), asked each
    // time since it changes with the signed-in user.
    ChannelTreeSync(ChannelTreeModel& model, FeedRequests& requests, std::function<QString()> itemFilePrefix,
        Notice notice, QObject* parent = nullptr);

    ChannelTreeModel& model() { return m_model; }
    FeedRequests& requests() { return m_requests; }

    // Event handlers.
    void onFindTypeList(const FeedEvent& event);
    void onFindRssList(const FeedEvent& event);
    void onAddType(const FeedEvent& event);
    void onModifyType(const FeedEvent& event);
    void onDeleteType(const FeedEvent& event);
    void onAddRssInfo(const FeedEvent& event);
    void onModifyRss(const FeedEvent& event);
    void onDeleteRss(const FeedEvent& event);

    // The notice operation as the feed reader uses it (codes 10, 11, 12).
    void notice(int code, const QString& text);

    // The user deletes a node (after saying yes): the request, the item files, the node.
    void deleteChannel(qint32 id);
    void deleteGroup(qint32 groupId);
    // A channel dropped onto a node: moved at once, the service told.
    void dropChannel(qint32 id, qint32 targetGroupId);

    void setAddMode(AddMode mode) { m_addMode = mode; }
    AddMode addMode() const { return m_addMode; }
    void setImporting(bool importing) { m_importing = importing; }
    bool importing() const { return m_importing; }
    void clearDragMove() { m_dragMove = false; }
    bool dragMove() const { return m_dragMove; }

    // Sign-out: the tree is emptied.
    void clear();

    QString itemFilePath(qint32 channelId) const;

signals:
    void loaded(); // a group of the list arrived: the loading notice goes
    void scheduleWanted(); // start or resume the update scheduler
    void fetchNowWanted(const QString& url, qint32 id); // a single added channel
    void groupAdded(qint32 groupId, const QString& name); // AddType succeeded
    void groupDialogDone(); // the add-group dialog may close
    void channelDialogDone(); // the add-channel dialog (modify) may close
    void channelsRemoved(const QList<qint32>& ids); // their item list must close
    void importGroupWrittenOff(const QString& text); // notice 11 during an import
    void importChannelRefused(const QString& text); // notice 12 during an import
    void discoveryChannelsAdded(int count); // an AddRssInfo answer in discovery mode
    void discoveryChannelRefused(); // notice 12 in discovery mode

private:
    void removeItemFile(qint32 channelId) const;

    ChannelTreeModel& m_model;
    FeedRequests& m_requests;
    std::function<QString()> m_itemFilePrefix;
    Notice m_notice;
    AddMode m_addMode = AddMode::Single;
    bool m_importing = false;
    bool m_dragMove = false;
    // The channel the last drop moved and the group it came from, put back if the service
    // refuses the move.
    qint32 m_droppedId = 0;
    qint32 m_droppedFrom = 0;
};

} // namespace feeds
