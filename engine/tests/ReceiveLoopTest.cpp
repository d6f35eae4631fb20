// The receive loop: how received text is cut into stanzas and stream signals, what is left
// unconsumed, and what the iq, message and presence readers make of each stanza.
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using qelu::test::event;
using qelu::test::nullEvent;
using qelu::test::RecordedError;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;
using qelu::test::Value;

// When a row gives kAll, expectReceived compares against the input's size.
constexpr int kAll = -1; // the whole input is consumed
const Value kNull = std::nullopt;

// The stanza's id attribute is recorded under the key SessionID. A kNull value means the reader
// gave that key a null value.
RecordedEvent iq(Value to, Value from, Value id, Value type, Value body)
{
    return event(
        "IMIQ", { { "to", to }, { "from", from }, { "SessionID", id }, { "type", type }, { "body", body } });
}

RecordedEvent message(Value from, Value body)
{
    return event("IMMessage", { { "from", from }, { "body", body } });
}

RecordedEvent presence(Value to, Value from, Value type, Value status, Value priority, Value show)
{
    return event("IMPresence",
        { { "to", to }, { "from", from }, { "type", type }, { "status", status }, { "priority", priority },
            { "show", show } });
}

// consumed is the count the receive call must return. errors defaults to empty, so rows that
// expect no error may omit it.
struct ReceiveRow {
    const char* name;
    std::string input;
    int consumed; // kAll for the whole input
    std::vector<RecordedEvent> events;
    std::vector<RecordedError> errors = {};
};

// The host is installed once and cleared before each row, so each row's events and errors are
// compared on their own.
void expectReceived(const std::vector<ReceiveRow>& rows)
{
    RecordingHost& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        const int consumed = host.receive(row.input);
        EXPECT_EQ(consumed, row.consumed == kAll ? static_cast<int>(row.input.size()) : row.consumed);
        EXPECT_EQ(host.events, row.events);
        EXPECT_EQ(host.errors, row.errors);
    }
}

// The blank and trailing newline are part of this prefix, and the first row expects exactly its
// size to be consumed. Blanks after a complete stanza go with it, while the half third stanza
// stays.
const std::string kFirstTwo = "<iq type=\"result\" id=\"a\"/> <iq type=\"result\" id=\"b\"><x/></iq>\n";

TEST(ReceiveLoopTest, CutsCompleteStanzasAndLeavesTheRest)
{
    // In BlanksBeforeIncompleteCount the three leading blanks are consumed and "<iq" is left. In
    // SlashInsideQuotes the cut ends at the first "/>", 11 bytes in, and leaves id with no closing
    // quote, so every attribute is null. In FirstEndTagEnds the stanza is 11 + 4 + 5 = 20 bytes.
    // StanzaAfterUnknown stops after the first stanza's 26 bytes.
    expectReceived({
        { "TwoCompleteAndHalfAThird", kFirstTwo + "<iq type=\"result\" id=\"c\"><x/",
            static_cast<int>(kFirstTwo.size()),
            { iq(kNull, kNull, "a", "result", kNull), iq(kNull, kNull, "b", "result", "<x/>") } },
        { "Empty", "", 0, {} },
        { "OnlyBlanks", " \r\n", kAll, {} },
        { "BlanksBeforeIncompleteCount", "\r\n <iq", 3, {} },
        { "TabIsNotSkipped", "\t<iq type=\"result\"/>", 0, {} },
        { "StartTagWithoutEnd", "<iq type=\"result\" id=\"a\">", 0, {} },
        { "TruncatedInsideAttribute", "<iq type=\"res", 0, {} },
        { "TruncatedEndTag", "<iq type=\"result\"><x/></i", 0, {} },
        { "EndTagOfAnotherElementDoesNotClose", "<message from=\"a\"></iq>", 0, {} },
        // The first "/>" ends the stanza when no ">" comes before it, quotes or not.
        { "SlashInsideQuotesEndsTheStanza", "<iq id=\"a/>b\" type=\"result\"></iq>", 11,
            { iq(kNull, kNull, kNull, kNull, kNull) } },
        { "GreaterThanBeforeSlashMeansNotSelfClosing", "<iq type=\"result\" id=\"a\"><x/></iq>", kAll,
            { iq(kNull, kNull, "a", "result", "<x/>") } },
        { "FirstEndTagEndsNestedStanza", "<iq id=\"a\"><iq></iq></iq>", 20,
            { iq(kNull, kNull, "a", kNull, "<iq>") } },
        { "LongerElementNameStillCutAsIq", "<iqx type=\"result\"/>", kAll,
            { iq(kNull, kNull, kNull, "result", kNull) } },
        { "UnknownFrontBlocksTheRest", "<stream:features/><iq type=\"result\" id=\"a\"/>", 0, {} },
        { "XmlDeclarationAloneBlocks", "<?xml version=\"1.0\"?>", 0, {} },
        { "StanzaAfterUnknownElementIsNotRead", "<iq type=\"result\" id=\"a\"/><foo/><iq type=\"result\"/>",
            26, { iq(kNull, kNull, "a", "result", kNull) } },
        { "MessagePresenceAndIqInOneText",
            "<message from=\"m\"><body>b</body></message>\n<presence from=\"p\"/>  <iq type=\"set\"/>", kAll,
            { message("m", "b"), presence(kNull, "p", kNull, kNull, kNull, kNull),
                iq(kNull, kNull, kNull, "set", kNull) } },
    });
}

