// The readers of the connection's own namespaces: authentication, registration, the
// roster result and push, roster sync and the service pushes.
#include "DeploymentConstants.h"
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qelu::test::event;
using qelu::test::Pairs;
using qelu::test::RecordedError;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;
using qelu::test::Value;

// An absent value, expected for keys whose element or attribute is missing; it differs from an
// empty string, which the auth rows expect for an empty username element.
const Value kNull = std::nullopt;
// Every item of a roster result is expected with this region, whatever its jid holds; only the
// push reader derives a region from the jid.
const std::string kRegion = qelu::deployment::kRosterRegion;

// One scenario: an optional request sent first, the answer fed to the host, and the events and
// errors the host must hold afterwards.
struct AnswerRow {
    const char* name;
    std::function<void()> request; // empty: nothing is pending
    std::string answer; // "ID" stands for the request's id
    std::vector<RecordedEvent> events;
    // Defaults to empty, so rows that expect no error can end at their events.
    std::vector<RecordedError> errors = {};
};

// An iq answering the request with `type`, holding a query of `ns` around `content`.
std::string answer(const char* type, const char* ns, const std::string& content)
{
    // The iq always carries the id placeholder and the same full recipient address, which is why
    // the register events report that address as "to".
    return std::string("<iq type=\"") + type + "\" id=\"ID\" to=\"alice@qelu.example/pc\"><query xmlns=\""
        + ns + "\">" + content + "</query></iq>";
}

// Runs every row on one installed host; each row sends its own request, so an answer can only
// match the pending entry its own row created.
void expectAnswers(const std::vector<AnswerRow>& rows)
{
    RecordingHost& host = RecordingHost::install();
    for (const auto& row : rows) {
        // Failures inside the loop are labelled with the row's name, since all rows share one
        // test.
        SCOPED_TRACE(row.name);
        // The comparisons below rely on clear() leaving no events, errors or sent stanzas from the
        // previous row.
        host.clear();
        // Without a request the placeholder becomes "none", an id under which nothing was sent, so
        // such rows show how an answer without a pending entry is read.
        std::string id = "none";
        if (row.request) {
            row.request();
            // The request must have sent exactly one stanza; its id is what the answer has to
            // carry to match the pending entry.
            id = RecordingHost::idOf(host.onlySent());
        }
        std::string text = row.answer;
        // Only the first "ID" is replaced, and answer() always puts it in the id attribute ahead
        // of the content; for a sent id of "5", id="ID" becomes id="5". Rows written without a
        // placeholder pass unchanged.
        if (const auto at = text.find("ID"); at != std::string::npos) {
            text.replace(at, 2, id);
        }
        // A return equal to the full length means one call consumed the whole stanza.
        EXPECT_EQ(host.receive(text), static_cast<int>(text.size()));
        // Events are compared in order, each with its name and its pairs.
        EXPECT_EQ(host.events, row.events);
        EXPECT_EQ(host.errors, row.errors);
    }
}

// Sends the login query; the auth answer to it is raised as IMAuthGet.
const auto kLoginQuery = [] { Qelu_IM_LoginQuery("alice"); };
// Sends the full login with an empty third argument; the auth answer to it is raised as IMAuthSet
// with the mobile number and the name.
const auto kLogin = [] { Qelu_IM_Login("alice", "pw", "", "pc"); };

