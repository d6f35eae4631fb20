// Personal card and web favorites: the request texts sent for them and what their answers
// raise.
#include "DeploymentConstants.h"
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qelu::test;

namespace {

// Replaces every "{id}" (and "{host}") of a template.
std::string fill(std::string text, const std::string& id)
{
    // Each slot is searched again only from the end of the value just written, so a replaced value
    // is never scanned for its own slot; "{id}" is filled before "{host}".
    const std::pair<std::string, std::string> slots[] = {
        { "{id}", id },
        { "{host}", qelu::deployment::kFavoritesHost },
    };
    for (const auto& [slot, value] : slots) {
        for (auto at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
            text.replace(at, slot.size(), value);
        }
    }
    return text;
}

// Wraps content in a query of namespace ns inside an iq with the given id and type. The type goes
// in as written, so kinds other than result can be fed to the reader.
std::string answer(
    const std::string& id, const std::string& type, const std::string& ns, const std::string& content)
{
    return "<iq id=\"" + id + "\" type=\"" + type + "\"><query xmlns=\"" + ns + "\">" + content
        + "</query></iq>";
}

// Byte i holds the value i, so the bytes begin with a zero byte, and the picture can be neither
// passed nor compared as a C string.
std::string bytesUpTo(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

// Base64 of the bytes 0..57, in the protocol's lines of 76 characters.
const std::string kPicture58 = bytesUpTo(58);
// Fifty-seven bytes make exactly one line of 76 characters followed by a line feed; the 58th byte
// alone fills one group padded twice.
const std::string kPicture58Base64
    = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
      "OQ==";

// Writes a card through the export; fields are named by element, the others are passed as
// null pointers.
void setCard(const std::map<std::string, std::string>& fields, const char* picture, int pictureLength)
{
    // An element missing from the map is passed as a null pointer rather than an empty string, so
    // rows can tell a field not given from one given empty.
    const auto f = [&](const char* element) {
        const auto it = fields.find(element);
        return it == fields.end() ? nullptr : it->second.c_str();
    };
    // The arguments follow the export's parameter list, not the card's element order: the picture
    // pointer sits between phone and sex and its length comes last, so a swapped pair here would
    // move a value into the wrong element.
    Qelu_User_SetQeluUserVcard(f("homeadr"), f("age"), f("astro"), f("birthday"), f("city"), f("email"),
        f("family"), f("fax"), f("graduate"), f("given"), f("hometel"), f("job"), f("jobtitle"), f("memo"),
        f("nick"), f("orgname"), f("pcode"), f("phone"), picture, f("sex"), f("webpage"), f("workadr"),
        f("workemail"), f("workpcode"), f("worktel"), pictureLength);
}

// Every text field holds "v" and the number the card gives it, so a field sent under the
// wrong element shows.
const std::map<std::string, std::string> kFullCard = {
    { "nick", "v1" },
    { "age", "v2" },
    { "sex", "v3" },
    { "astro", "v4" },
    { "city", "v5" },
    { "job", "v6" },
    { "webpage", "v7" },
    { "graduate", "v8" },
    { "memo", "v9" },
    { "given", "v10" },
    { "family", "v11" },
    { "phone", "v12" },
    { "hometel", "v13" },
    { "email", "v14" },
    { "birthday", "v15" },
    { "homeadr", "v16" },
    { "pcode", "v17" },
    { "orgname", "v18" },
    { "workadr", "v19" },
    { "workpcode", "v20" },
    { "worktel", "v21" },
    { "fax", "v22" },
    { "jobtitle", "v23" },
    { "workemail", "v24" },
};

// One request made through an export, and the exact text it must send.
struct RequestRow {
    const char* name;
    std::function<void()> request;
    std::string expected; // "{id}" stands for the request id, "{host}" for the favorites host
};

// Each row starts from a cleared host, makes one request and compares its single sent text with
// the template. The template's "{id}" is filled with the id read back from that same text, so the
// engine's choice of id never matters.
TEST(CardFavoritesTest, SendsPersonalCardRequests)
{
    // Fifty-eight zero bytes behind a length of zero: a pointer with data still writes no photo
    // when the length says none.
    const std::string empty58(58, '\0');
    const std::vector<RequestRow> rows = {
        { "FullCard", [&] { setCard(kFullCard, kPicture58.data(), 58); },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common>)"
            "<nick>v1</nick><age>v2</age><sex>v3</sex><astro>v4</astro><city>v5</city><job>v6</job>"
            "<webpage>v7</webpage><graduate>v8</graduate><memo>v9</memo><photo>"
                + kPicture58Base64
                + "</photo></common><persional><given>v10</given><family>v11</family><phone>v12</phone>"
                  "<hometel>v13</hometel><email>v14</email><birthday>v15</birthday><homeadr>v16</homeadr>"
                  "<pcode>v17</pcode></persional><work><orgname>v18</orgname><workadr>v19</workadr>"
                  "<workpcode>v20</workpcode><worktel>v21</worktel><fax>v22</fax><jobtitle>v23</jobtitle>"
                  "<workemail>v24</workemail></work></vcard></query></iq>" },
        { "NickAndEmailOnlyKeepEveryBlockTag",
            [] {
                // Only two fields and no picture: the work block is still opened and closed,
                // though nothing goes into it.
                setCard({ { "nick", "Ann" }, { "email", "a@b.c" } }, nullptr, 0);
            },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common><nick>Ann</nick>)"
            R"(</common><persional><email>a@b.c</email></persional><work></work></vcard></query></iq>)" },
        { "EmptyTextsAndZeroLengthPictureWriteNoElement",
            [&] {
                // Every field is present but empty, so each element is skipped for holding nothing
                // rather than for being absent.
                std::map<std::string, std::string> blank;
                for (const auto& [element, value] : kFullCard) {
                    blank[element] = "";
                }
                setCard(blank, empty58.data(), 0);
            },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common></common>)"
            R"(<persional></persional><work></work></vcard></query></iq>)" },
        // A picture of a whole number of lines keeps the line feed after its last line.
        { "PictureOfFullLinesEndsWithLineFeed", [&] { setCard({}, kPicture58.data(), 57); },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common><photo>)"
            "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
            "</photo></common><persional></persional><work></work></vcard></query></iq>" },
        // A length without picture bytes must not be read from anywhere.
        { "LengthWithoutPicturePointerWritesNoPicture",
            [] {
                // A null picture pointer with a large length must give no photo element and read
                // nothing.
                setCard({ { "memo", "m" } }, nullptr, 4096);
            },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common><memo>m</memo>)"
            R"(</common><persional></persional><work></work></vcard></query></iq>)" },
        { "NegativePictureLengthWritesNoPicture", [&] { setCard({}, kPicture58.data(), -3); },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common></common>)"
            R"(<persional></persional><work></work></vcard></query></iq>)" },
        { "ValuesAreNotEscaped",
            [] {
                // Markup characters in a value go into the request text as they are, with no
                // entity escaping.
                setCard({ { "nick", "<b>&\"" } }, nullptr, 0);
            },
            R"(<iq id="{id}" type="set"><query xmlns="vcard-temp"><vcard type="all"><common><nick><b>&"</nick>)"
            R"(</common><persional></persional><work></work></vcard></query></iq>)" },
        { "GetCard", [] { Qelu_User_GetQeluUserVcard("alice"); },
            R"(<iq id="{id}" type="get"><query xmlns="vcard-temp"><vcard type="all"><username>alice</username>)"
            R"(</vcard></query></iq>)" },
        { "GetCardWithoutUserName", [] { Qelu_User_GetQeluUserVcard(nullptr); },
            R"(<iq id="{id}" type="get"><query xmlns="vcard-temp"><vcard type="all"><username></username>)"
            R"(</vcard></query></iq>)" },
    };
    // The host is installed once for the whole table; the rows share it and clear it between them.
    auto& host = RecordingHost::install();
    // The card is addressed to no component: the server domain changes nothing.
    Qelu_SetServerDomain("example.org");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        row.request();
        const std::string sent = host.onlySent();
        EXPECT_EQ(sent, fill(row.expected, RecordingHost::idOf(sent)));
    }
}

