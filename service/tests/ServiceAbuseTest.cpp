// Abuse of the service by clients that play by the framing: guessing passwords, probing
// names, holding connections, stolen sessions, requests whose answers nobody reads. The
// service throttles, caps or ends that client and keeps serving everyone else.

#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

// Gives each client a source address of its own within the loopback range. The service counts
// loopback(5) and loopback(6) as two different addresses for its per-address throttles and caps,
// so a test can place a guesser, a victim and a bystander side by side.
QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// The same registration text serves two purposes. From a fresh address it registers a new name;
// sent by an account under its own name, the password-change test expects it to change that
// account's password. The values go in unescaped, so callers pass only plain names and passwords.
std::string registerText(const std::string& id, const std::string& name, const std::string& password)
{
    return "<iq id=\"" + id + "\" type=\"set\"><query xmlns=\"jabber:iq:register\"><username>" + name
        + "</username><password>" + password + "</password></query></iq>";
}

// The cheap request used to prove that a connection still gets answers. In the backlog tests it is
// the request with the large answer. The name is Base64-encoded into the method text.
std::string bookRequest(const std::string& id, const std::string& name)
{
    return "<iq to=\"qeluaddress.qelu.local\" id=\"" + id
        + "\" type=\"get\"><query xmlns=\"qelu:contact\"><method>getContactList;"
        + QByteArray::fromStdString(name).toBase64().toStdString() + ",MQ==</method></query></iq>";
}

// Needs both an answer and an error type. A missing answer (the wait ran out) counts as neither
// refused nor accepted, so EXPECT_TRUE(refused(...)) also fails when the service stays silent.
bool refused(const std::optional<std::string>& answer)
{
    return answer && answer->find("type=\"error\"") != std::string::npos;
}

bool accepted(const std::optional<std::string>& answer)
{
    return answer && answer->find("type=\"result\"") != std::string::npos;
}

// Each test builds a fresh ServiceFixture, handing it the adjust function so subclasses can change
// ServiceSettings. Each test also gets the two accounts that every test below uses.
class ServiceAbuseTest : public ::testing::Test {
protected:
    explicit ServiceAbuseTest(const std::function<void(ServiceSettings&)>& adjust = {})
        : fixture(adjust)
    {
        alice = fixture.addAccount(QStringLiteral("alice01"), QStringLiteral("secret1"));
        bob = fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
    }
    // A null address leaves the source address to WireClient. EXPECT rather than ASSERT records a
    // failed stream opening but still returns the client to the caller.
    std::unique_ptr<WireClient> opened(const QHostAddress& from = QHostAddress())
    {
        auto c = std::make_unique<WireClient>(fixture.server->port(), from);
        EXPECT_TRUE(c->openCompressedStream());
        return c;
    }
    // Sends a contact-list request with a fixed id and waits for any packet carrying that id.
    // Tests call it after the abuse to show that a bystander's connection is still served.
    void expectAlive(WireClient& c, const std::string& name)
    {
        c.send(bookRequest("ALIVEALIVEALIVEALIV", name));
        EXPECT_TRUE(c.packetWith("ALIVEALIVEALIVEALIV").has_value());
    }

    ServiceFixture fixture;
    Account alice;
    Account bob;
};

// Guessing ------------------------------------------------------------------------------

class ServiceThrottleTest : public ServiceAbuseTest {
protected:
    // Three failures are free, the delay grows to at most maxDelaySeconds, and an address may
    // register three times an hour. These numbers are what the counts in the tests below are
    // chosen against.
    explicit ServiceThrottleTest(int maxDelaySeconds = 60)
        : ServiceAbuseTest([maxDelaySeconds](ServiceSettings& s) {
            s.signInFreeFailures = 3;
            s.signInMaxDelaySeconds = maxDelaySeconds;
            s.registrationsPerAddressPerHour = 3;
        })
    {
    }
};