// The same auth answer is raised under the event of the request it answers. After a query,
// username is read as text into name, while password, digest and resource are "true" only when the
// element is present and empty, so <digest>d</digest> and an absent element both give "false".
// Result and set answers are read, get answers are not, and an answer holding only an unknown
// element records the pair {7, 1} and no event.
TEST(ConnectionReadersTest, AuthAnswersGoToThePendingLoginEvent)
{
    expectAnswers({
        { "QueryAnswerNamesWantedFields", kLoginQuery,
            answer("result", "jabber:iq:auth", "<username>alice</username><password/><resource/>"),
            { event("IMAuthGet",
                { { "name", "alice" }, { "password", "true" }, { "digest", "false" },
                    { "resource", "true" } }) } },
        { "FieldWithContentIsNotWanted", kLoginQuery,
            answer("result", "jabber:iq:auth", "<username></username><digest>d</digest>"),
            { event("IMAuthGet",
                { { "name", "" }, { "password", "false" }, { "digest", "false" },
                    { "resource", "false" } }) } },
        { "MobileAnswer", kLogin,
            answer("result", "jabber:iq:auth",
                "<mobilephone>13800138000</mobilephone><username>alice</username>"),
            { event("IMAuthSet", { { "mobilephone", "13800138000" }, { "name", "alice" } }) } },
        { "MobileWithoutUserName", kLogin, answer("result", "jabber:iq:auth", "<mobilephone>1</mobilephone>"),
            { event("IMAuthSet", { { "mobilephone", "1" }, { "name", kNull } }) } },
        { "SetKindIsReadToo", kLoginQuery, answer("set", "jabber:iq:auth", "<username>a</username>"),
            { event("IMAuthGet",
                { { "name", "a" }, { "password", "false" }, { "digest", "false" },
                    { "resource", "false" } }) } },
        { "GetKindIsIgnored", kLoginQuery, answer("get", "jabber:iq:auth", "<username>a</username>"), {} },
        // The reader has no event name of its own.
        { "WithoutPendingRequestReachesNoOne", {},
            answer("result", "jabber:iq:auth", "<username>a</username>"), {} },
        { "UnreadableAnswer", kLoginQuery, answer("result", "jabber:iq:auth", "<name>a</name>"), {},
            { { 7, 1 } } },
    });
}

// Register answers also take their event from the pending request: auto registration gives
// IMAutoRegister, a password change gives IMRegister. An answer without an id still raises
// IMAutoRegister, with all three values null, as it holds no username, no password and no to
// attribute. Only result answers are read; an error answer records the pair {3, 10} instead of an
// event.
TEST(ConnectionReadersTest, RegisterResultIsRaisedUnderThePendingEvent)
{
    // Both pending requests get the same content, so the two rows differ only in the event name
    // chosen.
    const std::string content = "<username>new</username><password>secret</password>";
    expectAnswers({
        { "AutoRegister", [] { Qelu_IM_AutoRegister(); }, answer("result", "jabber:iq:register", content),
            { event("IMAutoRegister",
                { { "name", "new" }, { "password", "secret" }, { "to", "alice@qelu.example/pc" } }) } },
        { "ChangePassword", [] { Qelu_IM_ChangePassword("alice", "secret"); },
            answer("result", "jabber:iq:register", content),
            { event("IMRegister",
                { { "name", "new" }, { "password", "secret" }, { "to", "alice@qelu.example/pc" } }) } },
        { "WithoutPendingRequest", {},
            "<iq type=\"result\"><query xmlns=\"jabber:iq:register\"><x/></query></iq>",
            { event("IMAutoRegister", { { "name", kNull }, { "password", kNull }, { "to", kNull } }) } },
        { "SetKindIsIgnored", [] { Qelu_IM_AutoRegister(); }, answer("set", "jabber:iq:register", content),
            {} },
        { "ErrorKindIsAnError", [] { Qelu_IM_AutoRegister(); },
            "<iq type=\"error\" id=\"ID\"><query xmlns=\"jabber:iq:register\"/><error code=\"403\"/></iq>",
            {}, { { 3, 10 } } },
    });
}

// Expected pairs of one roster result item in the order the reader raises them; SessionID is the
// jid attribute taken whole, and resource comes from the res attribute.
Pairs rosterItem(Value jid, Value resource, Value name, Value group, Value show, Value status)
{
    return { { "SessionID", jid }, { "region", kRegion }, { "resource", resource }, { "name", name },
        { "group", group }, { "show", show }, { "status", status } };
}

// Sends the roster request that the next test answers and that stays pending in the push test.
const auto kGetRoster = [] { Qelu_IM_GetRoster(); };