// Like a request row, plus the event name the answer to that request must raise.
struct FavoritesRow {
    const char* name;
    std::function<void()> request;
    std::string expected;
    const char* event; // the event its answer is delivered under
};

// Every favorites request is answered with status 0, must raise exactly its row's event with body
// "0" and must leave no request pending. All set types share one event name and the get has its
// own.
TEST(CardFavoritesTest, SendsFavoritesRequestsToTheFavoritesHost)
{
    // The host's favorites document goes in as it is.
    const char* doc = R"(<folder name="a&amp;b"><item url="http://x/?a=1&b=2"/></folder>)";
    // The document carries both an escaped and a raw ampersand, so any escaping or unescaping on
    // the way would show in the sent text.
    const std::vector<FavoritesRow> rows = {
        { "Get", [] { Qelu_Favor_GetFavoritesContent(); },
            R"(<iq to="{host}" id="{id}" type="get"><query xmlns="qelu:favor"><get resource="qelupc"></get>)"
            R"(</query></iq>)",
            "GetFavoritesContent" },
        { "BackUp", [&] { Qelu_Favor_BackUpFavoritesContent(doc); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="import">)"
                + std::string(doc) + "</set></query></iq>",
            "SetFavoritesContent" },
        { "Merge", [&] { Qelu_Favor_MergeFavoritesContent(doc); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="merge">)"
                + std::string(doc) + "</set></query></iq>",
            "SetFavoritesContent" },
        { "AddItem", [&] { Qelu_Favor_AddFavoritesContent(doc); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="additem">)"
                + std::string(doc) + "</set></query></iq>",
            "SetFavoritesContent" },
        { "AddFolder", [&] { Qelu_Favor_AddFavoritesGroup(doc); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="addfolder">)"
                + std::string(doc) + "</set></query></iq>",
            "SetFavoritesContent" },
        { "DeleteItem", [] { Qelu_Favor_DeleteFavoritesItem("d"); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="deleteitem">d</set>)"
            R"(</query></iq>)",
            "SetFavoritesContent" },
        { "DeleteFolder", [&] { Qelu_Favor_DeleteFavoritesGroup(doc); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="deletefolder">)"
                + std::string(doc) + "</set></query></iq>",
            "SetFavoritesContent" },
        { "SetWithoutData", [] { Qelu_Favor_MergeFavoritesContent(nullptr); },
            R"(<iq to="{host}" id="{id}" type="set"><query xmlns="qelu:favor"><set type="merge"></set>)"
            R"(</query></iq>)",
            "SetFavoritesContent" },
    };
    auto& host = RecordingHost::install();
    // The favorites host is fixed; the server domain does not move it.
    Qelu_SetServerDomain("example.org");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        row.request();
        const std::string sent = host.onlySent();
        const std::string id = RecordingHost::idOf(sent);
        EXPECT_EQ(sent, fill(row.expected, id));
        // The answer reuses the id read from the sent text, so it meets the request that is
        // waiting.
        host.receive(answer(id, "result", "qelu:favor", "<status>0</status>"));
        EXPECT_EQ(host.events, (std::vector { event(row.event, { { "body", "0" } }) }));
        // A pending count of zero shows that the status answer closed the request rather than
        // leaving it open for more answers.
        EXPECT_EQ(RecordingHost::pendingCount(), 0);
    }
}

