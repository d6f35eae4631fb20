// Bad and hostile input: the service answers with an error or closes that one connection,
// keeps every other session going, and loses nothing already stored.

#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

// Attribute spliced into every contact request so that it is addressed to the contact component.
const std::string kFrom = "to=\"qeluaddress.qelu.local\"";

// methodText goes in unescaped, so callers pass the method name followed by base64 arguments built
// with b64.
std::string contactRequest(const std::string& id, const std::string& type, const std::string& methodText)
{
    return "<iq " + kFrom + " id=\"" + id + "\" type=\"" + type + "\"><query xmlns=\"qelu:contact\"><method>"
        + methodText + "</method></query></iq>";
}

std::string b64(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

class ServiceHostileTest : public ::testing::Test {
protected:
    // The adjust callback is handed to ServiceFixture; ServiceLimitTest uses it to tighten limits,
    // and an empty one keeps the defaults.
    explicit ServiceHostileTest(const std::function<void(ServiceSettings&)>& adjust = {})
        : fixture(adjust)
    {
        // Two accounts, so that tests can check that a session of one cannot reach the other's
        // data.
        alice = fixture.addAccount(QStringLiteral("alice01"), QStringLiteral("secret1"));
        bob = fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
    }
    // Uses EXPECT rather than ASSERT because Google Test's fatal assertions cannot be used in a
    // function that returns a value.
    std::unique_ptr<WireClient> signedIn(const std::string& name, const std::string& password)
    {
        auto c = std::make_unique<WireClient>(fixture.server->port());
        EXPECT_TRUE(c->openCompressedStream());
        const auto answer = c->signIn(name, password);
        EXPECT_TRUE(answer && answer->find("type=\"result\"") != std::string::npos);
        return c;
    }
    // A signed-in session that still answers.
    void expectAlive(WireClient& c)
    {
        // The request always names alice01; only whether an answer with this id arrives matters,
        // not what it holds.
        c.send(contactRequest(
            "ALIVEALIVEALIVEALIV", "get", "getContactList;" + b64("alice01") + "," + b64("1")));
        EXPECT_TRUE(c.packetWith("ALIVEALIVEALIVEALIV").has_value());
    }

    ServiceFixture fixture;
    Account alice;
    Account bob;
};

TEST_F(ServiceHostileTest, RequestsBeforeSignInAreRefusedAndTouchNothing)
{
    Contact c;
    c.fields.insert(55, "原");
    // Stored directly through storage, bypassing the wire; addContact fills in c.id, which the
    // request and the final check use.
    ASSERT_EQ(fixture.storage->addContact(alice.id, c), StoreResult::Ok);
    WireClient raw(fixture.server->port());
    ASSERT_TRUE(raw.openCompressedStream());
    // A delete sent before any sign-in must get a 401 error, and the contact must still be stored
    // afterwards, as checked at the end.
    raw.send(
        contactRequest("PREPREPREPREPREPREP", "set", "deleteContactItem;" + b64(std::to_string(c.id)) + ","));
    const auto answer = raw.packetWith("PREPREPREPREPREPREP");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("<error code=\"401\""), std::string::npos) << *answer;
    raw.send(
        "<iq id=\"FAVFAVFAVFAVFAVFAVF\" type=\"get\"><query xmlns=\"qelu:favor\"><get resource=\"qelupc\">"
        "</get></query></iq>");
    EXPECT_NE(raw.packetWith("FAVFAVFAVFAVFAVFAVF")->find("<error code=\"401\""), std::string::npos);
    EXPECT_TRUE(fixture.storage->contact(alice.id, c.id).has_value());
}

