/*
 * GoogleTest suite for the engine binding. EngineLibrary is checked against the real engine, a
 * missing path and a partial library. TQeluInterface is checked through the order in which it
 * registers observers, recorded by a test library, and through its error-code texts. ServerList
 * merging of "{domain,host:port}" strings is tested with table-driven rows. The BindingSession
 * fixture connects the binding to a ScriptedPeer on loopback and drives compression, sign-in,
 * errors, server lists and UTF-8 conversion. TQeluInterface is reached through instance(), so each
 * test that sets a library path sets it just before instance(), clears it right after, and ends
 * with destroyInstance().
 */
#include "NetTestSupport.h"

#include "net/EngineLibrary.h"
#include "net/ServerList.h"
#include "net/TQeluInterface.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QRegularExpression>

#include <gtest/gtest.h>

#if !defined(QELU_PARTIAL_ENGINE) || !defined(QELU_RECORDING_ENGINE)
#error "QELU_PARTIAL_ENGINE and QELU_RECORDING_ENGINE name the test libraries"
#endif

namespace {

// load() with no argument uses the default library. An empty missingExports() means every name in
// exportNames() was resolved.
TEST(EngineLibraryTest, ResolvesEveryExportOfTheRealEngine)
{
    EngineLibrary library;
    ASSERT_TRUE(library.load()) << library.errorText().toStdString();
    EXPECT_TRUE(library.missingExports().isEmpty());
    // The count pins the export table, so adding or dropping a name makes this fail.
    EXPECT_EQ(EngineLibrary::exportNames().size(), 56); // the 55 and the release of Base64 results
    EXPECT_NE(library.entries().Qelu_Favor_GetFavoritesContent, nullptr);
    EXPECT_NE(library.entries().Qelu_Base64Free, nullptr);
}

TEST(EngineLibraryTest, MissingLibraryIsNamed)
{
    EngineLibrary library;
    // The error text has to name the path that was tried.
    EXPECT_FALSE(library.load(QStringLiteral("/nonexistent/libQeluDll.so")));
    EXPECT_TRUE(library.errorText().contains(QStringLiteral("/nonexistent/libQeluDll.so")));
    EXPECT_FALSE(library.isLoaded());
}

// The partial library exports only a couple of the names, Qelu_IM_Connect among them. Its entry
// still stays null, which shows that load() resolves nothing unless every export is present. The
// "Qelu_IM_Login, " check confirms that the missing names are joined with a comma and a space.
TEST(EngineLibraryTest, MissingExportsAreNamedAndNothingIsResolved)
{
    EngineLibrary library;
    EXPECT_FALSE(library.load(QStringLiteral(QELU_PARTIAL_ENGINE)));
    EXPECT_EQ(library.missingExports().size(), 54);
    EXPECT_FALSE(library.missingExports().contains(QStringLiteral("Qelu_IM_Connect")));
    EXPECT_TRUE(library.errorText().contains(QStringLiteral("Qelu_IM_Login, ")));
    EXPECT_TRUE(library.errorText().contains(QStringLiteral("Qelu_Base64Free")));
    EXPECT_EQ(library.entries().Qelu_IM_Connect, nullptr);
}

TEST(TQeluInterfaceTest, RegistersTheObserversInTableOrderThenErrorThenSend)
{
    QLibrary recorder(QStringLiteral(QELU_RECORDING_ENGINE));
    // The recorder is opened by the same path the binding will load, so calls() reads the log that
    // the binding's registrations wrote.
    const auto reset = reinterpret_cast<void (*)()>(recorder.resolve("RecordingEngine_Reset"));
    const auto calls = reinterpret_cast<const char* (*)()>(recorder.resolve("RecordingEngine_Calls"));
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(calls, nullptr);
    // The log is cleared before the binding loads, so only this load's registrations are compared.
    reset();
    // The path applies only to this instance() call. Clearing it afterwards sends later instance()
    // calls back to the default library.
    TQeluInterface::setLibraryPath(QStringLiteral(QELU_RECORDING_ENGINE));
    TQeluInterface* binding = TQeluInterface::instance();
    TQeluInterface::setLibraryPath(QString());
    ASSERT_TRUE(binding->isLoaded()) << binding->loadError().toStdString();
    // Each observer name is followed by a comma, including the last one. The error and send
    // observers come after the whole table.
    EXPECT_EQ(QString::fromLatin1(calls()),
        QStringLiteral(
            "Compressed,ServerList,IMPresence,IMMessage,IMVersionUpdate,GetFavoritesContent,"
            "SetFavoritesContent,IMStreamBegin,IMStreamEnd,IMRostersGet,IMRosterSync,IMAuthGet,"
            "IMAuthSet,IMRegister,IMAutoRegister,IMConflict,ContactGetAllBrief,ContactGetAllDetailed,"
            "ContactGetByID,ContactAdd,ContactUpdate,ContactDelete,AddContacts,DeleteContacts,"
            "GetContactPhoto,GetAllContactPhoto,FindTypeList,FindRssList,AddType,ModifyType,DeleteType,"
            "AddRssInfo,ModifyRss,DeleteRss,AddRecommendChannel,GetRecommendGroup,"
            "GetRecommendRssChannel,GetQeluUserVcard,SetQeluUserVcard,PushUserUpdated,"
            "PushContactDeleted,RCCommand,<error>,<send>,"));
    // Dropping the instance makes the next test's instance() load its library afresh.
    TQeluInterface::destroyInstance();
}

TEST(TQeluInterfaceTest, WithoutTheEngineNoWrapperCallsAnything)
{
    // The partial library lacks the error observer, so load fails. The wrappers below must then
    // return without calling the unresolved entries; the test passes as long as they do not crash.
    TQeluInterface::setLibraryPath(QStringLiteral(QELU_PARTIAL_ENGINE));
    TQeluInterface* binding = TQeluInterface::instance();
    TQeluInterface::setLibraryPath(QString());
    EXPECT_FALSE(binding->isLoaded());
    EXPECT_TRUE(binding->loadError().contains(QStringLiteral("Qelu_SetObserver_Error")));
    binding->login(QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("QeluPC"));
    binding->getFavorites();
    binding->addChannels({ { QStringLiteral("1"), QStringLiteral("n"), QStringLiteral("u") } });
    TQeluInterface::destroyInstance();
}

// A single merge case. value is the string passed to merge(), added is its expected return, and
// hosts renders each entry as host:port followed by "+" if untried or "-" if tried.
struct ServerListRow {
    const char* name;
    const char* value;
    int added;
    const char* hosts; // every host in order, comma-separated
};

class ServerListRows : public testing::TestWithParam<ServerListRow> { };

TEST_P(ServerListRows, MergesNewEndpoints)
{
    ServerList list;
    // Seeding makes main.host:5222 the first entry, which is listed as already tried.
    list.seed(QStringLiteral("qelu.local"), QStringLiteral("main.host"), 5222);
    EXPECT_EQ(list.merge(QString::fromUtf8(GetParam().value)), GetParam().added);
    QStringList hosts;
    for (const THostPair& pair : list.entries()) {
        hosts.append(pair.host + QLatin1Char(':') + QString::number(pair.port) + (pair.untried ? "+" : "-"));
    }
    EXPECT_EQ(hosts.join(QLatin1Char(',')), QString::fromUtf8(GetParam().hosts));
}

// The rows show that a duplicate means the same host and port, that text outside braces is
// ignored, and that unclosed entries or missing or non-numeric ports are skipped. Each test is
// named after the row's name field.
INSTANTIATE_TEST_SUITE_P(ServerListTest, ServerListRows,
    testing::Values(ServerListRow { "TwoNewHosts", "{d1,a.host:5222}{d2,b.host:5223}", 2,
                        "main.host:5222-,a.host:5222+,b.host:5223+" },
        ServerListRow { "SameAsTheBuiltInEntry", "{qelu.local,main.host:5222}", 0, "main.host:5222-" },
        ServerListRow { "SameHostOtherPort", "{d,main.host:6000}", 1, "main.host:5222-,main.host:6000+" },
        ServerListRow { "DuplicateInOneValue", "{d,a:1}{d,a:1}", 1, "main.host:5222-,a:1+" },
        ServerListRow { "TextAroundEntries", "x{d,a:1}y{d,b:2}z", 2, "main.host:5222-,a:1+,b:2+" },
        ServerListRow { "UnclosedEntry", "{d,a:1", 0, "main.host:5222-" },
        ServerListRow { "NoPort", "{d,a}{d,b:2}", 1, "main.host:5222-,b:2+" },
        ServerListRow { "PortNotANumber", "{d,a:x}", 0, "main.host:5222-" },
        ServerListRow { "Empty", "", 0, "main.host:5222-" }),
    [](const testing::TestParamInfo<ServerListRow>& info) { return info.param.name; });

// The second merge of the same list adds nothing. firstUntried() is the earliest merged entry, and
// it keeps its domain.
TEST(ServerListTest, ReceivingTheSameListAgainAddsNothing)
{
    ServerList list;
    list.seed(QStringLiteral("qelu.local"), QStringLiteral("main.host"), 5222);
    EXPECT_EQ(list.merge(QStringLiteral("{d1,a:1}{d2,b:2}")), 2);
    EXPECT_EQ(list.merge(QStringLiteral("{d1,a:1}{d2,b:2}")), 0);
    ASSERT_NE(list.firstUntried(), nullptr);
    EXPECT_EQ(list.firstUntried()->host, QStringLiteral("a"));
    EXPECT_EQ(list.firstUntried()->domain, QStringLiteral("d1"));
}

TEST(TQeluInterfaceTest, ErrorCodesBecomeTexts)
{
    // Only codes 2 and 7 to 10 have texts; the loop below checks that the others, 401 included,
    // give an empty string.
    EXPECT_EQ(TQeluInterface::errorText(2), QStringLiteral("登陆认证失败"));
    EXPECT_EQ(TQeluInterface::errorText(7), QStringLiteral("用户名或密码格式不正确"));
    EXPECT_EQ(TQeluInterface::errorText(8), QStringLiteral("服务器禁止个性注册"));
    EXPECT_EQ(TQeluInterface::errorText(9), QStringLiteral("该用户名已经存在，请另选用户名"));
    EXPECT_EQ(TQeluInterface::errorText(10), QStringLiteral("服务器禁止自动个性注册"));
    for (const int ignored : { 0, 1, 3, 4, 5, 6, 11, 12, 401 }) {
        EXPECT_TRUE(TQeluInterface::errorText(ignored).isEmpty()) << ignored;
    }
}

// The binding with the real engine, connected to a scripted service.
class BindingSession : public testing::Test {
protected:
    // The handlers are attached before Connect so that no early event is missed. The client opens
    // its stream once it is connected; clearRaw() then drops that opening so plainStanza() sees
    // only later writes, and the peer's stream header counts as the first stream begin.
    void SetUp() override
    {
        binding = TQeluInterface::instance();
        ASSERT_TRUE(binding->isLoaded()) << binding->loadError().toStdString();
        QObject::connect(binding, &TSocketBase::nextServerWanted, [this] { ++nextServer; });
        binding->OnIMStreamBegin = [this] { ++streamBegins; };
        binding->OnCompressed = [this] { ++compressed; };
        binding->OnIMAuthSet = [this](const QString& name) { authSet.append(name); };
        binding->OnError
            = [this](int code, const QString& text) { errors.append(QString::number(code) + text); };
        binding->OnIMMessage
            = [this](const QString& from, const QString& body) { messages.append(from + "|" + body); };
        binding->Connect(QStringLiteral("127.0.0.1"), peer.port(), ConnectionSettings());
        ASSERT_TRUE(peer.waitForClient());
        // "Connected" makes the binding open the stream.
        ASSERT_TRUE(waitUntil([&] { return peer.rawReceived().contains("<stream:stream"); }));
        EXPECT_TRUE(peer.rawReceived().endsWith("zpp=\"8192\">"));
        peer.clearRaw();
        peer.sendPacket("<?xml version=\"1.0\"?><stream:stream from=\"qelu.local\" id=\"s1\">");
        ASSERT_TRUE(waitUntil([&] { return streamBegins == 1; }));
    }
    void TearDown() override { TQeluInterface::destroyInstance(); }