TEST(ReceiveLoopTest, RaisesStreamSignalsWithNullTables)
{
    const std::string header
        = "<?xml version=\"1.0\"?><stream:stream from=\"d\" id=\"s\" xmlns=\"jabber:client\">";
    const std::string noise = "<foo/><stream:stream id=\"s\">";
    // ConflictAfterHeaderDropsAll expects IMConflict to be raised before IMStreamBegin, even
    // though the header comes first in the text. In TextBeforeHeaderIsDropped the consumed count
    // is the noise's size, so the unknown element and the header go together and "rest" is left.
    expectReceived({
        { "DeclarationAndHeaderLeaveFeatures", header + "<stream:features><bind/></stream:features>",
            static_cast<int>(header.size()), { nullEvent("IMStreamBegin") } },
        { "HeaderWaitingForItsEnd", "<stream:stream to=\"x\"", 0, {} },
        { "HeaderThenStanza", "<stream:stream id=\"s\"><iq type=\"result\" id=\"q\"/>", kAll,
            { nullEvent("IMStreamBegin"), iq(kNull, kNull, "q", "result", kNull) } },
        // Whatever unknown text stands before a header goes with it.
        { "TextBeforeHeaderIsDropped", noise + "rest", static_cast<int>(noise.size()),
            { nullEvent("IMStreamBegin") } },
        { "ConflictAfterHeaderDropsAll",
            "<stream:stream id=\"s\"><stream:error><conflict xmlns=\"urn:ietf:params:xml:ns:xmpp-streams\"/>"
            "</stream:error>",
            kAll, { nullEvent("IMConflict"), nullEvent("IMStreamBegin") } },
        { "ConflictWithoutGreaterThan", "<stream:stream><conflict", kAll, { nullEvent("IMConflict") } },
        { "ConflictBeforeHeaderKeepsWhatFollows",
            "<conflict/><stream:stream id=\"s\"><iq type=\"result\" id=\"a\"/>", kAll,
            { nullEvent("IMConflict"), nullEvent("IMStreamBegin"), iq(kNull, kNull, "a", "result", kNull) } },
        { "StreamErrorWithoutHeaderBlocks", "<stream:error><conflict/></stream:error></stream:stream>", 0,
            {} },
        { "StreamEndConsumesEverything", "</stream:stream><iq type=\"result\" id=\"a\"/>", kAll,
            { nullEvent("IMStreamEnd") } },
        { "StreamEndReadsOnAfterASecondEndTag",
            "</stream:stream>x</stream:stream><iq type=\"result\" id=\"a\"/>", kAll,
            { nullEvent("IMStreamEnd"), iq(kNull, kNull, "a", "result", kNull) } },
        { "StreamEndAfterBlanks", "\n </stream:stream>", kAll, { nullEvent("IMStreamEnd") } },
        { "IncompleteStreamEnd", "</stream:stream", 0, {} },
        { "Compressed", "<compressed xmlns=\"http://jabber.org/protocol/compress\"/>", kAll,
            { nullEvent("Compressed") } },
        // A header anywhere in the text is looked for before the compressed element.
        { "HeaderAnywhereComesBeforeCompressed",
            "<compressed xmlns=\"http://jabber.org/protocol/compress\"/><stream:stream id=\"s\">", kAll,
            { nullEvent("IMStreamBegin") } },
        { "CompressedThenStanza",
            "<compressed xmlns=\"http://jabber.org/protocol/compress\"/><iq type=\"set\"/>", kAll,
            { nullEvent("Compressed"), iq(kNull, kNull, kNull, "set", kNull) } },
        // Without its own "/>", the compressed element reaches to the next one anywhere.
        { "CompressedCutAtALaterSlash", "<compressed xmlns=\"x\"><iq type=\"result\" id=\"a\"/>", kAll,
            { nullEvent("Compressed") } },
        { "CompressedWithoutSlash", "<compressed xmlns=\"x\">", 0, {} },
    });
}

