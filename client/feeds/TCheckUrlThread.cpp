/*
 * Runs one address check at a time on a jthread and hands its result back to this object's thread
 * through a queued call. A generation counter, bumped by every cancel() and start(), ties each
 * queued result to the check that produced it, so stale results are dropped. cancel() requests a
 * stop and joins the worker, which blocks until the transfer notices the stop.
 */
#include "feeds/TCheckUrlThread.h"

#include "feeds/ChannelAddressCheck.h"
#include "feeds/HttpFetch.h"

#include <QPointer>

namespace feeds {

TCheckUrlThread::TCheckUrlThread(QObject* parent)
    : QObject(parent)
{
}

TCheckUrlThread::~TCheckUrlThread()
{
    cancel();
}

void TCheckUrlThread::cancel()
{
    // A result already queued carries the old number, so the check at 559 discards it.
    ++m_generation;
    m_running = false;
    if (m_worker.joinable()) {
        m_worker.request_stop();
        // The transfer notices the stop within its progress interval; the thread is
        // joined so that none outlives the dialog.
        m_worker.join();
    }
}

void TCheckUrlThread::start(const QString& url, const ConnectionSettings& settings)
{
    // Cancelling first keeps at most one worker alive and joins it before m_worker is reassigned.
    cancel();
    const quint64 generation = ++m_generation;
    m_running = true;
    HttpFetch::Options options;
    options.proxy = settings;
    options.readTimeoutMs = m_readTimeoutMs;
    // The QPointer lets the queued lambda detect that the object was destroyed before it ran.
    QPointer<TCheckUrlThread> self(this);
    m_worker = std::jthread([self, url, options, generation](std::stop_token stop) {
        HttpFetch::Result fetched = HttpFetch::get(url, options, stop);
        // A stopped transfer delivers nothing, so checked() is never emitted for it.
        if (stop.stop_requested()) {
            return;
        }
        const bool reachable = fetched.ok;
        ChannelAddressCheck::Result result;
        if (reachable) {
            result = ChannelAddressCheck::inspect(std::move(fetched.body));
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, url, reachable, result, generation] {
                if (!self || self->m_generation != generation) {
                    return; // abandoned
                }
                self->m_running = false;
                emit self->checked(url, reachable, result.isFeed, result.title);
            },
            Qt::QueuedConnection);
    });
}

} // namespace feeds
