// Remote control of the desktop by the user's other devices, and the server list the
// service sends on its own.
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qelu::test;

namespace {

// Each search resumes after the inserted id, so an id that itself contains "{id}" is not expanded
// again. Example: "a{id}b" with id "7" gives "a7b".
std::string withId(std::string text, const std::string& id)
{
    for (auto at = text.find("{id}"); at != std::string::npos; at = text.find("{id}", at + id.size())) {
        text.replace(at, 4, id);
    }
    return text;
}

// One stanza the engine sends on its own, and the exact text it must send.
struct SendRow {
    const char* name;
    const char* domain; // server domain set before the request; null clears it
    std::function<void()> request;
    std::string expected;
};

// Each row must produce exactly one sent text and leave no request pending, because these stanzas
// carry no id that the engine waits on.
TEST(RemoteControlTest, SendsCommandRepliesAndDeviceRegistrationWithoutRequestId)
{
    const std::vector<SendRow> rows = {
        { "CommandReply", "qelu.local",
            [] { Qelu_RC_Command("13800000000@qelu.local/phone", "mobile", "d-1", "<list>a&b</list>"); },
            R"(<iq to="13800000000@qelu.local/phone" type="result"><query xmlns="qelu:rc"><method node="command">)"
            R"(<device type="mobile" id="d-1"><list>a&b</list></device></method></query></iq>)" },
        { "CommandReplyWithNullValues", "qelu.local",
            [] { Qelu_RC_Command(nullptr, nullptr, nullptr, nullptr); },
            R"(<iq type="result"><query xmlns="qelu:rc"><method node="command"><device type="" id="">)"
            R"(</device></method></query></iq>)" },
        // The presence builder writes neither the method nor the list, and the keys it
        // looks for are absent: empty caps attributes and empty elements.
        { "Registration", "qelu.local", [] { Qelu_RC_RegisterDevice(R"(<device type="pc" id="1"/>)"); },
            R"(<presence to="rc.qelu.local"><c xmlns="qelu:rc" node="" ver=""/><status></status>)"
            R"(<priority></priority><show></show></presence>)" },
        { "RegistrationBeforeTheDomainIsSet", nullptr, [] { Qelu_RC_RegisterDevice(nullptr); },
            R"(<presence to="rc."><c xmlns="qelu:rc" node="" ver=""/><status></status>)"
            R"(<priority></priority><show></show></presence>)" },
    };
    auto& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        // A null domain clears it, so the registration is addressed to "rc." with nothing after
        // the dot.
        Qelu_SetServerDomain(row.domain);
        row.request();
        EXPECT_EQ(host.onlySent(), row.expected);
        EXPECT_EQ(RecordingHost::pendingCount(), 0);
    }
}

// Shared with keepRegistration, which has no context pointer of its own.
std::string g_registration;
bool g_terminated = false;

// Besides keeping length bytes, checks that the byte right after them is a zero, so the engine
// must hand over at least length + 1 bytes.
void keepRegistration(const char* data, int length)
{
    g_registration.assign(data, static_cast<std::size_t>(length));
    g_terminated = data[length] == '\0';
}

TEST(RemoteControlTest, HandsDeviceRegistrationOverAsTerminatedText)
{
    RecordingHost::install();
    // Replaces the host's send observer, because only this observer can see the byte past the
    // given length.
    Qelu_SetObserver_SendPackage(&keepRegistration);
    Qelu_SetServerDomain("qelu.local");
    Qelu_RC_RegisterDevice("pc");
    EXPECT_EQ(g_registration,
        R"(<presence to="rc.qelu.local"><c xmlns="qelu:rc" node="" ver=""/><status></status>)"
        R"(<priority></priority><show></show></presence>)");
    EXPECT_TRUE(g_terminated);
}

// One stanza that the service sends unasked, read while the request made before it is pending.
struct ReceiveRow {
    const char* name;
    std::string stanza; // "{id}" stands for the id of a request that waits for its answer
    std::vector<RecordedEvent> events;
    std::vector<RecordedError> errors;
    // Either 1 (the request still waits) or 0 (reading the stanza removed it).
    int stillPending; // of the one request made before the row
};

// Every row is read while one request waits for its answer, to show that events raised
// without id keep their own name and leave that request waiting.
void readRows(const std::vector<ReceiveRow>& rows)
{
    auto& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        // Earlier rows may leave requests pending, so the count taken before the request isolates
        // what this row does to its own request.
        const int pendingBefore = RecordingHost::pendingCount();
        // Used only because it registers an id that waits for an answer; its text is the one
        // stanza sent since the clear.
        Qelu_Favor_GetFavoritesContent();
        const std::string id = RecordingHost::idOf(host.onlySent());
        const std::string stanza = withId(row.stanza, id);
        EXPECT_EQ(host.receive(stanza), static_cast<int>(stanza.size()));
        EXPECT_EQ(host.events, row.events);
        EXPECT_EQ(host.errors, row.errors);
        EXPECT_EQ(RecordingHost::pendingCount() - pendingBefore, row.stillPending);
    }
}

