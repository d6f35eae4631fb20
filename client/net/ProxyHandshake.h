#pragma once
// The byte-level half of the two proxy handshakes, free of sockets so that each message
// can be checked on its own.
//
// HTTP CONNECT: the request text (below) and the reading of the proxy's reply head.
// SOCKS5 (RFC 1928, RFC 1929 for user name and password): the three requests and the
// reading of the three replies.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace HttpConnect {

// "CONNECT host:port HTTP/1.1\r\n", with credentials "Proxy-Authorization: Basic
// base64(user:password)\r\n", then "USer-Agent:Qelu/0.1", "Pragma: No-cache",
// "Cache-Control: no-cache", "Accept: */*" each with CR LF, and an empty line.
QByteArray request(
    const QString& host, int port, bool withAuth, const QString& user, const QString& password);

enum class Reply {
    Incomplete, // the head has not ended yet
    Established, // status 200: the tunnel is up
    Refused, // any other status, or not HTTP at all
};

// Longest reply head we wait for; a proxy that sends more without ending its head is not
// speaking HTTP.
inline constexpr qsizetype kMaxReplyHead = 16 * 1024;

// Reads the reply from its first byte. headLength gets the bytes up to and including the
// empty line, so whatever follows belongs to the tunnel.
Reply readReply(const QByteArray& bytes, qsizetype& headLength);

} // namespace HttpConnect

namespace Socks5 {

inline constexpr unsigned char kVersion = 0x05;
inline constexpr unsigned char kNoAuth = 0x00;
inline constexpr unsigned char kUserPassword = 0x02;
inline constexpr unsigned char kNoAcceptableMethod = 0xFF;

// Offers exactly the one method we will use.
QByteArray greeting(bool withAuth);
// RFC 1929: version 1, user and password of at most 255 bytes each. Empty when either is
// longer.
QByteArray authRequest(const QByteArray& user, const QByteArray& password);
// CONNECT to an IPv4 or IPv6 literal or a domain name (at most 255 bytes; empty result when
// longer).
QByteArray connectRequest(const QString& host, std::uint16_t port);

enum class Step {
    Incomplete,
    Ok,
    Failed,
};

// Method selection reply (2 bytes); method gets the chosen method.
Step readMethodReply(const QByteArray& bytes, unsigned char& method);
// Sub-negotiation reply (2 bytes).
Step readAuthReply(const QByteArray& bytes);
// CONNECT reply; length gets its full size (it ends with a bound address of variable size).
Step readConnectReply(const QByteArray& bytes, qsizetype& length, unsigned char& replyCode);

} // namespace Socks5
