// Feed-service requests: the method text inside the query, the iq around it, and the event
// each request's answer is delivered under.
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qelu::test::event;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;

// Fifty-seven bytes are a multiple of three, so they encode to exactly 76 Base64 characters with
// no padding. That is the full line at which the encoder ends with a line feed, so the expected
// channel name carries that line feed inside its parameter element.
const std::string kFullLine(57, 'x'); // one full Base64 line, which keeps its line feed
const std::string kFullLineBase64
    = "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\n";

// A channel list as the host hands it over: its own table, freed by itself afterwards.
void addRssInfo(const std::vector<std::pair<const char*, const char*>>& pairs)
{
    // Qelu_RSS_AddRssInfo adds its own request pairs to the table it is given, as the last test
    // shows. The table therefore stays owned here and is freed only after the call returns.
    KeyValueTable* table = Qelu_HashTable_Create();
    for (const auto& [key, value] : pairs) {
        // Pairs go in the vector's order, so when a key appears twice the earlier pair is stored
        // first. The FirstKeyWins row relies on that.
        Qelu_HashTable_Put(table, key, value);
    }
    Qelu_RSS_AddRssInfo(table);
    Qelu_HashTable_Free(table);
}

// One parameterized case: the request to send, the exact method text expected inside the query,
// and the event name its answer must reach.
struct RequestRow {
    const char* name;
    // A plain function pointer, so every row's lambda must be captureless; the LongName row can
    // still use kFullLine because it is a namespace-scope object, not a capture.
    void (*send)();
    std::string method; // the query's content
    const char* event; // the answer's event
};

// Found by googletest through argument-dependent lookup, so failures print the row's name instead
// of its raw bytes.
void PrintTo(const RequestRow& row, std::ostream* os)
{
    *os << row.name;
}