// A 4-second maximum delay lets the lock in the test below run out within the test's own retry
// loop.
class ServiceShortThrottleTest : public ServiceThrottleTest {
protected:
    ServiceShortThrottleTest()
        : ServiceThrottleTest(4)
    {
    }
};

TEST_F(ServiceShortThrottleTest, GuessingAnAccountLocksItForAWhileWithoutACheck)
{
    auto guesser = opened(loopback(5));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(refused(guesser->signIn("alice01", "guess" + std::to_string(i))));
    }
    // Now even the right password is refused at once from there, and from another address
    // that has guessed too.
    EXPECT_TRUE(refused(guesser->signIn("alice01", "secret1")));
    auto second = opened(loopback(6));
    EXPECT_TRUE(refused(second->signIn("alice01", "one-guess")));
    EXPECT_TRUE(refused(second->signIn("alice01", "secret1")));
    // The owner at a clean address is not locked out, nor is another account.
    auto owner = opened(loopback(7));
    EXPECT_TRUE(accepted(owner->signIn("alice01", "secret1", "Owner")));
    auto other = opened(loopback(8));
    EXPECT_TRUE(accepted(other->signIn("bobby02", "bobpass")));
    // The delay passes; the second address gets in with the right password.
    bool in = false;
    // Up to 20 tries, 0.5 s apart, give roughly 10 s against the 4 s maximum delay. Each try is a
    // new connection from the address that guessed once, using the right password.
    for (int i = 0; i < 20 && !in; ++i) {
        // The predicate never becomes true, so waitFor serves only as a 500 ms pause.
        waitFor([] { return false; }, 500);
        auto retry = opened(loopback(6));
        in = accepted(retry->signIn("alice01", "secret1"));
    }
    EXPECT_TRUE(in);
}

TEST_F(ServiceThrottleTest, GuessingManyAccountsFromOneAddressIsThrottled)
{
    for (int i = 0; i < 5; ++i) {
        fixture.addAccount(QStringLiteral("victim%1").arg(i), QStringLiteral("victimpass"));
    }
    auto guesser = opened(loopback(9));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(refused(guesser->signIn("victim" + std::to_string(i), "wrong")));
    }
    EXPECT_TRUE(refused(guesser->signIn("bobby02", "bobpass")));
    auto elsewhere = opened(loopback(10));
    EXPECT_TRUE(accepted(elsewhere->signIn("bobby02", "bobpass")));
}

TEST_F(ServiceThrottleTest, RegistrationIsLimitedPerAddress)
{
    auto c = opened(loopback(11));
    for (int i = 0; i < 3; ++i) {
        c->send(registerText("REG" + std::to_string(i), "newname" + std::to_string(i), "pass1234"));
        EXPECT_TRUE(accepted(c->packetWith("REG" + std::to_string(i))));
    }
    c->send(registerText("REGX", "newname9", "pass1234"));
    const auto fourth = c->packetWith("REGX");
    ASSERT_TRUE(fourth.has_value());
    EXPECT_NE(fourth->find("code=\"403\""), std::string::npos) << *fourth;
    auto other = opened(loopback(14));
    other->send(registerText("REGY", "newname9", "pass1234"));
    EXPECT_TRUE(accepted(other->packetWith("REGY")));
}

// Eight registrations of a taken name each get an answer, which the ASSERT requires. At most four
// of them may carry the taken-name code 409, so the throttle has to cut in before every probe can
// confirm that the name exists.
TEST_F(ServiceThrottleTest, ProbingTakenNamesIsThrottled)
{
    auto c = opened(loopback(12));
    int taken = 0;
    for (int i = 0; i < 8; ++i) {
        c->send(registerText("PROBE" + std::to_string(i), "alice01", "pass1234"));
        const auto answer = c->packetWith("PROBE" + std::to_string(i));
        ASSERT_TRUE(answer.has_value());
        taken += answer->find("code=\"409\"") != std::string::npos ? 1 : 0;
    }
    EXPECT_LE(taken, 4);
}

