// Several qelu-service nodes on one PostgreSQL database, as separate processes: sessions on
// both, a sign-in on one node ends the same account and resource on the other with the
// conflict, changes are pushed to the account's sessions on the other node, the system
// message reaches both, each hands out the server list naming both, and one node killed with
// SIGKILL leaves the other serving. And one node whose PostgreSQL server dies and comes back
// under a write load: it reconnects by itself and loses no acknowledged change.

#include "RunningService.h"
#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

#include <set>

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

std::string b64(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

std::string addContactRequest(const std::string& id, const std::string& name)
{
    return "<iq to=\"qeluaddress.qelu.local\" id=\"" + id
        + "\" type=\"set\"><query xmlns=\"qelu:contact\"><method>addContactItem;" + b64("55=" + name)
        + "</method></query></iq>";
}

// Points a second data folder at the first one's database, with the given settings beside.
void shareStorage(const QString& from, const QString& to, const QString& serverList)
{
    QDir().mkpath(to);
    const QSettings source(ServiceSettings::filePath(from), QSettings::IniFormat);
    QSettings target(ServiceSettings::filePath(to), QSettings::IniFormat);
    for (const QString& key : source.allKeys()) {
        if (key.startsWith(QLatin1String("Storage/"))) {
            target.setValue(key, source.value(key));
        }
    }
    target.setValue(QStringLiteral("service/serverList"), serverList);
    target.sync();
}

bool isResult(const std::optional<std::string>& answer)
{
    return answer && answer->find("type=\"result\"") != std::string::npos;
}

class ServiceClusterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("b"));
        QString error;
        ASSERT_TRUE(prepareTestStorage(a, &error)) << error.toStdString();
        serverList
            = QStringLiteral("{qelu.local,127.0.0.1:%1}{qelu.local,127.0.0.1:%2}").arg(portA).arg(portB);
        shareStorage(a, a, serverList);
        shareStorage(a, b, serverList);
        nodeA = std::make_unique<RunningService>(a, portA);
        ASSERT_TRUE(nodeA->ready()) << nodeA->output().toStdString();
        nodeB = std::make_unique<RunningService>(b, portB);
        ASSERT_TRUE(nodeB->ready()) << nodeB->output().toStdString();
        WireClient registrar(portA);
        ASSERT_TRUE(registrar.openCompressedStream());
        registrar.send("<iq id=\"REGREGREGREGREGREGR\" type=\"set\"><query xmlns=\"jabber:iq:register\">"
                       "<username>alice01</username><password>secret1</password></query></iq>");
        ASSERT_TRUE(isResult(registrar.packetWith("REGREGREGREGREGREGR", 20000)));
    }

    std::unique_ptr<WireClient> signedIn(quint16 port, const std::string& resource)
    {
        auto c = std::make_unique<WireClient>(port);
        EXPECT_TRUE(c->openCompressedStream());
        EXPECT_TRUE(isResult(c->signIn("alice01", "secret1", resource)));
        return c;
    }

    QTemporaryDir dir;
    quint16 portA = freePort();
    quint16 portB = freePort();
    QString serverList;
    std::unique_ptr<RunningService> nodeA;
    std::unique_ptr<RunningService> nodeB;
};

TEST_F(ServiceClusterTest, SessionsOnBothNodesSeeEachOthersChangesAndConflicts)
{
    auto pc = signedIn(portA, "QeluPC");
    // Each node hands out the list naming both, so a client that cannot reach one tries the other.
    const auto list = pc->packetWith("qelu:iq:serverlist", 10000);
    ASSERT_TRUE(list.has_value());
    EXPECT_NE(list->find(serverList.toStdString()), std::string::npos) << *list;
    auto phone = signedIn(portB, "phone");
    ASSERT_TRUE(pc->isConnected());

    pc->send(addContactRequest("ADDADDADDADDADDADDA", "沈九"));
    ASSERT_TRUE(pc->packetWith("ADDADDADDADDADDADDA", 10000).has_value());
    const auto push = phone->packetWith("jabber:iq:qelu:push", 10000);
    ASSERT_TRUE(push.has_value()) << "the change on node A did not reach the session on node B";
    EXPECT_NE(push->find("type=\"add\""), std::string::npos) << *push;

    // The same resource signing in on node B replaces the session on node A.
    auto pcAgain = signedIn(portB, "QeluPC");
    const auto conflict = pc->packetWith("<conflict", 10000);
    ASSERT_TRUE(conflict.has_value()) << "the sign-in on node B did not end the session on node A";
    EXPECT_TRUE(pc->waitClosed(10000));
    EXPECT_TRUE(phone->isConnected());
    EXPECT_TRUE(pcAgain->isConnected());
}

TEST_F(ServiceClusterTest, SystemMessageReachesTheSessionsOfBothNodes)
{
    auto onA = signedIn(portA, "QeluPC");
    auto onB = signedIn(portB, "phone");
    const auto [code, output] = runServiceCommand({ QStringLiteral("--data"),
        dir.filePath(QStringLiteral("a")), QStringLiteral("--system-message"), QStringLiteral("今晚维护") });
    ASSERT_EQ(code, 0) << output.toStdString();
    for (WireClient* c : { onA.get(), onB.get() }) {
        const auto message = c->packetWith("<message", 10000);
        ASSERT_TRUE(message.has_value());
        EXPECT_NE(message->find("<body>今晚维护</body>"), std::string::npos) << *message;
    }
}