TEST_F(ServiceHostileTest, AnotherAccountsIdsAreRefused)
{
    Contact foreign;
    foreign.fields.insert(55, "鲍");
    ASSERT_EQ(fixture.storage->addContact(bob.id, foreign), StoreResult::Ok);
    // Id 0 here; addFeedGroup and addFeedChannel fill in the real ids used by the requests below.
    FeedGroup group { 0, "bob-group" };
    ASSERT_EQ(fixture.storage->addFeedGroup(bob.id, group), StoreResult::Ok);
    FeedChannel channel { 0, group.id, "bob-channel", "http://bob.example/feed", "1" };
    ASSERT_EQ(fixture.storage->addFeedChannel(bob.id, channel), StoreResult::Ok);
    auto c = signedIn("alice01", "secret1");
    // Alice's session uses the id of Bob's contact in every request that follows.
    const std::string id = std::to_string(foreign.id);

    c->send(contactRequest("GETGETGETGETGETGETG", "get", "getContactItem;" + b64(id)));
    // Each method refuses in its own shape: contact gets answer an empty method, contact sets,
    // deletes and photo sets answer an Int of base64 "-1", channel deletion answers an item id of
    // -2, and adding into another account's group answers an item error of -2.
    EXPECT_NE(c->packetWith("GETGETGETGETGETGETG")->find("<method/>"), std::string::npos);
    c->send(
        contactRequest("SETSETSETSETSETSETS", "set", "setContactItem;" + b64("1=" + id) + "," + b64("55=x")));
    EXPECT_NE(c->packetWith("SETSETSETSETSETSETS")->find("Int;" + b64("-1")), std::string::npos);
    c->send(contactRequest("DELDELDELDELDELDELD", "set", "deleteContactItem;" + b64(id) + ","));
    EXPECT_NE(c->packetWith("DELDELDELDELDELDELD")->find("Int;" + b64("-1")), std::string::npos);
    c->send(contactRequest("PICPICPICPICPICPICP", "set", "setContactPhoto;" + b64(id) + "," + b64("png")));
    EXPECT_NE(c->packetWith("PICPICPICPICPICPICP")->find("Int;" + b64("-1")), std::string::npos);
    c->send(contactRequest("PHOPHOPHOPHOPHOPHOP", "get", "getContactPhoto;" + b64(id)));
    EXPECT_NE(c->packetWith("PHOPHOPHOPHOPHOPHOP")->find("<method/>"), std::string::npos);
    c->send(
        "<iq to=\"newqelurss.qelu.local\" id=\"RSSRSSRSSRSSRSSRSSR\" type=\"get\"><query "
        "xmlns=\"jabber:iq:qelu:rss\"><method name=\"deleteChannel\"><parameter name=\"id\" base64=\"false\">"
        + std::to_string(channel.id) + "</parameter></method></query></iq>");
    EXPECT_NE(c->packetWith("RSSRSSRSSRSSRSSRSSR")->find("<item id=\"-2\">"), std::string::npos);
    c->send("<iq to=\"newqelurss.qelu.local\" id=\"GRPGRPGRPGRPGRPGRPG\" type=\"get\"><query "
            "xmlns=\"jabber:iq:qelu:rss\"><method name=\"addChannel\" num=\"1\"><item id=\""
        + std::to_string(group.id) + "\"><parameter name=\"channelname\">" + b64("x")
        + "</parameter><parameter name=\"url\">" + b64("http://x.example/")
        + "</parameter></parameter></item>" + "</method></query></iq>");
    EXPECT_NE(c->packetWith("GRPGRPGRPGRPGRPGRPG")->find("<item error=\"-2\">"), std::string::npos);

    // Storage afterwards: Bob's contact keeps its original field, Bob still has his single
    // channel, and Alice has none.
    EXPECT_EQ(fixture.storage->contact(bob.id, foreign.id)->fields.value(55), QByteArray("鲍"));
    EXPECT_EQ(fixture.storage->feedChannels(bob.id).size(), 1);
    EXPECT_EQ(fixture.storage->feedChannels(alice.id).size(), 0);
}

struct BadBytesRow {
    const char* name;
    // The row name becomes the test name through the naming lambda of the instantiation below.
    QByteArray bytes; // sent after compression started
};

void PrintTo(const BadBytesRow& row, std::ostream* os)
{
    *os << row.name;
}

// Reuses the two-account fixture and adds a byte row as the test parameter.
class ServiceBadFramingTest : public ServiceHostileTest,
                              public ::testing::WithParamInterface<BadBytesRow> { };