TEST_F(ServiceAbuseTest, SignInWhereTheAccountSignedInBeforeIsNotQueuedBehindOthers)
{
    {
        auto first = opened(loopback(40));
        ASSERT_TRUE(accepted(first->signIn("alice01", "secret1", "First")));
    }
    // Every thread that checks strangers' attempts is busy.
    const QList<QThreadPool*> pools = fixture.server->passwordPools();
    // The test relies on exactly three pools. The blocker holds pools 1 and 2 and leaves pools[0]
    // free, and the known sign-in is expected to get through that free pool.
    ASSERT_EQ(pools.size(), 3);
    PasswordCheckBlocker blocker(*fixture.server, { pools[1], pools[2] });
    auto stranger = opened(loopback(41));
    stranger->send(
        "<iq id=\"STRANGERSTRANGERSTR\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>bobby02"
        "</username><password>bobpass</password><resource>x</resource></query></iq>");
    auto known = opened(loopback(40));
    EXPECT_TRUE(accepted(known->signIn("alice01", "secret1", "Second")));
    // While the pools are blocked, the stranger gets no answer within 200 ms. After release it is
    // accepted, which shows its check was queued rather than dropped.
    EXPECT_FALSE(stranger->packetWith("STRANGERSTRANGERSTR", 200).has_value());
    blocker.release();
    EXPECT_TRUE(accepted(stranger->packetWith("STRANGERSTRANGERSTR")));
}

TEST_F(ServiceAbuseTest, RefusedSignInIsLoggedWithNameAndAddressButNoPassword)
{
    // Static because the lambda must not capture anything to convert to a QtMessageHandler
    // pointer. The mutex guards against the handler being called from the service's threads while
    // the test reads the lines.
    static QMutex mutex;
    static QStringList lines;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
              QMutexLocker lock(&mutex);
              lines.append(m);
          });
    // Turns on the auth category's info level so the refusal produces a log line to inspect.
    QLoggingCategory::setFilterRules(QStringLiteral("qelu.service.auth.info=true"));
    auto c = opened(loopback(13));
    EXPECT_TRUE(refused(c->signIn("alice01", "not-her-password")));
    // The previous handler goes back before the collected lines are read.
    qInstallMessageHandler(previous);
    QMutexLocker lock(&mutex);
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("alice01"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("127.0.0.13"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("not-her-password")));
}

// Held connections ------------------------------------------------------------------------

class ServiceConnectionCapTest : public ServiceAbuseTest {
protected:
    // Ten connections per address and sixteen in total. The two tests below are sized against
    // these two numbers.
    ServiceConnectionCapTest()
        : ServiceAbuseTest([](ServiceSettings& s) {
            s.maxConnectionsPerAddress = 10;
            s.maxConnections = 16;
        })
    {
    }
};

class ServiceSignInTimeTest : public ServiceAbuseTest {
protected:
    ServiceSignInTimeTest()
        : ServiceAbuseTest([](ServiceSettings& s) { s.signInTimeoutSeconds = 2; })
    {
    }
};

// Fourteen connections from one address never open a stream. At least four must be closed and
// exactly ten left, matching the per-address cap. A client from another address can still sign in
// afterwards.
TEST_F(ServiceConnectionCapTest, ConnectionsFromOneAddressAreCapped)
{
    std::vector<std::unique_ptr<WireClient>> idle;
    for (int i = 0; i < 14; ++i) {
        idle.push_back(std::make_unique<WireClient>(fixture.server->port(), loopback(20)));
    }
    EXPECT_TRUE(waitFor([&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& c) { return !c->isConnected(); }) >= 4;
    }));
    EXPECT_EQ(std::count_if(idle.begin(), idle.end(), [](const auto& c) { return c->isConnected(); }), 10);
    auto good = opened(loopback(21));
    EXPECT_TRUE(accepted(good->signIn("alice01", "secret1")));
}