TEST(ReceiveLoopTest, ReadsIqAttributesByFirstMatchOverTheWholeStanza)
{
    // One mebibyte of 'x' checks that attribute values and bodies are not cut to any fixed size.
    const std::string huge(1 << 20, 'x');
    // IdFoundInsideJid records SessionID "j" because id=" first matches inside jid=". In
    // MissingOpeningQuote, type=result has no quote and reads as null, while id is still found. An
    // error answer with no matching request gives no event, only error (3, 0), and an unknown
    // namespace gives neither.
    expectReceived({
        { "ResultWithoutQuery", "<iq to=\"t\" from=\"f\" id=\"x\" type=\"result\"><bind>b</bind></iq>", kAll,
            { iq("t", "f", "x", "result", "<bind>b</bind>") } },
        { "IdFoundInsideJid", "<iq type=\"result\"><item jid=\"j\" id=\"i\"/></iq>", kAll,
            { iq(kNull, kNull, "j", "result", "<item jid=\"j\" id=\"i\"/>") } },
        { "SingleQuotedAttributesAreAbsent", "<iq type='result' id='a'></iq>", kAll,
            { iq(kNull, kNull, kNull, kNull, "") } },
        { "EmptyAttributeValues", "<iq to=\"\" type=\"\" id=\"\"/>", kAll, { iq("", kNull, "", "", kNull) } },
        { "MissingClosingQuote", "<iq type=\"result\" id=\"abc></iq>", kAll,
            { iq(kNull, kNull, kNull, "result", "") } },
        { "MissingOpeningQuote", "<iq type=result id=\"a\"/>", kAll,
            { iq(kNull, kNull, "a", kNull, kNull) } },
        { "ZeroBytesKept", "<iq type=\"result\" id=\"a\0b\"><x>\0</x></iq>"s, kAll,
            { iq(kNull, kNull, "a\0b"s, "result", "<x>\0</x>"s) } },
        { "HugeAttributeValue", "<iq to=\"" + huge + "\" type=\"result\"/>", kAll,
            { iq(huge, kNull, kNull, "result", kNull) } },
        { "HugeBody", "<iq type=\"result\" id=\"a\">" + huge + "</iq>", kAll,
            { iq(kNull, kNull, "a", "result", huge) } },
        { "SingleQuotedQueryIsNoQuery", "<iq type=\"result\" id=\"a\"><query xmlns='jabber:iq:auth'/></iq>",
            kAll, { iq(kNull, kNull, "a", "result", "<query xmlns='jabber:iq:auth'/>") } },
        { "UnknownNamespaceIsDropped",
            "<iq type=\"result\" id=\"a\"><query xmlns=\"x:none\"><a/></query></iq>", kAll, {} },
        { "NamespaceWithoutClosingQuoteIsDropped",
            "<iq type=\"result\" id=\"a\"><query xmlns=\"jabber:iq:auth></query></iq>", kAll, {} },
        { "ErrorWithoutPendingRequest", "<iq type=\"error\" id=\"a\"><error code=\"404\"/></iq>", kAll, {},
            { { 3, 0 } } },
    });
}

