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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_claim = std::move(claim);
}

void PcRssGetManager::setFinished(Finished finished)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = std::move(finished);
}

void PcRssGetManager::setValidatorsFor(ValidatorsFor validatorsFor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_validatorsFor = std::move(validatorsFor);
}

void PcRssGetManager::resume(ChannelSnapshot snapshot)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest = std::move(snapshot);
        if (!m_scheduler.joinable()) {
            m_scheduler = std::jthread([this](std::stop_token stop) { schedulerLoop(stop); });
        }
    }
    m_wake.notify_all();
}

void PcRssGetManager::resetSeenCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen = 0;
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
        }
        for (int i = 0; i < snapshot.size() && !stop.stop_requested(); ++i) {
            const ChannelNode& node = snapshot[i];
            if (node.kind != 1 || node.fetched) {
                continue;
            }
            if (claim && !claim(i, node.id)) {
                continue;
            }
            if (!writeItemToFile(node.url, node.id, stop)) {
                return;
            }
        }
    }
}

bool PcRssGetManager::WriteItemToFile(const QString& url, qint32 id)
{
    return writeItemToFile(url, id, m_stopping.get_token());
}

bool PcRssGetManager::writeItemToFile(const QString& url, qint32 id, std::stop_token stop)
{
    if (!m_slots.acquire(stop)) {
        return false;
    }
    startWorker(url, id);
    return true;
}

void PcRssGetManager::fetchAddedChannel(const QString& url, qint32 id)
{
    startWorker(url, id);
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

void PcRssGetManager::startWorker(const QString& url, qint32 id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    reapFinishedWorkers();
    auto fetch = std::make_shared<GetItemThread>(
        GetItemThread::Request { url, id }, m_settings.itemFilePrefix, m_settings.connection);
    fetch->setCaptions(m_captions);
    fetch->setReadTimeoutMs(m_settings.readTimeoutMs);
    if (m_validatorsFor) {
        fetch->setValidators(m_validatorsFor(id));
    }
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
        done });
}

} // namespace feeds
