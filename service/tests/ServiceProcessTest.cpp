// The qelu-service program itself: nothing acknowledged is lost when it is killed with
// SIGKILL in the middle of a write load; the administrator's system message reaches a
// signed-in session and a session's latest presence reaches --presence-of; --seed-demo
// prints the demo password once and keeps it.

#include "RunningService.h"
#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <set>

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

// The contact methods take their arguments as base64 text, so this turns plain text into that
// form.
std::string b64(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

// Registers and signs in, then keeps 32 adds in flight. Each acknowledged id sends one more add,
// until 300 distinct ids have been acknowledged. The service is then killed hard, restarted on the
// same folder, and every acknowledged id must be in the listed book.
TEST(ServiceProcessTest, AcknowledgedChangesSurviveKillMinus9)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const quint16 port = freePort();
    // A set, so an id acknowledged twice counts once toward the 300.
    std::set<qint64> acknowledged;
    {
        RunningService service(data, port);
        ASSERT_TRUE(service.ready()) << service.output().toStdString();
        WireClient c(port);
        ASSERT_TRUE(c.openCompressedStream());
        // In-band registration over the wire, because this account exists only for this test.
        c.send("<iq to=\"qelu.local\" id=\"REGREGREGREGREGREGR\" type=\"set\"><query "
               "xmlns=\"jabber:iq:register\">"
               "<username>durable1</username><password>durable-pw</password></query></iq>");
        const auto registered = c.packetWith("REGREGREGREGREGREGR", 10000);
        ASSERT_TRUE(registered && registered->find("type=\"result\"") != std::string::npos);
        ASSERT_TRUE(c.signIn("durable1", "durable-pw"));
        // Keep a window of adds in flight and kill the service while they stream in.
        int sent = 0;
        // Each add gets its own request id ("ADD100000", "ADD100001", …) and a distinct family
        // name, field 55, built from the running counter.
        auto sendAdd = [&] {
            c.send("<iq to=\"qeluaddress.qelu.local\" id=\"ADD" + std::to_string(100000 + sent)
                + "\" type=\"set\"><query xmlns=\"qelu:contact\"><method>addContactItem;"
                + b64("55=durable " + std::to_string(sent)) + "</method></query></iq>");
            ++sent;
        };
        // This opens the window of 32 unanswered adds.
        for (int i = 0; i < 32; ++i) {
            sendAdd();
        }
        // The new contact's id comes back as base64 inside <item>Int;…</item>.
        static const QRegularExpression intItem(QStringLiteral("<item>Int;([^<]*)</item>"));
        while (acknowledged.size() < 300) {
            // Any packet holding "Int;" is taken as the next acknowledgement, whichever add it
            // answers.
            const auto answer = c.packetWith("Int;", 10000);
            ASSERT_TRUE(answer.has_value());
            const auto m = intItem.match(QString::fromStdString(*answer));
            ASSERT_TRUE(m.hasMatch());
            const qint64 id = QByteArray::fromBase64(m.captured(1).toLatin1()).toLongLong();
            ASSERT_GT(id, 0);
            acknowledged.insert(id);
            // One new add per acknowledgement keeps 32 requests in flight right up to the kill.
            sendAdd();
        }
        service.killHard();
    }
    // The same data folder and port as the killed service, so the restart must recover from what
    // was on disk at the kill.
    RunningService again(data, port);
    ASSERT_TRUE(again.ready()) << again.output().toStdString();
    WireClient c(port);
    ASSERT_TRUE(c.openCompressedStream());
    ASSERT_TRUE(c.signIn("durable1", "durable-pw"));
    c.send("<iq to=\"qeluaddress.qelu.local\" id=\"LISTLISTLISTLISTLIS\" type=\"get\"><query "
           "xmlns=\"qelu:contact\">"
           "<method>getContactList;"
        + b64("durable1") + "," + b64("1") + "</method></query></iq>");
    const auto list = c.packetWith("LISTLISTLISTLISTLIS", 10000);
    ASSERT_TRUE(list.has_value());
    const std::set<qint64> stored = contactIdsInList(*list);
    for (const qint64 id : acknowledged) {
        EXPECT_TRUE(stored.count(id)) << "acknowledged contact " << id << " is lost";
    }
    // The stored set may be larger than the acknowledged set, because adds in flight at the kill
    // could be written before their answer was sent.
    EXPECT_GE(stored.size(), acknowledged.size());
}

