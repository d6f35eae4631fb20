// Storage work runs beside the thread that serves the sockets: one account's slow or large
// request does not hold up another account, and one session's answers keep the order of its
// requests.

#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <iostream>

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

std::string b64(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

std::string bookRequest(const std::string& id, const std::string& name)
{
    return "<iq to=\"qeluaddress.qelu.local\" id=\"" + id
        + "\" type=\"get\"><query xmlns=\"qelu:contact\"><method>getContactList;" + b64(name)
        + ",MQ==</method></query></iq>";
}

std::string addChannelsRequest(const std::string& id, int count, const std::string& prefix)
{
    std::string text = "<iq to=\"newqelurss.qelu.local\" id=\"" + id
        + "\" type=\"get\"><query xmlns=\"jabber:iq:qelu:rss\"><method name=\"addChannel\" num=\""
        + std::to_string(count) + "\">";
    for (int i = 0; i < count; ++i) {
        text += "<item id=\"0\"><parameter name=\"channelname\">" + b64("channel " + std::to_string(i))
            + "</parameter><parameter name=\"url\">"
            + b64("http://feeds.example/" + prefix + std::to_string(i)) + "</parameter></parameter></item>";
    }
    return text + "</method></query></iq>";
}

bool accepted(const std::optional<std::string>& answer)
{
    return answer && answer->find("type=\"result\"") != std::string::npos;
}

// Another connection to the service's database holding its write lock, as a long write of
// another program would: the service's writes wait for it, its reads do not.
class WriteLock {
public:
    explicit WriteLock(const QString& databasePath)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(databasePath);
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~WriteLock()
    {
        release();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool held() const { return m_held; }
    void release()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_held) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
        m_held = false;
    }

private:
    QString m_name;
    bool m_held = false;
};

class ServiceStorageThreadTest : public ::testing::Test {
protected:
    ServiceStorageThreadTest()
    {
        alice = fixture.addAccount(QStringLiteral("alice01"), QStringLiteral("secret1"));
        bob = fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
        Contact c;
        c.fields.insert(55, QStringLiteral("王").toUtf8());
        c.fields.insert(37, QByteArray("Friend"));
        EXPECT_EQ(fixture.storage->addContact(alice.id, c), StoreResult::Ok);
    }
    std::unique_ptr<WireClient> signedIn(const std::string& name, const std::string& password)
    {
        auto c = std::make_unique<WireClient>(fixture.server->port());
        EXPECT_TRUE(c->openCompressedStream());
        EXPECT_TRUE(accepted(c->signIn(name, password)));
        return c;
    }
    QString databasePath() const { return fixture.dir.filePath(QStringLiteral("qelu-service.db")); }

    ServiceFixture fixture;
    Account alice;
    Account bob;
};

TEST_F(ServiceStorageThreadTest, AWriteWaitingForTheDatabaseDoesNotHoldUpAnotherAccount)
{
    auto aliceClient = signedIn("alice01", "secret1");
    auto bobClient = signedIn("bobby02", "bobpass");
    WriteLock lock(databasePath());
    ASSERT_TRUE(lock.held());

    // Bob's write waits for the lock; his next request must wait behind it.
    bobClient->send(addChannelsRequest("BOBADDBOBADDBOBADDB", 3, "bob"));
    bobClient->send(bookRequest("BOBBOOKBOBBOOKBOBBO", "bobby02"));
    ASSERT_TRUE(waitFor([&] { return fixture.server->storageWorkers().pendingJobs() > 0; }, 10000));
    aliceClient->send(bookRequest("ALICEBOOKALICEBOOKA", "alice01"));
    // Well inside the database's own wait for the lock (5 s): before that, Bob's write has
    // not got through, so an answer to Alice means she did not wait for him.
    const auto aliceBook = aliceClient->packetWith("ALICEBOOKALICEBOOKA", 4000);
    ASSERT_TRUE(aliceBook.has_value()) << "Alice waited for Bob's write";
    EXPECT_NE(aliceBook->find(b64("Friend")), std::string::npos);
    lock.release();

    std::vector<std::string> order;
    while (order.size() < 2) {
        const auto packet = bobClient->nextPacket(10000);
        ASSERT_TRUE(packet.has_value());
        for (const char* id : { "BOBADDBOBADDBOBADDB", "BOBBOOKBOBBOOKBOBBO" }) {
            if (packet->find(id) != std::string::npos) {
                order.push_back(id);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string> { "BOBADDBOBADDBOBADDB", "BOBBOOKBOBBOOKBOBBO" }));
    EXPECT_EQ(fixture.storage->feedChannels(bob.id).size(), 3);
}

TEST_F(ServiceStorageThreadTest, ABookIsAnsweredWhileAnotherAccountAddsTwoThousandChannels)
{
    auto aliceClient = signedIn("alice01", "secret1");
    auto bobClient = signedIn("bobby02", "bobpass");
    bobClient->send(addChannelsRequest("BOBADDBOBADDBOBADDB", 2000, "many"));
    QElapsedTimer bobTime;
    bobTime.start();
    // Alice asks for her book again and again, each time after the last answer, until Bob's
    // request is answered (bounded).
    int answeredMeanwhile = 0;
    qint64 worstMs = 0;
    std::optional<std::string> bobAnswer;
    for (int round = 0; round < 600 && !bobAnswer; ++round) {
        const std::string id
            = "ALICEBOOK" + std::string(1, static_cast<char>('A' + round % 26)) + "ALICEBOOKA";
        QElapsedTimer asked;
        asked.start();
        aliceClient->send(bookRequest(id, "alice01"));
        ASSERT_TRUE(aliceClient->packetWith(id, 30000).has_value());
        worstMs = std::max(worstMs, asked.elapsed());
        bobAnswer = bobClient->packetWith("BOBADDBOBADDBOBADDB", 100);
        if (!bobAnswer) {
            ++answeredMeanwhile;
        }
    }
    if (!bobAnswer) {
        bobAnswer = bobClient->packetWith("BOBADDBOBADDBOBADDB", 60000);
    }
    ASSERT_TRUE(bobAnswer.has_value());
    const qint64 bobMs = bobTime.elapsed();
    EXPECT_EQ(fixture.storage->feedChannels(bob.id).size(), 2000);
    std::cout << "Bob's 2,000 channels took " << bobMs << " ms; Alice's book was answered "
              << answeredMeanwhile << " times meanwhile, worst wait " << worstMs << " ms\n";
    // Served one request at a time, Alice's first request would have waited for all of
    // Bob's, and nothing of hers would have been answered meanwhile.
    if (bobMs >= 1500) {
        EXPECT_GE(answeredMeanwhile, 2);
        EXPECT_LT(worstMs, bobMs / 2);
    }
}

} // namespace