// Connect and Command carry the pending id, yet they still raise their own events and leave the
// request waiting, as does a result that is ignored. Only the method without attributes that
// carries that id removes the request while it reports error (7, 1). An unknown node without the
// id reports the same error and keeps the request. A connect without a session gives its key a
// null value.
TEST(RemoteControlTest, ReadsConnectAndCommandRequests)
{
    readRows({
        { "Connect",
            R"(<iq from="p@q/r" id="{id}" type="set"><query xmlns="qelu:rc">)"
            R"(<method node="connect" session="s-9" type="mobile" id="dev1"/></query></iq>)",
            { event(
                "connect", { { "session", "s-9" }, { "devicetype", "mobile" }, { "deviceid", "dev1" } }) },
            {}, 1 },
        { "ConnectWithoutSession",
            R"(<iq type="get"><query xmlns="qelu:rc"><method node="connect" type="mobile" id="dev1"/></query></iq>)",
            { event("connect",
                { { "session", std::nullopt }, { "devicetype", "mobile" }, { "deviceid", "dev1" } }) },
            {}, 1 },
        { "Command",
            R"(<iq id="{id}" type="get"><query xmlns="qelu:rc"><method node="command">)"
            R"(<device type="mobile" id="dev1"><cmd>list</cmd></device></method></query></iq>)",
            { event("RCCommand",
                { { "devicetype", "mobile" }, { "deviceid", "dev1" },
                    { "data", R"(<device type="mobile" id="dev1"><cmd>list</cmd></device>)" } }) },
            {}, 1 },
        // Attributes are the first match anywhere: devicetype holds the text type=".
        { "FirstTypeAttributeWins",
            R"(<iq type="set"><query xmlns="qelu:rc"><method node="command">)"
            R"(<device devicetype="pc" type="mobile" id="dev1"/></method></query></iq>)",
            { event("RCCommand",
                { { "devicetype", "pc" }, { "deviceid", "dev1" },
                    { "data", R"(<device devicetype="pc" type="mobile" id="dev1"/>)" } }) },
            {}, 1 },
        { "MethodWithoutAttributesIsAnError",
            R"(<iq id="{id}" type="set"><query xmlns="qelu:rc"><method>command</method></query></iq>)", {},
            { { 7, 1 } }, 0 },
        { "UnknownNodeIsAnError",
            R"(<iq type="set"><query xmlns="qelu:rc"><method node="reboot" type="pc" id="1"/></query></iq>)",
            {}, { { 7, 1 } }, 1 },
        { "ResultIsIgnored",
            R"(<iq id="{id}" type="result"><query xmlns="qelu:rc"><method node="command">x</method></query></iq>)",
            {}, {}, 1 },
    });
}

// The list is always reported under key "1" as the text between the list tags: empty for an empty
// element and null when the closing tag is missing. Without the element no event is raised, and in
// every row the request stays pending, including when the stanza carries its id.
TEST(RemoteControlTest, ReadsServerList)
{
    readRows({
        { "ListAfterOtherContent",
            R"(<iq id="{id}" type="result"><query xmlns="qelu:iq:serverlist"><count>2</count>)"
            R"(<onlineserverlist>10.0.0.1:5222;10.0.0.2:5222</onlineserverlist></query></iq>)",
            { event("ServerList", { { "1", "10.0.0.1:5222;10.0.0.2:5222" } }) }, {}, 1 },
        // Reported as well, although nothing precedes the list.
        { "ListAtTheStartOfTheContent",
            R"(<iq type="set"><query xmlns="qelu:iq:serverlist"><onlineserverlist>a</onlineserverlist>)"
            R"(</query></iq>)",
            { event("ServerList", { { "1", "a" } }) }, {}, 1 },
        { "EmptyList",
            R"(<iq type="get"><query xmlns="qelu:iq:serverlist"> <onlineserverlist></onlineserverlist></query></iq>)",
            { event("ServerList", { { "1", "" } }) }, {}, 1 },
        { "UnclosedListIsNull",
            R"(<iq><query xmlns="qelu:iq:serverlist"> <onlineserverlist>a;b</query></iq>)",
            { event("ServerList", { { "1", std::nullopt } }) }, {}, 1 },
        { "NoListNoEvent", R"(<iq type="set"><query xmlns="qelu:iq:serverlist"><servers/></query></iq>)", {},
            {}, 1 },
    });
}

} // namespace