TEST_F(ServiceConnectionCapTest, AtTheCapTheOldestConnectionNotSignedInMakesRoom)
{
    auto good = opened();
    ASSERT_TRUE(accepted(good->signIn("alice01", "secret1")));
    std::vector<std::unique_ptr<WireClient>> idle;
    // With the signed-in one, one past the cap of 16.
    for (int i = 0; i < 16; ++i) {
        idle.push_back(std::make_unique<WireClient>(fixture.server->port(), loopback(30 + i % 3)));
        idle.back()->send("<stream:stream to=\"qelu.local\">");
    }
    EXPECT_TRUE(idle.front()->waitClosed());
    EXPECT_TRUE(idle.back()->isConnected());
    // After room has been made, a client from yet another address can still connect and sign in.
    auto late = opened(loopback(40));
    EXPECT_TRUE(accepted(late->signIn("bobby02", "bobpass")));
    expectAlive(*good, "alice01");
}

// The sign-in time is 2 s. A refused guess every 0.7 s would keep the connection open for the full
// 8 s if refusals restarted that time.
TEST_F(ServiceSignInTimeTest, RefusedSignInsDoNotExtendTheSignInTime)
{
    auto c = opened(loopback(22));
    QElapsedTimer clock;
    clock.start();
    bool closed = false;
    // A guess every 0.7 s; the 2 s from connecting are not restarted by any of them.
    while (!closed && clock.elapsed() < 8000) {
        c->send("<iq id=\"GUESSGUESSGUESSGUES\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>"
                "alice01</username><password>wrong</password><resource>x</resource></query></iq>");
        // Waiting up to 700 ms both paces the guesses and detects the close.
        closed = c->waitClosed(700);
    }
    EXPECT_TRUE(closed);
}

// Stolen sessions -------------------------------------------------------------------------

TEST_F(ServiceAbuseTest, PasswordChangeEndsTheAccountsOtherSessions)
{
    // Alice holds two sessions from different addresses and Bob holds one. Only alice01's session
    // that did not change the password is expected to end.
    auto mine = opened();
    ASSERT_TRUE(accepted(mine->signIn("alice01", "secret1", "QeluPC")));
    auto stolen = opened(loopback(50));
    ASSERT_TRUE(accepted(stolen->signIn("alice01", "secret1", "Elsewhere")));
    auto bobs = opened();
    ASSERT_TRUE(accepted(bobs->signIn("bobby02", "bobpass")));

    mine->send(registerText("CHPWCHPWCHPWCHPWCHP", "alice01", "newsecret"));
    EXPECT_TRUE(accepted(mine->packetWith("CHPWCHPWCHPWCHPWCHP")));
    // The other session must receive a packet containing "conflict" and then be closed. The
    // changing session and Bob's session keep getting answers.
    const auto conflict = stolen->packetWith("conflict");
    ASSERT_TRUE(conflict.has_value());
    EXPECT_TRUE(stolen->waitClosed());
    expectAlive(*mine, "alice01");
    expectAlive(*bobs, "bobby02");
    // The new password works from a fresh address, with the same resource name the ended session
    // used.
    auto again = opened(loopback(51));
    EXPECT_TRUE(accepted(again->signIn("alice01", "newsecret", "Elsewhere")));
}

// Answers nobody reads ----------------------------------------------------------------------

TEST_F(ServiceAbuseTest, HugeRequestIdIsNotEchoed)
{
    auto c = opened();
    ASSERT_TRUE(accepted(c->signIn("alice01", "secret1")));
    // A 4096-byte id. The service must not send it back within 2 s and must close the connection
    // instead.
    const std::string id(4096, 'i');
    c->send(bookRequest(id, "alice01"));
    EXPECT_FALSE(c->packetWith(id, 2000).has_value());
    EXPECT_TRUE(c->waitClosed());
}

