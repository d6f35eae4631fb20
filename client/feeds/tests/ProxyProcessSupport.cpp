// The two helpers ProxyProcess (from the connection tests) needs, without the rest of the
// connection test support, which brings the socket classes along.
#include <QTcpServer>
#include <QTest>

#include <functional>

bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    return QTest::qWaitFor(cond, timeoutMs);
}

int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
