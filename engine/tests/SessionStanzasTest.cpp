// The texts of the connection's life cycle: stream, compression, login, rosters, presence,
// chat, registration. Each row sends one request and compares the exact bytes sent and the
// event its answer is expected under.
#include "DeploymentConstants.h"
#include "ProtocolEngine.h"
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using qelu::ProtocolEngine;
using qelu::test::RecordingHost;

// The sent text with its request id (19 bytes) replaced by "ID".
std::string withIdPlaceholder(const std::string& text)
{
    // Five is the length of the leading " id=\"" pattern. The first match is taken, and each
    // expected text holds at most one id attribute.
    const auto start = text.find(" id=\"");
    if (start == std::string::npos) {
        // Texts with no id, such as the stream header or presence, are compared unchanged.
        return text;
    }
    std::string out = text;
    // The 19 characters replaced are the request id; the other tests check that width.
    out.replace(start + 5, 19, "ID");
    return out;
}

struct StanzaRow {
    const char* name;
    // Every row calls Qelu_SetServerDomain, with nullptr for nullopt. So each row's result depends
    // only on its own domain, never on the row before it.
    std::optional<std::string> domain; // set before the request; nullopt clears it
    std::function<void()> request;
    std::string expected; // with "ID" for the request id
    // When set, the sent text must carry an id that the engine now holds as pending under this
    // event name. When nullopt, the text must have no id at all.
    std::optional<std::string> pendingEvent; // nullopt: the request leaves nothing pending
};

// A typed null pointer, passed where a row tests a missing string argument.
const char* const kNull = nullptr;

