#pragma once
// Tells when a lost connection is worth trying again at once: the network came back
// (QNetworkInformation's reachability turned online) or the machine woke from sleep
// (logind's PrepareForSleep(false) on the system bus). Where neither source exists (no
// network backend, no system bus) nothing is ever reported and the reconnecting goes on
// with its waits.

#include <QObject>

class WakeSignals : public QObject {
    Q_OBJECT
public:
    explicit WakeSignals(QObject* parent = nullptr);

    // Whether logind's signal is being listened to (a system bus answered).
    bool watchesSleep() const { return m_watchesSleep; }
    bool watchesNetwork() const { return m_watchesNetwork; }

public slots:
    // logind's PrepareForSleep: true before the machine sleeps, false after it woke.
    void prepareForSleep(bool sleeping);
    // The network's reachability changed; online: it can reach the internet or the local
    // network again.
    void reachabilityChanged(bool online);

signals:
    void networkBack();
    void wokeUp();

private:
    bool m_watchesSleep = false;
    bool m_watchesNetwork = false;
    bool m_online = true;
};
