/*
 * Builds the feed reader's parts and wires them together. The constructor creates the sync,
 * scheduler, windows and history search over one ChannelTreeModel. It connects their signals to
 * each other and to this controller's commands, then fills the binding's handler slots so engine
 * events reach ChannelTreeSync as FeedEvents. Window commands look records up again before acting.
 * m_openChannel, which is -1 when no channel is open, tracks what the item list shows so that
 * closes and deletes can ask the list to close. The refresh interval is kept in feeds.ini in the
 * user's folder.
 */
#include "feeds/FeedController.h"

#include "common/IniFile.h"
#include "common/Prompter.h"
#include "common/SideWindowDock.h"
#include "common/UserFolders.h"
#include "feeds/FeedReaderWindows.h"
#include "feeds/ItemFile.h"
#include "feeds/TformAddChannel.h"
#include "feeds/TformAddGroup.h"
#include "feeds/TformHistory.h"
#include "feeds/TformRSS.h"
#include "net/TQeluInterface.h"

#include <QTreeView>

namespace feeds {

namespace {

// feeds.ini in the user's folder: [Refresh] Minutes=30 (0: no automatic refresh).
const QByteArray RefreshSection = "Refresh";
const QByteArray MinutesKey = "Minutes";

} // namespace

// Order matters: m_sync needs m_model and m_requests, which come first in the member list, and the
// dialogs and history take *m_sync, so they follow it. The item-file prefix and the history path
// are lambdas, so they are read on each use and follow whichever user is current then.
FeedController::FeedController(TQeluInterface& binding, SideWindowDock& dock, Notice notice, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_dock(dock)
    , m_requests(std::make_unique<BindingFeedRequests>(binding))
{
    m_sync = std::make_unique<ChannelTreeSync>(
        m_model, *m_requests, [] { return UserFolders::current().itemFilePrefix; }, std::move(notice));
    m_scheduler = std::make_unique<FeedScheduler>(m_model);
    m_window = new TformRSS(m_model);
    m_addChannel = new TformAddChannel(*m_sync);
    m_addGroup = new TformAddGroup(*m_sync);
    m_history = std::make_unique<HistorySearch>(*m_sync, [] {
        const UserFolders& folders = UserFolders::current();
        return folders.isValid() ? folders.userFolder + QStringLiteral("/history.ini") : QString();
    });
    m_historyWindow = new TformHistory(*m_history);

    connect(m_sync.get(), &ChannelTreeSync::loaded, this, [this] { m_window->setLoading(false); });
    connect(m_sync.get(), &ChannelTreeSync::scheduleWanted, m_scheduler.get(), &FeedScheduler::resume);
    connect(m_sync.get(), &ChannelTreeSync::fetchNowWanted, m_scheduler.get(), &FeedScheduler::fetchNow);
    // An empty id list also closes the item list, so a removal that names no ids is treated as
    // covering the open channel.
    connect(m_sync.get(), &ChannelTreeSync::channelsRemoved, this, [this](const QList<qint32>& ids) {
        if (ids.contains(m_openChannel) || ids.isEmpty()) {
            m_openChannel = -1;
            emit itemListCloseWanted();
        }
    });
    connect(&m_model, &ChannelTreeModel::channelDropped, m_sync.get(), &ChannelTreeSync::dropChannel);
    connect(m_scheduler.get(), &FeedScheduler::channelFetched, this, &FeedController::channelFetched);

    connect(m_window, &TformRSS::channelClicked, this, &FeedController::openChannel);
    connect(m_window, &TformRSS::addChannelClicked, m_addChannel, &TformAddChannel::openForAdd);
    connect(m_window, &TformRSS::addGroupClicked, m_addGroup, &TformAddGroup::openForAdd);
    connect(m_window, &TformRSS::importClicked, this, &FeedController::importRequested);
    connect(m_window, &TformRSS::exportClicked, this, &FeedController::exportRequested);
    connect(m_window, &TformRSS::closeClicked, this, &FeedController::closeWindows);
    connect(m_window, &TformRSS::editRequested, this, &FeedController::editNode);
    connect(m_window, &TformRSS::deleteRequested, this, &FeedController::deleteNode);
    connect(m_window, &TformRSS::markAllReadRequested, this, &FeedController::markAllRead);
    connect(m_window, &TformRSS::refreshNowRequested, m_scheduler.get(), &FeedScheduler::refreshAll);
    connect(m_window, &TformRSS::refreshMinutesChosen, this, &FeedController::setRefreshMinutes);
    // The window shows the scheduler's present interval until signedIn() loads the stored one.
    m_window->setRefreshMinutes(m_scheduler->refreshMinutes());

    // The binding slots dereference m_sync, so wiring must come after it exists. FeedReaderWindows
    // is made last because it listens to the model and windows created above.
    wireBinding();
    m_readerWindows = std::make_unique<FeedReaderWindows>(*this);
}

FeedController::~FeedController()
{
    m_readerWindows.reset(); // it listens to the tree and the windows below
    // The binding outlives the controller: its slots must not call into a destroyed one.
    m_binding.OnFindTypeList = nullptr;
    m_binding.OnFindRssList = nullptr;
    m_binding.OnAddType = nullptr;
    m_binding.OnModifyType = nullptr;
    m_binding.OnDeleteType = nullptr;
    m_binding.OnAddRssInfo = nullptr;
    m_binding.OnModifyRss = nullptr;
    m_binding.OnDeleteRss = nullptr;
    m_binding.OnAddRecommendChannel = nullptr;
    m_binding.OnGetRecommendGroup = nullptr;
    m_binding.OnGetRecommendRssChannel = nullptr;
    // Workers first: they post into the tree.
    m_scheduler.reset();
    // These windows have no Qt parent and are deleted by hand. The history window goes before the
    // HistorySearch it was built on, and the dialogs, which hold *m_sync, go before the m_sync
    // member is destroyed after this body.
    delete m_historyWindow;
    m_history.reset();
    delete m_addChannel;
    delete m_addGroup;
    delete m_window;
}

void FeedController::wireBinding()
{
    // Makes one engine handler per ChannelTreeSync member. Each call wraps the engine table in a
    // FeedEvent and forwards it, reading m_sync at call time through the captured this.
    auto slot = [this](void (ChannelTreeSync::*handler)(const FeedEvent&)) {
        return [this, handler](
                   const EngineTable& table) { (m_sync.get()->*handler)(FeedEvent::fromEngine(table)); };
    };
    m_binding.OnFindTypeList = slot(&ChannelTreeSync::onFindTypeList);
    m_binding.OnFindRssList = slot(&ChannelTreeSync::onFindRssList);
    m_binding.OnAddType = slot(&ChannelTreeSync::onAddType);
    m_binding.OnModifyType = slot(&ChannelTreeSync::onModifyType);
    m_binding.OnDeleteType = slot(&ChannelTreeSync::onDeleteType);
    m_binding.OnAddRssInfo = slot(&ChannelTreeSync::onAddRssInfo);
    m_binding.OnModifyRss = slot(&ChannelTreeSync::onModifyRss);
    m_binding.OnDeleteRss = slot(&ChannelTreeSync::onDeleteRss);
    // Recommendations have no visible effect.
    m_binding.OnAddRecommendChannel = [](const EngineTable&) {};
    m_binding.OnGetRecommendGroup = [](const EngineTable&) {};
    m_binding.OnGetRecommendRssChannel = [](const EngineTable&) {};
}

void FeedController::showChannelWindow()
{
    // With no channel marked open, a click on the channel shown before still emits channelOpened.
    m_openChannel = -1;
    m_dock.slideIn(m_window);
}

void FeedController::closeWindows()
{
    emit itemListCloseWanted();
    m_openChannel = -1;
    // Each dialog is closed only when visible, so a repeated call only repeats the close request.
    if (m_addChannel->isVisible()) {
        m_addChannel->close();
    }
    if (m_addGroup->isVisible()) {
        m_addGroup->close();
    }
    if (m_window->isVisible()) {
        m_dock.slideOut(m_window);
    }
}

void FeedController::signedIn()
{
    // Loading stays on until ChannelTreeSync::loaded switches it off through the connection made
    // in the constructor.
    m_window->setLoading(true);
    loadRefreshSetting();
    m_scheduler->setSignedIn(true);
}

void FeedController::signedOut()
{
    closeWindows();
    m_history->signedOut();
    m_historyWindow->hide();
    m_scheduler->setSignedIn(false);
    // The tree is emptied only after the windows are closed and the scheduler is told of the
    // sign-out.
    m_sync->clear();
    m_window->setLoading(false);
}

bool FeedController::handOver(const QString& title, const QString& address)
{
    m_addChannel->openHandedOver(title, address);
    // The result is the dialog's real visibility, so it is false if openHandedOver did not show
    // it.
    return addChannelWindowOpen();
}

void FeedController::showHistorySearch()
{
    m_history->searchClicked();
}

void FeedController::historyTimerFired()
{
    m_history->timerFired();
}

bool FeedController::addChannelWindowOpen() const
{
    return m_addChannel->isVisible();
}

void FeedController::beginImport()
{
    m_sync->setImporting(true);
    // endImport clears only the importing flag; the add mode stays Import until something else
    // sets it.
    m_sync->setAddMode(ChannelTreeSync::AddMode::Import);
}

void FeedController::endImport()
{
    m_sync->setImporting(false);
}

void FeedController::openChannel(qint32 channelId)
{
    // Unknown ids are ignored. The same channel is ignored only while the list is visible;
    // m_itemList is a QPointer, so a destroyed list reads as null and the channel opens again.
    const TRSSItem* channel = m_model.channel(channelId);
    if (!channel) {
        return;
    }
    if (channelId == m_openChannel && m_itemList && m_itemList->isVisible()) {
        return;
    }
    // When another channel is chosen while the list shows, the list is asked to close before
    // channelOpened names the new channel.
    if (m_itemList && m_itemList->isVisible()) {
        emit itemListCloseWanted();
    }
    m_openChannel = channelId;
    emit channelOpened(channelId, channel->Name, channel->Url, m_sync->itemFilePath(channelId));
}

void FeedController::deleteNode(const QModelIndex& index)
{
    const TRSSItem* item = m_model.record(index);
    if (!item) {
        return;
    }
    const Prompter::Answer answer = Prompter::instance().question(QStringLiteral("QeLu"),
        QStringLiteral("确定要删除") + m_model.caption(index), Prompter::Buttons::YesNo);
    if (answer != Prompter::Answer::Yes) {
        return;
    }
    // The record may have gone while the question was open.
    item = m_model.record(index);
    if (!item) {
        return;
    }
    // Channels are deleted by Id, groups by GroupId.
    if (item->isChannel()) {
        m_sync->deleteChannel(item->Id);
    } else {
        m_sync->deleteGroup(item->GroupId);
    }
    // The item list closes even when the deleted node was not the open channel.
    m_openChannel = -1;
    emit itemListCloseWanted();
}

void FeedController::editNode(const QModelIndex& index)
{
    const TRSSItem* item = m_model.record(index);
    if (!item) {
        return;
    }
    if (item->isChannel()) {
        m_addChannel->openForModify(*item);
    } else {
        m_addGroup->openForModify(*item);
    }
}

void FeedController::markAllRead(const QModelIndex& index)
{
    const TRSSItem* item = m_model.record(index);
    if (!item) {
        return;
    }
    // A channel covers only itself. A group covers every channel the model lists under its
    // GroupId, so a group of three rewrites three item files and emits channelMarkedRead three
    // times.
    const QList<TRSSItem> channels
        = item->isChannel() ? QList<TRSSItem> { *item } : m_model.channelsOf(item->GroupId);
    for (const TRSSItem& channel : channels) {
        ItemFile::markAllRead(m_sync->itemFilePath(channel.Id));
        // The caption's new count is what this fetch brought; nothing is new once read.
        const QModelIndex at = m_model.indexOfChannel(channel.Id);
        const int newCount = at.data(ChannelTreeModel::NewCountRole).toInt();
        // Counts are rewritten only when something is new, and the total is kept: new 5 of 40
        // becomes 0 of 40.
        if (newCount > 0) {
            m_model.setCounts(channel.Id, 0, at.data(ChannelTreeModel::TotalRole).toInt());
        }
        emit channelMarkedRead(channel.Id);
    }
}

QString FeedController::settingsPath() const
{
    const UserFolders& folders = UserFolders::current();
    // Without a valid user folder the path is empty, and both callers then skip the file.
    return folders.isValid() ? folders.userFolder + QStringLiteral("/feeds.ini") : QString();
}

void FeedController::loadRefreshSetting()
{
    // The default stays when there is no user folder, the file does not load, or the value is not
    // a number or is negative. A stored 0 is kept.
    int minutes = FeedScheduler::kDefaultRefreshMinutes;
    const QString path = settingsPath();
    IniFile ini;
    if (!path.isEmpty() && ini.load(path)) {
        bool ok = false;
        const int stored = ini.value(RefreshSection, MinutesKey).toInt(&ok);
        if (ok && stored >= 0) {
            minutes = stored;
        }
    }
    m_scheduler->setRefreshMinutes(minutes);
    m_window->setRefreshMinutes(minutes);
}

void FeedController::setRefreshMinutes(int minutes)
{
    // The scheduler and the window change even without a user folder; only the save is skipped
    // then.
    m_scheduler->setRefreshMinutes(minutes);
    m_window->setRefreshMinutes(minutes);
    const QString path = settingsPath();
    if (path.isEmpty()) {
        return;
    }
    IniFile ini;
    // The file is loaded first so that the save starts from its present entries rather than from
    // this key alone.
    ini.load(path);
    ini.setValue(RefreshSection, MinutesKey, QString::number(minutes));
    ini.save(path, false);
}

} // namespace feeds
