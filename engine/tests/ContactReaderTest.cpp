// Method responses of the address book and of the personal data: which tables reach the
// host, under which event, and whether the request stays pending for further answers.
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qelu::test::answerIq;
using qelu::test::AnswerRow;
using qelu::test::event;
using qelu::test::nullEvent;
using qelu::test::RecordedError;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;
using qelu::test::runAnswers;

// Namespace of every address book and photo answer in kContactAnswers.
constexpr const char* kContact = "qelu:contact";
// Namespace of the personal card answers in kUserAnswers.
constexpr const char* kUser = "jabber:iq:qelu:user";

// Each helper sends one request; its pending entry decides the event name under which a row's
// answers are raised, and the arguments never appear in the events.
void brief()
{
    Qelu_Contact_GetBriefContacts("u");
}
void detailed()
{
    Qelu_Contact_GetDetailedContacts("u");
}
// Answers to this request are raised as ContactGetByID, with the Hashtable kept raw.
void byId()
{
    Qelu_Contact_GetDetailedContactByID("3");
}
void addContacts()
{
    Qelu_Contact_AddContacts("list");
}
void deleteContacts()
{
    Qelu_Contact_DeleteContacts("list");
}
// Answers to a single photo request split the Hashtable at its commas and decode each part into a
// named key; a value that itself holds "=" keeps it, as the expected "v=2" shows.
void photo()
{
    Qelu_Contact_GetContactPhoto("3");
}
// Used by most decoding rows; its answers are raised as GetAllContactPhoto, one event per item and
// no end mark.
void allPhotos()
{
    Qelu_Contact_GetAllContactPhoto("3");
}
// The only request in the user namespace; its answer raises GetQeluUserVcard.
void userCard()
{
    Qelu_User_GetQeluUserVcard("u");
}

// Three bytes starting with a NUL, so the length has to be passed; built from the C string alone
// the value would be empty. The photo row expects these bytes, so decoded values are compared as
// bytes and not as text.
const std::string kPhotoBytes("\0\x01\xff", 3);

