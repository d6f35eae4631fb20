#pragma once

#include <QString>

#include <mutex>

namespace feeds {

// One lock per item file, shared by the fetch workers and the item list, so that a reader
// never sees a file between a worker's read and its rewrite. Locks are kept by the file's
// absolute path and live for the whole run (one per channel, a few hundred at most).
class ItemFileLock {
public:
    explicit ItemFileLock(const QString& path);
    ItemFileLock(const ItemFileLock&) = delete;
    ItemFileLock& operator=(const ItemFileLock&) = delete;

private:
    std::lock_guard<std::mutex> m_guard;
};

} // namespace feeds
