/*
 * Runs each address check or sign-in on a worker thread kept in a list and posts its result back
 * to this object's thread. Every new job first calls retireRunning, which asks all earlier workers
 * to stop and raises the generation. A result is emitted through done only if its generation is
 * still the current one, and only then is the running flag cleared.
 */
#include "UintConn.h"

#include <QMetaObject>

namespace addin {

UintConn::UintConn(QObject* parent)
    : QObject(parent)
{
}

UintConn::~UintConn()
{
    // Each worker is stopped and joined by its jthread; results still queued for us are
    // dropped with this object.
    for (std::jthread& worker : m_workers) {
        worker.request_stop();
    }
    // Destroying each jthread joins it, so the destructor waits for any worker still blocked in a
    // download or hand-off.
    m_workers.clear();
}

quint64 UintConn::retireRunning()
{
    for (std::jthread& worker : m_workers) {
        worker.request_stop();
    }
    m_running = true;
    // The first job gets generation 1; each later job gets the next number, which makes every
    // earlier job's result stale.
    return ++m_generation;
}

void UintConn::deliver(quint64 generation, const Outcome& outcome)
{
    // The queued call runs on this object's thread, so the generation compare and done() happen
    // there, not on the worker.
    QMetaObject::invokeMethod(
        this,
        [this, generation, outcome] {
            if (generation != m_generation) {
                return;
            }
            m_running = false;
            emit done(outcome);
        },
        Qt::QueuedConnection);
}

void UintConn::start(const QString& address, const ConnectionSettings& proxy, int readTimeoutMs)
{
    const quint64 generation = retireRunning();
    m_workers.emplace_back([this, generation, address, proxy, readTimeoutMs](std::stop_token stop) {
        Outcome outcome;
        outcome.check = FeedCheck::fetchFeed(address, proxy, stop, readTimeoutMs);
        // A stop here means a newer job exists, so no hand-off is made for this result.
        if (stop.stop_requested()) {
            return;
        }
        if (outcome.check.outcome == FeedCheck::Outcome::Feed) {
            outcome.handOff = FeedHandOff::sendToClient(outcome.check.title, address);
            outcome.handedOff = true;
        }
        deliver(generation, outcome);
    });
}

void UintConn::signIn(
    const QString& userName, const QString& password, const QString& title, const QString& address)
{
    const quint64 generation = retireRunning();
    m_workers.emplace_back([this, generation, userName, password, title, address](std::stop_token stop) {
        Outcome outcome;
        outcome.check.outcome = FeedCheck::Outcome::Feed;
        outcome.check.title = title;
        outcome.handOff = FeedHandOff::signInAndSend(userName, password, title, address);
        outcome.handedOff = true;
        if (!stop.stop_requested()) {
            deliver(generation, outcome);
        }
    });
}

} // namespace addin
