#include "net/ProxyHandshake.h"

#include <gtest/gtest.h>

namespace {

TEST(ProxyHandshakeTest, ConnectRequestWithoutCredentialsHasNoAuthorizationLine)
{
    EXPECT_EQ(HttpConnect::request(
                  QStringLiteral("im.example.com"), 5222, false, QStringLiteral("u"), QStringLiteral("p")),
        QByteArray("CONNECT im.example.com:5222 HTTP/1.1\r\n"
                   "USer-Agent:Qelu/0.1\r\n"
                   "Pragma: No-cache\r\n"
                   "Cache-Control: no-cache\r\n"
                   "Accept: */*\r\n\r\n"));
}

TEST(ProxyHandshakeTest, ConnectRequestWithCredentialsCarriesBasicAuth)
{
    EXPECT_EQ(HttpConnect::request(QStringLiteral("10.0.0.1"), 80, true, QStringLiteral("Aladdin"),
                  QStringLiteral("open sesame")),
        QByteArray("CONNECT 10.0.0.1:80 HTTP/1.1\r\n"
                   "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                   "USer-Agent:Qelu/0.1\r\n"
                   "Pragma: No-cache\r\n"
                   "Cache-Control: no-cache\r\n"
                   "Accept: */*\r\n\r\n"));
}

struct ReplyRow {
    const char* name;
    QByteArray bytes;
    HttpConnect::Reply expected;
    qsizetype headLength;
};

class ConnectReplyRows : public testing::TestWithParam<ReplyRow> { };

TEST_P(ConnectReplyRows, ReadsTheStatusLine)
{
    qsizetype headLength = -1;
    EXPECT_EQ(HttpConnect::readReply(GetParam().bytes, headLength), GetParam().expected);
    if (GetParam().expected == HttpConnect::Reply::Established) {
        EXPECT_EQ(headLength, GetParam().headLength);
    }
}

INSTANTIATE_TEST_SUITE_P(ProxyHandshakeTest, ConnectReplyRows,
    testing::Values(ReplyRow { "Http11Established", "HTTP/1.1 200 Connection established\r\n\r\n",
                        HttpConnect::Reply::Established, 39 },
        ReplyRow { "Http10EstablishedAsTinyproxySays",
            "HTTP/1.0 200 Connection established\r\nProxy-agent: tinyproxy/1.11.1\r\n\r\n",
            HttpConnect::Reply::Established, 70 },
        ReplyRow { "TunnelBytesAfterTheHead", "HTTP/1.1 200 OK\r\n\r\n\x05hello",
            HttpConnect::Reply::Established, 19 },
        ReplyRow { "AuthenticationRequired", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
            HttpConnect::Reply::Refused, 0 },
        ReplyRow { "Forbidden", "HTTP/1.0 403 Access violation\r\nContent-Type: text/html\r\n\r\n<html>",
            HttpConnect::Reply::Refused, 0 },
        ReplyRow { "AcceptedIsNoTunnel", "HTTP/1.1 202 Accepted\r\n\r\n", HttpConnect::Reply::Refused, 0 },
        ReplyRow { "ContinueIsNoTunnel", "HTTP/1.0 100 Continue\r\n\r\n", HttpConnect::Reply::Refused, 0 },
        ReplyRow {
            "OkInTheBodyIsNoSuccess", "HTTP/1.1 407 No\r\n\r\nHTTP/1.1 200", HttpConnect::Reply::Refused, 0 },
        ReplyRow { "GarbageAtOnce", "\x05\x00garbage", HttpConnect::Reply::Refused, 0 },
        ReplyRow { "HalfAStatusLine", "HTTP/1.1 2", HttpConnect::Reply::Incomplete, 0 },
        ReplyRow {
            "HeadNotEnded", "HTTP/1.1 200 Connection established\r\n", HttpConnect::Reply::Incomplete, 0 },
        ReplyRow { "NothingYet", "", HttpConnect::Reply::Incomplete, 0 },
        ReplyRow { "EndlessHead", "HTTP/1.1 200 " + QByteArray(HttpConnect::kMaxReplyHead, 'x'),
            HttpConnect::Reply::Refused, 0 }),
    [](const testing::TestParamInfo<ReplyRow>& info) { return info.param.name; });

TEST(ProxyHandshakeTest, Socks5Messages)
{
    EXPECT_EQ(Socks5::greeting(false), QByteArray("\x05\x01\x00", 3));
    EXPECT_EQ(Socks5::greeting(true), QByteArray("\x05\x01\x02", 3));
    EXPECT_EQ(Socks5::authRequest("bob", "pw"),
        QByteArray("\x01\x03"
                   "bob"
                   "\x02"
                   "pw",
            8));
    EXPECT_EQ(Socks5::authRequest(QByteArray(256, 'u'), "pw"), QByteArray());
    EXPECT_EQ(Socks5::connectRequest(QStringLiteral("127.0.0.1"), 5222),
        QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01\x14\x66", 10));
    EXPECT_EQ(Socks5::connectRequest(QStringLiteral("im.example"), 80),
        QByteArray("\x05\x01\x00\x03\x0aim.example\x00\x50", 17));
    EXPECT_EQ(Socks5::connectRequest(QStringLiteral("::1"), 1).size(), 22);
}

TEST(ProxyHandshakeTest, Socks5Replies)
{
    unsigned char method = 0;
    EXPECT_EQ(Socks5::readMethodReply(QByteArray("\x05", 1), method), Socks5::Step::Incomplete);
    EXPECT_EQ(Socks5::readMethodReply(QByteArray("\x05\x02", 2), method), Socks5::Step::Ok);
    EXPECT_EQ(method, Socks5::kUserPassword);
    EXPECT_EQ(Socks5::readMethodReply(QByteArray("\x05\xff", 2), method), Socks5::Step::Failed);
    EXPECT_EQ(Socks5::readMethodReply(QByteArray("HTTP", 4), method), Socks5::Step::Failed);
    EXPECT_EQ(Socks5::readAuthReply(QByteArray("\x01\x00", 2)), Socks5::Step::Ok);
    EXPECT_EQ(Socks5::readAuthReply(QByteArray("\x01\x01", 2)), Socks5::Step::Failed);

    qsizetype length = 0;
    unsigned char code = 0;
    const QByteArray ipv4("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10);
    EXPECT_EQ(Socks5::readConnectReply(ipv4.left(6), length, code), Socks5::Step::Incomplete);
    EXPECT_EQ(Socks5::readConnectReply(ipv4, length, code), Socks5::Step::Ok);
    EXPECT_EQ(length, 10);
    const QByteArray domain("\x05\x00\x00\x03\x01x\x00\x50", 8);
    EXPECT_EQ(Socks5::readConnectReply(domain, length, code), Socks5::Step::Ok);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(
        Socks5::readConnectReply(QByteArray("\x05\x05\x00\x01\x00", 5), length, code), Socks5::Step::Failed);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(
        Socks5::readConnectReply(QByteArray("\x05\x00\x00\x09\x00", 5), length, code), Socks5::Step::Failed);
}

} // namespace
