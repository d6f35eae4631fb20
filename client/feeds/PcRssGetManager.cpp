#include "feeds/PcRssGetManager.h"

#include <chrono>

#include <malloc.h>

namespace feeds {

namespace {

// Every fetch worker is a new thread, and glibc gives threads heap arenas of their own (up
// to eight per core) that keep what they freed; after a refresh the process would hold the
// peak of every arena at once. Two arenas keep the memory near what the workers really use
// at the same time, at no measurable cost in speed.
void limitHeapArenas()
{
#ifdef M_ARENA_MAX
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_ARENA_MAX, 2); });
#endif
}

} // namespace

PcRssGetManager::PcRssGetManager()
{
    limitHeapArenas();
}

PcRssGetManager::~PcRssGetManager()
{
    m_stopping.request_stop();
    m_scheduler.request_stop();
    if (m_scheduler.joinable()) {
        m_scheduler.join();
    }
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (Worker& worker : workers) {
        worker.thread.request_stop();
    }
    // The jthreads join as the list goes.
}

void PcRssGetManager::setSettings(Settings settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = std::move(settings);
}

void PcRssGetManager::setCaptions(GetItemThread::Captions captions)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captions = std::move(captions);
}

void PcRssGetManager::setClaim(Claim claim)
{
    setClaim(nullptr, std::move(claim));
}

void PcRssGetManager::setClaim(QObject* uiThread, Claim claim)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_claimThread = uiThread;
    m_claimPosted = uiThread != nullptr;
    m_claim = std::move(claim);
}

bool PcRssGetManager::waitingForClaim() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitingForClaim;
}

bool PcRssGetManager::claimOnUiThread(const Claim& claim, QObject* uiThread, int nodeIndex, qint32 id,
    std::stop_token stop, std::stop_token ended)
{
    // Shared with the posted call, which may run after this wait has been given up.
    struct Pending {
        enum class State { Posted, Running, Answered, GivenUp };
        std::mutex mutex;
        std::condition_variable changed;
        State state = State::Posted;
        bool claimed = false;
    };
    using State = Pending::State;
    auto pending = std::make_shared<Pending>();
    // Runs where the manager is stopped or the list ends, often on the UI thread itself, and
    // also when Qt drops the posted call because the object is gone: a claim not started yet
    // is given up. One that runs is waited for: it cannot run on a thread that is busy
    // stopping us.
    const auto giveUp = [pending] {
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            if (pending->state == State::Posted) {
                pending->state = State::GivenUp;
            }
        }
        pending->changed.notify_all();
    };
    std::shared_ptr<void> whenDropped(nullptr, [giveUp](void*) { giveUp(); });
    const bool posted = QMetaObject::invokeMethod(
        uiThread,
        [pending, claim, nodeIndex, id, whenDropped = std::move(whenDropped)] {
            {
                std::lock_guard<std::mutex> lock(pending->mutex);
                if (pending->state == State::GivenUp) {
                    return;
                }
                pending->state = State::Running;
            }
            const bool claimed = claim(nodeIndex, id);
            {
                std::lock_guard<std::mutex> lock(pending->mutex);
                pending->claimed = claimed;
                pending->state = State::Answered;
            }
            pending->changed.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waitingForClaim = true;
    }
    bool claimed = false;
    {
        const std::stop_callback onStop(stop, giveUp);
        const std::stop_callback onListEnded(ended, giveUp);
        std::unique_lock<std::mutex> lock(pending->mutex);
        pending->changed.wait(
            lock, [&] { return pending->state == State::Answered || pending->state == State::GivenUp; });
        claimed = pending->state == State::Answered && pending->claimed;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waitingForClaim = false;
    }
    return claimed;
}

void PcRssGetManager::setFinished(Finished finished)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = std::move(finished);
}

void PcRssGetManager::resume(ChannelSnapshot snapshot, QString itemFilePrefix)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_haveList && itemFilePrefix != m_listFolder) {
            endListLocked();
        }
        m_haveList = true;
        m_listFolder = std::move(itemFilePrefix);
        m_latest = std::move(snapshot);
        if (!m_scheduler.joinable()) {
            m_scheduler = std::jthread([this](std::stop_token stop) { schedulerLoop(stop); });
        }
    }
    m_wake.notify_all();
}

void PcRssGetManager::resume(ChannelSnapshot snapshot)
{
    QString folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        folder = m_haveList ? m_listFolder : m_settings.itemFilePrefix;
    }
    resume(std::move(snapshot), std::move(folder));
}

