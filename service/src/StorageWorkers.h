#pragma once
// Storage work off the thread that serves the sockets.
//
// Each worker thread owns a storage of its own, made on that thread by the factory (a Qt SQL
// connection belongs to the thread that opened it), so any backend behind Storage runs here
// as it is. A job carries a key, the account it acts for: jobs of one key run one at a time
// and in the order they were posted, so an account's requests keep their order and a
// check-then-change never races another request of the same account; jobs of different keys
// run side by side on the free workers, so one account's long request does not hold up
// another account. Key 0 jobs (sign-in look-ups, new accounts) keep no order.
//
// A job's answer goes back to the thread that made the workers and is handed to its context
// object there, unless the context is gone by then.

#include "Storage.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qelu::service {

class StorageWorkers {
public:
    // Makes one storage for the calling thread; on failure returns null and says why.
    using Factory = std::function<std::unique_ptr<Storage>(QString* error)>;

    // Starts the workers and waits until each has its storage open.
    StorageWorkers(const Factory& factory, int threads);
    // Jobs not started yet are dropped; running ones finish; each storage is closed on its
    // own thread.
    ~StorageWorkers();
    StorageWorkers(const StorageWorkers&) = delete;
    StorageWorkers& operator=(const StorageWorkers&) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }
    int threadCount() const { return static_cast<int>(m_threads.size()); }
    // Jobs posted and not finished yet.
    int pendingJobs() const;

    // Runs work(storage) on a worker, then done(result) on this object's home thread with
    // context alive. work must not touch anything the home thread uses: it gets copies.
    template <typename Work, typename Done> void post(qint64 key, QObject* context, Work work, Done done)
    {
        using Result = std::invoke_result_t<Work&, Storage&>;
        struct Answer {
            QPointer<QObject> context;
            Done done;
            std::optional<Result> result;
        };
        auto answer = std::make_shared<Answer>(Answer { context, std::move(done), std::nullopt });
        QObject* home = m_home.get();
        enqueue(key, [work = std::move(work), answer = std::move(answer), home](Storage& storage) mutable {
            answer->result.emplace(work(storage));
            // From here on the answer lives on the home thread only.
            QMetaObject::invokeMethod(
                home,
                [answer = std::move(answer)] {
                    if (answer->context) {
                        answer->done(*answer->result);
                    }
                },
                Qt::QueuedConnection);
        });
    }

private:
    struct Job {
        qint64 key = 0;
        std::function<void(Storage&)> run;
    };

    void enqueue(qint64 key, std::function<void(Storage&)> run);
    void serve(std::unique_ptr<Storage> storage);
    // The first job whose key is not running; the queue's end when none may start.
    std::deque<Job>::iterator nextRunnable();

    std::unique_ptr<QObject> m_home;
    std::vector<std::unique_ptr<QThread>> m_threads;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Job> m_queue;
    std::multiset<qint64> m_running; // keys of the jobs running now (0 repeats)
    int m_unfinished = 0;
    bool m_stopping = false;
    QString m_error;
};

} // namespace qelu::service
