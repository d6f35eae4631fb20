// Feed-service answers: which tables reach the host, under which event, and whether the
// request stays pending for further answers.
#include "RecordingHost.h"

#include "KeyValueTable.h"
#include "handlers/RssHandler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qelu::test::answerIq;
using qelu::test::AnswerRow;
using qelu::test::event;
using qelu::test::RecordedError;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;
using qelu::test::runAnswers;

// The query namespace of every answer in this file.
constexpr const char* kRss = "jabber:iq:qelu:rss";

// Each helper sends one request, so runAnswers can take its id from the single stanza sent.
void groups()
{
    Qelu_RSS_FindTypeList();
}
void recommendedGroups()
{
    Qelu_RSS_GetRecommendGroup();
}
void addChannels()
{
    // The table is built by the test and freed right after the call that reads it.
    KeyValueTable* table = Qelu_HashTable_Create();
    Qelu_HashTable_Put(table, "num", "1");
    Qelu_HashTable_Put(table, "1", "0");
    Qelu_HashTable_Put(table, "2", "Tech");
    Qelu_HashTable_Put(table, "3", "http://a/rss");
    Qelu_RSS_AddRssInfo(table);
    Qelu_HashTable_Free(table);
}
void addGroup()
{
    Qelu_RSS_AddType("News");
}
void modifyGroup()
{
    Qelu_RSS_ModifyType("4", "News");
}
void deleteGroup()
{
    Qelu_RSS_DeleteType("5");
}
void modifyChannel()
{
    Qelu_RSS_ModifyRss("7", "Tech", "http://a/rss", "3", "1");
}
void deleteChannel()
{
    Qelu_RSS_DeleteRss("7");
}
void recommendedChannels()
{
    Qelu_RSS_GetRecommendRssChannel("2");
}

// Shorthand for an expected null value in the rows below.
const std::optional<std::string> kNull;

