/*
 * Drives PcRssGetManager, which is created on first need, from the channel tree and a refresh
 * timer. The manager's callbacks share the Claims block (fetched set and validators) through a
 * weak pointer under its mutex, so worker threads claim channels and record validators without
 * waiting for the UI thread. Counts come back through a queued call that updates the model and
 * emits channelFetched. Every entry point that talks to the manager creates it first;
 * applySettings relies on that.
 */
#include "feeds/FeedScheduler.h"

#include "common/UserFolders.h"
#include "net/ConnectionSettings.h"

#include <atomic>

namespace feeds {

FeedScheduler::FeedScheduler(ChannelTreeModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
    m_refresh.setObjectName(QStringLiteral("RefreshTimer"));
    // The interval is in milliseconds: the default 30 minutes gives 1,800,000. The timer starts
    // only from setSignedIn or setRefreshMinutes.
    m_refresh.setInterval(m_refreshMinutes * 60 * 1000);
    connect(&m_refresh, &QTimer::timeout, this, &FeedScheduler::refreshAll);
}

FeedScheduler::~FeedScheduler()
{
    // Stops the scheduler and every worker before the tree goes; their posts to this object
    // are dropped with it.
    m_manager.reset();
}

PcRssGetManager& FeedScheduler::manager()
{
    ensureManager();
    return *m_manager;
}

void FeedScheduler::ensureManager()
{
    // Creation happens once; later calls keep the existing manager and its callbacks.
    if (m_manager) {
        return;
    }
    m_manager = std::make_unique<PcRssGetManager>();
    // The callbacks hold only a weak pointer, so once the Claims block is gone lock() fails and
    // they fall back to "not claimed", empty validators or no change.
    std::weak_ptr<Claims> claims = m_claims;
    // A channel can be claimed once until the fetched set is cleared: the first claim of id 7
    // returns true, a second returns false.
    m_manager->setClaim([claims](int, qint32 channelId) {
        const auto held = claims.lock();
        if (!held) {
            return false;
        }
        std::lock_guard<std::mutex> guard(held->mutex);
        if (held->fetched.contains(channelId)) {
            return false;
        }
        held->fetched.insert(channelId);
        return true;
    });
    m_manager->setValidatorsFor([claims](qint32 channelId) {
        const auto held = claims.lock();
        if (!held) {
            return GetItemThread::Validators();
        }
        std::lock_guard<std::mutex> guard(held->mutex);
        // An unknown channel gets default-constructed Validators, so its request carries none.
        return held->validators.value(channelId);
    });
    // The counter is captured as a shared_ptr copy, so it outlives this object if the callback
    // runs later.
    m_manager->setFinished([claims, notModified = m_notModified](
                               const GetItemThread::Request& request, const GetItemThread::Outcome& outcome) {
        const auto held = claims.lock();
        if (!held || (!outcome.stored && !outcome.notModified)) {
            return; // a failed fetch keeps what was known
        }
        if (outcome.notModified) {
            ++*notModified;
        }
        std::lock_guard<std::mutex> guard(held->mutex);
        // An answer without validators removes the old ones, so the channel's next request carries
        // none.
        if (outcome.validators.isEmpty()) {
            held->validators.remove(request.channelId);
        } else {
            held->validators.insert(request.channelId, outcome.validators);
        }
    });
    // The workers end before this object goes (the destructor stops the manager first), so
    // their posts always find it.
    m_manager->setCaptions([this](qint32 channelId, int newCount, int total) {
        // Captions arrive on a worker thread, so the model update is queued to this object's
        // thread, which owns the tree.
        QMetaObject::invokeMethod(
            this,
            [this, channelId, newCount, total] {
                m_model.setFetched(channelId, true);
                m_model.setCounts(channelId, newCount, total);
                emit channelFetched(channelId, newCount, total);
            },
            Qt::QueuedConnection);
    });
}

void FeedScheduler::applySettings()
{
    PcRssGetManager::Settings settings;
    settings.itemFilePrefix = UserFolders::current().itemFilePrefix;
    settings.connection = ConnectionSettings::current();
    // Settings are read at call time, so a changed proxy or item folder applies from the next
    // resume or fetchNow.
    m_manager->setSettings(std::move(settings));
}

void FeedScheduler::resume()
{
    ensureManager();
    applySettings();
    ChannelSnapshot snapshot = m_model.snapshot();
    {
        std::lock_guard<std::mutex> guard(m_claims->mutex);
        for (ChannelNode& node : snapshot) {
            // Channels a worker has already claimed are marked fetched in the snapshot even if the
            // queued caption post has not yet updated the tree.
            if (node.kind == 1 && m_claims->fetched.contains(node.id)) {
                node.fetched = true;
            }
        }
    }
    m_manager->resume(std::move(snapshot), UserFolders::current().itemFilePrefix);
}

void FeedScheduler::fetchNow(const QString& url, qint32 id)
{
    ensureManager();
    applySettings();
    m_manager->fetchAddedChannel(url, id);
}

void FeedScheduler::refreshAll()
{
    // Ignored while signed out, whether the timer or the menu calls it.
    if (!m_signedIn) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_claims->mutex);
        // Clearing the claims first lets every channel be claimed again by the resume below.
        m_claims->fetched.clear();
    }
    for (const TRSSItem& channel : m_model.channels()) {
        m_model.setFetched(channel.Id, false);
    }
    ensureManager();
    m_manager->resetSeenCount();
    resume();
}

void FeedScheduler::setSignedIn(bool signedIn)
{
    m_signedIn = signedIn;
    if (signedIn) {
        // With minutes set to 0 the timer stays off even after sign-in.
        if (m_refreshMinutes > 0) {
            m_refresh.start();
        }
        return;
    }
    m_refresh.stop();
    {
        std::lock_guard<std::mutex> guard(m_claims->mutex);
        m_claims->fetched.clear();
        // Validators are dropped only at sign-out, because they belong to the previous user's item
        // files.
        m_claims->validators.clear(); // the next user's files are others
    }
    if (m_manager) {
        m_manager->resetSeenCount();
    }
}

void FeedScheduler::setRefreshMinutes(int minutes)
{
    // Negative values clamp to 0, which switches the refresh off.
    m_refreshMinutes = std::max(0, minutes);
    if (m_refreshMinutes == 0) {
        m_refresh.stop();
        return;
    }
    // For example, 15 minutes gives 900,000 ms. A timer that is already running restarts with the
    // new interval.
    m_refresh.setInterval(m_refreshMinutes * 60 * 1000);
    if (m_signedIn) {
        m_refresh.start();
    }
}

bool FeedScheduler::waitIdle(int timeoutMs)
{
    // With no manager created there is nothing running, so this reports idle at once.
    return !m_manager || m_manager->waitIdle(timeoutMs);
}

} // namespace feeds

namespace feeds {

GetItemThread::Validators FeedScheduler::validatorsOf(qint32 channelId) const
{
    std::lock_guard<std::mutex> guard(m_claims->mutex);
    return m_claims->validators.value(channelId);
}

int FeedScheduler::notModifiedCount() const
{
    // Nothing shown here resets the counter, so it keeps counting across sign-outs.
    return m_notModified->load();
}

} // namespace feeds
