/*
 * Decides whether a URL or a connected address may be used. mayFetch refuses by scheme,
 * credentials and host name, and hands a host written as a literal address to mayConnect.
 * mayConnect refuses loopback unless allowLoopback is set, and always refuses private, link-local,
 * unspecified and multicast addresses.
 */
#include "feeds/PagePolicy.h"

namespace feeds {

namespace {

bool isLoopback(const QHostAddress& address)
{
    return address.isLoopback();
}

bool isInside(const QHostAddress& address)
{
    static const QList<QPair<QHostAddress, int>> ranges {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
    };
    for (const auto& [network, bits] : ranges) {
        if (address.isInSubnet(network, bits)) {
            return true;
        }
    }
    return address.isNull() || address == QHostAddress::AnyIPv6 || address.isMulticast();
}

} // namespace

bool PagePolicy::mayConnect(const QHostAddress& given) const
{
    QHostAddress address = given;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        // ::ffff:10.0.0.1 is 10.0.0.1.
        address = QHostAddress(v4);
    }
    if (isLoopback(address)) {
        return allowLoopback;
    }
    return !isInside(address);
}

bool PagePolicy::mayFetch(const QUrl& url) const
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return false;
    }
    if (!url.userName().isEmpty() || !url.password().isEmpty()) {
        return false;
    }
    QString host = url.host().toLower();
    // A trailing dot is dropped so that "localhost." or "printer.local." still meet the suffix
    // checks below.
    if (host.endsWith(QLatin1Char('.'))) {
        host.chop(1);
    }
    if (host.isEmpty()) {
        return false;
    }
    QHostAddress address;
    if (address.setAddress(host)) {
        return mayConnect(address);
    }
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) {
        return false;
    }
    if (host.endsWith(QLatin1String(".local")) || !host.contains(QLatin1Char('.'))) {
        return false;
    }
    return true;
}

} // namespace feeds
