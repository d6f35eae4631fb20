/*
 * Hands out one mutex per absolute file path from a process-wide registry; each ItemFileLock holds
 * it from construction to destruction.
 */
#include "feeds/ItemFileLock.h"

#include <QFileInfo>
#include <QHash>

#include <memory>

namespace feeds {

namespace {

std::mutex& lockFor(const QString& path)
{
    static std::mutex registryLock;
    static QHash<QString, std::shared_ptr<std::mutex>> locks;
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> guard(registryLock);
    // Held through shared_ptr so the returned reference stays valid when the hash grows; entries
    // are never removed.
    std::shared_ptr<std::mutex>& lock = locks[key];
    if (!lock) {
        lock = std::make_shared<std::mutex>();
    }
    return *lock;
}

} // namespace

ItemFileLock::ItemFileLock(const QString& path)
    : m_guard(lockFor(path))
{
}

} // namespace feeds