const RequestRow kRequests[] = {
    { "GroupListHasNoParameters", [] { Qelu_RSS_FindTypeList(); }, "<method name=\"getPcGroups\"></method>",
        "FindTypeList" },
    // The value goes under a key the method text does not write.
    { "ChannelListSendsNoParameters", [] { Qelu_RSS_FindRssList("3"); },
        "<method name=\"getPcChannels\"></method>", "FindRssList" },
    { "AddGroupSendsNameInBase64", [] { Qelu_RSS_AddType("g"); },
        "<method name=\"addGroup\"><parameter name=\"groupname\">Zw==</parameter></method>", "AddType" },
    { "ModifyGroupSendsIdThenName", [] { Qelu_RSS_ModifyType("5", "News"); },
        "<method name=\"modifyGroup\"><parameter name=\"id\" base64=\"false\">5</parameter>"
        "<parameter name=\"groupname\">TmV3cw==</parameter></method>",
        "ModifyType" },
    { "DeleteGroupIsAGetWithTheId", [] { Qelu_RSS_DeleteType("5"); },
        "<method name=\"deleteGroup\"><parameter name=\"id\" base64=\"false\">5</parameter></method>",
        "DeleteType" },
    { "ModifyChannelSendsAllFive", [] { Qelu_RSS_ModifyRss("7", "Tech", "http://a/rss", "3", "1"); },
        "<method name=\"modifyChannel\"><parameter name=\"channelid\" base64=\"false\">7</parameter>"
        "<parameter name=\"channelname\">VGVjaA==</parameter><parameter "
        "name=\"url\">aHR0cDovL2EvcnNz</parameter>"
        "<parameter name=\"groupid\" base64=\"false\">3</parameter>"
        "<parameter name=\"attribute\" base64=\"false\">1</parameter></method>",
        "ModifyRss" },
    { "ModifyChannelWithEmptyAttributeSendsFour",
        [] { Qelu_RSS_ModifyRss("7", "Tech", "http://a/rss", "3", ""); },
        "<method name=\"modifyChannel\"><parameter name=\"channelid\" base64=\"false\">7</parameter>"
        "<parameter name=\"channelname\">VGVjaA==</parameter><parameter "
        "name=\"url\">aHR0cDovL2EvcnNz</parameter>"
        "<parameter name=\"groupid\" base64=\"false\">3</parameter></method>",
        "ModifyRss" },
    // Null and empty values are left out alike; plain values go out unescaped.
    { "ModifyChannelLeavesOutNullAndEmpty", [] { Qelu_RSS_ModifyRss("", nullptr, "", "a&b<", nullptr); },
        "<method name=\"modifyChannel\"><parameter name=\"groupid\" "
        "base64=\"false\">a&b<</parameter></method>",
        "ModifyRss" },
    { "LongNameKeepsTheBase64LineFeed",
        [] { Qelu_RSS_ModifyRss("7", kFullLine.c_str(), nullptr, nullptr, nullptr); },
        "<method name=\"modifyChannel\"><parameter name=\"channelid\" base64=\"false\">7</parameter>"
        "<parameter name=\"channelname\">"
            + kFullLineBase64 + "</parameter></method>",
        "ModifyRss" },
    { "DeleteChannelSendsTheIdPlain", [] { Qelu_RSS_DeleteRss("7"); },
        "<method name=\"deleteChannel\"><parameter name=\"id\" base64=\"false\">7</parameter></method>",
        "DeleteRss" },
    { "RecommendChannelSendsNoParameters", [] { Qelu_RSS_AddRecommendChannel("7", "3"); },
        "<method name=\"addRecommendChanel\"></method>", "AddRecommendChannel" },
    { "RecommendedGroups", [] { Qelu_RSS_GetRecommendGroup(); },
        "<method name=\"getPcRecommendGroups\"></method>", "GetRecommendGroup" },
    { "RecommendedChannelsSendNoParameters", [] { Qelu_RSS_GetRecommendRssChannel("3"); },
        "<method name=\"getPcRecommedRssChanel\"></method>", "GetRecommendRssChannel" },

    // Channel lists: the group id plain in the item, name and address in Base64, and one
    // more parameter end tag closing every item.
    { "AddTwoChannels",
        [] {
            // Channel n reads keys 3n-2, 3n-1 and 3n as group id, name and address. Keys "1" and
            // "4" give the item ids 0 and 3, while keys 2, 3, 5 and 6 become the Base64
            // parameters.
            addRssInfo({ { "num", "2" }, { "1", "0" }, { "2", "Tech" }, { "3", "http://a/rss" }, { "4", "3" },
                { "5", "Blog" }, { "6", "http://b/feed" } });
        },
        "<method name=\"addChannel\" num=\"2\">"
        "<item id=\"0\"><parameter name=\"channelname\">VGVjaA==</parameter>"
        "<parameter name=\"url\">aHR0cDovL2EvcnNz</parameter></parameter></item>"
        "<item id=\"3\"><parameter name=\"channelname\">QmxvZw==</parameter>"
        "<parameter name=\"url\">aHR0cDovL2IvZmVlZA==</parameter></parameter></item></method>",
        "AddRssInfo" },
    { "AddNoChannels",
        [] {
            // A count of zero writes no items, even though the pairs for a first channel are
            // present.
            addRssInfo({ { "num", "0" }, { "1", "0" }, { "2", "Tech" }, { "3", "u" } });
        },
        "<method name=\"addChannel\" num=\"0\"></method>", "AddRssInfo" },
    // The first pair of a key counts; a count beyond the filled channels sends empty items.
    { "AddChannelFirstKeyWinsAndMissingKeysAreEmpty",
        [] {
            // Key "1" is put twice, and the item takes the first value, 4, not 9. The num of 2
            // asks for a second channel whose keys 4 to 6 were never put. That gives an empty id
            // and empty elements, with no Base64 text for them.
            addRssInfo(
                { { "1", "4" }, { "2", "Tech" }, { "3", "http://a/rss" }, { "1", "9" }, { "num", "2" } });
        },
        "<method name=\"addChannel\" num=\"2\">"
        "<item id=\"4\"><parameter name=\"channelname\">VGVjaA==</parameter>"
        "<parameter name=\"url\">aHR0cDovL2EvcnNz</parameter></parameter></item>"
        "<item id=\"\"><parameter name=\"channelname\"></parameter>"
        "<parameter name=\"url\"></parameter></parameter></item></method>",
        "AddRssInfo" },
    // A count far beyond the table stops at the table's size (nine pairs with the engine's).
    { "AddChannelWildCountStopsAtTheTableSize",
        [] {
            // Four pairs from here plus the five the request adds (listed in the last test) make
            // nine. So one filled item is followed by eight empty ones, not two billion.
            addRssInfo({ { "num", "2000000000" }, { "1", "0" }, { "2", "a" }, { "3", "b" } });
        },
        "<method name=\"addChannel\" num=\"2000000000\"><item id=\"0\"><parameter "
        "name=\"channelname\">YQ==</parameter>"
        "<parameter name=\"url\">Yg==</parameter></parameter></item>"
            +
            [] {
                std::string empty;
                // Eight empty items bring the total to the table's nine pairs.
                for (int i = 0; i < 8; ++i) {
                    empty += "<item id=\"\"><parameter name=\"channelname\"></parameter>"
                             "<parameter name=\"url\"></parameter></parameter></item>";
                }
                return empty;
            }()
            + "</method>",
        "AddRssInfo" },
};