TEST(ReceiveLoopTest, ReadsMessagesAndVersionNotices)
{
    // A jabber:x:obb element turns a message into IMVersionUpdate carrying the url, with null body
    // and url when they are missing. A message holding a query raises nothing, and an error
    // message reports (2, 0) instead of an event.
    expectReceived({
        { "Chat", "<message from=\"a@b/r\" to=\"me\" type=\"chat\" id=\"m1\"><body>hi</body></message>", kAll,
            { message("a@b/r", "hi") } },
        { "OutOfBandUrlIsAVersionNotice",
            "<message from=\"svc\"><body>new version</body><x "
            "xmlns=\"jabber:x:obb\"><url>http://u/q.exe</url>"
            "</x></message>",
            kAll,
            { event("IMVersionUpdate",
                { { "from", "svc" }, { "body", "new version" }, { "url", "http://u/q.exe" } }) } },
        { "OutOfBandWithoutUrl", "<message from=\"svc\"><x xmlns=\"jabber:x:obb\"/></message>", kAll,
            { event("IMVersionUpdate", { { "from", "svc" }, { "body", kNull }, { "url", kNull } }) } },
        { "NoBody", "<message from=\"a\"><subject>s</subject></message>", kAll, { message("a", kNull) } },
        { "SelfClosing", "<message from=\"a\"/>", kAll, { message("a", kNull) } },
        { "FirstBodyWins", "<message from=\"a\"><body>x</body><body>y</body></message>", kAll,
            { message("a", "x") } },
        { "ZeroByteInBody", "<message><body>a\0b</body></message>"s, kAll, { message(kNull, "a\0b"s) } },
        { "QueryIsIgnored", "<message from=\"a\"><query xmlns=\"qelu:rc\"><x/></query></message>", kAll, {} },
        { "Error", "<message type=\"error\" from=\"a\"><error code=\"503\"/></message>", kAll, {},
            { { 2, 0 } } },
    });
}

TEST(ReceiveLoopTest, ReadsPresenceWithMissingPartsAsNull)
{
    // Each missing child element gives a null value, and an empty one gives "". A caps element is
    // not taken as a query, but a real query drops the whole presence.
    expectReceived({
        { "Full",
            "<presence from=\"a\" to=\"b\" type=\"unavailable\"><status>s</status><priority>1</priority>"
            "<show>away</show></presence>",
            kAll, { presence("b", "a", "unavailable", "s", "1", "away") } },
        { "WithoutStatus", "<presence from=\"a\"><show>dnd</show></presence>", kAll,
            { presence(kNull, "a", kNull, kNull, kNull, "dnd") } },
        { "EmptyStatus", "<presence><status></status></presence>", kAll,
            { presence(kNull, kNull, kNull, "", kNull, kNull) } },
        { "SelfClosing", "<presence from=\"a\" type=\"unavailable\"/>", kAll,
            { presence(kNull, "a", "unavailable", kNull, kNull, kNull) } },
        { "CapsElementIsNoQuery",
            "<presence from=\"a\"><c xmlns=\"http://jabber.org/protocol/caps\" node=\"n\" "
            "ver=\"v\"/></presence>",
            kAll, { presence(kNull, "a", kNull, kNull, kNull, kNull) } },
        { "QueryIsIgnored", "<presence from=\"a\"><query xmlns=\"jabber:iq:roster\"/></presence>", kAll, {} },
    });
}

// An answer's id renames a message too; a presence is never renamed.
TEST(ReceiveLoopTest, MessageIdIsLookedUpButPresenceIdIsNot)
{
    RecordingHost& host = RecordingHost::install();
    // The roster request is sent first so that its id can be read back from the one packet the
    // host saw sent.
    Qelu_IM_GetRoster();
    const std::string id = RecordingHost::idOf(host.onlySent());
    host.receive("<presence id=\"" + id + "\" from=\"a\"/>");
    host.receive("<message id=\"" + id + "\" from=\"a\"><body>b</body></message>");
    // The message carrying the request's id is raised as IMRostersGet with only from and body,
    // while the presence with the same id stays IMPresence.
    EXPECT_EQ(host.events,
        (std::vector<RecordedEvent> { presence(kNull, "a", kNull, kNull, kNull, kNull),
            event("IMRostersGet", { { "from", "a" }, { "body", "b" } }) }));
}

// A stanza split across two reads is read once the caller passes the rest again.
TEST(ReceiveLoopTest, UnconsumedRestCompletesWithTheNextRead)
{
    RecordingHost& host = RecordingHost::install();
    const std::string text = "<stream:stream id=\"s\"><message from=\"a\"><body>hello</body></message>";
    // Every cut point from 0 to the full length is tried, including the empty first read and the
    // complete one.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        host.clear();
        const int used = host.receive(text.substr(0, cut));
        ASSERT_GE(used, 0);
        ASSERT_LE(used, static_cast<int>(cut));
        const std::string rest = text.substr(static_cast<std::size_t>(used));
        // The second read gets everything the first left unconsumed. It must consume all of it,
        // and the two reads together must raise exactly the header and the message once each,
        // wherever the cut fell.
        EXPECT_EQ(host.receive(rest), static_cast<int>(rest.size()));
        EXPECT_EQ(
            host.events, (std::vector<RecordedEvent> { nullEvent("IMStreamBegin"), message("a", "hello") }));
    }
}

} // namespace