TEST_P(ServiceBadFramingTest, ClosesThatConnectionOnlyAndOthersGoOn)
{
    auto good = signedIn("alice01", "secret1");
    WireClient bad(fixture.server->port());
    ASSERT_TRUE(bad.openCompressedStream());
    // sendRaw puts the row's bytes on the socket as they are, after compression was negotiated,
    // without the client's own framing.
    bad.sendRaw(GetParam().bytes);
    EXPECT_TRUE(bad.waitClosed());
    // The other signed-in session must still get answers after the bad connection is closed.
    expectAlive(*good);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceBadFramingTest,
    ::testing::Values(BadBytesRow { "CorruptDeflateData", QByteArray("\x05\xff\xff\xff\xff\xff\x00", 7) },
        BadBytesRow { "ChunkAboveTheLimit", QByteArray("\x80\x00\x7f\xff\xff\xff", 6) },
        BadBytesRow { "HugeChunkAnnounced", QByteArray("\xff\xff", 2) + QByteArray(32767, 'x') }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceHostileTest, TextOutsideAnyElementClosesTheConnection)
{
    auto good = signedIn("alice01", "secret1");
    WireClient bad(fixture.server->port());
    // No stream header at all, just text, so the connection must be closed.
    bad.send("hello there");
    EXPECT_TRUE(bad.waitClosed());
    expectAlive(*good);
}

TEST_F(ServiceHostileTest, BrokenXmlInsideAStanzaIsAnsweredAndTheStreamGoesOn)
{
    auto c = signedIn("alice01", "secret1");
    // The iq holds an element that is never closed; the answer must be a 400 error and the same
    // stream must keep working.
    c->send(
        "<iq id=\"BRKBRKBRKBRKBRKBRKB\" type=\"get\"><query xmlns=\"qelu:contact\"><method>x</method></query>"
        "<unclosed></iq>");
    const auto answer = c->packetWith("type=\"error\"");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("code=\"400\""), std::string::npos);
    expectAlive(*c);
}

TEST_F(ServiceHostileTest, DocumentTypeDeclarationsAreRefused)
{
    auto c = signedIn("alice01", "secret1");
    // A document type declaration with an entity inside a stanza; any error answer passes, and the
    // session must still answer afterwards.
    c->send("<iq id=\"DTDDTDDTDDTDDTDDTDD\" type=\"get\"><!DOCTYPE lol [<!ENTITY a \"aaaa\">]>"
            "<query xmlns=\"qelu:contact\"><method>&a;</method></query></iq>");
    const auto answer = c->packetWith("type=\"error\"");
    ASSERT_TRUE(answer.has_value());
    expectAlive(*c);
}

TEST_F(ServiceHostileTest, DeeplyNestedStanzaIsRefused)
{
    auto c = signedIn("alice01", "secret1");
    // 5000 nested group elements inside a favorites import; the answer must be an error, and no
    // group may be stored for Alice.
    std::string deep
        = "<iq id=\"DEEPDEEPDEEPDEEPDEE\" type=\"set\"><query xmlns=\"qelu:favor\"><set type=\"import\">";
    for (int i = 0; i < 5000; ++i) {
        deep += "<group name=\"g\">";
    }
    for (int i = 0; i < 5000; ++i) {
        deep += "</group>";
    }
    deep += "</set></query></iq>";
    c->send(deep);
    ASSERT_TRUE(c->packetWith("type=\"error\"").has_value());
    expectAlive(*c);
    EXPECT_TRUE(fixture.storage->favorites(alice.id).groups.isEmpty());
}

TEST_F(ServiceHostileTest, BadBase64IsRefusedAndStoresNothing)
{
    auto c = signedIn("alice01", "secret1");
    // "!!!!" and "%%%%" are not base64, so the single add must get a 400 error.
    c->send(contactRequest("B64B64B64B64B64B64B", "set", "addContactItem;!!!!,%%%%"));
    const auto answer = c->packetWith("B64B64B64B64B64B64B");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("code=\"400\""), std::string::npos) << *answer;
    // The batch form reports per item: the one undecodable item gives success=0,fail=1, and no
    // contact is stored by either request.
    c->send("<iq " + kFrom
        + " id=\"BATBATBATBATBATBATB\" type=\"set\"><query xmlns=\"qelu:contact\">"
          "<method>addContacts</method><item>@@@,###</item></query></iq>");
    const auto batch = c->packetWith("BATBATBATBATBATBATB");
    ASSERT_TRUE(batch.has_value());
    EXPECT_NE(batch->find("success=0,fail=1"), std::string::npos) << *batch;
    EXPECT_EQ(fixture.storage->contactCount(alice.id), 0);
}

class ServiceLimitTest : public ServiceHostileTest {
protected:
    // Limits the tests below rely on: 64 KiB per packet, 32 KiB per unfinished stanza, 1 s idle
    // time-out and 2 s to sign in.
    ServiceLimitTest()
        : ServiceHostileTest([](ServiceSettings& s) {
            s.maxPacketBytes = 64 * 1024;
            s.maxStanzaBytes = 32 * 1024;
            s.idleTimeoutSeconds = 1;
            s.signInTimeoutSeconds = 2;
        })
    {
    }
};

