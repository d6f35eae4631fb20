/*
 * Runs one channel fetch on the calling thread: download, then FeedPipeline::store into the
 * channel's item file, then a caption report. Each failure returns at once with only an error
 * text, so the caption is reported only after a successful store.
 */
#include "feeds/GetItemThread.h"

#include "feeds/FeedPipeline.h"
#include "feeds/ItemFile.h"

namespace feeds {

GetItemThread::GetItemThread(Request request, QString itemFilePrefix, ConnectionSettings settings)
    : m_request(std::move(request))
    , m_itemFilePrefix(std::move(itemFilePrefix))
{
    m_options.proxy = std::move(settings);
}

std::mutex& GetItemThread::captionLock()
{
    // A function-local static is created once, thread-safely, and shared by every fetch in the
    // process.
    static std::mutex lock;
    return lock;
}

GetItemThread::Outcome GetItemThread::Execute(std::stop_token stop)
{
    Outcome outcome;
    HttpFetch::Result fetched = HttpFetch::get(m_request.url, m_options, stop);
    if (!fetched.ok) {
        outcome.error = fetched.error;
        return outcome;
    }
    // A stop that arrives after a complete download still skips the item file.
    if (stop.stop_requested()) {
        outcome.error = QStringLiteral("stopped");
        return outcome;
    }
    const QString path = ItemFile::pathFor(m_itemFilePrefix, m_request.channelId);
    // The body is moved into the pipeline, so fetched.body is not used afterwards.
    const FeedPipeline::Result result = FeedPipeline::store(std::move(fetched.body), path);
    switch (result.status) {
    case FeedPipeline::Status::NotXml:
        outcome.error = QStringLiteral("the answer is not XML");
        return outcome;
    case FeedPipeline::Status::FileError:
        outcome.error = QStringLiteral("cannot update ") + path;
        return outcome;
    case FeedPipeline::Status::Stored:
        break;
    }
    outcome.stored = true;
    outcome.newCount = result.newCount;
    outcome.total = result.total;
    // A stopped fetch (its list ended at sign-out) reports no caption to the next tree.
    if (m_captions && !stop.stop_requested()) {
        std::lock_guard<std::mutex> guard(captionLock());
        m_captions(m_request.channelId, outcome.newCount, outcome.total);
    }
    return outcome;
}

} // namespace feeds
