#pragma once
// The update scheduler as the channel tree drives it: after the list is loaded (and after an
// import) the tree's nodes go to PcRssGetManager as a snapshot taken on the UI thread; each
// fetch's counts come back to the tree's captions on the UI thread. While signed in, every
// channel is fetched again each refresh interval (30 minutes unless set otherwise). Sign-out
// stops the refresh and forgets what was fetched, so the next sign-in fetches every channel.
//
// The Fetched flags live here, under a lock, as well as in the tree: the scheduler thread
// claims a channel without waiting for the UI thread, so a UI thread that is busy (or
// destroying the scheduler) never holds the scheduler up.

#include "feeds/ChannelTreeModel.h"
#include "feeds/PcRssGetManager.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace feeds {

class FeedScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultRefreshMinutes = 30;

    explicit FeedScheduler(ChannelTreeModel& model, QObject* parent = nullptr);
    ~FeedScheduler() override;

    // Start or resume: hands the tree over (the item folder and the proxy as they are now).
    void resume();
    // A channel added through the add-channel dialog: fetched at once.
    void fetchNow(const QString& url, qint32 id);
    // Every channel again (the refresh timer, and "全部刷新" in the channel window's menu).
    void refreshAll();
    // Signed in: the refresh timer runs. Signed out: it stops and the scheduler forgets
    // which channels it fetched.
    void setSignedIn(bool signedIn);

    void setRefreshMinutes(int minutes); // 0 switches the refresh off
    int refreshMinutes() const { return m_refreshMinutes; }
    bool refreshActive() const { return m_refresh.isActive(); }

    PcRssGetManager& manager();
    bool waitIdle(int timeoutMs);
    // The validators kept for a channel (empty until an answer carried some).
    GetItemThread::Validators validatorsOf(qint32 channelId) const;
    // Fetches that were answered "not modified" since the start.
    int notModifiedCount() const;

signals:
    // A fetch ended with the item file updated (on the UI thread).
    void channelFetched(qint32 channelId, int newCount, int total);

private:
    struct Claims {
        std::mutex mutex;
        QSet<qint32> fetched;
        // Each channel's ETag and Last-Modified from its last answer: refetches are
        // conditional, and a 304 leaves the item file and the caption as they are.
        QHash<qint32, GetItemThread::Validators> validators;
    };
    void ensureManager();
    void applySettings();

    ChannelTreeModel& m_model;
    std::shared_ptr<Claims> m_claims = std::make_shared<Claims>();
    std::unique_ptr<PcRssGetManager> m_manager;
    QTimer m_refresh;
    int m_refreshMinutes = kDefaultRefreshMinutes;
    bool m_signedIn = false;
    std::shared_ptr<std::atomic<int>> m_notModified = std::make_shared<std::atomic<int>>(0);
};

} // namespace feeds