// Each row is run by runAnswers under kRss. Error elements give the text under "id", and for
// channel lists "num" runs up to the end of the tag. Channel lists fill four keys per channel from
// the method's count, and after the last item one channel of nulls follows. Group lists raise one
// event per answer and keep the request pending. A method without a readable name or content gives
// error (7, 5), and a "set" answer is ignored with the request still pending.
const AnswerRow kAnswers[] = {
    // Error elements: the text as id, and for a channel list the count up to the end of the tag.
    { "ChannelListErrorGivesTextAndCount", addChannels, "result",
        { "<error name=\"addChannel\" num=\"2\">add failed</error>" },
        { event("AddRssInfo", { { "id", "add failed" }, { "num", "2" } }) }, {}, 0 },
    { "OtherErrorGivesOnlyTheText", addGroup, "result",
        { "\r\n <error name=\"addGroup\" num=\"2\">-8</error> " }, { event("AddType", { { "id", "-8" } }) },
        {}, 0 },
    { "ErrorCountRunsToTheEndOfTheTag", addChannels, "result",
        { "<error name=\"addChannel\" num=\"2\" code=\"9\">x</error>" },
        { event("AddRssInfo", { { "id", "x" }, { "num", "2\" code=\"9" } }) }, {}, 0 },
    { "ErrorWithoutEndTagHasNullText", deleteGroup, "result", { "<error name=\"deleteGroup\">-1" },
        { event("DeleteType", { { "id", kNull } }) }, {}, 0 },
    { "ErrorElementAfterTheMethodWins", deleteChannel, "result",
        { "<method name=\"deleteChannel\"><item id=\"7\"></item></method><error "
          "name=\"deleteChannel\">-3</error>" },
        { event("DeleteRss", { { "id", "-3" } }) }, {}, 0 },
    // A single-quoted name is no name attribute, and there is no method either.
    { "SingleQuotedErrorIsReaderFailure", addGroup, "result", { "<error name='addGroup'>-2</error>" }, {},
        { { 7, 5 } }, 0 },

    // Channel lists: four keys per channel, counted by the num of the method tag.
    { "ChannelsGiveFourKeysEach", addChannels, "result",
        { "<method name=\"addChannel\" num=\"2\"><item id=\"5\"><channelname>VGVjaA==</channelname>"
          "<url>aHR0cDovL2EvcnNz</url><gid base64=\"false\">3</gid></item><item id=\"6\">"
          "<channelname>QmxvZw==</channelname><url>aHR0cDovL2IvZmVlZA==</url><gid "
          "base64=\"false\">0</gid></item>"
          "</method>" },
        { event("AddRssInfo",
            { { "num", "2" }, { "1", "5" }, { "2", "Tech" }, { "3", "http://a/rss" }, { "4", "3" },
                { "5", "6" }, { "6", "Blog" }, { "7", "http://b/feed" }, { "8", "0" } }) },
        {}, 0 },
    { "ChannelItemWithErrorGivesItsText", addChannels, "result",
        { "<method name=\"addChannel\" num=\"2\"><item error=\"-8\"></item><item id=\"6\">"
          "<channelname>QmxvZw==</channelname><url>aHR0cDovL2IvZmVlZA==</url><gid "
          "base64=\"false\">0</gid></item>"
          "</method>" },
        { event("AddRssInfo",
            { { "num", "2" }, { "1", "-8" }, { "5", "6" }, { "6", "Blog" }, { "7", "http://b/feed" },
                { "8", "0" } }) },
        {}, 0 },
    // Each channel is read from the front of the rest: a missing element comes from a later one.
    { "MissingChannelElementComesFromTheNextItem", addChannels, "result",
        { "<method name=\"addChannel\" num=\"2\"><item id=\"5\"><url>aHR0cDovL2EvcnNz</url></item>"
          "<item "
          "id=\"6\"><channelname>QmxvZw==</channelname><url>aHR0cDovL2IvZmVlZA==</url></item></method>" },
        { event("AddRssInfo",
            { { "num", "2" }, { "1", "5" }, { "2", "Blog" }, { "3", "http://a/rss" }, { "4", kNull },
                { "5", "6" }, { "6", "Blog" }, { "7", "http://b/feed" }, { "8", kNull } }) },
        {}, 0 },
    // The count is every digit after num=" in the tag, end's too. Past the last item one
    // channel of missing values follows; then the answer is used up and the list ends.
    { "ChannelCountTakesTheDigitsOfEnd", addChannels, "result",
        { "<method name=\"addChannel\" num=\"1\" end=\"2\"><item id=\"5\"><channelname>VGVjaA==</channelname>"
          "<url>aHR0cDovL2EvcnNz</url><gid base64=\"false\">3</gid></item></method>" },
        { event("AddRssInfo",
            { { "end", "2" }, { "num", "12" }, { "1", "5" }, { "2", "Tech" }, { "3", "http://a/rss" },
                { "4", "3" }, { "5", kNull }, { "6", kNull }, { "7", kNull }, { "8", kNull } }) },
        {}, 0 },
    { "HugeChannelCountEndsWithTheAnswer", addChannels, "result",
        { "<method name=\"addChannel\" num=\"2147483647\"><item id=\"5\"></item>tail</method>" },
        { event("AddRssInfo",
            { { "num", "2147483647" }, { "1", "5" }, { "2", kNull }, { "3", kNull }, { "4", kNull },
                { "5", kNull }, { "6", kNull }, { "7", kNull }, { "8", kNull } }) },
        {}, 0 },

    // Group lists: one answer per group under the request's id, which stays pending.
    { "GroupListOneAnswerPerGroup", groups, "result",
        { "<method name=\"getPcGroups\" num=\"2\" end=\"false\"><item id=\"1\" "
          "num=\"2\"><name>TmV3cw==</name>"
          "<subitem id=\"10\"><subname>VGVjaA==</subname><suburl>aHR0cDovL2EvcnNz</suburl></subitem>"
          "<subitem id=\"11\"><subname>QmxvZw==</subname><suburl>aHR0cDovL2IvZmVlZA==</suburl></subitem>"
          "</item></method>",
            "<method name=\"getPcGroups\" num=\"2\" end=\"true\"><item id=\"0\" "
            "num=\"0\"><name></name></item>"
            "</method>" },
        { event("FindTypeList",
              { { "end", "false" }, { "1", "1" }, { "2", "News" }, { "3", "2" }, { "num", "2" },
                  { "4", "10" }, { "5", "Tech" }, { "6", "http://a/rss" }, { "7", "11" }, { "8", "Blog" },
                  { "9", "http://b/feed" } }),
            event("FindTypeList", { { "end", "true" }, { "1", "0" }, { "2", "" }, { "3", "0" } }) },
        {}, 1 },
    { "RecommendedGroupsReadLikeGroups", recommendedGroups, "result",
        { "<method name=\"getPcRecommendGroups\" num=\"1\" end=\"true\"><item id=\"2\" num=\"1\">"
          "<name>U3BvcnQ=</name><subitem "
          "id=\"20\"><subname>YQ==</subname><suburl>Yg==</suburl></subitem></item>"
          "</method>" },
        { event("GetRecommendGroup",
            { { "end", "true" }, { "1", "2" }, { "2", "Sport" }, { "3", "1" }, { "num", "1" }, { "4", "20" },
                { "5", "a" }, { "6", "b" } }) },
        {}, 1 },
    { "OnlyTheFirstGroupIsRead", groups, "result",
        { "<method name=\"getPcGroups\" num=\"2\" end=\"true\"><item id=\"1\" "
          "num=\"0\"><name>YQ==</name></item>"
          "<item id=\"2\" num=\"0\"><name>Yg==</name></item></method>" },
        { event("FindTypeList", { { "end", "true" }, { "1", "1" }, { "2", "a" }, { "3", "0" } }) }, {}, 1 },
    { "GroupIdNeedsTheCountAfterIt", groups, "result",
        { "<method name=\"getPcGroups\" num=\"1\" end=\"true\"><item "
          "id=\"1\"><name>YQ==</name></item></method>" },
        { event("FindTypeList", { { "end", "true" }, { "1", kNull }, { "2", "a" }, { "3", "0" } }) }, {}, 1 },
    { "HugeSubItemCountEndsWithTheAnswer", groups, "result",
        { "<method name=\"getPcGroups\" num=\"1\" end=\"true\"><item id=\"1\" "
          "num=\"2147483647\"><name>YQ==</name>"
          "<subitem id=\"10\"><subname>YQ==</subname><suburl>Yg==</suburl></subitem></item></method>" },
        { event("FindTypeList",
            { { "end", "true" }, { "1", "1" }, { "2", "a" }, { "3", "2147483647" }, { "num", "2147483647" },
                { "4", "10" }, { "5", "a" }, { "6", "b" }, { "7", kNull }, { "8", kNull },
                { "9", kNull } }) },
        {}, 1 },
    // Without further attributes the tag has no quote after the name, so the method is
    // unnamed and read as a single item; that answers the request.
    { "GroupHeadWithoutAttributesIsReadAsOneItem", groups, "result",
        { "<method name=\"getPcGroups\"><item id=\"1\" num=\"0\"><name>TmV3cw==</name></item></method>" },
        { event("FindTypeList", { { "id", "1" }, { "name", "News" } }) }, {}, 0 },

    // Single items: only the elements the answer carries.
    { "ChangedChannelGivesEveryElement", modifyChannel, "result",
        { "<method name=\"modifyChannel\"><item id=\"7\"><name>VGVjaA==</name><url>aHR0cDovL2EvcnNz</url>"
          "<attribute base64=\"false\">1</attribute><gid base64=\"false\">3</gid></item></method>" },
        { event("ModifyRss",
            { { "id", "7" }, { "name", "Tech" }, { "url", "http://a/rss" }, { "attribute", "1" },
                { "gid", "3" } }) },
        {}, 0 },
    { "AddedGroupGivesWhatItCarries", addGroup, "result",
        { "<method name=\"addGroup\"><item id=\"9\"><name>TmV3cw==</name></item></method>" },
        { event("AddType", { { "id", "9" }, { "name", "News" } }) }, {}, 0 },
    { "OnlyTheFirstItemIsRead", modifyGroup, "result",
        { "<method name=\"modifyGroup\"><item id=\"4\"><name>YQ==</name></item>"
          "<item id=\"5\"><name>Yg==</name><gid base64=\"false\">1</gid></item></method>" },
        { event("ModifyType", { { "id", "4" }, { "name", "a" } }) }, {}, 0 },
    { "WithoutItemTheMethodContentIsRead", deleteChannel, "result",
        { "<method name=\"deleteChannel\"><name>YQ==</name><attribute "
          "base64=\"false\">x</attribute></method>" },
        { event("DeleteRss", { { "name", "a" }, { "attribute", "x" } }) }, {}, 0 },
    { "NothingReadableGivesEmptyTable", deleteChannel, "result",
        { "<method name=\"deleteChannel\">1</method>" }, { event("DeleteRss", {}) }, {}, 0 },
    { "EndComesFirst", deleteGroup, "result",
        { "<method name=\"deleteGroup\" end=\"true\"><item id=\"5\"></item></method>" },
        { event("DeleteType", { { "end", "true" }, { "id", "5" } }) }, {}, 0 },
    // "end=" anywhere in the answer (here a Base64 value) adds the key, null without its quote.
    { "EndInsideAValueIsNull", recommendedChannels, "result",
        { "<method name=\"getPcRecommedRssChanel\"><item id=\"1\"><name>end=</name></item></method>" },
        { event("GetRecommendRssChannel", { { "end", kNull }, { "id", "1" }, { "name", "zw" } }) }, {}, 0 },
    { "DecodedNameKeepsZeroBytes", addGroup, "result",
        { "<method name=\"addGroup\"><item id=\"9\"><name>AGE=</name></item></method>" },
        { event("AddType", { { "id", "9" }, { "name", std::string("\0a", 2) } }) }, {}, 0 },

    // Failures and answers that are not read.
    { "EmptyMethodIsReaderFailure", addGroup, "result", { "<method name=\"addGroup\"></method>" }, {},
        { { 7, 5 } }, 0 },
    { "NoMethodIsReaderFailure", groups, "result", { "<result>1</result>" }, {}, { { 7, 5 } }, 0 },
    { "OtherKindsAreIgnored", modifyChannel, "set",
        { "<method name=\"modifyChannel\"><item id=\"7\"></item></method>" }, {}, {}, 1 },
    { "AnswerToNoPendingRequestReachesNoObserver", nullptr, "result",
        { "<method name=\"modifyChannel\"><item id=\"7\"></item></method>" }, {}, {}, 0 },
};