// Which card request, if any, is made before the answer arrives.
enum class CardRequest { Get, Set, None };

struct CardAnswerRow {
    const char* name;
    CardRequest request; // None: the answer carries an id nobody waits for
    std::string content;
    std::vector<RecordedEvent> events;
};

// Each row answers one card request, or none, with a vcard-temp result. It checks the events
// raised, that no error is raised and that nothing stays pending.
TEST(CardFavoritesTest, ReadsPersonalCardAnswers)
{
    const char* get = "GetQeluUserVcard";
    // Trimming, the status check before any block and the empty block tags are each driven by
    // their own row. The full card's photo comes back as the 58 raw bytes under key "25".
    const std::vector<CardAnswerRow> rows = {
        { "StatusAnswersAWrite", CardRequest::Set, " <status>200</status>\r\n",
            { event("SetQeluUserVcard", { { "1", "200" } }) } },
        { "StatusWinsOverACard", CardRequest::Get,
            "<vcard><common><nick>n</nick></common></vcard><status></status>",
            { event(get, { { "1", "" } }) } },
        { "FullCard", CardRequest::Get,
            "\n<vcard type=\"all\"><common><nick>v1</nick><age>v2</age><sex>v3</sex><astro>v4</astro>"
            "<city>v5</city><job>v6</job><webpage>v7</webpage><graduate>v8</graduate><memo>v9</memo><photo>"
                + kPicture58Base64
                + "</photo></common><persional><given>v10</given><family>v11</family><phone>v12</phone>"
                  "<hometel>v13</hometel><email>v14</email><birthday>v15</birthday><homeadr>v16</homeadr>"
                  "<pcode>v17</pcode></persional><work><orgname>v18</orgname><workadr>v19</workadr>"
                  "<workpcode>v20</workpcode><worktel>v21</worktel><fax>v22</fax><jobtitle>v23</jobtitle>"
                  "<workemail>v24</workemail></work></vcard>\n",
            { event(get,
                { { "1", "v1" }, { "2", "v2" }, { "3", "v3" }, { "4", "v4" }, { "5", "v5" }, { "6", "v6" },
                    { "7", "v7" }, { "8", "v8" }, { "9", "v9" }, { "25", kPicture58 }, { "10", "v10" },
                    { "11", "v11" }, { "12", "v12" }, { "13", "v13" }, { "14", "v14" }, { "15", "v15" },
                    { "16", "v16" }, { "17", "v17" }, { "18", "v18" }, { "19", "v19" }, { "20", "v20" },
                    { "21", "v21" }, { "22", "v22" }, { "23", "v23" }, { "24", "v24" } }) } },
        { "EmptyCommonAndFullWorkGiveOnlyWorkKeys", CardRequest::Get,
            "<vcard type=\"all\"><common/><persional/><work><orgname>o</orgname><workadr>wa</workadr>"
            "<workpcode>wp</workpcode><worktel>wt</worktel><fax>f</fax><jobtitle>jt</jobtitle>"
            "<workemail>we</workemail></work></vcard>",
            { event(get,
                { { "18", "o" }, { "19", "wa" }, { "20", "wp" }, { "21", "wt" }, { "22", "f" },
                    { "23", "jt" }, { "24", "we" } }) } },
        // The empty tag of a block wins even when the block also appears in full.
        { "EmptyBlockTagSkipsTheBlock", CardRequest::Get,
            "<vcard><common><nick>n</nick></common><common/><persional><given>g</given></persional></vcard>",
            { event(get, { { "10", "g" } }) } },
        // Elements are looked up anywhere in the answer once their block is read.
        { "ElementOutsideItsBlock", CardRequest::Get,
            "<vcard><common></common><persional><nick>n</nick><orgname>o</orgname></persional><work/></"
            "vcard>",
            { event(get, { { "1", "n" } }) } },
        { "ZeroLengthPicture", CardRequest::Get,
            "<vcard><common><nick>n</nick><photo></photo></common></vcard>",
            { event(get, { { "1", "n" }, { "25", "" } }) } },
        { "UnclosedElementIsLeftOut", CardRequest::Get,
            "<vcard><common><nick>n</nick><memo>cut off</common><persional></persional></vcard>",
            { event(get, { { "1", "n" } }) } },
        { "NoBlocksGiveAnEmptyTable", CardRequest::Get, "<vcard type=\"all\"/>", { event(get, {}) } },
        { "AnswerWithoutPendingRequestReachesNoObserver", CardRequest::None, "<status>200</status>", {} },
    };
    auto& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        if (row.request == CardRequest::Get) {
            Qelu_User_GetQeluUserVcard("alice");
        } else if (row.request == CardRequest::Set) {
            // Any write will do: the status answer does not depend on what was written.
            setCard({ { "nick", "n" } }, nullptr, 0);
        }
        // With no request made there is no sent text to read an id from, so an id that was never
        // handed out is used instead.
        const std::string id
            = row.request == CardRequest::None ? "nobody" : RecordingHost::idOf(host.onlySent());
        host.receive(answer(id, "result", "vcard-temp", row.content));
        EXPECT_EQ(host.events, row.events);
        // None of these card answers raises an error, not even the one with no blocks at all.
        EXPECT_TRUE(host.errors.empty());
        // The row with an unanswered id also leaves the count at zero, since no request was made
        // for it.
        EXPECT_EQ(RecordingHost::pendingCount(), 0);
    }
}