TEST_F(ServiceLimitTest, PacketAboveTheLimitClosesTheConnection)
{
    auto good = signedIn("alice01", "secret1");
    auto big = signedIn("bobby02", "bobpass");
    // A method body of 100 KiB is above the 64 KiB packet limit, so only this connection is
    // closed.
    big->send("<iq id=\"BIGBIGBIGBIGBIGBIGB\" type=\"get\"><query xmlns=\"qelu:contact\"><method>"
        + std::string(100 * 1024, 'A') + "</method></query></iq>");
    EXPECT_TRUE(big->waitClosed());
    expectAlive(*good);
}

TEST_F(ServiceLimitTest, StanzaAboveTheLimitBeforeCompressionClosesTheConnection)
{
    WireClient raw(fixture.server->port());
    // Stays uncompressed; 40 KiB of a stanza that is never finished is above the 32 KiB stanza
    // limit.
    raw.send("<stream:stream to=\"qelu.local\">");
    ASSERT_TRUE(raw.packetWith("<stream:stream"));
    raw.send("<iq id=\"x\" type=\"get\"><query xmlns=\"x\">" + std::string(40 * 1024, 'A'));
    EXPECT_TRUE(raw.waitClosed());
}

TEST_F(ServiceLimitTest, IdleClientIsDropped)
{
    auto c = signedIn("alice01", "secret1");
    // Four seconds is ample past the 1 s idle time-out.
    EXPECT_TRUE(c->waitClosed(4000));
}

TEST_F(ServiceLimitTest, KeepAlivesHoldAnIdleSession)
{
    auto c = signedIn("alice01", "secret1");
    // Six keep-alives with 400 ms pauses span about 2.4 s, more than twice the idle time-out, yet
    // the session must stay connected.
    for (int i = 0; i < 6; ++i) {
        c->sendKeepAlive();
        // A predicate that never holds makes waitFor a plain 400 ms pause.
        waitFor([] { return false; }, 400);
    }
    EXPECT_TRUE(c->isConnected());
}

TEST_F(ServiceLimitTest, SlowClientThatNeverFinishesAStanzaIsDropped)
{
    auto c = signedIn("alice01", "secret1");
    const std::string partial = "<iq id=\"SLOWSLOWSLOWSLOWSLO\" type=\"get\"><query xmlns=\"qelu:contact\">";
    // Each byte in a packet of its own, never completing the stanza.
    bool closed = false;
    // Sends one byte per packet and waits up to 250 ms after each; the connection must close
    // either during the loop or within 3 s after it.
    for (std::size_t i = 0; i < partial.size() && !closed; ++i) {
        c->send(partial.substr(i, 1));
        closed = c->waitClosed(250);
    }
    EXPECT_TRUE(closed || c->waitClosed(3000));
}

TEST_F(ServiceLimitTest, ConnectionThatNeverSignsInIsDropped)
{
    WireClient raw(fixture.server->port());
    ASSERT_TRUE(raw.openCompressedStream());
    bool closed = false;
    // Up to twelve keep-alives 400 ms apart span 4.8 s, beyond the 2 s sign-in limit; keep-alives
    // alone must not keep an unsigned connection open.
    for (int i = 0; i < 12 && !closed; ++i) {
        raw.sendKeepAlive();
        closed = raw.waitClosed(400);
    }
    EXPECT_TRUE(closed);
}

TEST_F(ServiceHostileTest, SessionWaitingForItsPasswordCheckIsNotReadFurther)
{
    auto good = signedIn("alice01", "secret1");
    // Until release() is called, the sign-in sent below gets no answer.
    PasswordCheckBlocker blocker(*fixture.server);
    WireClient c(fixture.server->port());
    c.send("<stream:stream to=\"qelu.local\">");
    ASSERT_TRUE(c.packetWith("<stream:stream"));
    c.send("<iq id=\"WAITWAITWAITWAITWAI\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>alice01"
           "</username><password>wrong</password><resource>x</resource></query></iq>");
    // 48 MiB of chat messages behind the sign-in, before it is answered.
    const std::string message = "<message><body>" + std::string(64 * 1024, 'm') + "</body></message>";
    // 48 MiB made of 64 KiB messages, about 768 of them, sent after the sign-in that is held up.
    constexpr qint64 kPushed = 48LL * 1024 * 1024;
    std::string burst;
    while (static_cast<qint64>(burst.size()) < kPushed) {
        burst += message;
    }
    c.sendRaw(QByteArray::fromStdString(burst));
    burst.clear();
    // The service takes no more than a socket's worth: most of it stays with the sender.
    waitFor([&] { return c.pendingBytes() == 0; }, 3000);
    EXPECT_GT(c.pendingBytes(), kPushed / 2);
    expectAlive(*good);
    blocker.release();
    const auto answer = c.packetWith("WAITWAITWAITWAITWAI", 20000);
    ASSERT_TRUE(answer.has_value());
    // Once released, the wrong password gets a 401 error.
    EXPECT_NE(answer->find("code=\"401\""), std::string::npos);
}

