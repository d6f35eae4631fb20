/*
 * Runs the paced deletion loop on its own jthread and posts each step, then the final callback, to
 * the context object's thread.
 */
#include "contacts/TDeleteFriendThread.h"

#include <condition_variable>
#include <mutex>

TDeleteFriendThread::TDeleteFriendThread(QObject* context, int count, std::function<void(int index)> onStep,
    std::function<void()> onFinished, std::chrono::milliseconds pace)
    : m_context(context)
    , m_count(count)
    , m_onStep(std::move(onStep))
    , m_onFinished(std::move(onFinished))
    , m_pace(pace)
    , m_thread([this](std::stop_token stop) { Execute(stop); })
{
}

TDeleteFriendThread::~TDeleteFriendThread()
{
    // The stop request wakes the pacing wait at once; the jthread member's destructor then joins.
    m_thread.request_stop();
}

void TDeleteFriendThread::Execute(std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    QObject* context = m_context;
    // A stop that arrives between steps ends the loop before the next post.
    for (int index = 0; index < m_count && !stop.stop_requested(); ++index) {
        // Posted, not waited for: a UI thread that is ending never blocks on the worker.
        QMetaObject::invokeMethod(
            context, [step = m_onStep, index] { step(index); }, Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        // The predicate never holds and nothing notifies, so the wait ends only after m_pace or at
        // a stop request.
        wake.wait_for(lock, stop, m_pace, [] { return false; });
    }
    // onFinished is posted only when the run was not stopped; a stopped run posts nothing more.
    if (!stop.stop_requested()) {
        QMetaObject::invokeMethod(context, m_onFinished, Qt::QueuedConnection);
    }
}
