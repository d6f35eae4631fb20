#pragma once

#include "net/ConnectionSettings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

namespace feeds {

// The add-channel dialog's address check: downloads the address on a worker thread as a
// fetch does (User-Agent "Qelu", redirects, 20 s read time-out, the connection settings'
// proxy) and says whether it is a feed and its title (ChannelAddressCheck). The result
// comes on the UI thread through checked(). cancel() abandons a running check: its
// transfer stops and its result is never delivered, also when it was already on its way.
class TCheckUrlThread : public QObject {
    Q_OBJECT
public:
    explicit TCheckUrlThread(QObject* parent = nullptr);
    ~TCheckUrlThread() override;

    void setReadTimeoutMs(int milliseconds) { m_readTimeoutMs = milliseconds; }
    void start(const QString& url, const ConnectionSettings& settings);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // reachable: the download succeeded; found: it is a feed.
    void checked(const QString& url, bool reachable, bool found, const QString& title);

private:
    std::jthread m_worker;
    quint64 m_generation = 0;
    bool m_running = false;
    int m_readTimeoutMs = 20000;
};

} // namespace feeds