// A reconnect storm beyond what the password checks can take: past the bound of waiting
// sign-ins a new connection is refused at once instead of hanging, and once the checks have
// caught up connections are taken again.
TEST(ServiceSignInStormTest, PastTheBoundOfWaitingSignInsNewConnectionsAreRefusedAtOnce)
{
    // The bound is three waiting sign-ins; the three clients below fill it while the blocker holds
    // their checks.
    ServiceFixture fixture([](ServiceSettings& s) { s.maxWaitingSignIns = 3; });
    fixture.addAccount(QStringLiteral("alice01"), QStringLiteral("secret1"));
    PasswordCheckBlocker blocker(*fixture.server);
    std::vector<std::unique_ptr<WireClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_unique<WireClient>(fixture.server->port());
        ASSERT_TRUE(c->openCompressedStream());
        c->send(
            "<iq id=\"WAITWAITWAITWAITWAI\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>alice01"
            "</username><password>secret1</password><resource>r"
            + std::to_string(i) + "</resource></query></iq>");
        waiting.push_back(std::move(c));
    }
    // Waits until the server counts all three as waiting before the fourth connection is tried.
    ASSERT_TRUE(waitFor([&] { return fixture.server->waitingSignIns() == 3; }))
        << fixture.server->waitingSignIns();
    // This client sends nothing, so a close within 5 s can only come from the server refusing it.
    WireClient refused(fixture.server->port());
    EXPECT_TRUE(refused.waitClosed(5000)) << "a connection past the bound was left hanging";
    blocker.release();
    for (auto& c : waiting) {
        const auto answer = c->packetWith("WAITWAITWAITWAITWAI", 20000);
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(answer->find("type=\"result\""), std::string::npos) << *answer;
    }
    // After the three are answered the count drops back to zero, and a fresh connection can open a
    // stream and sign in again.
    EXPECT_TRUE(waitFor([&] { return fixture.server->waitingSignIns() == 0; }));
    WireClient later(fixture.server->port());
    ASSERT_TRUE(later.openCompressedStream());
    EXPECT_TRUE(later.signIn("alice01", "secret1").has_value());
}

TEST_F(ServiceHostileTest, ElementWithTooManyAttributesClosesTheConnection)
{
    auto good = signedIn("alice01", "secret1");
    // Builds an iq carrying n extra attributes: 40 are answered normally, while 5000 close the
    // connection.
    auto withAttributes = [](int n) {
        std::string tag = "<iq id=\"ATTRATTRATTRATTRATT\" type=\"get\"";
        for (int i = 0; i < n; ++i) {
            tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        }
        return tag + "><query xmlns=\"jabber:iq:roster\"/></iq>";
    };
    auto fine = signedIn("bobby02", "bobpass");
    fine->send(withAttributes(40));
    EXPECT_TRUE(fine->packetWith("ATTRATTRATTRATTRATT").has_value());

    WireClient bad(fixture.server->port());
    ASSERT_TRUE(bad.openCompressedStream());
    bad.send(withAttributes(5000));
    EXPECT_TRUE(bad.waitClosed());
    // After the close, no answer with this id may arrive within 100 ms.
    EXPECT_FALSE(bad.packetWith("ATTRATTRATTRATTRATT", 100).has_value());
    expectAlive(*good);
}

TEST_F(ServiceHostileTest, ManyHalfBrokenClientsDoNotHoldUpOthers)
{
    auto good = signedIn("alice01", "secret1");
    std::vector<std::unique_ptr<WireClient>> bad;
    for (int i = 0; i < 30; ++i) {
        bad.push_back(std::make_unique<WireClient>(fixture.server->port()));
        // Each client sends a stream opening and a compression request, then 3 to 206 bytes of one
        // value between 0x80 and 0x9d.
        bad.back()->sendRaw(
            QByteArray("<stream:stream><compress xmlns='http://jabber.org/protocol/compress'/>")
            + QByteArray(i * 7 + 3, static_cast<char>(0x80 + i)));
    }
    // They wait for chunks that never come (until their time-outs); the others are served.
    expectAlive(*good);
    // None of the thirty half-broken clients may count as signed in; only the good session does.
    EXPECT_EQ(fixture.server->signedInCount(), 1);
}

} // namespace