// Each row names a request, the answer kind, one or more method bodies fed in turn to that same
// request, the expected events and errors, and the requests still pending afterwards: 0 once the
// answers completed the request, 1 while it stays open. Reader errors here record {7, 3}. Delete
// answers take the trimmed text after the first ";" without reading items, so
// "<item>Int;MQ==</item>" gives "MQ==</item>". An add result without ";" gives null for both
// counts, and "fail" without "=" gives null for fail only.
const AnswerRow kContactAnswers[] = {
    // The empty forms: one call without a table, and the request is answered.
    { "EmptyMethodFormGivesNullTable", brief, "result", { "<method/>" }, { nullEvent("ContactGetAllBrief") },
        {}, 0 },
    { "EmptyDetailedListIsOneNullCall", detailed, "result", { "\n <method></method> " },
        { nullEvent("ContactGetAllDetailed") }, {}, 0 },
    // Only blanks inside: nothing is read, so nothing answers the request either.
    { "BlankMethodRaisesNothing", allPhotos, "result", { "<method> \r\n </method>" }, {}, {}, 1 },
    { "NoMethodElementIsReaderError", brief, "result", { "<items>MQ==,Mg==</items>" }, {}, { { 7, 3 } }, 0 },
    { "CloseTagBeforeOpenTagIsReaderError", brief, "result", { "</method><method>" }, {}, { { 7, 3 } }, 0 },
    { "OtherKindsAreIgnored", brief, "set", { "<method><item>Int;MQ==</item></method>" }, {}, {}, 1 },
    { "AnswerToNoPendingRequestReachesNoObserver", nullptr, "result",
        { "<method><item>Int;MQ==</item></method>" }, {}, {}, 0 },

    // Detailed lists: one event per contact, the Hashtable as received, then the end mark.
    { "DetailedListOfThreeEndsWithNullCall", detailed, "result",
        { "<method><item>Hashtable;aWQ9Mw==,bmFtZT1Cbw==</item><item>Hashtable;QQ==</item>"
          "<item>Hashtable;Qg==</item></method>" },
        { event("ContactGetAllDetailed", { { "1", "aWQ9Mw==,bmFtZT1Cbw==" } }),
            event("ContactGetAllDetailed", { { "1", "QQ==" } }),
            event("ContactGetAllDetailed", { { "1", "Qg==" } }), nullEvent("ContactGetAllDetailed") },
        {}, 0 },
    { "BarePairKeepsTheListOpen", detailed, "result", { "<method>MQ==,Mg==</method>" },
        { event("ContactGetAllDetailed", { { "1", "1" }, { "2", "2" } }) }, {}, 1 },
    { "ListContinuesInTheNextAnswerAfterBarePair", detailed, "result",
        { "<method><item>Hashtable;QQ==</item>MQ==,Mg==</method>",
            "<method><item>Hashtable;Qg==</item></method>" },
        { event("ContactGetAllDetailed", { { "1", "QQ==" } }),
            event("ContactGetAllDetailed", { { "1", "1" }, { "2", "2" } }),
            event("ContactGetAllDetailed", { { "1", "Qg==" } }), nullEvent("ContactGetAllDetailed") },
        {}, 0 },
    // Text after the last item that is no pair: the item was not the last, the list stays open.
    { "CommaAtTheEndIsNoPair", detailed, "result", { "<method><item>Hashtable;QQ==</item>MQ==,</method>" },
        { event("ContactGetAllDetailed", { { "1", "QQ==" } }) }, {}, 1 },
    { "ContactByIdKeepsHashtableRaw", byId, "result", { "<method><item>Hashtable;aWQ9Mw==</item></method>" },
        { event("ContactGetByID", { { "1", "aWQ9Mw==" } }) }, {}, 0 },

    // The same Hashtable, raw for a contact list, split and decoded for anything else.
    { "BriefListKeepsHashtableRaw", brief, "result",
        { "<method><item>Hashtable;azE9djE=,azI9dj0y,cGhvdG89AAH/</item></method>" },
        { event("ContactGetAllBrief", { { "1", "azE9djE=,azI9dj0y,cGhvdG89AAH/" } }) }, {}, 0 },
    { "PhotoAnswerSplitsHashtable", photo, "result",
        { "<method><item>Hashtable;azE9djE=,azI9dj0y,cGhvdG89AAH/</item></method>" },
        { event("GetContactPhoto", { { "k1", "v1" }, { "k2", "v=2" }, { "photo", kPhotoBytes } }) }, {}, 0 },
    { "SplitIgnoresTrailingComma", allPhotos, "result", { "<method><item>Hashtable;eD0x,</item></method>" },
        { event("GetAllContactPhoto", { { "x", "1" } }) }, {}, 0 },

    // Plain values are decoded; an unknown type or a missing type gives an empty table.
    { "IntAndStringAreDecoded", allPhotos, "result",
        { "<method><item>Int;NDI=</item>\n<item>String;YWxp\nY2U=</item></method>" },
        { event("GetAllContactPhoto", { { "1", "42" } }), event("GetAllContactPhoto", { { "1", "alice" } }) },
        {}, 0 },
    { "UnknownTypesGiveEmptyTables", allPhotos, "result",
        { "<method><item>Bool;MQ==</item><item>MQ==</item></method>" },
        { event("GetAllContactPhoto", {}), event("GetAllContactPhoto", {}) }, {}, 0 },
    // A close tag before the item removes only itself: the item is read twice.
    { "StrayCloseTagReadsItemAgain", detailed, "result",
        { "<method></item><item>Hashtable;QQ==</item></method>" },
        { event("ContactGetAllDetailed", { { "1", "QQ==" } }),
            event("ContactGetAllDetailed", { { "1", "QQ==" } }), nullEvent("ContactGetAllDetailed") },
        {}, 0 },

    // Batch answers.
    { "AddContactsResultThenTwoItems", addContacts, "result",
        { "<method><result>addContacts;success=2,fail=0</result><item>Hashtable;QQ==</item>"
          "<item>Hashtable;Qg==</item></method>" },
        { event("AddContacts", { { "success", "2" }, { "fail", "0" } }),
            event("AddContacts", { { "1", "QQ==" } }), event("AddContacts", { { "1", "Qg==" } }) },
        {}, 0 },
    { "AddContactsResultAloneAnswersTheRequest", addContacts, "result",
        { "<method><result>a;success=1,fail=1</result></method>" },
        { event("AddContacts", { { "success", "1" }, { "fail", "1" } }) }, {}, 0 },
    { "AddContactsResultFollowedByTextKeepsRequest", addContacts, "result",
        { "<method><result>a;success=1,fail=1</result>more</method>" },
        { event("AddContacts", { { "success", "1" }, { "fail", "1" } }) }, {}, 1 },
    { "AddContactsResultWithoutFailCount", addContacts, "result",
        { "<method><result>a;success=3,fail</result></method>" },
        { event("AddContacts", { { "success", "3" }, { "fail", std::nullopt } }) }, {}, 0 },
    { "AddContactsResultWithoutType", addContacts, "result",
        { "<method><result>success=3,fail=0</result></method>" },
        { event("AddContacts", { { "success", std::nullopt }, { "fail", std::nullopt } }) }, {}, 0 },
    { "AddContactsItemsWithoutResult", addContacts, "result", { "<method><item>String;MQ==</item></method>" },
        { event("AddContacts", { { "1", "1" } }) }, {}, 0 },
    { "DeleteContactsTakesTextAfterFirstSemicolon", deleteContacts, "result",
        { "<method> deleteContacts;3;1 </method>" }, { event("DeleteContacts", { { "1", "3;1" } }) }, {}, 0 },
    { "DeleteContactsReadsNoItems", deleteContacts, "result", { "<method><item>Int;MQ==</item></method>" },
        { event("DeleteContacts", { { "1", "MQ==</item>" } }) }, {}, 0 },
    { "DeleteContactsWithoutSemicolon", deleteContacts, "result", { "<method>done</method>" },
        { event("DeleteContacts", { { "1", std::nullopt } }) }, {}, 0 },
};

