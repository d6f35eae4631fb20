/*
 * Builds the client's side of the HTTP CONNECT and SOCKS5 handshakes as byte arrays and parses the
 * proxy's replies. Each reader takes the bytes received so far: Incomplete asks for more, while
 * Failed or Refused ends the attempt as soon as the first bytes allow. Ok or Established reports
 * where the reply ends, so any surplus bytes belong to the tunnel. For SOCKS5 the order is
 * greeting and method reply, then the auth request and reply only when user name and password were
 * chosen, then the connect request and reply.
 */
#include "net/ProxyHandshake.h"

#include <QHostAddress>

QByteArray HttpConnect::request(
    const QString& host, int port, bool withAuth, const QString& user, const QString& password)
{
    QByteArray text = "CONNECT " + host.toUtf8() + ':' + QByteArray::number(port) + " HTTP/1.1\r\n";
    if (withAuth) {
        // The credentials are joined as user:password in UTF-8 before Base64, e.g. user "u" and
        // password "p" give "dTpw".
        text += "Proxy-Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()
            + "\r\n";
    }
    text += "USer-Agent:Qelu/0.1\r\n";
    text += "Pragma: No-cache\r\n";
    text += "Cache-Control: no-cache\r\n";
    text += "Accept: */*\r\n\r\n";
    return text;
}

HttpConnect::Reply HttpConnect::readReply(const QByteArray& bytes, qsizetype& headLength)
{
    // A proxy that is not speaking HTTP is refused as soon as its first bytes say so,
    // instead of waiting for a head that will never end.
    static const QByteArray kHttp = "HTTP/";
    // Only as many bytes as have arrived are compared: "HT" still passes, while "SSH-" is refused
    // at once.
    const qsizetype prefix = std::min(bytes.size(), kHttp.size());
    if (bytes.left(prefix) != kHttp.left(prefix)) {
        return Reply::Refused;
    }
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) {
        return bytes.size() > kMaxReplyHead ? Reply::Refused : Reply::Incomplete;
    }
    // The 4 counts the CR LF CR LF itself, e.g. an empty line starting at offset 35 gives
    // headLength 39.
    headLength = end + 4;
    const QByteArray statusLine = bytes.left(bytes.indexOf("\r\n"));
    // "HTTP/1.1 200 Connection established"; HTTP/1.0 is as good (tinyproxy answers so).
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() >= 2 && (parts[0] == "HTTP/1.1" || parts[0] == "HTTP/1.0") && parts[1] == "200") {
        return Reply::Established;
    }
    return Reply::Refused;
}

QByteArray Socks5::greeting(bool withAuth)
{
    QByteArray bytes;
    bytes += char(kVersion);
    // One method is offered, so the proxy can only pick it or answer 0xFF.
    bytes += char(1);
    bytes += char(withAuth ? kUserPassword : kNoAuth);
    return bytes;
}

QByteArray Socks5::authRequest(const QByteArray& user, const QByteArray& password)
{
    // Each length must fit its single length byte; an empty result means the request cannot be
    // sent.
    if (user.size() > 255 || password.size() > 255) {
        return {};
    }
    QByteArray bytes;
    bytes += char(1);
    bytes += char(user.size());
    bytes += user;
    bytes += char(password.size());
    bytes += password;
    return bytes;
}

QByteArray Socks5::connectRequest(const QString& host, std::uint16_t port)
{
    QByteArray bytes;
    bytes += char(kVersion);
    bytes += char(1); // CONNECT
    bytes += char(0);
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes += char(1);
        const quint32 ip = address.toIPv4Address();
        bytes += char(ip >> 24);
        bytes += char(ip >> 16);
        bytes += char(ip >> 8);
        bytes += char(ip);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bytes += char(4);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        bytes += QByteArray(reinterpret_cast<const char*>(ip.c), 16);
    } else {
        const QByteArray name = host.toUtf8();
        if (name.isEmpty() || name.size() > 255) {
            return {};
        }
        bytes += char(3);
        bytes += char(name.size());
        bytes += name;
    }
    // The port goes in network byte order: 1080 becomes 04 38.
    bytes += char(port >> 8);
    bytes += char(port & 0xFF);
    return bytes;
}

Socks5::Step Socks5::readMethodReply(const QByteArray& bytes, unsigned char& method)
{
    if (bytes.size() < 2) {
        // With one byte only the version can be checked, so a wrong first byte fails without
        // waiting for the second.
        return bytes.isEmpty() || bytes[0] == char(kVersion) ? Step::Incomplete : Step::Failed;
    }
    method = static_cast<unsigned char>(bytes[1]);
    return bytes[0] == char(kVersion) && method != kNoAcceptableMethod ? Step::Ok : Step::Failed;
}

Socks5::Step Socks5::readAuthReply(const QByteArray& bytes)
{
    if (bytes.size() < 2) {
        return Step::Incomplete;
    }
    // Version byte 1 and status 0 mean success; any other status fails.
    return bytes[0] == char(1) && bytes[1] == char(0) ? Step::Ok : Step::Failed;
}

Socks5::Step Socks5::readConnectReply(const QByteArray& bytes, qsizetype& length, unsigned char& replyCode)
{
    if (bytes.size() < 5) {
        // Five bytes are needed because the fifth holds the domain length when the address type is
        // 3.
        return bytes.isEmpty() || bytes[0] == char(kVersion) ? Step::Incomplete : Step::Failed;
    }
    replyCode = static_cast<unsigned char>(bytes[1]);
    if (bytes[0] != char(kVersion) || replyCode != 0) {
        return Step::Failed;
    }
    switch (bytes[3]) {
    case 1:
        // A 4-byte header (version, reply, reserved, type), the address, then 2 port bytes: 10 for
        // IPv4, 22 for IPv6, and 4 + 1 + 9 + 2 = 16 for a 9-byte domain.
        length = 4 + 4 + 2;
        break;
    case 4:
        length = 4 + 16 + 2;
        break;
    case 3:
        length = 4 + 1 + static_cast<unsigned char>(bytes[4]) + 2;
        break;
    default:
        return Step::Failed;
    }
    // length is set even when Incomplete, so the caller knows how many bytes to wait for.
    return bytes.size() < length ? Step::Incomplete : Step::Ok;
}