// An answer kind and content, with the events and errors they must raise.
struct FavoritesAnswerRow {
    const char* name;
    const char* type;
    std::string content;
    std::vector<RecordedEvent> events;
    std::vector<RecordedError> errors;
};

// Each row makes one get request and answers it with the row's kind and content. Result answers
// raise one event carrying a body; the other kinds raise the same error pair and no event.
TEST(CardFavoritesTest, ReadsFavoritesAnswers)
{
    // The null row passes std::nullopt and the empty-content row passes an empty string, so a
    // missing body and an empty one are told apart.
    const auto body = [](Value value) {
        return std::vector { event("GetFavoritesContent", { { "body", std::move(value) } }) };
    };
    // The rows pin how the reader cuts a document. When a get with a resource is present, it
    // starts after the first "/>"; otherwise it is the whole trimmed content, and status is
    // checked before either. The trim drops spaces, carriage returns and line feeds but keeps a
    // tab.
    const std::vector<FavoritesAnswerRow> rows = {
        { "Status", "result", "<status>1</status>", body("1"), {} },
        { "DocumentAfterTheEmptyGet", "result",
            "\r\n<get resource=\"qelupc\"/><folder name=\"f\"><item url=\"u\"/></folder>\n",
            body("<folder name=\"f\"><item url=\"u\"/></folder>"), {} },
        // The document starts after the first "/>", wherever it stands.
        { "GetWithContentIsCutAtTheFirstSelfClose", "result",
            "<get resource=\"qelupc\"><folder name=\"f\"/><item/></get>", body("<item/></get>"), {} },
        { "GetWithoutAnySelfCloseGivesNull", "result", "<get resource=\"qelupc\"></get>", body(std::nullopt),
            {} },
        { "StatusWinsOverGet", "result", "<get resource=\"qelupc\"/><status>2</status>", body("2"), {} },
        { "GetWithoutResourceIsTheWholeContent", "result", "<get/><folder/>", body("<get/><folder/>"), {} },
        { "WholeContentTrimmed", "result", " \r\n<folder name=\"f\"/>\t\n ", body("<folder name=\"f\"/>\t"),
            {} },
        { "EmptyContent", "result", "", body(""), {} },
        { "SetKindIsAnError", "set", "<status>1</status>", {}, { { 7, 6 } } },
        { "GetKindIsAnError", "get", "<status>1</status>", {}, { { 7, 6 } } },
        { "UnknownKindIsAnError", "later", "<status>1</status>", {}, { { 7, 6 } } },
    };
    auto& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        Qelu_Favor_GetFavoritesContent();
        const std::string id = RecordingHost::idOf(host.onlySent());
        // The kind comes from the row, so set, get and unknown kinds reach the reader under the
        // same pending id.
        host.receive(answer(id, row.type, "qelu:favor", row.content));
        EXPECT_EQ(host.events, row.events);
        EXPECT_EQ(host.errors, row.errors);
        // Either way the request is answered.
        EXPECT_EQ(RecordingHost::pendingCount(), 0);
    }
}

} // namespace
