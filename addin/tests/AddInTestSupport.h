#pragma once
// What the add-in's end-to-end tests share: the client fixture with a loopback web server
// holding a feed, a page that is none, a server that stalls and an address nobody serves.

#include "ClientFixture.h"
#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

namespace addintest {

inline constexpr char FeedTitle[] = "加进来的频道";

class AddInFixture : public qelutest::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // The add-in in this process and a client it starts read the proxy settings without
        // a keyring, and a started client shows no window.
        qputenv("QELU_NO_KEYRING", "1");
        ASSERT_TRUE(m_web.start());
        m_web.route("/feed",
            feeds::testing::answer(200,
                QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>")
                    + FeedTitle + "</title><item><title>一</title></item></channel></rss>"));
        m_web.route(
            "/page", feeds::testing::answer(200, "<html><body>no feed here</body></html>", "text/html"));
        feeds::testing::HttpAnswer stalling = feeds::testing::answer(200, "<rss version=\"2.0\"><channel>");
        stalling.stallAfter = 5;
        m_web.route("/stall", stalling);
    }

    void TearDown() override
    {
        qunsetenv("QELU_NO_KEYRING");
        ClientFixture::TearDown();
    }

public:
    QString feedUrl() const { return m_web.url("/feed"); }
    QString pageUrl() const { return m_web.url("/page"); }
    QString stallUrl() const { return m_web.url("/stall"); }
    static QString unreachableUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("http://127.0.0.1:%1/rss").arg(probe.serverPort());
    }

protected:
    // Qelu.ini as the installation and the client would leave it: the service's address
    // and the program the add-in starts.
    bool writeSettings(const QString& program)
    {
        QFile ini(m_home.filePath(QStringLiteral("Qelu.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            return false;
        }
        ini.write(QStringLiteral("[Service]\nHost=127.0.0.1\nPort=%1\n[Qelu]\nExePath=%2\n")
                      .arg(m_service->port())
                      .arg(program)
                      .toUtf8());
        return true;
    }

    feeds::testing::LoopbackHttpServer m_web;
};

// Every process's command line, for checks that a password shows in none.
inline QByteArray allCommandLines()
{
    QByteArray all;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (file.open(QIODevice::ReadOnly)) {
            all += file.readAll() + '\n';
        }
    }
    return all;
}

} // namespace addintest