class RssStanzasTest : public testing::TestWithParam<RequestRow> { };

TEST_P(RssStanzasTest, SendsTheMethodAsAGetAndRoutesTheAnswer)
{
    const RequestRow& row = GetParam();
    // The returned host records every text the engine sends and every event it raises; the checks
    // below read those records.
    RecordingHost& host = RecordingHost::install();
    // With a domain set, the feed service is addressed as the prefix "newqelurss." followed by it.
    // Compare the test below, which sets none.
    Qelu_SetServerDomain("qelu.local");
    row.send();
    const std::string sent = host.onlySent();
    // Request ids are expected to be 19 characters, the same width SessionStanzasTest's
    // placeholder replaces.
    const std::string id = RecordingHost::idOf(sent);
    EXPECT_EQ(id.size(), 19u);
    // Every row goes out as a get, including the add, modify and delete methods, wrapped in the
    // same query namespace.
    EXPECT_EQ(sent,
        "<iq to=\"newqelurss.qelu.local\" id=\"" + id + "\" type=\"get\"><query xmlns=\"jabber:iq:qelu:rss\">"
            + row.method + "</query></iq>");

    // Whatever the method, the answer reaches the event the request named.
    host.clear();
    // The answer matches the request only by id. Its error element carries -2, which the expected
    // event below reports under the key "id".
    host.receive("<iq type=\"result\" id=\"" + id
        + "\"><query xmlns=\"jabber:iq:qelu:rss\"><error name=\"x\">-2</error></query></iq>");
    // Exactly one event, named by the row, whatever method the row sent.
    EXPECT_EQ(host.events, std::vector<RecordedEvent> { event(row.event, { { "id", "-2" } }) });
    // Delivering the answer removes the request from the pending set.
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
}

// Test names come from the row names, which googletest accepts only as letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Requests, RssStanzasTest, testing::ValuesIn(kRequests),
    [](const auto& info) { return std::string(info.param.name); });

// No domain is set here, and the address is expected to end at the prefix's dot.
TEST(RssStanzasTest, AddressesTheBarePrefixWithoutServerDomain)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_RSS_DeleteRss("7");
    const std::string sent = host.onlySent();
    EXPECT_EQ(sent,
        "<iq to=\"newqelurss.\" id=\"" + RecordingHost::idOf(sent)
            + "\" type=\"get\"><query xmlns=\"jabber:iq:qelu:rss\"><method name=\"deleteChannel\">"
              "<parameter name=\"id\" base64=\"false\">7</parameter></method></query></iq>");
}

TEST(RssStanzasTest, ChannelListTableStaysTheHostsAndGainsTheRequestPairs)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_SetServerDomain("qelu.local");
    // The table is created and freed by the test, so it can be read after the request returns.
    KeyValueTable* table = Qelu_HashTable_Create();
    Qelu_HashTable_Put(table, "num", "0");
    Qelu_RSS_AddRssInfo(table);
    // The id read from the sent text must equal the table's SessionID pair below.
    const std::string id = RecordingHost::idOf(host.onlySent());

    // The host's one pair stays, joined by the five fields the request wrote into the same table.
    const std::vector<std::pair<const char*, std::string>> expected = {
        { "num", "0" },
        { "to", "newqelurss.qelu.local" },
        { "namespace", "jabber:iq:qelu:rss" },
        { "type", "get" },
        { "methodname", "addChannel" },
        { "SessionID", id },
    };
    for (const auto& [key, value] : expected) {
        char* text = nullptr;
        // The returned length doubles as the check that the key is present; the value is read
        // through that length rather than as a C string.
        const int length = Qelu_HashTable_Get(table, key, &text);
        // ASSERT ends the test on a wrong length, before a string is built from a text that may be
        // null.
        ASSERT_EQ(length, static_cast<int>(value.size())) << key;
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), value) << key;
    }
    Qelu_HashTable_Free(table);
}

} // namespace
