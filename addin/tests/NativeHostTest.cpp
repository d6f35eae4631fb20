// qelu-addfeed as the browsers' native messaging host: messages on its standard input,
// answers on its standard output, against the real client and a real qelu-service.
#include "AddInTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstring>

namespace {

using namespace addintest;
using qelutest::waitFor;

// Frames a message as a browser does: a 4-byte length in this machine's byte order, then the
// bytes. The explicit length lets a test send a length that does not match the data.
QByteArray framed(const QByteArray& message, quint32 length)
{
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length) + message;
}

QByteArray framed(const QByteArray& message)
{
    return framed(message, quint32(message.size()));
}

// Compact JSON holding the title and url, framed with its own size.
QByteArray feedMessage(const QString& title, const QString& url)
{
    return framed(
        QJsonDocument(QJsonObject { { QStringLiteral("title"), title }, { QStringLiteral("url"), url } })
            .toJson(QJsonDocument::Compact));
}

class NativeHostTest : public AddInFixture {
protected:
    // A host still running is killed and waited for, so it does not outlive the test, before the
    // base fixture tears down.
    void TearDown() override
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(5000);
        }
        AddInFixture::TearDown();
    }

    // The default argument is --native-messaging. The browser-style arguments are tried in the
    // last test.
    void startHost(const QStringList& arguments = { QStringLiteral("--native-messaging") })
    {
        m_host.start(QStringLiteral(QELU_ADDFEED_PATH), arguments);
        ASSERT_TRUE(m_host.waitForStarted(5000));
    }

    // The next answer, read as the browser reads it; an empty object when none came.
    QJsonObject nextAnswer(int timeoutMs = 40000)
    {
        // Gathers standard output over turns of the event loop until one whole frame is buffered,
        // that is, 4 length bytes plus that many bytes. A length of 20, for example, needs 24
        // buffered bytes.
        const bool complete = waitFor(
            [&] {
                m_output += m_host.readAllStandardOutput();
                if (m_output.size() < 4) {
                    return false;
                }
                quint32 length = 0;
                std::memcpy(&length, m_output.constData(), sizeof length);
                return m_output.size() >= 4 + qsizetype(length);
            },
            timeoutMs);
        // On timeout the object is empty, so resultOf gives an empty text and the comparisons
        // fail.
        if (!complete) {
            return {};
        }
        quint32 length = 0;
        std::memcpy(&length, m_output.constData(), sizeof length);
        const QByteArray message = m_output.mid(4, length);
        // Removes only this frame, keeping any next answer already read for the following call.
        m_output.remove(0, 4 + length);
        EXPECT_LE(message.size(), 1024 * 1024) << "browsers refuse answers above 1 MB";
        return QJsonDocument::fromJson(message).object();
    }

    // The host may have ended while the event loop ran for an answer.
    bool hostEnded()
    {
        // Polls for up to 10 s, because the process state only changes while the event loop runs.
        return waitFor([&] { return m_host.state() == QProcess::NotRunning; }, 10000);
    }

    QJsonObject ask(const QByteArray& bytes)
    {
        // Answers come back in the order the messages were written, so each write is paired with
        // the next frame.
        m_host.write(bytes);
        return nextAnswer();
    }

    static QString resultOf(const QJsonObject& answer)
    {
        return answer.value(QStringLiteral("result")).toString();
    }
    static QString messageOf(const QJsonObject& answer)
    {
        return answer.value(QStringLiteral("message")).toString();
    }

    QProcess m_host;
    QByteArray m_output;
};

TEST_F(NativeHostTest, EveryResultOfOneStreamAgainstTheRunningClient)
{
    // With the client running but no one signed in, the host answers not-signed-in and hands
    // nothing over.
    startClient();
    startHost();
    QJsonObject answer = ask(feedMessage(QStringLiteral("页面"), feedUrl()));
    EXPECT_EQ(resultOf(answer), QStringLiteral("not-signed-in"));
    EXPECT_EQ(messageOf(answer), QStringLiteral("Qelu尚未登录，请先登录Qelu"));
    EXPECT_TRUE(m_form->handedOverTitle().isEmpty());

    ASSERT_TRUE(signInAsDemo());
    // After sign-in, feedUrl is added under the feed's own title, not the title the message sent.
    answer = ask(feedMessage(QStringLiteral("页面"), feedUrl()));
    EXPECT_EQ(resultOf(answer), QStringLiteral("added"));
    EXPECT_EQ(answer.value(QStringLiteral("title")).toString(), QString::fromUtf8(FeedTitle));
    EXPECT_EQ(m_form->handedOverTitle(), QString::fromUtf8(FeedTitle));
    EXPECT_EQ(m_form->handedOverAddress(), feedUrl());

    // On the same host process, pageUrl gives not-a-feed, unreachableUrl gives error and stallUrl
    // gives timeout, each with its message.
    answer = ask(feedMessage(QStringLiteral("页面"), pageUrl()));
    EXPECT_EQ(resultOf(answer), QStringLiteral("not-a-feed"));
    EXPECT_EQ(messageOf(answer), QStringLiteral("不是合法的资讯地址"));

    answer = ask(feedMessage(QStringLiteral("页面"), unreachableUrl()));
    EXPECT_EQ(resultOf(answer), QStringLiteral("error"));
    EXPECT_EQ(messageOf(answer), QStringLiteral("无法连接该地址"));

    answer = ask(feedMessage(QStringLiteral("页面"), stallUrl()));
    EXPECT_EQ(resultOf(answer), QStringLiteral("timeout"));
    EXPECT_EQ(messageOf(answer), QStringLiteral("读取超时"));

    // The host is still there for the next message.
    EXPECT_EQ(resultOf(ask(feedMessage(QString(), pageUrl()))), QStringLiteral("not-a-feed"));
    m_host.closeWriteChannel();
    ASSERT_TRUE(hostEnded());
    EXPECT_EQ(m_host.exitCode(), 0);
}