TEST_F(ServiceClusterTest, KillingOneNodeLeavesTheOtherServing)
{
    auto onA = signedIn(portA, "QeluPC");
    auto onB = signedIn(portB, "phone");
    nodeB->killHard();
    EXPECT_TRUE(onB->waitClosed(10000));
    for (int i = 0; i < 5; ++i) {
        const std::string id = "AFTERKILL" + std::to_string(1000000000 + i);
        onA->send(addContactRequest(id, "after " + std::to_string(i)));
        const auto answer = onA->packetWith(id, 10000);
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->find("Int;"), std::string::npos) << *answer;
    }
    // A client that signs in again reaches the node that is left, and the changes are there.
    auto again = signedIn(portA, "phone");
    again->send("<iq to=\"qeluaddress.qelu.local\" id=\"LISTLISTLISTLISTLIS\" type=\"get\"><query "
                "xmlns=\"qelu:contact\"><method>getContactList;"
        + b64("alice01") + "," + b64("1") + "</method></query></iq>");
    const auto list = again->packetWith("LISTLISTLISTLISTLIS", 10000);
    ASSERT_TRUE(list.has_value());
    EXPECT_NE(list->find(b64("55=after 4")), std::string::npos);
}

// The ids of acknowledged adds ("Int;" answers).
qint64 acknowledgedId(const std::string& answer)
{
    static const QRegularExpression intItem(QStringLiteral("<item>Int;([^<]*)</item>"));
    const auto m = intItem.match(QString::fromStdString(answer));
    return m.hasMatch() ? QByteArray::fromBase64(m.captured(1).toLatin1()).toLongLong() : 0;
}

TEST(ServiceDatabaseRestartTest, NodeReconnectsByItselfAndLosesNoAcknowledgedChange)
{
    // A server of its own, durable, since this one is killed.
    PostgresServer server;
    QString error;
    ASSERT_TRUE(server.start(true, &error)) << error.toStdString();
    const QString database
        = PostgresServer::createDatabase(server.connection(), QStringLiteral("restart"), &error);
    ASSERT_FALSE(database.isEmpty()) << error.toStdString();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("node"));
    QDir().mkpath(data);
    {
        QSettings ini(ServiceSettings::filePath(data), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Storage/backend"), QStringLiteral("postgresql"));
        ini.setValue(QStringLiteral("Storage/host"), server.connection().host);
        ini.setValue(QStringLiteral("Storage/port"), server.connection().port);
        ini.setValue(QStringLiteral("Storage/database"), database);
        ini.setValue(QStringLiteral("Storage/user"), server.connection().user);
        ini.setValue(QStringLiteral("Storage/passwordEnv"), QStringLiteral("QELU_TEST_DB_PASSWORD"));
    }
    qputenv("QELU_TEST_DB_PASSWORD", server.connection().password.toLatin1());
    const quint16 port = freePort();
    RunningService node(data, port, {}, RunningService::Storage::Sqlite);
    ASSERT_TRUE(node.ready()) << node.output().toStdString();

    WireClient c(port);
    ASSERT_TRUE(c.openCompressedStream());
    c.send("<iq id=\"REGREGREGREGREGREGR\" type=\"set\"><query xmlns=\"jabber:iq:register\">"
           "<username>durable1</username><password>durable-pw</password></query></iq>");
    ASSERT_TRUE(isResult(c.packetWith("REGREGREGREGREGREGR", 20000)));
    ASSERT_TRUE(isResult(c.signIn("durable1", "durable-pw")));

    std::set<qint64> acknowledged;
    int failed = 0;
    int sent = 0;
    int answered = 0;
    auto sendAdd = [&] {
        c.send(
            addContactRequest("ADD" + std::to_string(100000000 + sent), "durable " + std::to_string(sent)));
        ++sent;
    };
    // Answers for adds in flight: an acknowledged id, or a refusal while the database is away.
    auto collect = [&](int atLeast) {
        while (answered < atLeast) {
            const auto answer = c.packetWith("ADD", 20000);
            if (!answer) {
                return false;
            }
            ++answered;
            if (const qint64 id = acknowledgedId(*answer); id > 0) {
                acknowledged.insert(id);
            } else {
                ++failed;
            }
            sendAdd();
        }
        return true;
    };
    for (int i = 0; i < 8; ++i) {
        sendAdd();
    }
    ASSERT_TRUE(collect(100));
    // The server dies as if the machine lost power, in the middle of the load.
    ASSERT_TRUE(server.stop(QStringLiteral("immediate")));
    ASSERT_TRUE(collect(answered + 20)) << "the node stopped answering while its database was away";
    ASSERT_TRUE(server.restart(&error)) << error.toStdString();
    const std::size_t beforeReturn = acknowledged.size();
    // Back: the node takes changes again without being restarted itself.
    ASSERT_TRUE(waitFor(
        [&] {
            collect(answered + 1);
            return acknowledged.size() >= beforeReturn + 50;
        },
        60000))
        << "no change was acknowledged after the database came back";
    EXPECT_GT(failed, 0) << "the database was away but nothing was refused";
    ASSERT_TRUE(collect(sent)); // every add in flight answered

    c.send("<iq to=\"qeluaddress.qelu.local\" id=\"LISTLISTLISTLISTLIS\" type=\"get\"><query "
           "xmlns=\"qelu:contact\"><method>getContactList;"
        + b64("durable1") + "," + b64("1") + "</method></query></iq>");
    const auto list = c.packetWith("LISTLISTLISTLISTLIS", 20000);
    ASSERT_TRUE(list.has_value());
    const std::set<qint64> stored = contactIdsInList(*list);
    for (const qint64 id : acknowledged) {
        EXPECT_TRUE(stored.count(id)) << "acknowledged contact " << id << " is lost";
    }
}

} // namespace
