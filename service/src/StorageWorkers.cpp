/*
 * Runs the worker threads behind StorageWorkers. The constructor starts them one at a time, and
 * each opens its own storage through the factory. Each worker then loops in serve, taking jobs
 * from a queue shared under one mutex. enqueue adds jobs and wakes the workers. nextRunnable skips
 * any job whose key is in the running multiset, so jobs of one key never overlap. The destructor
 * sets the stopping flag, drops queued jobs and waits for every thread.
 */
#include "StorageWorkers.h"

#include <QMutexLocker>
#include <QSemaphore>

namespace qelu::service {

StorageWorkers::StorageWorkers(const Factory& factory, int threads)
    : m_home(std::make_unique<QObject>())
{
    // One at a time: a storage that creates its tables must not meet another doing the same.
    for (int i = 0; i < std::max(1, threads); ++i) {
        // These locals live for one loop pass and the lambda captures them by reference. That
        // works only because acquire below blocks until the thread has written error and released.
        QSemaphore opened;
        QString error;
        std::unique_ptr<Storage> made;
        auto thread = std::unique_ptr<QThread>(QThread::create([this, &factory, &opened, &error] {
            std::unique_ptr<Storage> storage = factory(&error);
            if (!storage && error.isEmpty()) {
                error = QStringLiteral("the storage could not be opened");
            }
            opened.release();
            if (storage) {
                serve(std::move(storage));
            }
        }));
        thread->setObjectName(QStringLiteral("storage-%1").arg(i));
        thread->start();
        // Waits for this thread's storage to open or fail before error is read and before the next
        // thread starts.
        opened.acquire();
        m_threads.push_back(std::move(thread));
        // On the first failure no more threads start. The failed thread has already returned
        // without serving, and isOpen turns false, so enqueue drops every later job.
        if (!error.isEmpty()) {
            m_error = error;
            break;
        }
    }
}

StorageWorkers::~StorageWorkers()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_wake.wakeAll();
    }
    for (const auto& thread : m_threads) {
        thread->wait();
    }
}

int StorageWorkers::pendingJobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_unfinished;
}

void StorageWorkers::enqueue(qint64 key, std::function<void(Storage&)> run)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping || !isOpen()) {
        return;
    }
    m_queue.push_back(Job { key, std::move(run) });
    ++m_unfinished;
    m_wake.wakeAll();
}

std::deque<StorageWorkers::Job>::iterator StorageWorkers::nextRunnable()
{
    return std::find_if(m_queue.begin(), m_queue.end(),
        [this](const Job& job) { return job.key == 0 || !m_running.contains(job.key); });
}

void StorageWorkers::serve(std::unique_ptr<Storage> storage)
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        auto next = nextRunnable();
        // Sleeps while the queue is empty or every queued job's key is running; wait releases the
        // mutex meanwhile.
        while (!m_stopping && next == m_queue.end()) {
            m_wake.wait(&m_mutex);
            next = nextRunnable();
        }
        if (m_stopping) {
            break;
        }
        Job job = std::move(*next);
        m_queue.erase(next);
        m_running.insert(job.key);
        // The job runs without the lock, so other workers can take jobs of other keys at the same
        // time.
        lock.unlock();
        job.run(*storage);
        job.run = nullptr; // whatever the job holds goes before the next one starts
        lock.relock();
        // Erases one instance of the key, not all of them, because several key 0 jobs can run at
        // once.
        m_running.erase(m_running.find(job.key));
        --m_unfinished;
        // A job of the same key may have been waiting for this one.
        m_wake.wakeAll();
    }
    lock.unlock();
    storage.reset(); // closed on the thread that opened it
}

} // namespace qelu::service
