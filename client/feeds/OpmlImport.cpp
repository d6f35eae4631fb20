/*
 * Drives one import. confirm() requests each new group and sends the feeds whose destination is
 * already known. groupAdded() and groupRefused() then count answers until done reaches pending, at
 * which point finish() calls end and emits finished. m_inProgress gates the answer handlers, so
 * answers that arrive outside an import are ignored. A single-shot timer, armed after the requests
 * go out, ends a stalled import.
 */
#include "feeds/OpmlImport.h"

namespace feeds {

OpmlImport::OpmlImport(Requests requests, QObject* parent)
    : QObject(parent)
    , m_requests(std::move(requests))
{
    m_safetyStop.setSingleShot(true);
    m_safetyStop.setInterval(kSafetyStopMs);
    connect(&m_safetyStop, &QTimer::timeout, this, [this] {
        if (m_inProgress) {
            // The missing answers are counted as done so the last progress signal shows
            // completion. Feeds of groups that never answered are dropped together with m_waiting.
            m_done = m_pending;
            emit progressed(m_done, m_pending);
            finish();
        }
    });
}

void OpmlImport::confirm(const OpmlImportPlan& plan, const QHash<QString, qint32>& existingGroups)
{
    // Resetting every counter here lets one object run several imports in turn.
    m_waiting.clear();
    m_pending = 0;
    m_done = 0;
    m_inProgress = true;
    if (m_requests.begin) {
        m_requests.begin();
    }
    QList<std::pair<qint32, QList<OpmlImportPlan::Feed>>> intoExisting;
    for (const OpmlImportPlan::Group& group : plan.groups) {
        // A name already in the tree is not requested again; its feeds go out with the existing
        // id, after the top-level feeds.
        const auto existing = existingGroups.constFind(group.name);
        if (existing != existingGroups.constEnd()) {
            intoExisting.append({ existing.value(), group.feeds });
            continue;
        }
        // m_waiting is filled before addGroup runs, so a synchronous answer can already find the
        // entry.
        m_waiting.insert(group.name, group.feeds);
        ++m_pending;
        m_requests.addGroup(group.name);
    }
    emit progressed(m_done, m_pending);
    send(0, plan.topLevel);
    for (const auto& [groupId, feeds] : intoExisting) {
        send(groupId, feeds);
    }
    // Answers may have come in while the requests went out (a synchronous service).
    if (m_inProgress) {
        // If no new group was requested, pending is 0 and finishWhenAnswered finishes at once.
        // Example: a plan with only existing groups sends its feeds and finishes without waiting.
        m_safetyStop.start();
        finishWhenAnswered();
    }
}

void OpmlImport::groupAdded(qint32 id, const QString& name)
{
    // An id of 0 or below is not taken as a created group.
    if (!m_inProgress || id <= 0) {
        return;
    }
    const auto waiting = m_waiting.find(name);
    if (waiting == m_waiting.end()) {
        return; // a group added elsewhere (another session, the add-group window)
    }
    const QList<OpmlImportPlan::Feed> feeds = waiting.value();
    // Erasing the entry means a second answer with the same name is ignored, so done is never
    // counted twice for one group.
    m_waiting.erase(waiting);
    ++m_done;
    send(id, feeds);
    emit progressed(m_done, m_pending);
    finishWhenAnswered();
}

void OpmlImport::groupRefused()
{
    // A refusal lowers pending instead of raising done, and the guard keeps pending from falling
    // below done. Example: with 3 pending and 1 done, one refusal leaves 1 of 2.
    if (!m_inProgress || m_pending <= m_done) {
        return;
    }
    --m_pending;
    emit progressed(m_done, m_pending);
    finishWhenAnswered();
}

void OpmlImport::send(qint32 groupId, const QList<OpmlImportPlan::Feed>& feeds)
{
    // An empty feed list sends no addChannels request.
    if (feeds.isEmpty()) {
        return;
    }
    QList<Channel> channels;
    channels.reserve(feeds.size());
    for (const OpmlImportPlan::Feed& feed : feeds) {
        channels.append({ groupId, feed.name, feed.address });
    }
    m_requests.addChannels(channels);
}

void OpmlImport::finishWhenAnswered()
{
    if (m_inProgress && m_done >= m_pending) {
        finish();
    }
}

void OpmlImport::finish()
{
    // Stopping the timer keeps a late timeout from firing; such a timeout would be ignored anyway
    // because m_inProgress is false.
    m_safetyStop.stop();
    m_inProgress = false;
    m_waiting.clear();
    if (m_requests.end) {
        m_requests.end();
    }
    emit finished();
}

} // namespace feeds