// A group element sets the group for every item after it until the next group, and items with no
// group before them raise nothing. An item may be self-closing, have an end tag or hold children;
// junk between items is skipped, and blanks at the start, after a group and at the end are
// accepted. A blank between an item and the next group, or an item without an end, is unreadable
// and records {7, 1} after any events already raised.
TEST(ConnectionReadersTest, RosterResultIsReadGroupByGroup)
{
    expectAnswers({
        { "GroupsWithSelfClosingAndClosedItems", kGetRoster,
            answer("result", "jabber:iq:roster",
                "\n <group name=\"Friends\"/><item jid=\"a\" name=\"Ann\" res=\"pc\" show=\"away\" "
                "status=\"busy\"/>"
                "<item jid=\"b\" name=\"Bob\"></item><group name=\"Work\"/>\n<item jid=\"c\"/>\r\n"),
            { event("IMRostersGet", rosterItem("a", "pc", "Ann", "Friends", "away", "busy")),
                event("IMRostersGet", rosterItem("b", kNull, "Bob", "Friends", kNull, kNull)),
                event("IMRostersGet", rosterItem("c", kNull, kNull, "Work", kNull, kNull)) } },
        // The group's name is the first name attribute of the rest, wherever it stands.
        { "GroupWithoutNameTakesTheItemsName", kGetRoster,
            answer("result", "jabber:iq:roster", "<group/><item jid=\"a\" name=\"Ann\"/>"),
            { event("IMRostersGet", rosterItem("a", kNull, "Ann", "Ann", kNull, kNull)) } },
        { "ItemsOutsideAnyGroupAreNotReported", kGetRoster,
            answer("result", "jabber:iq:roster", "<item jid=\"a\"/>"), {} },
        { "ItemBeforeTheFirstGroupNamesItAndIsLost", kGetRoster,
            answer("result", "jabber:iq:roster",
                "<item jid=\"z\" name=\"Zed\"/><group name=\"G\"/><item jid=\"a\"/>"),
            { event("IMRostersGet", rosterItem("a", kNull, kNull, "G", kNull, kNull)) } },
        { "ItemWithChildElementIsAClosedItem", kGetRoster,
            answer("result", "jabber:iq:roster", "<group name=\"G\"/><item jid=\"a\" name=\"A\"><x/></item>"),
            { event("IMRostersGet", rosterItem("a", kNull, "A", "G", kNull, kNull)) } },
        { "JunkBetweenItemsIsSkipped", kGetRoster,
            answer("result", "jabber:iq:roster", "<group name=\"G\"/><item jid=\"a\"/>junk<item jid=\"b\"/>"),
            { event("IMRostersGet", rosterItem("a", kNull, kNull, "G", kNull, kNull)),
                event("IMRostersGet", rosterItem("b", kNull, kNull, "G", kNull, kNull)) } },
        // A blank after the last item of a group is text without an item. The first item's
        // event has already removed the pending entry, so the plain reader code is reported.
        { "TextWithoutItemIsUnreadable", kGetRoster,
            answer("result", "jabber:iq:roster", "<group name=\"G\"/><item jid=\"a\"/>\n<group name=\"H\"/>"),
            { event("IMRostersGet", rosterItem("a", kNull, kNull, "G", kNull, kNull)) }, { { 7, 1 } } },
        { "ItemWithoutEndIsUnreadable", kGetRoster,
            answer("result", "jabber:iq:roster", "<group name=\"G\"/><item jid=\"a\">"), {}, { { 7, 1 } } },
        { "EmptyQuery", kGetRoster, "<iq type=\"result\" id=\"ID\"><query xmlns=\"jabber:iq:roster\"/></iq>",
            {} },
    });
}

// Expected pairs of one pushed item: the jid split into SessionID, region and resource, then the
// group, guid and luid children, each null when absent.
Pairs pushedItem(Value id, Value region, Value resource, Value group, Value guid, Value luid)
{
    return { { "SessionID", id }, { "region", region }, { "resource", resource }, { "group", group },
        { "guid", guid }, { "luid", luid } };
}