// Parameterised by AnswerRow, so each row of kAnswers becomes its own test case.
class RssReaderTest : public testing::TestWithParam<AnswerRow> { };

TEST_P(RssReaderTest, RaisesTheAnswersTables)
{
    runAnswers(GetParam(), kRss);
}

// Names each case after its row, so row names must stay unique and made of identifier characters.
INSTANTIATE_TEST_SUITE_P(Answers, RssReaderTest, testing::ValuesIn(kAnswers),
    [](const auto& info) { return std::string(info.param.name); });

// As the rows show, the count joins the digits of num and of every attribute after it: num="3"
// end="1" gives 31, while end before num gives 3. A minus sign is dropped, and the count is 0
// without num. Without a quote after the name's value, the name is null.
TEST(RssReaderTest, MethodHeadCountTakesTheDigitsOfEveryLaterAttribute)
{
    struct Row {
        const char* content;
        std::optional<std::string> name;
        int count;
    };
    const Row rows[] = {
        { "<method name=\"getPcGroups\" num=\"3\" end=\"true\"><item", "getPcGroups", 3 },
        { "<method name=\"getPcGroups\" num=\"3\" end=\"1\"><item", "getPcGroups", 31 },
        { "<method name=\"getPcGroups\" end=\"1\" num=\"3\"><item", "getPcGroups", 3 },
        { "<method name=\"addChannel\" num=\"-2\"><item", "addChannel", 2 },
        { "<method name=\"deleteGroup\" end=\"true\"><item", "deleteGroup", 0 },
        { "<method name=\"deleteGroup\"><item", std::nullopt, 0 },
        { "<method name=\"deleteGroup\">", std::nullopt, 0 },
        { "<method>", std::nullopt, 0 },
    };
    for (const Row& row : rows) {
        const auto head = qelu::RssHandler::readMethodHead(row.content);
        const std::optional<std::string> name
            = head.name.isNull() ? std::nullopt : std::optional<std::string>(std::string(head.name.sv()));
        EXPECT_EQ(name, row.name) << row.content;
        EXPECT_EQ(head.count, row.count) << row.content;
    }
}