TEST(ServiceProcessTest, AdminCommandSendsASystemMessage)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const quint16 port = freePort();
    RunningService service(data, port, { QStringLiteral("--seed-demo") });
    ASSERT_TRUE(service.ready()) << service.output().toStdString();
    // --seed-demo prints the generated password on a line of this form, and the capture is that
    // password.
    const QRegularExpression passwordLine(QStringLiteral("user demo, password (\\S+)"));
    const auto m = passwordLine.match(QString::fromUtf8(service.output()));
    ASSERT_TRUE(m.hasMatch()) << service.output().toStdString();
    WireClient c(port);
    ASSERT_TRUE(c.openCompressedStream());
    const auto answer = c.signIn("demo", m.captured(1).toStdString());
    ASSERT_TRUE(answer && answer->find("type=\"result\"") != std::string::npos);

    QProcess admin;
    // A second process of the same program, run as an administrator's command against the running
    // service's data folder.
    admin.start(QStringLiteral(QELU_SERVICE_PATH),
        { QStringLiteral("--data"), data, QStringLiteral("--system-message"), QStringLiteral("今晚维护"),
            QStringLiteral("--to"), QStringLiteral("demo") });
    // Polls until the command has ended, for at most 10000, before its exit code is read.
    ASSERT_TRUE(waitFor([&] { return admin.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(admin.exitCode(), 0) << admin.readAll().toStdString();
    const auto message = c.packetWith("<message", 5000);
    ASSERT_TRUE(message.has_value());
    // The message comes from the service's domain rather than from any account.
    EXPECT_NE(message->find("from=\"qelu.local\""), std::string::npos) << *message;
    EXPECT_NE(message->find("<body>今晚维护</body>"), std::string::npos) << *message;
}

TEST(ServiceProcessTest, SecondServiceOnTheSameDataFolderRefusesToStart)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const quint16 port = freePort();
    RunningService first(data, port);
    ASSERT_TRUE(first.ready()) << first.output().toStdString();
    // A second service is pointed at the same folder on another port. It must not become ready and
    // must name the other service in its output.
    RunningService second(data, freePort());
    EXPECT_FALSE(second.ready());
    EXPECT_TRUE(second.output().contains("another qelu-service")) << second.output().toStdString();
    // The first one still owns its admin socket and serves clients.
    const QByteArray answer = adminRequest(data, "presence\tnobody\n");
    EXPECT_EQ(answer, QByteArray("none\n"));
    WireClient c(port);
    EXPECT_TRUE(c.openCompressedStream());
}

// Runs the administrator's command to its end; its exit code and what it printed.
std::pair<int, QByteArray> runAdmin(const QStringList& arguments)
{
    QProcess admin;
    admin.start(QStringLiteral(QELU_SERVICE_PATH), arguments);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Only standard output is returned, so callers compare stdout alone.
    EXPECT_TRUE(waitFor([&] { return admin.state() == QProcess::NotRunning; }, 10000));
    return { admin.exitCode(), admin.readAllStandardOutput() };
}

TEST(ServiceProcessTest, PresenceCommandPrintsTheLatestPresence)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const quint16 port = freePort();
    RunningService service(data, port, { QStringLiteral("--seed-demo") });
    ASSERT_TRUE(service.ready()) << service.output().toStdString();
    const QRegularExpression passwordLine(QStringLiteral("user demo, password (\\S+)"));
    const auto m = passwordLine.match(QString::fromUtf8(service.output()));
    ASSERT_TRUE(m.hasMatch()) << service.output().toStdString();
    const QStringList ask { QStringLiteral("--data"), data, QStringLiteral("--presence-of") };

    WireClient c(port);
    ASSERT_TRUE(c.openCompressedStream());
    const auto answer = c.signIn("demo", m.captured(1).toStdString());
    ASSERT_TRUE(answer && answer->find("type=\"result\"") != std::string::npos);
    // Signed in but with no presence announced yet, the command prints "no presence".
    EXPECT_EQ(runAdmin(ask + QStringList { QStringLiteral("demo") }),
        std::make_pair(0, QByteArray("no presence\n")));

    // The status arrives escaped as "&amp;", and the command prints it unescaped as "&".
    c.send("<presence><c xmlns=\"http://jabber.org/protocol/caps\" node=\"PC-Windows\" ver=\"0.3.2\"/>"
           "<status>开会 &amp; 午餐</status><priority>1</priority><show>away</show></presence>");
    // A presence gets no answer. The answered roster request sent after it shows the presence has
    // been handled, because stanzas are read in order.
    c.send("<iq id=\"SETTLESETTLESETTLES\" type=\"get\"><query xmlns=\"jabber:iq:roster\"/></iq>");
    ASSERT_TRUE(c.packetWith("SETTLESETTLESETTLES").has_value());
    EXPECT_EQ(runAdmin(ask + QStringList { QStringLiteral("demo") }),
        std::make_pair(0, QByteArray("show=away type=available priority=1 status=开会 & 午餐\n")));
    // An account with no session is answered the same way, and the exit code is 0 here too.
    EXPECT_EQ(runAdmin(ask + QStringList { QStringLiteral("nobody99") }),
        std::make_pair(0, QByteArray("no presence\n")));
}

// One failing command: its printed name and the arguments that follow --data.
struct NoServiceRow {
    const char* name;
    QStringList arguments;
};
// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const NoServiceRow& row, std::ostream* os)
{
    *os << row.name;
}

class ServiceAdminWithoutServiceTest : public ::testing::TestWithParam<NoServiceRow> { };

// The fresh temporary folder has no running service behind it. Each command must exit nonzero and
// write nothing to standard output.
TEST_P(ServiceAdminWithoutServiceTest, CommandFails)
{
    QTemporaryDir dir;
    const auto [code, output]
        = runAdmin(QStringList { QStringLiteral("--data"), dir.path() } + GetParam().arguments);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
}

// The last argument names each instance after the row's name.
INSTANTIATE_TEST_SUITE_P(Rows, ServiceAdminWithoutServiceTest,
    ::testing::Values(
        NoServiceRow { "SystemMessage", { QStringLiteral("--system-message"), QStringLiteral("x") } },
        NoServiceRow { "PresenceOf", { QStringLiteral("--presence-of"), QStringLiteral("demo") } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
