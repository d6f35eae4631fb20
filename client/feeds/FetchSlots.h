#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace feeds {

// The fetch slots: a counting semaphore of 10 that keeps at most 10 fetch workers running.
// Giving back a slot when all are free does nothing (a worker started for a single added
// channel takes none but gives one back).
class FetchSlots {
public:
    static constexpr int kSlots = 10;

    explicit FetchSlots(int slots = kSlots);

    // Waits, with no time limit, until a slot is free and takes it; false when the stop
    // token fires first.
    bool acquire(std::stop_token stop = {});
    void release();
    int available() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_freed;
    const int m_max;
    int m_free;
};

} // namespace feeds
