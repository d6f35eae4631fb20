/*
 * Turns two outside events into Qt signals. logind's PrepareForSleep on the system bus becomes
 * wokeUp when it reports false. QNetworkInformation's reachability becomes networkBack, but only
 * when it moves from offline to online. Either source may be missing, and the two watches flags
 * say which ones were set up.
 */
#include "main/WakeSignals.h"

#include <QDBusConnection>
#include <QNetworkInformation>

WakeSignals::WakeSignals(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        // connect returns false when the signal cannot be subscribed, so the flag is true only
        // when the bus answered and the subscription took.
        m_watchesSleep = bus.connect(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            m_watchesNetwork = true;
            // Unknown counts as online at the start, so a backend that cannot tell reports no
            // return later on; the lambda below treats Unknown as offline.
            m_online = info->reachability() == QNetworkInformation::Reachability::Online
                || info->reachability() == QNetworkInformation::Reachability::Site
                || info->reachability() == QNetworkInformation::Reachability::Local
                || info->reachability() == QNetworkInformation::Reachability::Unknown;
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    reachabilityChanged(reachability == QNetworkInformation::Reachability::Online
                        || reachability == QNetworkInformation::Reachability::Site
                        || reachability == QNetworkInformation::Reachability::Local);
                });
        }
    }
}

void WakeSignals::prepareForSleep(bool sleeping)
{
    if (!sleeping) {
        emit wokeUp();
    }
}

void WakeSignals::reachabilityChanged(bool online)
{
    // Only a change from offline to online emits: online then online gives nothing, while online,
    // offline, online gives one networkBack.
    const bool cameBack = online && !m_online;
    m_online = online;
    if (cameBack) {
        emit networkBack();
    }
}