void PcRssGetManager::resetSeenCount()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        endListLocked();
    }
    m_wake.notify_all();
    m_idle.notify_all();
}

void PcRssGetManager::endListLocked()
{
    // Wakes a scan waiting for a slot or between two channels; it sees the list ended.
    m_listEnded.request_stop();
    m_listEnded = std::stop_source();
    ++m_generation;
    for (Worker& worker : m_workers) {
        if (worker.generation < m_generation) {
            worker.thread.request_stop();
        }
    }
    m_haveList = false;
    m_listFolder.clear();
    m_latest.clear();
    m_seen = 0;
}

PcRssGetManager::ListTicket PcRssGetManager::currentListLocked() const
{
    return { m_haveList ? m_listFolder : m_settings.itemFilePrefix, m_generation, m_listEnded.get_token() };
}

int PcRssGetManager::seenCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

int PcRssGetManager::runningWorkers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool PcRssGetManager::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [this] { return !m_scanning && m_running == 0 && m_latest.size() <= m_seen; });
}

void PcRssGetManager::schedulerLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        ChannelSnapshot snapshot;
        Claim claim;
        ListTicket list;
        QPointer<QObject> uiThread;
        bool claimPosted = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_scanning = false;
            m_idle.notify_all();
            if (!m_wake.wait(lock, stop, [this] { return m_latest.size() > m_seen; })) {
                return;
            }
            m_scanning = true;
            m_seen = static_cast<int>(m_latest.size());
            snapshot = m_latest;
            claim = m_claim;
            uiThread = m_claimThread;
            claimPosted = m_claimPosted;
            list = currentListLocked();
        }
        for (int i = 0; i < snapshot.size(); ++i) {
            if (stop.stop_requested() || list.ended.stop_requested()) {
                break;
            }
            const ChannelNode& node = snapshot[i];
            if (node.kind != 1 || node.fetched) {
                continue;
            }
            if (claim) {
                // A window gone since the claim was set claims nothing.
                const bool claimed = !claimPosted ? claim(i, node.id)
                    : uiThread ? claimOnUiThread(claim, uiThread, i, node.id, stop, list.ended)
                               : false;
                if (!claimed) {
                    continue;
                }
            }
            if (!writeItemToFile(node.url, node.id, list, stop)) {
                break;
            }
        }
    }
}

bool PcRssGetManager::WriteItemToFile(const QString& url, qint32 id)
{
    ListTicket list;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list = currentListLocked();
    }
    return writeItemToFile(url, id, list, m_stopping.get_token());
}

bool PcRssGetManager::writeItemToFile(
    const QString& url, qint32 id, const ListTicket& list, std::stop_token stop)
{
    // The wait for a slot ends when the manager stops or when the list ends.
    std::stop_source either;
    const std::stop_callback onStop(stop, [&either] { either.request_stop(); });
    const std::stop_callback onListEnded(list.ended, [&either] { either.request_stop(); });
    if (!m_slots.acquire(either.get_token())) {
        return false;
    }
    if (!startWorker(url, id, list)) {
        m_slots.release();
        return false;
    }
    return true;
}

void PcRssGetManager::fetchAddedChannel(const QString& url, qint32 id)
{
    ListTicket list;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list = currentListLocked();
    }
    startWorker(url, id, list);
}

void PcRssGetManager::reapFinishedWorkers()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it = m_workers.erase(it); // the thread has returned; joining is immediate
        } else {
            ++it;
        }
    }
}

bool PcRssGetManager::startWorker(const QString& url, qint32 id, const ListTicket& list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (list.generation != m_generation) {
        return false; // the list ended while the slot was awaited
    }
    reapFinishedWorkers();
    auto fetch = std::make_shared<GetItemThread>(
        GetItemThread::Request { url, id }, list.itemFilePrefix, m_settings.connection);
    fetch->setCaptions(m_captions);
    fetch->setReadTimeoutMs(m_settings.readTimeoutMs);
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++m_running;
    m_workers.push_back({ std::jthread([this, fetch, done, finished = m_finished](std::stop_token stop) {
                             const GetItemThread::Outcome outcome = fetch->Execute(stop);
                             if (finished) {
                                 finished(fetch->request(), outcome);
                             }
                             m_slots.release();
                             {
                                 std::lock_guard<std::mutex> guard(m_mutex);
                                 --m_running;
                                 done->store(true);
                             }
                             m_idle.notify_all();
                         }),
        done, list.generation });
    return true;
}

} // namespace feeds