    // The next stanza the client sends in plain mode (everything written so far).
    QByteArray plainStanza()
    {
        waitUntil([&] { return !peer.rawReceived().isEmpty(); });
        const QByteArray bytes = peer.rawReceived();
        peer.clearRaw();
        return bytes;
    }
    // The first id="..." attribute in the stanza, or empty if there is none.
    static QByteArray idOf(const QByteArray& stanza)
    {
        const auto match
            = QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).match(QString::fromUtf8(stanza));
        return match.captured(1).toUtf8();
    }

    // log is declared first, so it is set up before the peer and binding. TearDown runs before
    // members are destroyed, so the binding is torn down while logging still points at the
    // temporary root.
    TestLogRoot log;
    ScriptedPeer peer;
    TQeluInterface* binding = nullptr;
    int streamBegins = 0;
    int compressed = 0;
    int nextServer = 0;
    QStringList authSet;
    QStringList errors;
    QStringList messages;
};

// The compress request goes out unframed, and the peer answers in plain mode before switching both
// of its directions. From then on, packets are read with waitForPacket in the compressed framing.
// The login escapes &, < and ' in the XML, the auth result hands back the name as sent, and the
// log must not hold the escaped password.
TEST_F(BindingSession, SignsInOverACompressedStreamWithEscapedCredentials)
{
    binding->requestCompression();
    EXPECT_EQ(plainStanza(),
        QByteArray(
            "<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>"));
    peer.sendPacket("<compressed xmlns=\"http://jabber.org/protocol/compress\"/>");
    peer.startCompression();
    ASSERT_TRUE(waitUntil([&] { return compressed == 1; }));
    EXPECT_TRUE(binding->isCompressed());

    binding->openStream();
    QByteArray stanza;
    ASSERT_TRUE(peer.waitForPacket(stanza));
    EXPECT_TRUE(stanza.startsWith("<stream:stream to="));
    peer.sendPacket("<stream:stream from=\"qelu.local\" id=\"s2\">");
    ASSERT_TRUE(waitUntil([&] { return streamBegins == 2; }));

    binding->login(QStringLiteral("bob&co"), QStringLiteral("p<w'd"), QString(), QStringLiteral("QeluPC"));
    ASSERT_TRUE(peer.waitForPacket(stanza));
    EXPECT_TRUE(stanza.contains("<username>bob&amp;co</username>")) << stanza.constData();
    EXPECT_TRUE(
        stanza.contains("<password>p&lt;w&apos;d</password><digest></digest><resource>QeluPC</resource>"))
        << stanza.constData();
    peer.sendPacket("<iq type=\"result\" id=\"" + idOf(stanza)
        + "\"><query xmlns=\"jabber:iq:auth\"><username>bob&amp;co</username></query></iq>");
    ASSERT_TRUE(waitUntil([&] { return !authSet.isEmpty(); }));
    EXPECT_EQ(authSet, QStringList { QStringLiteral("bob&amp;co") });
    EXPECT_FALSE(log.logText().contains(QStringLiteral("p&lt;w")));
}