class ServiceBacklogTest : public ServiceAbuseTest {
protected:
    ServiceBacklogTest()
        : ServiceAbuseTest([](ServiceSettings& s) {
            // Output pauses at 256 KiB per connection, and the total backlog allowed is 8 MiB.
            s.outputPauseBytes = 256 * 1024;
            s.maxTotalOutputBacklogBytes = 8 * 1024 * 1024;
        })
    {
        // 400 contacts, each with a 1500-byte field, make alice01's contact-list answer large
        // enough to fill a connection's output quickly.
        QList<ContactFields> book;
        for (int i = 0; i < 400; ++i) {
            ContactFields f;
            f.insert(55, QByteArray("contact") + QByteArray::number(i));
            f.insert(42, QByteArray(1500, 'a' + static_cast<char>(i % 26)));
            book.append(f);
        }
        EXPECT_TRUE(fixture.storage->addContacts(alice.id, book).has_value());
    }
};

TEST_F(ServiceBacklogTest, ClientThatDoesNotReadIsNotReadEither)
{
    auto good = opened();
    ASSERT_TRUE(accepted(good->signIn("bobby02", "bobpass")));
    std::vector<std::unique_ptr<WireClient>> deaf;
    for (int n = 0; n < 4; ++n) {
        deaf.push_back(opened(loopback(60 + n)));
        ASSERT_TRUE(accepted(deaf.back()->signIn("alice01", "secret1", "deaf" + std::to_string(n))));
        deaf.back()->stopReading();
        // About 1 MiB per answer; 40 asked for.
        for (int i = 0; i < 40; ++i) {
            deaf.back()->send(bookRequest("DEAF" + std::to_string(i), "alice01"));
        }
    }
    qint64 peak = 0;
    waitFor(
        [&] {
            // The backlog is sampled for the full 3 s, since the predicate always returns false,
            // and the peak is kept.
            peak = std::max(peak, fixture.server->outputBacklog());
            return false;
        },
        3000);
    // Each deaf client holds about one answer and the pause threshold, never 40 answers.
    EXPECT_LT(peak, 16LL * 1024 * 1024);
    expectAlive(*good, "bobby02");
}

// Per-account limits -------------------------------------------------------------------------

class ServiceAccountLimitTest : public ServiceAbuseTest {
protected:
    ServiceAccountLimitTest()
        : ServiceAbuseTest([](ServiceSettings& s) {
            // The limits are deliberately small so that a single request can cross each one.
            s.maxFavoritesPerAccount = 100;
            s.maxChannelsPerAccount = 5;
            s.maxFeedGroupsPerAccount = 3;
            s.maxContactBytesPerAccount = 10000;
        })
    {
    }
    static std::string b64(const std::string& text)
    {
        return QByteArray::fromStdString(text).toBase64().toStdString();
    }
};

// 150 items exceed the limit of 100. The import must answer with status 707 and store none of
// them, so it is refused as a whole. Sixty items then fit, the answer carries 706, and exactly 60
// are stored.
TEST_F(ServiceAccountLimitTest, FavoritesImportPastTheLimitIsRefused)
{
    auto c = opened();
    ASSERT_TRUE(accepted(c->signIn("alice01", "secret1")));
    auto import = [&](const std::string& id, int count) {
        std::string text
            = "<iq id=\"" + id + "\" type=\"set\"><query xmlns=\"qelu:favor\"><set type=\"import\">";
        for (int i = 0; i < count; ++i) {
            text += "<item url=\"http://example.com/" + std::to_string(i) + "\" name=\"n" + std::to_string(i)
                + "\"/>";
        }
        c->send(text + "</set></query></iq>");
        return c->packetWith(id);
    };
    const auto tooMany = import("IMPORTBIGIMPORTBIGI", 150);
    ASSERT_TRUE(tooMany.has_value());
    EXPECT_NE(tooMany->find("<status>707</status>"), std::string::npos) << *tooMany;
    EXPECT_TRUE(fixture.storage->favorites(alice.id).items.isEmpty());
    const auto fits = import("IMPORTFITIMPORTFITI", 60);
    ASSERT_TRUE(fits.has_value());
    EXPECT_NE(fits->find("<status>706</status>"), std::string::npos) << *fits;
    EXPECT_EQ(fixture.storage->favorites(alice.id).items.size(), 60);
}