// Long lists are walked without going over the rest again for every entry, also when an
// element is missing throughout. The tables are checked here directly: reading every key
// through the host interface would itself take time in the square of their size.
#if defined(__SANITIZE_ADDRESS__)
#define QELU_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QELU_TEST_UNDER_ASAN 1
#endif
#endif
#ifdef QELU_TEST_UNDER_ASAN
// AddressSanitizer checks the whole rest of the text on every search, which makes any
// walk over a long text take time in the square of its length; the safety of long lists
// is checked with a shorter one there.
constexpr int kLongListLength = 10000;
#else
// Long enough that a walk going over the rest again for every entry would take visibly long.
constexpr int kLongListLength = 200000;
#endif

// Holds the last table received. keepTable frees the previous one first, so at most one is held at
// a time.
KeyValueTable* g_received = nullptr;
std::string g_sent;

void keepTable(KeyValueTable* table)
{
    Qelu_HashTable_Free(g_received);
    g_received = table;
}

// Returns "(null)" for a null value, which keeps null apart from an empty value in the
// expectations.
std::string valueOf(const KeyValueTable& table, const std::string& key)
{
    const qelu::ByteView value = table.get(qelu::ByteView(key));
    return value.isNull() ? "(null)" : std::string(value.sv());
}

// Registers its own observers for these two events instead of the recording host, so the large
// tables are kept and inspected directly.
TEST(RssReaderTest, ReadsLongListsInOnePass)
{
    Qelu_SetObserver("FindTypeList", &keepTable);
    Qelu_SetObserver("AddRssInfo", &keepTable);
    // Keeps the request stanza, so its id can be used for the answer.
    Qelu_SetObserver_SendPackage(
        [](const char* data, int length) { g_sent.assign(data, std::size_t(length)); });
    constexpr int kCount = kLongListLength;

    // The item claims 2000000 sub-items, more than are present, so the walk must stop where the
    // answer ends instead of running for the full count.
    Qelu_RSS_FindTypeList();
    std::string group = "<method name=\"getPcGroups\" num=\"1\" end=\"true\"><item id=\"1\" num=\"2000000\">"
                        "<name>YQ==</name>";
    for (int i = 0; i < kCount; ++i) {
        group += "<subitem id=\"" + std::to_string(i) + "\"><subname>YQ==</subname></subitem>";
    }
    group += "</item></method>";
    std::string iq = answerIq("result", RecordingHost::idOf(g_sent), kRss, group);
    ASSERT_EQ(Qelu_ReceiveData(iq.data(), static_cast<int>(iq.size())), static_cast<int>(iq.size()));
    ASSERT_NE(g_received, nullptr);
    // end, 1, 2, 3, num, then three keys per sub-item and one more sub-item of missing values.
    EXPECT_EQ(g_received->count(), 5 + 3 * (kCount + 1));
    // Sub-item i occupies keys 4+3i to 6+3i. For i = 199999, the id sits at key 600001 with value
    // "199999", the name at 600002, and the url at 600003, which is null because no sub-item
    // carries a url.
    const std::string last = std::to_string(4 + 3 * (kCount - 1));
    EXPECT_EQ(valueOf(*g_received, last), std::to_string(kCount - 1));
    EXPECT_EQ(valueOf(*g_received, std::to_string(5 + 3 * (kCount - 1))), "a");
    EXPECT_EQ(valueOf(*g_received, std::to_string(6 + 3 * (kCount - 1))), "(null)");

    // Sends a new request, and its stanza replaces g_sent, so the next answer carries that
    // request's id.
    addChannels();
    std::string channels = "<method name=\"addChannel\" num=\"" + std::to_string(kCount) + "\">";
    for (int i = 0; i < kCount; ++i) {
        channels
            += "<item id=\"" + std::to_string(i) + "\"><channelname>YQ==</channelname><url>Yg==</url></item>";
    }
    channels += "</method>";
    iq = answerIq("result", RecordingHost::idOf(g_sent), kRss, channels);
    ASSERT_EQ(Qelu_ReceiveData(iq.data(), static_cast<int>(iq.size())), static_cast<int>(iq.size()));
    // The num key plus four keys per channel. Because num matches the number of items, no channel
    // of nulls follows; with 200000 channels this is 800001 keys.
    EXPECT_EQ(g_received->count(), 1 + 4 * kCount);
    // Channel i uses keys 4i+1 to 4i+4, so the last channel starts at 799997: id "199999", name
    // "a", url "b", and gid null because no item carries one.
    const int k = 4 * (kCount - 1) + 1;
    EXPECT_EQ(valueOf(*g_received, std::to_string(k)), std::to_string(kCount - 1));
    EXPECT_EQ(valueOf(*g_received, std::to_string(k + 1)), "a");
    EXPECT_EQ(valueOf(*g_received, std::to_string(k + 2)), "b");
    EXPECT_EQ(valueOf(*g_received, std::to_string(k + 3)), "(null)");
    // Freed and reset, so no table stays held after the test.
    Qelu_HashTable_Free(g_received);
    g_received = nullptr;
}

} // namespace
