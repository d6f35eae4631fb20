#pragma once
// The add-in's workers: the address check followed by the hand-off (UintConn), and the
// login panel's sign-in. Each runs on a std::jthread of its own, since both the download
// and the hand-off block; the result is posted to the owner's thread through done().
// A newer job makes the older ones stale: they are asked to stop and their results are
// never delivered.

#include "FeedCheck.h"
#include "FeedHandOff.h"
#include "net/ConnectionSettings.h"

#include <QObject>
#include <QString>

#include <list>
#include <thread>

namespace addin {

class UintConn : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        FeedCheck::Result check; // for a sign-in: outcome Feed, the title signed in with
        FeedHandOff::Outcome handOff = FeedHandOff::Outcome::Failed; // when a hand-off was made
        bool handedOff = false;
    };

    explicit UintConn(QObject* parent = nullptr);
    ~UintConn() override;

    // Execute: check the address; when it is a feed, hand the feed's own title and the
    // address to the client.
    void start(const QString& address, const ConnectionSettings& proxy,
        int readTimeoutMs = FeedCheck::ReadTimeoutMs);
    // The login panel: sign the client in (or start it) and hand the feed over.
    void signIn(
        const QString& userName, const QString& password, const QString& title, const QString& address);

    bool isRunning() const { return m_running; }

signals:
    void done(const addin::UintConn::Outcome& outcome);

private:
    void deliver(quint64 generation, const Outcome& outcome);
    quint64 retireRunning();

    std::list<std::jthread> m_workers;
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace addin