TEST(ConnectionReadersTest, RosterPushSplitsTheJid)
{
    expectAnswers({
        { "UserDomainAndResource", {},
            answer("set", "jabber:iq:roster",
                "<item jid=\"ann@qelu.example/pc\" "
                "subscription=\"both\"><group>Friends</group><guid>g1</guid>"
                "<luid>l1</luid></item>"),
            { event("IMRostersGet", pushedItem("ann", "qelu.example", "pc", "Friends", "g1", "l1")) } },
        { "UserAndDomain", {}, answer("set", "jabber:iq:roster", "<item jid=\"ann@qelu.example\"/>"),
            { event("IMRostersGet", pushedItem("ann", "qelu.example", kNull, kNull, kNull, kNull)) } },
        { "WithoutAtSign", {}, answer("set", "jabber:iq:roster", "<item jid=\"ann\"/>"),
            { event("IMRostersGet", pushedItem("ann", kNull, kNull, kNull, kNull, kNull)) } },
        // The region ends at a "/" after the at sign only; a "/" before it starts the resource.
        { "SlashBeforeAtSign", {}, answer("set", "jabber:iq:roster", "<item jid=\"a/b@c\"/>"),
            { event("IMRostersGet", pushedItem("a/b", kNull, "b@c", kNull, kNull, kNull)) } },
        { "WithoutJid", {}, answer("set", "jabber:iq:roster", "<item name=\"x\"/>"),
            { event("IMRostersGet", pushedItem(kNull, kNull, kNull, kNull, kNull, kNull)) } },
        { "TwoItems", {},
            answer(
                "set", "jabber:iq:roster", "<item jid=\"a@d\"/>\n<item jid=\"b@d/r\"><guid>g</guid></item>"),
            { event("IMRostersGet", pushedItem("a", "d", kNull, kNull, kNull, kNull)),
                event("IMRostersGet", pushedItem("b", "d", "r", kNull, "g", kNull)) } },
        { "Unreadable", {}, answer("set", "jabber:iq:roster", "junk"), {}, { { 7, 1 } } },
    });
}

// Sends the roster sync request; its answers are raised as IMRosterSync.
const auto kRosterSync = [] { Qelu_IM_RosterSync("alice"); };

// Each item with an end tag gives SessionID from its jid attribute and guid from its gi child. A
// self-closing item, or text after the last item, still gives one event, with both values null,
// while blank content gives none. Neither the kind of the answer nor a pending request matters: a
// get answer with no request is read too.
TEST(ConnectionReadersTest, RosterSyncReadsClosedItemsOnly)
{
    expectAnswers({
        { "TwoItems", kRosterSync,
            answer("result", "qelu:roster",
                "<item jid=\"a\"><gi>1</gi></item>\n<item jid=\"b\"><gi>2</gi></item>"),
            { event("IMRosterSync", { { "SessionID", "a" }, { "guid", "1" } }),
                event("IMRosterSync", { { "SessionID", "b" }, { "guid", "2" } }) } },
        { "SelfClosingItemGivesOneEmptyEvent", kRosterSync,
            answer("result", "qelu:roster", "<item jid=\"a\"/>"),
            { event("IMRosterSync", { { "SessionID", kNull }, { "guid", kNull } }) } },
        { "TrailingTextGivesOneMoreEvent", kRosterSync,
            answer("result", "qelu:roster", "<item jid=\"a\"><gi>1</gi></item>x"),
            { event("IMRosterSync", { { "SessionID", "a" }, { "guid", "1" } }),
                event("IMRosterSync", { { "SessionID", kNull }, { "guid", kNull } }) } },
        // A stray end tag is dropped by itself while the item after it is read.
        { "StrayEndTagReadsTheNextItemTwice", kRosterSync,
            answer("result", "qelu:roster", "</item><item jid=\"a\"><gi>1</gi></item>"),
            { event("IMRosterSync", { { "SessionID", "a" }, { "guid", "1" } }),
                event("IMRosterSync", { { "SessionID", "a" }, { "guid", "1" } }) } },
        { "EmptyContent", kRosterSync, answer("result", "qelu:roster", " \n"), {} },
        { "AnyKindIsRead", {}, answer("get", "qelu:roster", "<item jid=\"a\"></item>"),
            { event("IMRosterSync", { { "SessionID", "a" }, { "guid", kNull } }) } },
    });
}

