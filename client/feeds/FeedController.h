#pragma once
// The feed reader's part of the main window: created by TQeLuForm, it owns the channel tree
// (ChannelTreeModel kept in step by ChannelTreeSync), the update scheduler, the channel
// window TformRSS and the two dialogs, fills the engine binding's feed handler slots, and
// offers the entry points the item list and the OPML import and export build on.
//
// Entry points for the item list and content view:
//   channelOpened(id, title, url, itemFilePath)  a channel was clicked in the tree: show its
//                                                items (emitted again only for another
//                                                channel, or when the list is not showing)
//   itemListCloseWanted()                        the channel window closes, signs out or the
//                                                open channel was deleted
//   channelFetched(id, newCount, total)          a fetch updated the channel's item file
//   channelMarkedRead(id)                        "全部标为已读" rewrote the channel's file
//   setItemListWindow(window)                    lets the tree know whether the list shows
//   channelWindow()                              the window the list docks beside
// Entry points for the OPML import and export:
//   importRequested(), exportRequested()         "导入列表" and the menu's "导出OPML"
//   model().groups(), model().channels()         the groups and channels as they stand
//   beginImport()                                sets the add mode to import and the
//                                                import flag, then send the groups with
//                                                requests().addGroup(name): each success
//                                                comes as sync().groupAdded(id, name), each
//                                                refusal as sync().importGroupWrittenOff();
//                                                then requests().addChannels(list): the
//                                                added channels go into the tree and are
//                                                fetched; refusals come as
//                                                sync().importChannelRefused()
//   endImport()                                  clears the import flag
// The browsing-history search (HistorySearch and its window TformHistory):
//   showHistorySearch()                          the main window's "搜索历史记录"
//   historyTimerFired()                          the one-shot timer after sign-in

#include "feeds/ChannelTreeModel.h"
#include "feeds/ChannelTreeSync.h"
#include "feeds/FeedRequests.h"
#include "feeds/FeedScheduler.h"
#include "feeds/HistorySearch.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class SideWindowDock;
class TQeluInterface;

namespace feeds {

class FeedReaderWindows;
class TformAddChannel;
class TformAddGroup;
class TformHistory;
class TformRSS;

class FeedController : public QObject {
    Q_OBJECT
public:
    using Notice = std::function<void(int code, const QString& text)>;

    // notice: the main window's notice operation (shows the text).
    FeedController(TQeluInterface& binding, SideWindowDock& dock, Notice notice, QObject* parent = nullptr);
    ~FeedController() override;

    ChannelTreeModel& model() { return m_model; }
    ChannelTreeSync& sync() { return *m_sync; }
    FeedRequests& requests() { return *m_requests; }
    FeedScheduler& scheduler() { return *m_scheduler; }
    TformRSS* channelWindow() const { return m_window; }
    // The item list, the content view and the OPML import and export.
    FeedReaderWindows* readerWindows() const { return m_readerWindows.get(); }
    TformAddChannel* addChannelWindow() const { return m_addChannel; }
    TformAddGroup* addGroupWindow() const { return m_addGroup; }
    HistorySearch& historySearch() { return *m_history; }
    TformHistory* historyWindow() const { return m_historyWindow; }

    // The main window's "我的订阅": the channel window slides in.
    void showChannelWindow();
    // Closes the channel window and everything opened from it.
    void closeWindows();
    // A sign-in succeeded (the list request is on its way) / the user signed out or the
    // connection was lost: the tree is emptied and the scheduler forgets its channels.
    void signedIn();
    void signedOut();
    // A feed handed over: the add-channel window opens with it. True once it is open.
    bool handOver(const QString& title, const QString& address);
    bool addChannelWindowOpen() const;
    void showHistorySearch();
    void historyTimerFired();

    void setItemListWindow(QWidget* window) { m_itemList = window; }
    qint32 openChannelId() const { return m_openChannel; }
    void beginImport();
    void endImport();

    // The window's commands (also used by the tests).
    void openChannel(qint32 channelId);
    void deleteNode(const QModelIndex& index);
    void editNode(const QModelIndex& index);
    void markAllRead(const QModelIndex& index);
    void setRefreshMinutes(int minutes);

signals:
    void channelOpened(
        qint32 channelId, const QString& title, const QString& url, const QString& itemFilePath);
    void itemListCloseWanted();
    void channelFetched(qint32 channelId, int newCount, int total);
    void channelMarkedRead(qint32 channelId);
    void importRequested();
    void exportRequested();

private:
    void wireBinding();
    void loadRefreshSetting();
    QString settingsPath() const;

    TQeluInterface& m_binding;
    SideWindowDock& m_dock;
    ChannelTreeModel m_model;
    std::unique_ptr<FeedRequests> m_requests;
    std::unique_ptr<ChannelTreeSync> m_sync;
    std::unique_ptr<FeedScheduler> m_scheduler;
    std::unique_ptr<HistorySearch> m_history;
    TformRSS* m_window = nullptr;
    TformAddChannel* m_addChannel = nullptr;
    TformAddGroup* m_addGroup = nullptr;
    TformHistory* m_historyWindow = nullptr;
    QPointer<QWidget> m_itemList;
    std::unique_ptr<FeedReaderWindows> m_readerWindows;
    qint32 m_openChannel = -1;
};

} // namespace feeds