TEST_F(ServiceAccountLimitTest, ChannelsAndGroupsPastTheLimitAreRefused)
{
    auto c = opened();
    ASSERT_TRUE(accepted(c->signIn("alice01", "secret1")));
    // Four addGroup requests against a limit of three: each gets an answer, but only three groups
    // are stored.
    for (int i = 0; i < 4; ++i) {
        const std::string id = "GROUPGROUPGROUPGRO" + std::to_string(i);
        c->send("<iq to=\"newqelurss.qelu.local\" id=\"" + id
            + "\" type=\"get\"><query xmlns=\"jabber:iq:qelu:rss\"><method name=\"addGroup\"><parameter "
              "name=\"groupname\">"
            + b64("group" + std::to_string(i)) + "</parameter></method></query></iq>");
        ASSERT_TRUE(c->packetWith(id).has_value());
    }
    EXPECT_EQ(fixture.storage->feedGroups(alice.id).size(), 3);
    std::string add = "<iq to=\"newqelurss.qelu.local\" id=\"CHANNELSCHANNELSCHA\" type=\"get\"><query "
                      "xmlns=\"jabber:iq:qelu:rss\"><method name=\"addChannel\" num=\"8\">";
    // Eight channels go in one addChannel request against a limit of five. Five are stored, and
    // the answer must hold 8 − 5 = 3 items marked with an error.
    for (int i = 0; i < 8; ++i) {
        add += "<item id=\"0\"><parameter name=\"channelname\">" + b64("c" + std::to_string(i))
            + "</parameter><parameter name=\"url\">" + b64("http://feeds.example/" + std::to_string(i))
            + "</parameter></parameter></item>";
    }
    c->send(add + "</method></query></iq>");
    const auto answer = c->packetWith("CHANNELSCHANNELSCHA");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(fixture.storage->feedChannels(alice.id).size(), 5);
    std::size_t errors = 0;
    // Restarting each search at at + 1 counts every marker exactly once.
    for (auto at = answer->find("<item error="); at != std::string::npos;
         at = answer->find("<item error=", at + 1)) {
        ++errors;
    }
    EXPECT_EQ(errors, 3u) << *answer;
}

TEST_F(ServiceAccountLimitTest, ContactsPastTheAccountsBytesAreRefused)
{
    auto c = opened();
    ASSERT_TRUE(accepted(c->signIn("alice01", "secret1")));
    std::string batch = "<iq to=\"qeluaddress.qelu.local\" id=\"BATCHBATCHBATCHBATC\" type=\"set\"><query "
                        "xmlns=\"qelu:contact\"><method>addContacts</method>";
    // Eight contacts, each carrying a 2000-byte field, against 10000 bytes per account. The test
    // expects the first four to fit and the last four to be refused, giving the "success=4,fail=4"
    // summary.
    for (int i = 0; i < 8; ++i) {
        batch += "<item>" + b64("55=n" + std::to_string(i)) + "," + b64("42=" + std::string(2000, 'a' + i))
            + "</item>";
    }
    c->send(batch + "</query></iq>");
    const auto answer = c->packetWith("BATCHBATCHBATCHBATC");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("success=4,fail=4"), std::string::npos) << answer->substr(0, 300);
    // Adds a single contact with a field of the given size. An answer containing "Int;" followed
    // by the Base64 of "-1" marks a refused item.
    const auto one = [&](const std::string& id, std::size_t bytes) {
        c->send("<iq to=\"qeluaddress.qelu.local\" id=\"" + id
            + "\" type=\"set\"><query xmlns=\"qelu:contact\"><method>addContactItem;" + b64("55=x") + ","
            + b64("42=" + std::string(bytes, 'z')) + "</method></query></iq>");
        return c->packetWith(id);
    };
    // Past the account's bytes, and a field past its own bound: both refused.
    EXPECT_NE(one("ONEONEONEONEONEONEO", 2000)->find("Int;" + b64("-1")), std::string::npos);
    EXPECT_EQ(fixture.storage->contactCount(alice.id), 4);
    QList<qint64> ids;
    for (const Contact& contact : fixture.storage->contacts(alice.id)) {
        ids.append(contact.id);
    }
    // Once every contact is deleted, the account has room again. The 5000-byte field is then
    // refused for its own size, while the 1000-byte one is stored, leaving one contact.
    fixture.storage->deleteContacts(alice.id, ids);
    EXPECT_NE(one("BIGFIELDBIGFIELDBIG", 5000)->find("Int;" + b64("-1")), std::string::npos);
    EXPECT_EQ(one("FITFITFITFITFITFITF", 1000)->find("Int;" + b64("-1")), std::string::npos);
    EXPECT_EQ(fixture.storage->contactCount(alice.id), 1);
}

