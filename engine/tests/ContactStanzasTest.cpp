// Address-book requests: the method-call text inside the query, the iq around it, and the
// event each request's answer is delivered under.
#include "RecordingHost.h"

#include "NamespaceHandler.h"
#include "ProtocolEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qelu::test::nullEvent;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;

using ContactExport = void (*)(QELU_CONTACT_FIELDS_94);

// Expands the index pack so that each of the 94 array entries becomes its own argument, in order,
// because the exported contact functions take every field as a separate parameter.
template <std::size_t... I>
void callWithFields(ContactExport send, const std::array<const char*, 94>& fields, std::index_sequence<I...>)
{
    send(fields[I]...);
}

// Calls AddContact or UpdateContact with the given fields (numbered from 1) and "" elsewhere.
void sendContact(ContactExport send, const std::map<int, std::string>& filled)
{
    // Zero-initialised first, then filled with "" so that unfilled fields are empty strings, not
    // null pointers. The expected texts show that empty fields are left out of the method call;
    // with no fields at all, only "addContactItem;" remains.
    std::array<const char*, 94> fields {};
    fields.fill("");
    for (const auto& [number, value] : filled) {
        // Field numbers start at 1, so field 1 goes to slot 0 and field 94 to slot 93. A number
        // outside 1..94 would index past the array. The pointers point into the caller's map
        // strings, which outlive the call.
        fields[static_cast<std::size_t>(number - 1)] = value.c_str();
    }
    callWithFields(send, fields, std::make_index_sequence<94>());
}

// Holds the bytes 0 to 99, zero bytes included, so the photo call has to use its explicit length
// rather than stop at the first zero byte.
std::string pictureOf100Bytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

// One row for each exported request: the call to make, the iq type expected, the exact text inside
// the query, and the event name the answer must arrive under.
struct RequestRow {
    const char* name;
    void (*send)();
    const char* type;
    std::string method; // the query's content
    const char* event; // the answer's event
};

// Lets gtest name a failing row by its name instead of dumping its fields.
void PrintTo(const RequestRow& row, std::ostream* os)
{
    *os << row.name;
}

// Null and empty inputs are kept as empty parameters, not dropped. A null user name, an empty
// first value, an empty picture and a null picture pointer with length 5 all leave nothing after
// their comma. The two batch calls write their argument unencoded after the method element, and an
// ampersand in it stays as it is.
const RequestRow kRequests[] = {
    { "BriefListOfUser", [] { Qelu_Contact_GetBriefContacts("u"); }, "get",
        "<method>getContactList;dQ==,MA==</method>", "ContactGetAllBrief" },
    { "DetailedListOfUser", [] { Qelu_Contact_GetDetailedContacts("alice"); }, "get",
        "<method>getContactList;YWxpY2U=,MQ==</method>", "ContactGetAllDetailed" },
    { "NullUserNameIsSentEmpty", [] { Qelu_Contact_GetBriefContacts(nullptr); }, "get",
        "<method>getContactList;,MA==</method>", "ContactGetAllBrief" },
    { "ContactById", [] { Qelu_Contact_GetDetailedContactByID("42"); }, "get",
        "<method>getContactItem;NDI=</method>", "ContactGetByID" },
    { "AddContactWithAllFieldsEmpty", [] { sendContact(&Qelu_Contact_AddContact, {}); }, "set",
        "<method>addContactItem;</method>", "ContactAdd" },
    { "AddContactSendsFilledFieldsWithTheirNumbers",
        [] {
            // Only fields 2, 29 and 58 appear, each as its number, "=", and the value, encoded and
            // joined by commas in field order.
            sendContact(&Qelu_Contact_AddContact, { { 2, "Li" }, { 29, "13800138000" }, { 58, "Beijing" } });
        },
        "set", "<method>addContactItem;Mj1MaQ==,Mjk9MTM4MDAxMzgwMDA=,NTg9QmVpamluZw==</method>",
        "ContactAdd" },
    // "1=" and 55 bytes make 57: one full Base64 line, which keeps its line feed.
    { "AddContactFieldOfOneFullLine",
        [] {
            // Adding the two bytes of "1=" to 55 gives 57 bytes, which encode to exactly 76
            // characters, so the line ends with its line feed.
            sendContact(&Qelu_Contact_AddContact, { { 1, std::string(55, 'x') } });
        },
        "set",
        "<method>addContactItem;"
        "MT14eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\n</method>",
        "ContactAdd" },
    { "UpdateContactFirstAndLastField",
        [] {
            // Covers both ends of the numbering; field 94 fills the last array slot.
            sendContact(&Qelu_Contact_UpdateContact, { { 1, "Ann" }, { 94, "z" } });
        },
        "set", "<method>setContactItem;MT1Bbm4=,OTQ9eg==</method>", "ContactUpdate" },
    { "DeleteContactWithEmptyFirstValue", [] { Qelu_Contact_DeleteContact("", "b"); }, "set",
        "<method>deleteContactItem;,Yg==</method>", "ContactDelete" },
    { "AddContactsListIsWrittenRaw", [] { Qelu_Contact_AddContacts("<c n=\"a&b\"/>x"); }, "set",
        "<method>addContacts</method><c n=\"a&b\"/>x", "AddContacts" },
    { "DeleteContactsListIsWrittenRaw", [] { Qelu_Contact_DeleteContacts("1;2;3"); }, "set",
        "<method>deleteContacts</method>1;2;3", "DeleteContacts" },
    { "PictureOf100BytesBreaksAfter76Characters",
        [] {
            const std::string picture = pictureOf100Bytes();
            // The 100 bytes split as 57 plus 43. The first 57 make one 76-character line followed
            // by a line feed. The remaining 43 make 15 groups, 60 characters, ending in "=="
            // padding.
            Qelu_Contact_SetContactPhoto("7", picture.data(), static_cast<int>(picture.size()));
        },
        "set",
        "<method>setContactPhoto;Nw==,"
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
        "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==</method>",
        "setContactPhoto" },
    { "EmptyPicture", [] { Qelu_Contact_SetContactPhoto("7", "", 0); }, "set",
        "<method>setContactPhoto;Nw==,</method>", "setContactPhoto" },
    { "MissingPictureDataIsSentEmpty", [] { Qelu_Contact_SetContactPhoto("7", nullptr, 5); }, "set",
        "<method>setContactPhoto;Nw==,</method>", "setContactPhoto" },
    { "PictureOfOneContact", [] { Qelu_Contact_GetContactPhoto("7"); }, "get",
        "<method>getContactPhoto;Nw==</method>", "GetContactPhoto" },
    { "AllPictures", [] { Qelu_Contact_GetAllContactPhoto("v"); }, "get",
        "<method>getAllContactPhoto;dg==</method>", "GetAllContactPhoto" },
};