struct BadMessage {
    const char* name;
    QByteArray bytes;
};

TEST_F(NativeHostTest, BadMessagesAreAnsweredWithErrorAndTheNextIsStillRead)
{
    // Each row is framed with its real size. The last row is 1048577 spaces, one byte above 1 MiB.
    const QList<BadMessage> bad {
        { "not JSON", framed("{\"title\": \"x\", \"url\": ") },
        { "not an object", framed("[\"http://127.0.0.1/\"]") },
        { "no url", framed("{\"title\":\"x\"}") },
        { "url not a text", framed("{\"title\":\"x\",\"url\":5}") },
        { "title not a text", framed("{\"title\":[],\"url\":\"http://127.0.0.1/\"}") },
        { "not UTF-8", framed("{\"title\":\"\xB0\xA1\",\"url\":\"http://127.0.0.1/\"}") },
        { "above 1 MiB", framed(QByteArray(1024 * 1024 + 1, ' ')) },
    };
    startHost();
    QByteArray stream;
    for (const BadMessage& row : bad) {
        // Where a bad message names an address it is a page that is no feed: read wrongly
        // as good, it would be answered "not-a-feed", not "error".
        QByteArray bytes = row.bytes;
        // Replacing the address changes the size, so the first 4 bytes are rewritten with the new
        // size minus those 4 bytes. Each bad message is followed by a good one for pageUrl.
        bytes.replace("http://127.0.0.1/", pageUrl().toUtf8());
        quint32 length = quint32(bytes.size() - 4);
        std::memcpy(bytes.data(), &length, sizeof length);
        stream += bytes + feedMessage(QStringLiteral("页面"), pageUrl());
    }
    // All of it at once, as a browser may write several messages before reading.
    m_host.write(stream);
    // Each bad message gets error with a non-empty message, and the good one after it gets
    // not-a-feed, showing the reading stayed in step with the frames.
    for (const BadMessage& row : bad) {
        const QJsonObject answer = nextAnswer();
        EXPECT_EQ(resultOf(answer), QStringLiteral("error")) << row.name;
        EXPECT_FALSE(messageOf(answer).isEmpty()) << row.name;
        EXPECT_EQ(resultOf(nextAnswer()), QStringLiteral("not-a-feed")) << "after " << row.name;
    }
    // One hit per row means only the good messages reached the web server.
    EXPECT_EQ(m_web.hits("/page"), int(bad.size()));
}

TEST_F(NativeHostTest, AOneMegabyteMessageIsReadWhole)
{
    startHost();
    // Makes the message exactly 1,000,000 bytes: "pad":" and ", add 9 bytes plus the padding,
    // inserted right after the opening brace. That is below the 1 MiB (1048576) limit, so the
    // message must be read whole.
    QByteArray message = QJsonDocument(
        QJsonObject { { QStringLiteral("title"), QString() }, { QStringLiteral("url"), pageUrl() } })
                             .toJson(QJsonDocument::Compact);
    const QByteArray padding(1000 * 1000 - message.size() - 9, 'a');
    message.insert(1, "\"pad\":\"" + padding + "\",");
    ASSERT_EQ(message.size(), 1000 * 1000);
    EXPECT_EQ(resultOf(ask(framed(message))), QStringLiteral("not-a-feed"));
    EXPECT_EQ(m_web.hits("/page"), 1);
}

TEST_F(NativeHostTest, ALengthLargerThanTheDataIsAnErrorAndTheEndOfTheInputEndsTheHost)
{
    startHost();
    // The frame claims 4096 bytes but carries far fewer, and then the input closes.
    m_host.write(framed("{\"title\":\"x\",\"url\":\"http://127.0.0.1/\"}", 4096));
    m_host.closeWriteChannel();
    // The short message is answered with error, and the host then ends normally with 0.
    EXPECT_EQ(resultOf(nextAnswer()), QStringLiteral("error"));
    ASSERT_TRUE(hostEnded());
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_host.exitCode(), 0);
    // Nothing more is written after the error answer.
    EXPECT_TRUE((m_output + m_host.readAllStandardOutput()).isEmpty());
}

TEST_F(NativeHostTest, StartedAsTheBrowsersStartItWithoutARunningClient)
{
    // Firefox passes the manifest's path and the extension's id; Chromium the origin.
    for (const QStringList& arguments :
        { QStringList { QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/com.qelu.addfeed.json"),
              QStringLiteral("addfeed@qelu.local") },
            QStringList { QStringLiteral("chrome-extension://omefipcjcldoamhnlhdjejccpbagkhnf/") } }) {
        // Each argument form is tried without a running client: not-signed-in with the not-running
        // message, and the host ends once its input closes, so the next start begins with no
        // process running.
        startHost(arguments);
        const QJsonObject answer = ask(feedMessage(QStringLiteral("页面"), feedUrl()));
        EXPECT_EQ(resultOf(answer), QStringLiteral("not-signed-in"));
        EXPECT_EQ(messageOf(answer), QStringLiteral("Qelu没有运行，请先启动并登录Qelu"));
        m_host.closeWriteChannel();
        ASSERT_TRUE(hostEnded());
    }
}

} // namespace