// Pushes need no request, so the rows pass none and the events take fixed names from the content.
// A channel add becomes AddRssInfo with num "1" and fields 1 to 4 holding the id, the name, the
// url and the group id, where the name and url are decoded from their encoded attributes. Deleted
// channels and groups become DeleteRss and DeleteType with push "true". Types without a mapping
// raise nothing; a contact item of unknown or missing type reuses the event of the item before it,
// and raises nothing when no item came before.
TEST(ConnectionReadersTest, PushesAreRaisedWithoutId)
{
    // Wraps content in a set iq of the push namespace, the kind most rows use; the get and result
    // rows build theirs with answer() directly.
    const auto push
        = [](const std::string& content) { return answer("set", "jabber:iq:qelu:push", content); };
    expectAnswers({
        { "ChannelAdded", {},
            push("\n<rss><channel type=\"add\" channelid=\"7\" channelname=\"5paw6Ze7\" "
                 "url=\"aHR0cDovL3gueS9yc3M=\" "
                 "groupid=\"3\"/></rss>\n"),
            { event("AddRssInfo",
                { { "num", "1" }, { "1", "7" }, { "2", "\xe6\x96\xb0\xe9\x97\xbb" },
                    { "3", "http://x.y/rss" }, { "4", "3" } }) } },
        { "ChannelAddedWithoutName", {}, push("<rss><channel type=\"add\" channelid=\"7\"/></rss>"),
            { event("AddRssInfo",
                { { "num", "1" }, { "1", "7" }, { "2", kNull }, { "3", kNull }, { "4", kNull } }) } },
        { "ChannelDeleted", {}, push("<rss><channel type=\"delete\" channelid=\"7\"/></rss>"),
            { event("DeleteRss", { { "id", "7" }, { "push", "true" } }) } },
        { "ChannelOtherType", {}, push("<rss><channel type=\"move\" channelid=\"7\"/></rss>"), {} },
        { "GroupDeleted", {}, push("<rss><group type=\"delete\" groupid=\"3\"/></rss>"),
            { event("DeleteType", { { "id", "3" }, { "push", "true" } }) } },
        { "GroupOtherType", {}, push("<rss><group type=\"add\" groupid=\"3\"/></rss>"), {} },
        { "UserUpdated", {}, push("<user><item type=\"update\" jid=\"ann@d\"/></user>"),
            { event("PushUserUpdated", { { "1", "ann@d" } }) } },
        { "UserOtherType", {}, push("<user><item type=\"delete\" jid=\"ann@d\"/></user>"), {} },
        { "ContactsAddedUpdatedDeleted", {},
            push("<contact><item guid=\"1\" type=\"add\"/><item guid=\"2\" type=\"update\"/>"
                 "<item guid=\"3\" type=\"delete\"/></contact>"),
            { event("ContactAdd", { { "1", "1" } }), event("ContactUpdate", { { "1", "2" } }),
                event("PushContactDeleted", { { "1", "3" } }) } },
        { "UnknownContactTypeKeepsThePreviousEvent", {},
            push("<contact><item guid=\"1\" type=\"x\"/><item guid=\"2\" type=\"delete\"/>"
                 "<item guid=\"3\"/></contact>"),
            { event("PushContactDeleted", { { "1", "2" } }),
                event("PushContactDeleted", { { "1", "3" } }) } },
        { "ClosedContactItemsAreNotRead", {},
            push("<contact><item guid=\"1\" type=\"add\"></item></contact>"), {} },
        { "GetKindIsIgnored", {}, answer("get", "jabber:iq:qelu:push", "<user><x type=\"update\"/></user>"),
            {} },
        { "ResultKindIsRead", {},
            answer("result", "jabber:iq:qelu:push", "<user><x type=\"update\"/></user>"),
            { event("PushUserUpdated", { { "1", kNull } }) } },
        { "OtherContentIsIgnored", {}, push("<other><item type=\"add\"/></other>"), {} },
        // An id that is pending does not rename a push, and its entry stays.
        { "PendingIdIsNotUsed", kGetRoster, push("<rss><channel type=\"delete\" channelid=\"7\"/></rss>"),
            { event("DeleteRss", { { "id", "7" }, { "push", "true" } }) } },
    });
    // Every earlier row passed no request, so the one entry left is the roster request of the last
    // row, which the push carrying its id did not consume.
    EXPECT_EQ(RecordingHost::pendingCount(), 1);
}

} // namespace