// The query is sent by calling the engine directly. The reply lists password and resource but no
// digest, so the repeated login carries the password and resource while its digest is empty, even
// though "dg" was given.
TEST_F(BindingSession, AuthGetRepeatsTheLoginLeavingOutWhatIsFalse)
{
    binding->login(
        QStringLiteral("bob"), QStringLiteral("secret"), QStringLiteral("dg"), QStringLiteral("QeluPC"));
    plainStanza();
    binding->engine().Qelu_IM_LoginQuery("bob");
    const QByteArray query = plainStanza();
    ASSERT_FALSE(idOf(query).isEmpty()) << query.constData();
    // digest "false", password and resource "true".
    peer.sendPacket("<iq type=\"result\" id=\"" + idOf(query)
        + "\"><query xmlns=\"jabber:iq:auth\"><username>bob</username><password/><resource/></query></iq>");
    const QByteArray again = plainStanza();
    EXPECT_TRUE(again.contains("<username>bob</username><password>secret</password><digest></digest>"
                               "<resource>QeluPC</resource>"))
        << again.constData();
}

TEST_F(BindingSession, EngineErrorsReachTheNoticeWithTheirText)
{
    binding->login(QStringLiteral("bob"), QStringLiteral("wrong"), QString(), QStringLiteral("QeluPC"));
    const QByteArray stanza = plainStanza();
    // An error stanza with code 2 reaches OnError, which gets the code and that code's text.
    peer.sendPacket("<iq type=\"error\" id=\"" + idOf(stanza) + "\"><error code=\"2\"/></iq>");
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList { QStringLiteral("2登陆认证失败") });
}