// Smaller things ------------------------------------------------------------------------------

TEST_F(ServiceAbuseTest, UnreadableRequestIsAnsweredWithItsId)
{
    auto c = opened();
    ASSERT_TRUE(accepted(c->signIn("alice01", "secret1")));
    // The unclosed element makes the XML malformed. The service must still answer with an error
    // that carries the request's id.
    c->send("<iq id=\"BROKENBROKENBROKENB\" type=\"get\"><query xmlns=\"qelu:contact\"><method>x</method>"
            "</query><unclosed></iq>");
    const auto answer = c->packetWith("type=\"error\"");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("id=\"BROKENBROKENBROKENB\""), std::string::npos) << *answer;
}

class ServiceSmallLimitTest : public ServiceAbuseTest {
protected:
    ServiceSmallLimitTest()
        : ServiceAbuseTest([](ServiceSettings& s) {
            // Both stanza limits are set to 32 KiB, below the roughly 40 KiB of the two stanzas
            // together but above either one alone.
            s.maxStanzaBytes = 32 * 1024;
            s.maxStanzaBytesBeforeSignIn = 32 * 1024;
        })
    {
    }
};

TEST_F(ServiceSmallLimitTest, LargeStanzasBackToBackBeforeCompressionAreEachRead)
{
    // This client never opens a compressed stream, so the two stanzas arrive uncompressed, back to
    // back, in one write.
    WireClient c(fixture.server->port());
    c.send("<stream:stream to=\"qelu.local\">");
    ASSERT_TRUE(c.packetWith("<stream:stream"));
    const std::string pad(20 * 1024, 'p');
    c.sendRaw(
        QByteArray::fromStdString("<iq id=\"FIRSTFIRSTFIRSTFIRS\" type=\"get\"><query xmlns=\"qelu:contact\">"
            + pad + "</query></iq><iq id=\"SECONDSECONDSECONDS\" type=\"get\"><query xmlns=\"qelu:contact\">"
            + pad + "</query></iq>"));
    // Both stanzas must be answered and the connection kept open. This shows each stanza is
    // measured on its own and not the whole buffer that was read.
    EXPECT_TRUE(c.packetWith("FIRSTFIRSTFIRSTFIRS").has_value());
    EXPECT_TRUE(c.packetWith("SECONDSECONDSECONDS").has_value());
    EXPECT_TRUE(c.isConnected());
}

TEST_F(ServiceAbuseTest, DatabaseFilesAreTheOwnersOnly)
{
    // A new account is added first so the database has been written to. The check expects the main
    // file and its "-wal" and "-shm" companions to exist, and none of them may be readable by
    // group or others.
    const QString path = fixture.dir.filePath(QStringLiteral("qelu-service.db"));
    fixture.addAccount(QStringLiteral("carol03"), QStringLiteral("carolpass"));
    for (const QString& file : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") }) {
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
            << file.toStdString();
    }
}

} // namespace