// Parameterised over AnswerRow, so each table row runs as its own test.
class ContactReaderTest : public testing::TestWithParam<AnswerRow> { };

// Runs one row in the contact namespace; what it checks comes entirely from the row.
TEST_P(ContactReaderTest, RaisesTheAnswersTables)
{
    runAnswers(GetParam(), kContact);
}

// Row names become test names, so each must be unique and made only of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Answers, ContactReaderTest, testing::ValuesIn(kContactAnswers),
    [](const auto& info) { return std::string(info.param.name); });

// The card reader raises only the first item, trimmed and decoded, so the Int item of the first
// row raises nothing. Unlike the contact reader, an empty method form or a method without any item
// is a reader error, recorded as {7, 4}; an empty item or an unknown type raises nothing and
// leaves the request pending.
const AnswerRow kUserAnswers[] = {
    { "FirstItemDecodedAndTrimmed", userCard, "result",
        { "<method><item> String;YWxpY2U=\n</item><item>Int;MQ==</item></method>" },
        { event("GetQeluUserVcard", { { "1", "alice" } }) }, {}, 0 },
    { "IntDecoded", userCard, "result", { "<method><item>Int;NDI=</item></method>" },
        { event("GetQeluUserVcard", { { "1", "42" } }) }, {}, 0 },
    { "HashtableRaw", userCard, "result", { "<method><item>Hashtable;eD0x,eD0y</item></method>" },
        { event("GetQeluUserVcard", { { "1", "eD0x,eD0y" } }) }, {}, 0 },
    { "NoMethodIsReaderError", userCard, "result", { "<item>Int;MQ==</item>" }, {}, { { 7, 4 } }, 0 },
    { "EmptyMethodFormIsReaderError", userCard, "result", { "<method/>" }, {}, { { 7, 4 } }, 0 },
    { "NoItemIsReaderError", userCard, "result", { "<method>MQ==,Mg==</method>" }, {}, { { 7, 4 } }, 0 },
    { "EmptyItemRaisesNothing", userCard, "result", { "<method><item> </item></method>" }, {}, {}, 1 },
    { "UnknownTypeRaisesNothing", userCard, "result", { "<method><item>Bool;MQ==</item></method>" }, {}, {},
        1 },
    { "OtherKindsAreIgnored", userCard, "get", { "<method/>" }, {}, {}, 1 },
};

// The same row type, run in the user namespace.
class UserReaderTest : public testing::TestWithParam<AnswerRow> { };

TEST_P(UserReaderTest, RaisesTheFirstItem)
{
    runAnswers(GetParam(), kUser);
}

// The same naming rule as the contact rows.
INSTANTIATE_TEST_SUITE_P(Answers, UserReaderTest, testing::ValuesIn(kUserAnswers),
    [](const auto& info) { return std::string(info.param.name); });

// Builds both the item text and the expected raw values with the engine's encoder; the result is
// copied out before the buffer goes back through the matching free call.
std::string base64(const std::string& text)
{
    char* encoded = Qelu_Base64Encode(text.data(), static_cast<int>(text.size()));
    std::string out(encoded);
    Qelu_Base64Free(encoded);
    return out;
}

// A whole address book in one answer, each contact in its own event, then the end mark.
TEST(ContactReaderTest, ReadsTenThousandContactsOfOneAnswer)
{
    // Ten thousand items in one stanza check that the reader raises each of them and the end mark
    // from a single receive.
    constexpr int kContacts = 10000;
    RecordingHost& host = RecordingHost::install();
    // The request must be sent and its id read before clear() drops the sent stanza.
    detailed();
    const std::string id = RecordingHost::idOf(host.onlySent());
    // Drops the request's records, so the event count below holds only the answer's events.
    host.clear();
    std::string content = "<method>";
    // Item i carries "id=" and i, encoded, so the first and last events can be checked by their
    // own numbers.
    for (int i = 0; i < kContacts; ++i) {
        content += "<item>Hashtable;" + base64("id=" + std::to_string(i)) + "</item>";
    }
    content += "</method>";
    // answerIq is given the real id, so no placeholder replacement is needed.
    const std::string iq = answerIq("result", id, kContact, content);
    // A return of the full length means one receive consumed the whole stanza.
    EXPECT_EQ(host.receive(iq), static_cast<int>(iq.size()));

    // One event per contact plus the end mark; ASSERT ends the test before the indexed checks
    // could read past the end.
    ASSERT_EQ(host.events.size(), static_cast<std::size_t>(kContacts + 1));
    EXPECT_EQ(host.events.front(), event("ContactGetAllDetailed", { { "1", base64("id=0") } }));
    // Index kContacts - 1 holds the last contact, 9999, just before the end mark.
    EXPECT_EQ(host.events[kContacts - 1], event("ContactGetAllDetailed", { { "1", base64("id=9999") } }));
    EXPECT_EQ(host.events.back(), nullEvent("ContactGetAllDetailed"));
    // The end mark completes the request, so nothing stays pending.
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
}

} // namespace