// Each arrival of the list asks for the next server. The second arrival leaves the entry count at
// 3 because its merge adds nothing new.
TEST_F(BindingSession, ServerListIsMergedAndAsksForTheNextServer)
{
    const QByteArray list = "<iq type=\"set\"><query xmlns=\"qelu:iq:serverlist\"> <onlineserverlist>"
                            "{qelu.local,127.0.0.1:5222}{d1,a.example:5222}{d2,b.example:5223}"
                            "</onlineserverlist></query></iq>";
    ConnectionSettings::current().serverHost = QStringLiteral("127.0.0.1");
    peer.sendPacket(list);
    ASSERT_TRUE(waitUntil([&] { return nextServer == 1; }));
    EXPECT_EQ(binding->serverList().entries().size(), 3);
    peer.sendPacket(list);
    ASSERT_TRUE(waitUntil([&] { return nextServer == 2; }));
    EXPECT_EQ(binding->serverList().entries().size(), 3);
}

// UTF-8 bytes from the peer arrive in the handler as QString text.
TEST_F(BindingSession, ReceivedTextIsConvertedFromUtf8)
{
    peer.sendPacket(
        QStringLiteral("<message from=\"系统\" type=\"chat\"><body>你好</body></message>").toUtf8());
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList { QStringLiteral("系统|你好") });
}

// An available presence carries its status text as UTF-8 and has no "unavailable". Passing false
// produces a stanza that contains it.
TEST_F(BindingSession, SentTextIsConvertedToUtf8)
{
    binding->presence(true, QStringLiteral("忙碌中"), QStringLiteral("1"), QStringLiteral("dnd"),
        QStringLiteral("PC-Windows"), QStringLiteral("0.3.2"));
    const QByteArray stanza = plainStanza();
    EXPECT_TRUE(stanza.contains(QStringLiteral("忙碌中").toUtf8())) << stanza.constData();
    EXPECT_FALSE(stanza.contains("unavailable"));
    binding->presence(false, QString(), QStringLiteral("1"), QString(), QString(), QString());
    EXPECT_TRUE(plainStanza().contains("unavailable"));
}

// The message after the unhandled presence still arrives, which shows the presence was consumed
// and the reader went on.
TEST_F(BindingSession, EventsWithoutASlotAreReleasedQuietly)
{
    // No window fills the contact slots here; the tables are still read and released.
    peer.sendPacket("<presence from=\"a@qelu.local\"><status>x</status></presence>");
    peer.sendPacket("<message from=\"s\"><body>after</body></message>");
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList { QStringLiteral("s|after") });
}

} // namespace
