/*
 * Counting semaphore built from a mutex, a condition variable and a free count that release()
 * never raises above the starting count.
 */
#include "feeds/FetchSlots.h"

namespace feeds {

FetchSlots::FetchSlots(int slots)
    : m_max(slots)
    , m_free(slots)
{
}

bool FetchSlots::acquire(std::stop_token stop)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The stop-aware wait returns the predicate, so false means the stop fired while no slot was
    // free.
    if (!m_freed.wait(lock, stop, [this] { return m_free > 0; })) {
        return false;
    }
    --m_free;
    return true;
}

void FetchSlots::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free >= m_max) {
            return;
        }
        ++m_free;
    }
    m_freed.notify_one();
}

int FetchSlots::available() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_free;
}

} // namespace feeds