class ContactStanzasTest : public testing::TestWithParam<RequestRow> { };

TEST_P(ContactStanzasTest, SendsMethodCallAndRoutesTheAnswer)
{
    const RequestRow& row = GetParam();
    RecordingHost& host = RecordingHost::install();
    // Sets the server domain, which gives the full address qeluaddress.qelu.local; the test after
    // this suite covers the address when no domain is set.
    Qelu_SetServerDomain("qelu.local");
    row.send();
    const std::string sent = host.onlySent();
    const std::string id = RecordingHost::idOf(sent);
    // Ids are 19 characters long, the same length RequestIdTest checks over many requests.
    EXPECT_EQ(id.size(), 19u);
    EXPECT_EQ(sent,
        "<iq to=\"qeluaddress.qelu.local\" id=\"" + id + "\" type=\"" + row.type
            + "\"><query xmlns=\"qelu:contact\">" + row.method + "</query></iq>");

    // Drops what has been recorded so far, so only what the answer causes is compared next.
    host.clear();
    // The answer matches the request only through its id and carries an empty method. The event
    // name therefore comes from the pending request, not from the answer's text.
    host.receive(
        "<iq type=\"result\" id=\"" + id + "\"><query xmlns=\"qelu:contact\"><method/></query></iq>");
    // Exactly one event with a null table. The pending count of zero shows that the answer used up
    // its request's entry.
    EXPECT_EQ(host.events, std::vector<RecordedEvent> { nullEvent(row.event) });
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, ContactStanzasTest, testing::ValuesIn(kRequests),
    [](const auto& info) { return std::string(info.param.name); });

// No domain is set after install here, so the address is the component prefix with its trailing
// dot and nothing after it.
TEST(ContactStanzasTest, AddressesTheBarePrefixWithoutServerDomain)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_Contact_GetContactPhoto("7");
    const std::string sent = host.onlySent();
    EXPECT_EQ(sent,
        "<iq to=\"qeluaddress.\" id=\"" + RecordingHost::idOf(sent)
            + "\" type=\"get\"><query "
              "xmlns=\"qelu:contact\"><method>getContactPhoto;Nw==</method></query></iq>");
}

// The method call as the handler builds it from any request table.
struct QueryRow {
    const char* name;
    // Pairs are put in order and duplicates are kept, so the row can test which of two equal keys
    // the handler reads.
    std::vector<std::pair<const char*, const char*>> request;
    std::optional<std::string> content; // nullopt: no content
};

void PrintTo(const QueryRow& row, std::ostream* os)
{
    *os << row.name;
}

// A "result" type or a missing type gives null content. "paranum" sets how many numbered
// parameters are read, and they are taken as 1..n whatever order they were put in. For the
// duplicate key "1", the first value put is the one used. For addContacts, key "1" is appended
// unencoded even with type get and no "paranum".
const QueryRow kQueries[] = {
    { "ResultTypeHasNoContent",
        { { "type", "result" }, { "methodname", "m" }, { "paranum", "1" }, { "1", "a" } }, std::nullopt },
    { "MissingTypeHasNoContent", { { "methodname", "m" }, { "paranum", "1" }, { "1", "a" } }, std::nullopt },
    { "ParametersGoByNumberAndFirstKeyWins",
        { { "type", "get" }, { "methodname", "m" }, { "paranum", "2" }, { "2", "b" }, { "1", "a" },
            { "1", "c" } },
        "<method>m;YQ==,Yg==</method>" },
    { "NoParameters", { { "type", "set" }, { "methodname", "m" }, { "paranum", "0" } },
        "<method>m;</method>" },
    { "BatchListRawWhateverTheType", { { "type", "get" }, { "methodname", "addContacts" }, { "1", "L" } },
        "<method>addContacts</method>L" },
};

class ContactQueryTest : public testing::TestWithParam<QueryRow> { };

TEST_P(ContactQueryTest, BuildsTheMethodCall)
{
    const QueryRow& row = GetParam();
    KeyValueTable request;
    for (const auto& [key, value] : row.request) {
        request.put(key, value);
    }
    // Looks up the handler registered for this namespace; the ASSERT stops the test before a null
    // handler could be dereferenced.
    qelu::NamespaceHandler* handler = qelu::ProtocolEngine::instance().handlerFor("qelu:contact");
    ASSERT_NE(handler, nullptr);
    const qelu::EngineString content = handler->buildQuery(request);
    // Null content and empty content are told apart, so both branches check isNull as well as the
    // bytes.
    if (row.content) {
        EXPECT_EQ(content.bytes(), *row.content);
        EXPECT_FALSE(content.isNull());
    } else {
        EXPECT_TRUE(content.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ContactQueryTest, testing::ValuesIn(kQueries),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