// Login sends a mobilephone element only for exactly eleven characters that are all digits. Ten or
// twelve digits, or eleven with a letter, go out as username. Null and empty values are written as
// empty elements, and no value is escaped. A null name in ChangePassword switches to the auto
// form, while an empty one still sends the name.
const std::vector<StanzaRow> kSessionStanzas = {
    { "StreamHeader", std::nullopt, [] { Qelu_IM_Connect(); },
        std::string("<stream:stream to=\"") + qelu::deployment::kStreamHost
            + "\" xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\" sendlen=\"true\" "
              "readlen=\"true\" zpp=\"8192\">",
        std::nullopt },
    // The header's host is the deployment's, whatever domain the session uses.
    { "StreamHeaderIgnoresDomain", "other.example", [] { Qelu_IM_Connect(); },
        std::string("<stream:stream to=\"") + qelu::deployment::kStreamHost
            + "\" xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\" sendlen=\"true\" "
              "readlen=\"true\" zpp=\"8192\">",
        std::nullopt },
    { "StreamEnd", std::nullopt, [] { Qelu_IM_Logout(); }, "</stream:stream>", std::nullopt },
    { "CompressionRequest", std::nullopt, [] { Qelu_IM_SendCompressCmd(); },
        "<compress xmlns=\"http://jabber.org/protocol/compress\"><method>zlib</method></compress>",
        std::nullopt },
    { "LoginQuery", std::nullopt, [] { Qelu_IM_LoginQuery("alice"); },
        "<iq id=\"ID\" type=\"get\"><query xmlns=\"jabber:iq:auth\"><username>alice</username></query></iq>",
        "IMAuthGet" },
    { "LoginQueryNullName", std::nullopt, [] { Qelu_IM_LoginQuery(kNull); },
        "<iq id=\"ID\" type=\"get\"><query xmlns=\"jabber:iq:auth\"><username></username></query></iq>",
        "IMAuthGet" },
    { "LoginElevenDigitsIsMobile", std::nullopt, [] { Qelu_IM_Login("13800138000", "pw", "dg", "pc"); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><mobilephone>13800138000</mobilephone>"
        "<password>pw</password><digest>dg</digest><resource>pc</resource></query></iq>",
        "IMAuthSet" },
    { "LoginTenDigitsIsUserName", std::nullopt, [] { Qelu_IM_Login("1380013800", "pw", "dg", "pc"); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>1380013800</username>"
        "<password>pw</password><digest>dg</digest><resource>pc</resource></query></iq>",
        "IMAuthSet" },
    { "LoginTwelveDigitsIsUserName", std::nullopt, [] { Qelu_IM_Login("138001380001", "pw", "dg", "pc"); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>138001380001</username>"
        "<password>pw</password><digest>dg</digest><resource>pc</resource></query></iq>",
        "IMAuthSet" },
    { "LoginElevenWithLetterIsUserName", std::nullopt, [] { Qelu_IM_Login("1380013800a", "pw", "dg", "pc"); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>1380013800a</username>"
        "<password>pw</password><digest>dg</digest><resource>pc</resource></query></iq>",
        "IMAuthSet" },
    { "LoginEmptyAndNullValuesGiveEmptyElements", std::nullopt, [] { Qelu_IM_Login("bob", kNull, "", ""); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>bob</username>"
        "<password></password><digest></digest><resource></resource></query></iq>",
        "IMAuthSet" },
    { "LoginPassesSpecialCharactersUnescaped", std::nullopt, [] { Qelu_IM_Login("a&b", "<\">", "d", "r"); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>a&b</username>"
        "<password><\"></password><digest>d</digest><resource>r</resource></query></iq>",
        "IMAuthSet" },
    { "RosterRequest", "qelu.example", [] { Qelu_IM_GetRoster(); },
        "<iq id=\"ID\" type=\"get\" ext=\"qelu\"><query xmlns=\"jabber:iq:roster\"></query></iq>",
        "IMRostersGet" },
    { "RosterSyncBeforeDomainUsesBarePrefix", std::nullopt, [] { Qelu_IM_RosterSync("alice"); },
        "<iq to=\"qeluroster.\" id=\"ID\" type=\"get\"><query "
        "xmlns=\"qelu:roster\"><username>alice</username>"
        "</query></iq>",
        "IMRosterSync" },
    { "RosterSyncAddressesComponent", "qelu.example", [] { Qelu_IM_RosterSync("alice"); },
        "<iq to=\"qeluroster.qelu.example\" id=\"ID\" type=\"get\"><query xmlns=\"qelu:roster\">"
        "<username>alice</username></query></iq>",
        "IMRosterSync" },
    { "PresenceAvailableWithCaps", std::nullopt,
        [] { Qelu_IM_ChangePresence(kNull, "s", "p", "sh", "n", "v"); },
        "<presence><c xmlns=\"http://jabber.org/protocol/caps\" node=\"n\" ver=\"v\"/><status>s</status>"
        "<priority>p</priority><show>sh</show></presence>",
        std::nullopt },
    { "PresenceUnavailableDropsEverything", std::nullopt,
        [] { Qelu_IM_ChangePresence("unavailable", "s", "p", "sh", "n", "v"); },
        "<presence type=\"unavailable\"></presence>", std::nullopt },
    { "PresenceEmptyVerWritesEmptyCapsNamespace", std::nullopt,
        [] { Qelu_IM_ChangePresence(kNull, "s", "p", "sh", "n", ""); },
        "<presence><c xmlns=\"\" node=\"n\" ver=\"\"/><status>s</status><priority>p</priority><show>sh</show>"
        "</presence>",
        std::nullopt },
    { "PresenceEmptyPartsAreLeftOut", std::nullopt,
        [] { Qelu_IM_ChangePresence("away", "", "", "", "", "v"); }, "<presence type=\"away\"></presence>",
        std::nullopt },
    // A missing value counts as given and is written as nothing.
    { "PresenceNullPartsGiveEmptyElements", std::nullopt,
        [] { Qelu_IM_ChangePresence(kNull, kNull, kNull, kNull, kNull, kNull); },
        "<presence><c xmlns=\"http://jabber.org/protocol/caps\" node=\"\" ver=\"\"/><status></status>"
        "<priority></priority><show></show></presence>",
        std::nullopt },
    { "PresenceTypeOtherThanUnavailableKeepsContent", std::nullopt,
        [] { Qelu_IM_ChangePresence("", "s", "", "", "", ""); },
        "<presence type=\"\"><status>s</status></presence>", std::nullopt },
    { "ChatMessage", "qelu.example", [] { Qelu_IM_SendMessage("bob@qelu.example", "hi <&>"); },
        "<message to=\"bob@qelu.example\" type=\"chat\"><body>hi <&></body></message>", std::nullopt },
    { "ChatMessageNullValues", std::nullopt, [] { Qelu_IM_SendMessage(kNull, kNull); },
        "<message type=\"chat\"><body></body></message>", std::nullopt },
    { "AutoRegisterBeforeDomainHasNoTo", std::nullopt, [] { Qelu_IM_AutoRegister(); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:register\"><auto>true</auto></query></iq>",
        "IMAutoRegister" },
    { "AutoRegister", "qelu.example", [] { Qelu_IM_AutoRegister(); },
        "<iq to=\"qelu.example\" id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:register\"><auto>true</auto>"
        "</query></iq>",
        "IMAutoRegister" },
    { "ChangePassword", "qelu.example", [] { Qelu_IM_ChangePassword("alice", "new"); },
        "<iq to=\"qelu.example\" id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:register\">"
        "<username>alice</username><password>new</password></query></iq>",
        "IMRegister" },
    { "ChangePasswordEmptyNameStillSendsName", "qelu.example", [] { Qelu_IM_ChangePassword("", kNull); },
        "<iq to=\"qelu.example\" id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:register\">"
        "<username></username><password></password></query></iq>",
        "IMRegister" },
    // Without a name the register query is the automatic form, under the password event.
    { "ChangePasswordNullNameSendsAutoForm", std::nullopt, [] { Qelu_IM_ChangePassword(kNull, "new"); },
        "<iq id=\"ID\" type=\"set\"><query xmlns=\"jabber:iq:register\"><auto>true</auto></query></iq>",
        "IMRegister" },
};

TEST(SessionStanzasTest, SendsEachRequestByteForByte)
{
    RecordingHost& host = RecordingHost::install();
    for (const StanzaRow& row : kSessionStanzas) {
        // Names the failing row, since all rows run inside this single test.
        SCOPED_TRACE(row.name);
        Qelu_SetServerDomain(row.domain ? row.domain->c_str() : nullptr);
        // Clearing per row lets onlySent see only this row's output.
        host.clear();
        // Answers never arrive here, so pending entries pile up across rows. Each row is therefore
        // checked against the count it started with, not against zero.
        const int pendingBefore = RecordingHost::pendingCount();
        row.request();
        const std::string sent = host.onlySent();
        EXPECT_EQ(withIdPlaceholder(sent), row.expected);
        if (row.pendingEvent) {
            const std::string id = RecordingHost::idOf(sent);
            EXPECT_EQ(RecordingHost::pendingCount(), pendingBefore + 1);
            // The event is compared as a byte view of the row's name, which is the form the
            // engine's pending lookup returns.
            EXPECT_EQ(ProtocolEngine::instance().pendingEvent(std::string_view(id)),
                qelu::ByteView(std::string_view(*row.pendingEvent)));
        } else {
            // A request that expects no answer carries no id and adds nothing to the pending set.
            EXPECT_EQ(sent.find(" id=\""), std::string::npos);
            EXPECT_EQ(RecordingHost::pendingCount(), pendingBefore);
        }
    }
}

TEST(SessionStanzasTest, SuccessiveRequestsCarryDifferentIds)
{
    RecordingHost& host = RecordingHost::install();
    // Two identical requests, so any difference between the texts can only come from their ids.
    Qelu_IM_GetRoster();
    Qelu_IM_GetRoster();
    ASSERT_EQ(host.sent.size(), 2u);
    const std::string first = RecordingHost::idOf(host.sent[0]);
    const std::string second = RecordingHost::idOf(host.sent[1]);
    EXPECT_EQ(first.size(), 19u);
    // Each request draws a fresh id, so two answers can be told apart.
    EXPECT_NE(first, second);
    // A count of exactly 2 expects install to start with nothing pending.
    EXPECT_EQ(RecordingHost::pendingCount(), 2);
}

} // namespace
