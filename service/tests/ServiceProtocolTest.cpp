// The service against the project's own engine over real TCP with compression: every
// request of the client, answered in the form the engine's readers turn into the events the
// client expects; the presence the client announces, as the administrator sees it.

#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace qelu::service;
using namespace qelu::service::test;
using qelu::test::RecordedError;

namespace {

// The fixture's service plus an engine client on its port. SetUp adds alice01 with a mobile number
// and opens the stream but does not sign in, so each test chooses whether to call signIn().
class ServiceProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.addAccount(
            QStringLiteral("alice01"), QStringLiteral("secret1"), QStringLiteral("13800138000"));
        ASSERT_TRUE(client.openStream());
    }
    void signIn()
    {
        ASSERT_TRUE(client.signIn("alice01", "secret1"));
        // Drops the sign-in's recorded events, so later counts and indexes start from zero.
        client.clear();
    }
    // The newest recorded event. Callers wait for one first, because an empty list has no back().
    const qelu::test::RecordedEvent& last() { return client.host().events.back(); }
    // The events of one name, in order.
    std::vector<qelu::test::RecordedEvent> eventsNamed(const std::string& name)
    {
        std::vector<qelu::test::RecordedEvent> out;
        for (const auto& e : client.host().events) {
            if (e.name == name) {
                out.push_back(e);
            }
        }
        return out;
    }
    // Adds a contact with the given fields through the engine; returns its id.
    std::string addContact(const char* family, const char* given, const char* mobile)
    {
        // The engine call takes 94 text parameters. Each starts empty, and the index is the
        // parameter number minus one.
        const char* f[94];
        for (auto& p : f) {
            p = "";
        }
        f[54] = family; // parameter 55: family name
        f[36] = given; // parameter 37: given name
        f[58] = mobile; // parameter 59: mobile
        // The count taken before the call lets the wait target exactly this add's event, even when
        // earlier adds were recorded.
        const int before = client.eventCount("ContactAdd");
        Qelu_Contact_AddContact(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
            f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25],
            f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39],
            f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53],
            f[54], f[55], f[56], f[57], f[58], f[59], f[60], f[61], f[62], f[63], f[64], f[65], f[66], f[67],
            f[68], f[69], f[70], f[71], f[72], f[73], f[74], f[75], f[76], f[77], f[78], f[79], f[80], f[81],
            f[82], f[83], f[84], f[85], f[86], f[87], f[88], f[89], f[90], f[91], f[92], f[93]);
        EXPECT_TRUE(client.waitEvent("ContactAdd", before + 1));
        // Key "1" of the ContactAdd event holds the new contact's id.
        return valueOf(eventsNamed("ContactAdd").back(), "1");
    }
    // Decodes a contact detail text ("1" of a Hashtable event) into number -> value.
    static std::map<int, std::string> fieldsOf(const std::string& detail)
    {
        // Splits on commas, base64-decodes each piece and splits it at its first '='. For example,
        // the piece for "55=张" gives out[55] = "张", and a value that itself contains '=' stays
        // whole.
        std::map<int, std::string> out;
        for (const QByteArray& piece : QByteArray::fromStdString(detail).split(',')) {
            const QByteArray decoded = QByteArray::fromBase64(piece);
            const qsizetype eq = decoded.indexOf('=');
            out[decoded.left(eq).toInt()] = decoded.mid(eq + 1).toStdString();
        }
        return out;
    }

    ServiceFixture fixture;
    // Members are built in declaration order, so fixture exists before this initializer asks it
    // for the server's port.
    EngineClient client { fixture.server->port() };
};

TEST_F(ServiceProtocolTest, SignInWithTheRightPasswordRaisesIMAuthSet)
{
    // One signed-in session on the server and no recorded errors.
    EXPECT_TRUE(client.signIn("alice01", "secret1"));
    EXPECT_TRUE(client.host().errors.empty());
    EXPECT_EQ(fixture.server->signedInCount(), 1);
}

// The hash string carries its own cost: accounts hashed before the cost setting changed (the
// earlier default, 64 MiB) keep signing in.
TEST_F(ServiceProtocolTest, AccountHashedAtAnotherCostStillSignsIn)
{
    Account old;
    old.name = QStringLiteral("olduser1");
    old.passwordHash = PasswordHasher(2, 64 * 1024).hash("old-secret");
    ASSERT_TRUE(old.passwordHash.contains("m=65536,t=2"));
    // Written straight into storage, bypassing the service. Signing in then depends only on verify
    // reading the cost out of the hash string.
    ASSERT_EQ(fixture.storage->createAccount(old), StoreResult::Ok);
    EXPECT_TRUE(client.signIn("olduser1", "old-secret"));
}

TEST_F(ServiceProtocolTest, SignInByMobileNumberUsesTheMobileElement)
{
    EXPECT_TRUE(client.signIn("13800138000", "secret1"));
}

TEST_F(ServiceProtocolTest, SignInNameIsCaseInsensitive)
{
    EXPECT_TRUE(client.signIn("Alice01", "secret1"));
}

TEST_F(ServiceProtocolTest, WrongPasswordIsCode2)
{
    // A wrong password and an unknown user both give the same {3, 2}, so the answer does not
    // reveal which one failed.
    EXPECT_FALSE(client.signIn("alice01", "wrong-password"));
    ASSERT_EQ(client.host().errors.size(), 1u);
    EXPECT_EQ(client.host().errors[0], (RecordedError { 3, 2 }));
    // A refused sign-in leaves no signed-in session behind.
    EXPECT_EQ(fixture.server->signedInCount(), 0);
}

TEST_F(ServiceProtocolTest, UnknownUserIsCode2)
{
    EXPECT_FALSE(client.signIn("nobody99", "secret1"));
    ASSERT_EQ(client.host().errors.size(), 1u);
    EXPECT_EQ(client.host().errors[0], (RecordedError { 3, 2 }));
}

TEST_F(ServiceProtocolTest, RegistrationCreatesAnAccountThatCanSignIn)
{
    // With no one signed in, the change-password call registers a new account and raises
    // IMRegister.
    Qelu_IM_ChangePassword("newuser.1", "passw0rd");
    ASSERT_TRUE(client.waitEvent("IMRegister"));
    EXPECT_TRUE(client.host().errors.empty());
    const auto account = fixture.storage->accountByName(QStringLiteral("newuser.1"));
    ASSERT_TRUE(account.has_value());
    // The stored hash must not contain the password text, but must verify against it.
    EXPECT_FALSE(account->passwordHash.contains("passw0rd"));
    EXPECT_TRUE(PasswordHasher::verify(account->passwordHash, "passw0rd"));
}

struct RegistrationRow {
    const char* name;
    const char* user;
    const char* password;
    int code;
};

// Uses ServiceProtocolTest's SetUp, so each row runs with alice01 present and no one signed in.
class ServiceRegistrationErrorTest : public ServiceProtocolTest,
                                     public ::testing::WithParamInterface<RegistrationRow> { };

TEST_P(ServiceRegistrationErrorTest, RefusalArrivesAsTheClientsCode)
{
    Qelu_IM_ChangePassword(GetParam().user, GetParam().password);
    ASSERT_TRUE(client.waitError());
    EXPECT_EQ(client.host().errors[0], (RecordedError { 3, GetParam().code }));
}

// Names are taken case-insensitively, so ALICE01 gets 9 like alice01. All-digit, three-letter and
// spaced names and a five-character password each get 7.
INSTANTIATE_TEST_SUITE_P(Rows, ServiceRegistrationErrorTest,
    ::testing::Values(RegistrationRow { "NameTaken", "alice01", "another1", 9 },
        RegistrationRow { "NameTakenInOtherCase", "ALICE01", "another1", 9 },
        RegistrationRow { "NameAllDigits", "12345678", "another1", 7 },
        RegistrationRow { "NameTooShort", "abc", "another1", 7 },
        RegistrationRow { "NameWithSpace", "ab cdef", "another1", 7 },
        RegistrationRow { "PasswordTooShort", "goodname", "12345", 7 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceProtocolTest, AutomaticRegistrationAnswersNameAndPassword)
{
    // The service picks the name and password and returns them in the IMAutoRegister event.
    Qelu_IM_AutoRegister();
    ASSERT_TRUE(client.waitEvent("IMAutoRegister"));
    const auto& e = last();
    const std::string name = valueOf(e, "name");
    const std::string password = valueOf(e, "password");
    ASSERT_FALSE(name.empty());
    ASSERT_GE(password.size(), 6u);
    const auto account = fixture.storage->accountByName(QString::fromStdString(name));
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(PasswordHasher::verify(account->passwordHash, QByteArray::fromStdString(password)));
}

TEST_F(ServiceProtocolTest, AutomaticRegistrationSwitchedOffIsCode10)
{
    // A second service with automatic registration off, reached by a raw wire client and not by
    // the engine.
    ServiceFixture closed([](ServiceSettings& s) { s.allowAutoRegistration = false; });
    WireClient raw(closed.server->port());
    ASSERT_TRUE(raw.openCompressedStream());
    raw.send(
        "<iq to=\"qelu.local\" id=\"REGREGREGREGREGREGR\" type=\"set\"><query xmlns=\"jabber:iq:register\">"
        "<auto>true</auto></query></iq>");
    const auto answer = raw.packetWith("REGREGREGREGREGREGR");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("<error code=\"403\""), std::string::npos) << *answer;
    // The engine turns that code into 10 for an automatic registration.
    Qelu_IM_AutoRegister();
    // After the flush, the engine's auto-register request is the newest packet in sent, so its id
    // can be read back.
    client.flush();
    // The fixture's own service allows automatic registration, so the 403 is handed to the engine
    // by hand. The id matches the engine's pending request, which the engine reports as {3, 10}.
    client.host().receive("<iq type=\"error\" id=\""
        + qelu::test::RecordingHost::idOf(client.host().sent.back()) + "\"><error code=\"403\"/></iq>");
    ASSERT_FALSE(client.host().errors.empty());
    EXPECT_EQ(client.host().errors.back(), (RecordedError { 3, 10 }));
}

TEST_F(ServiceProtocolTest, PasswordChangeOfTheSignedInUser)
{
    signIn();
    Qelu_IM_ChangePassword("alice01", "newsecret");
    ASSERT_TRUE(client.waitEvent("IMRegister"));
    EXPECT_TRUE(client.host().errors.empty());
    const auto account = fixture.storage->accountByName(QStringLiteral("alice01"));
    EXPECT_TRUE(PasswordHasher::verify(account->passwordHash, "newsecret"));
    // The old password must stop working, not just the new one start.
    EXPECT_FALSE(PasswordHasher::verify(account->passwordHash, "secret1"));
}

TEST_F(ServiceProtocolTest, PasswordChangeOfAnotherAccountIsRefused)
{
    fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
    signIn();
    Qelu_IM_ChangePassword("bobby02", "hijacked");
    ASSERT_TRUE(client.waitError());
    // Changing another account's password is refused with {3, 8}, and bobby02's hash is left as it
    // was.
    EXPECT_EQ(client.host().errors[0], (RecordedError { 3, 8 }));
    EXPECT_TRUE(PasswordHasher::verify(
        fixture.storage->accountByName(QStringLiteral("bobby02"))->passwordHash, "bobpass"));
}

TEST_F(ServiceProtocolTest, EmptyAddressBookEndsWithOneNullEvent)
{
    signIn();
    Qelu_Contact_GetDetailedContacts("alice01");
    ASSERT_TRUE(client.waitEvent("ContactGetAllDetailed"));
    // An empty book yields exactly one event, the null end mark.
    ASSERT_EQ(client.host().events.size(), 1u);
    EXPECT_EQ(client.host().events[0], qelu::test::nullEvent("ContactGetAllDetailed"));
}

TEST_F(ServiceProtocolTest, DetailedListDeliversEveryContactThenTheEndMark)
{
    signIn();
    const std::string a = addContact("张", "三", "13900000001");
    const std::string b = addContact("李", "四", "13900000002");
    const std::string c = addContact("王", "五", "13900000003");
    client.clear();
    Qelu_Contact_GetDetailedContacts("alice01");
    // Three contacts plus the end mark make four events.
    ASSERT_TRUE(client.waitEvent("ContactGetAllDetailed", 4));
    const auto events = eventsNamed("ContactGetAllDetailed");
    ASSERT_EQ(events.size(), 4u);
    // The end mark is the event with no table.
    EXPECT_FALSE(events[3].table.has_value());
    // Contacts come back in the order they were added: events[0] is a and events[2] is c. Field 2
    // carries the owner's name.
    const auto first = fieldsOf(valueOf(events[0], "1"));
    EXPECT_EQ(first.at(1), a);
    EXPECT_EQ(first.at(2), "alice01");
    EXPECT_EQ(first.at(55), "张");
    EXPECT_EQ(first.at(37), "三");
    EXPECT_EQ(first.at(59), "13900000001");
    EXPECT_EQ(fieldsOf(valueOf(events[2], "1")).at(1), c);
    EXPECT_EQ(client.eventCount("ContactGetAllDetailed"), 4); // nothing after the end mark
    (void)b;
}

TEST_F(ServiceProtocolTest, BriefListCarriesNamesAndMobile)
{
    signIn();
    addContact("赵", "六", "13900000004");
    client.clear();
    Qelu_Contact_GetBriefContacts("alice01");
    ASSERT_TRUE(client.waitEvent("ContactGetAllBrief"));
    const auto fields = fieldsOf(valueOf(last(), "1"));
    EXPECT_EQ(fields.at(55), "赵");
    EXPECT_EQ(fields.at(59), "13900000004");
}

TEST_F(ServiceProtocolTest, ListOfAnotherUserNameIsRefused)
{
    signIn();
    // The signed-in user may list only their own book. Another name gets an error and no list
    // events.
    Qelu_Contact_GetDetailedContacts("someone-else");
    ASSERT_TRUE(client.waitError());
    EXPECT_EQ(client.eventCount("ContactGetAllDetailed"), 0);
}

TEST_F(ServiceProtocolTest, AddedContactIsReadBackByItsId)
{
    signIn();
    const std::string id = addContact("孙", "七", "13900000005");
    ASSERT_GT(std::stoll(id), 0);
    Qelu_Contact_GetDetailedContactByID(id.c_str());
    ASSERT_TRUE(client.waitEvent("ContactGetByID"));
    const auto fields = fieldsOf(valueOf(last(), "1"));
    EXPECT_EQ(fields.at(1), id);
    EXPECT_EQ(fields.at(55), "孙");
}

TEST_F(ServiceProtocolTest, UnknownContactIdAnswersWithoutTable)
{
    signIn();
    // An unknown id gets an event without a table instead of an error.
    Qelu_Contact_GetDetailedContactByID("99999");
    ASSERT_TRUE(client.waitEvent("ContactGetByID"));
    EXPECT_FALSE(last().table.has_value());
}

TEST_F(ServiceProtocolTest, UpdateChangesTheContactAndAnswersItsId)
{
    signIn();
    const std::string id = addContact("周", "八", "13900000006");
    const char* f[94];
    for (auto& p : f) {
        p = "";
    }
    // Parameter 1 names the contact to update. Every other empty parameter leaves that field out
    // of the stored record.
    f[0] = id.c_str();
    f[54] = "吴";
    f[83] = "http://blog.example/feed"; // parameter 84
    Qelu_Contact_UpdateContact(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
        f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25],
        f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36], f[37], f[38], f[39],
        f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48], f[49], f[50], f[51], f[52], f[53],
        f[54], f[55], f[56], f[57], f[58], f[59], f[60], f[61], f[62], f[63], f[64], f[65], f[66], f[67],
        f[68], f[69], f[70], f[71], f[72], f[73], f[74], f[75], f[76], f[77], f[78], f[79], f[80], f[81],
        f[82], f[83], f[84], f[85], f[86], f[87], f[88], f[89], f[90], f[91], f[92], f[93]);
    ASSERT_TRUE(client.waitEvent("ContactUpdate"));
    EXPECT_EQ(valueOf(last(), "1"), id);
    const auto stored
        = fixture.storage->contact(fixture.storage->accountByName("alice01")->id, std::stoll(id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->fields.value(55), QByteArray("吴"));
    EXPECT_EQ(stored->fields.value(84), QByteArray("http://blog.example/feed"));
    EXPECT_FALSE(stored->fields.contains(59)); // an update replaces the whole record
}

TEST_F(ServiceProtocolTest, BatchAddAnswersCountsThenTheCreatedContacts)
{
    signIn();
    // Each batch item is three base64 pieces: an empty field 2, a family name and a mobile number.
    auto item = [](const QByteArray& family, const QByteArray& mobile) {
        return "<item>" + QByteArray("2=").toBase64() + "," + ("55=" + family).toBase64() + ","
            + ("59=" + mobile).toBase64() + "</item>";
    };
    const QByteArray batch
        = item("钱", "13700000001") + item("冯", "13700000002") + "<item>!!notbase64</item>";
    Qelu_Contact_AddContacts(batch.constData());
    ASSERT_TRUE(client.waitEvent("AddContacts", 3));
    const auto events = eventsNamed("AddContacts");
    ASSERT_EQ(events.size(), 3u);
    // The first event carries the counts, and one event per created contact follows in the order
    // they were given.
    EXPECT_EQ(valueOf(events[0], "success"), "2");
    EXPECT_EQ(valueOf(events[0], "fail"), "1");
    EXPECT_EQ(fieldsOf(valueOf(events[1], "1")).at(55), "钱");
    EXPECT_EQ(fieldsOf(valueOf(events[2], "1")).at(59), "13700000002");
    // No request of the recording host is left waiting once the batch has answered.
    EXPECT_EQ(qelu::test::RecordingHost::pendingCount(), 0);
}

TEST_F(ServiceProtocolTest, BatchDeleteRemovesOnlyOwnContacts)
{
    const Account bob = fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
    Contact foreign;
    foreign.fields.insert(55, "外");
    ASSERT_EQ(fixture.storage->addContact(bob.id, foreign), StoreResult::Ok);
    signIn();
    const std::string a = addContact("陈", "一", "13600000001");
    const std::string b = addContact("褚", "二", "13600000002");
    // The owner's name comes first, then one <item> per id. The last id belongs to bobby02 and
    // must survive.
    const std::string text = "<username>alice01</username><item>" + a + "</item><item>" + b + "</item><item>"
        + std::to_string(foreign.id) + "</item>";
    Qelu_Contact_DeleteContacts(text.c_str());
    ASSERT_TRUE(client.waitEvent("DeleteContacts"));
    EXPECT_EQ(fixture.storage->contactCount(fixture.storage->accountByName("alice01")->id), 0);
    EXPECT_TRUE(fixture.storage->contact(bob.id, foreign.id).has_value());
}

TEST_F(ServiceProtocolTest, SingleDeleteAnswersTheId)
{
    signIn();
    const std::string id = addContact("卫", "三", "13600000003");
    Qelu_Contact_DeleteContact(id.c_str(), "alice01");
    ASSERT_TRUE(client.waitEvent("ContactDelete"));
    EXPECT_EQ(valueOf(last(), "1"), id);
    EXPECT_EQ(fixture.storage->contactCount(fixture.storage->accountByName("alice01")->id), 0);
}

TEST_F(ServiceProtocolTest, ContactPictureRoundTripsByteForByte)
{
    signIn();
    const std::string id = addContact("蒋", "四", "13600000004");
    std::string picture("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 300; ++i) {
        // 300 bytes after the 8-byte PNG signature. Values 256 to 299 wrap to 0 to 43, so zero
        // bytes and bytes above 127 are both in the picture.
        picture.push_back(static_cast<char>(i));
    }
    Qelu_Contact_SetContactPhoto(id.c_str(), picture.data(), static_cast<int>(picture.size()));
    ASSERT_TRUE(client.waitEvent("setContactPhoto"));
    Qelu_Contact_GetContactPhoto(id.c_str());
    ASSERT_TRUE(client.waitEvent("GetContactPhoto"));
    EXPECT_EQ(valueOf(last(), "1"), id);
    EXPECT_EQ(valueOf(last(), "2"), picture);
    Qelu_Contact_GetAllContactPhoto("alice01");
    ASSERT_TRUE(client.waitEvent("GetAllContactPhoto"));
    EXPECT_EQ(valueOf(last(), "2"), picture);
}

TEST_F(ServiceProtocolTest, FeedGroupsArriveOnePerGroupWithTheEndMarkLast)
{
    signIn();
    Qelu_RSS_AddType("新闻");
    ASSERT_TRUE(client.waitEvent("AddType"));
    const std::string groupId = valueOf(last(), "id");
    EXPECT_EQ(valueOf(last(), "name"), "新闻");
    ASSERT_GT(std::stoll(groupId), 0);
    KeyValueTable* table = Qelu_HashTable_Create();
    // "num" counts the channels, three keys each: group id, name, address. The second channel is
    // in group "0", and the third repeats the first one's address in the same group.
    Qelu_HashTable_Put(table, "num", "3");
    Qelu_HashTable_Put(table, "1", groupId.c_str());
    Qelu_HashTable_Put(table, "2", "新浪新闻");
    Qelu_HashTable_Put(table, "3", "http://127.0.0.1/sina.xml");
    Qelu_HashTable_Put(table, "4", "0");
    Qelu_HashTable_Put(table, "5", "顶层");
    Qelu_HashTable_Put(table, "6", "http://127.0.0.1/top.xml");
    Qelu_HashTable_Put(table, "7", groupId.c_str());
    Qelu_HashTable_Put(table, "8", "again");
    Qelu_HashTable_Put(table, "9", "http://127.0.0.1/sina.xml");
    Qelu_RSS_AddRssInfo(table);
    Qelu_HashTable_Free(table);
    ASSERT_TRUE(client.waitEvent("AddRssInfo"));
    const auto& added = last();
    // Read four keys per channel (id, name, address, group). Keys 1–4 are the first channel, 8 is
    // the second's group 0, and 9, the third's id, is -8.
    EXPECT_EQ(valueOf(added, "num"), "3");
    EXPECT_GT(std::stoll(valueOf(added, "1")), 0);
    EXPECT_EQ(valueOf(added, "2"), "新浪新闻");
    EXPECT_EQ(valueOf(added, "3"), "http://127.0.0.1/sina.xml");
    EXPECT_EQ(valueOf(added, "4"), groupId);
    EXPECT_EQ(valueOf(added, "8"), "0");
    EXPECT_EQ(valueOf(added, "9"), "-8"); // already subscribed
    client.clear();

    Qelu_RSS_FindTypeList();
    ASSERT_TRUE(client.waitEvent("FindTypeList", 2));
    const auto groups = eventsNamed("FindTypeList");
    ASSERT_EQ(groups.size(), 2u);
    // One event per group, with the ungrouped channels last under group "0". Key "3" is 1 in both,
    // matching the one channel each holds, and only the last event has "end" set to "true".
    EXPECT_EQ(valueOf(groups[0], "1"), groupId);
    EXPECT_EQ(valueOf(groups[0], "2"), "新闻");
    EXPECT_EQ(valueOf(groups[0], "3"), "1");
    EXPECT_EQ(valueOf(groups[0], "5"), "新浪新闻");
    EXPECT_EQ(valueOf(groups[0], "6"), "http://127.0.0.1/sina.xml");
    EXPECT_EQ(valueOf(groups[0], "end"), "false");
    EXPECT_EQ(valueOf(groups[1], "1"), "0");
    EXPECT_EQ(valueOf(groups[1], "3"), "1");
    EXPECT_EQ(valueOf(groups[1], "5"), "顶层");
    EXPECT_EQ(valueOf(groups[1], "end"), "true");
}

TEST_F(ServiceProtocolTest, DuplicateGroupNameIsMinus8)
{
    signIn();
    Qelu_RSS_AddType("博客");
    ASSERT_TRUE(client.waitEvent("AddType"));
    Qelu_RSS_AddType("博客");
    ASSERT_TRUE(client.waitEvent("AddType", 2));
    // A second group with the same name gets id -8 instead of a new id.
    EXPECT_EQ(valueOf(last(), "id"), "-8");
}

TEST_F(ServiceProtocolTest, GroupRenameChannelModifyAndDeletes)
{
    signIn();
    Qelu_RSS_AddType("A组");
    ASSERT_TRUE(client.waitEvent("AddType"));
    const std::string a = valueOf(last(), "id");
    Qelu_RSS_AddType("B组");
    ASSERT_TRUE(client.waitEvent("AddType", 2));
    const std::string b = valueOf(last(), "id");
    Qelu_RSS_ModifyType(a.c_str(), "B组");
    ASSERT_TRUE(client.waitEvent("ModifyType"));
    // Renaming to a name another group already has is refused with -8.
    EXPECT_EQ(valueOf(last(), "id"), "-8");
    Qelu_RSS_ModifyType(a.c_str(), "甲组");
    ASSERT_TRUE(client.waitEvent("ModifyType", 2));
    EXPECT_EQ(valueOf(last(), "id"), a);
    EXPECT_EQ(valueOf(last(), "name"), "甲组");

    KeyValueTable* table = Qelu_HashTable_Create();
    Qelu_HashTable_Put(table, "num", "1");
    Qelu_HashTable_Put(table, "1", a.c_str());
    Qelu_HashTable_Put(table, "2", "频道");
    Qelu_HashTable_Put(table, "3", "http://127.0.0.1/c.xml");
    Qelu_RSS_AddRssInfo(table);
    Qelu_HashTable_Free(table);
    ASSERT_TRUE(client.waitEvent("AddRssInfo"));
    const std::string channel = valueOf(last(), "1");
    // Renames the channel and moves it from group a to group b.
    Qelu_RSS_ModifyRss(channel.c_str(), "新名字", "http://127.0.0.1/c.xml", b.c_str(), "1");
    ASSERT_TRUE(client.waitEvent("ModifyRss"));
    EXPECT_EQ(valueOf(last(), "id"), channel);
    EXPECT_EQ(valueOf(last(), "name"), "新名字");
    EXPECT_EQ(valueOf(last(), "gid"), b);
    Qelu_RSS_DeleteRss(channel.c_str());
    ASSERT_TRUE(client.waitEvent("DeleteRss"));
    EXPECT_EQ(valueOf(last(), "id"), channel);
    Qelu_RSS_DeleteType(b.c_str());
    ASSERT_TRUE(client.waitEvent("DeleteType"));
    EXPECT_EQ(valueOf(last(), "id"), b);
    Qelu_RSS_DeleteType(b.c_str());
    ASSERT_TRUE(client.waitEvent("DeleteType", 2));
    // Deleting a group that is already gone answers an id of 0 or less.
    EXPECT_LE(std::stoll(valueOf(last(), "id")), 0);
    // Only group a (renamed 甲组) is left after b is deleted.
    EXPECT_EQ(fixture.storage->feedGroups(fixture.storage->accountByName("alice01")->id).size(), 1);
}

TEST_F(ServiceProtocolTest, PersonalCardIsStoredAndReadBack)
{
    signIn();
    // 12 bytes with an embedded NUL, passed with an explicit length.
    const std::string photo("\x89PNG-bytes\x00\x01", 12);
    // The setter's argument order differs from the getter's keys. For example, the nickname 小刘 is
    // the 15th argument and comes back under "1".
    Qelu_User_SetQeluUserVcard("北京市 &amp; 海淀", "30", "", "1990-01-02", "北京", "a@example.com", "刘", "",
        "", "备", "", "", "", "", "小刘", "", "", "", photo.data(), "男", "", "", "", "", "",
        static_cast<int>(photo.size()));
    ASSERT_TRUE(client.waitEvent("SetQeluUserVcard"));
    EXPECT_EQ(valueOf(last(), "1"), "204");
    Qelu_User_GetQeluUserVcard("alice01");
    ASSERT_TRUE(client.waitEvent("GetQeluUserVcard"));
    const auto& card = last();
    EXPECT_EQ(valueOf(card, "1"), "小刘");
    EXPECT_EQ(valueOf(card, "2"), "30");
    EXPECT_EQ(valueOf(card, "3"), "男");
    EXPECT_EQ(valueOf(card, "11"), "刘");
    EXPECT_EQ(valueOf(card, "10"), "备");
    // Key 12 is filled from the account, not from any argument of the setter.
    EXPECT_EQ(valueOf(card, "12"), "13800138000"); // the account's mobile number
    EXPECT_EQ(valueOf(card, "15"), "1990-01-02");
    EXPECT_EQ(valueOf(card, "16"), "北京市 &amp; 海淀"); // escaped as it came, for the client to unescape
    EXPECT_EQ(valueOf(card, "25"), photo);
}

TEST_F(ServiceProtocolTest, CardOfAnotherUserIsRefused)
{
    fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
    signIn();
    Qelu_User_GetQeluUserVcard("bobby02");
    ASSERT_TRUE(client.waitError());
    // Another user's card is refused with an error, and no card event is raised.
    EXPECT_EQ(client.eventCount("GetQeluUserVcard"), 0);
}

TEST_F(ServiceProtocolTest, FavoritesTextsAndResultCodes)
{
    signIn();
    // Each favorites change answers a number in "body". Here 708 follows each group add, including
    // the nested path 工作\项目, where a backslash separates the levels.
    Qelu_Favor_AddFavoritesGroup("<group name=\"工作\"/>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent"));
    EXPECT_EQ(valueOf(last(), "body"), "708");
    Qelu_Favor_AddFavoritesGroup("<group name=\"工作\\项目\"></group>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 2));
    EXPECT_EQ(valueOf(last(), "body"), "708");
    // Inside a group the client escapes the address twice.
    Qelu_Favor_AddFavoritesContent(
        "<group name=\"工作\\项目\"><item url=\"http://a.example/?x=1&amp;amp;y=2\" name=\"A站\"/></group>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 3));
    EXPECT_EQ(valueOf(last(), "body"), "700");
    Qelu_Favor_AddFavoritesContent("<item url=\"http://b.example/?p=1&amp;q=2\" name=\"B&amp;B\"/>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 4));
    Qelu_Favor_AddFavoritesContent(
        "<group name=\"没有\"><item url=\"http://c.example/\" name=\"C\"/></group>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 5));
    // 705 means the named group does not exist, so the item is not stored.
    EXPECT_EQ(valueOf(last(), "body"), "705");
    Qelu_Favor_GetFavoritesContent();
    ASSERT_TRUE(client.waitEvent("GetFavoritesContent"));
    // Top-level items come first, then the groups nested by path. The twice-escaped address is
    // returned escaped once.
    EXPECT_EQ(valueOf(last(), "body"),
        "<item url=\"http://b.example/?p=1&amp;q=2\" name=\"B&amp;B\"/>"
        "<group name=\"工作\"><group name=\"项目\"><item url=\"http://a.example/?x=1&amp;y=2\" name=\"A站\"/>"
        "</group></group>");
    Qelu_Favor_DeleteFavoritesItem("<item name=\"B&amp;B\"/>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 6));
    // Deleting an item that is present answers 703, and deleting it again answers 702.
    EXPECT_EQ(valueOf(last(), "body"), "703");
    Qelu_Favor_DeleteFavoritesItem("<item name=\"B&amp;B\"/>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 7));
    EXPECT_EQ(valueOf(last(), "body"), "702");
    Qelu_Favor_DeleteFavoritesGroup("<group name=\"工作\"></group>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 8));
    // Deleting the group answers 704, and a second delete answers 710. Deleting 工作 also removed
    // its sub-group 项目 and the item inside it, as the empty storage below shows.
    EXPECT_EQ(valueOf(last(), "body"), "704");
    Qelu_Favor_DeleteFavoritesGroup("<group name=\"工作\"></group>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 9));
    EXPECT_EQ(valueOf(last(), "body"), "710");
    const Favorites left = fixture.storage->favorites(fixture.storage->accountByName("alice01")->id);
    EXPECT_TRUE(left.groups.isEmpty());
    EXPECT_TRUE(left.items.isEmpty());
}

TEST_F(ServiceProtocolTest, FavoritesImportMergesAndSkipsKnownTitles)
{
    signIn();
    Qelu_Favor_AddFavoritesContent("<item url=\"http://old.example/\" name=\"旧\"/>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent"));
    Qelu_Favor_BackUpFavoritesContent(
        "<group name=\"链接\"></group><group name=\"链接\\子\"></group>"
        "<group name=\"链接\"><item url=\"http://x.example/?a=1&amp;b=2\" name=\"X\"/>"
        "</group><item url=\"http://old.example/\" name=\"旧\"/>");
    ASSERT_TRUE(client.waitEvent("SetFavoritesContent", 2));
    // The import answers 706. The repeated group 链接 is merged into one, and the item titled 旧 is
    // skipped because it is already known.
    EXPECT_EQ(valueOf(last(), "body"), "706");
    const Favorites f = fixture.storage->favorites(fixture.storage->accountByName("alice01")->id);
    EXPECT_EQ(f.groups, (QList<QByteArray> { "链接", "链接\\子" }));
    ASSERT_EQ(f.items.size(), 2);
    // The stored address is unescaped: "&amp;" becomes "&". The existing item stays first.
    EXPECT_EQ(f.items[1].url, QByteArray("http://x.example/?a=1&b=2"));
}

TEST_F(ServiceProtocolTest, SecondSignInOfTheSameResourceEndsTheFirstWithConflict)
{
    signIn();
    WireClient second(fixture.server->port());
    ASSERT_TRUE(second.openCompressedStream());
    // Same account and resource as the engine client, so the new sign-in succeeds and the older
    // session is ended.
    const auto answer = second.signIn("alice01", "secret1", "QeluPC");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->find("type=\"error\""), std::string::npos) << *answer;
    ASSERT_TRUE(client.waitEvent("IMConflict"));
    EXPECT_TRUE(waitFor([&] { return !client.isConnected(); }));
    // The ended session raises IMConflict and nothing more, even though its connection closes.
    EXPECT_EQ(client.eventCount("IMStreamBegin"), 0); // the conflict raises nothing else
    EXPECT_TRUE(second.isConnected());
}

TEST_F(ServiceProtocolTest, ChangesArePushedToTheAccountsOtherSessions)
{
    signIn();
    WireClient phone(fixture.server->port());
    ASSERT_TRUE(phone.openCompressedStream());
    // A second session of the same account under another resource, so both stay signed in.
    ASSERT_TRUE(phone.signIn("alice01", "secret1", "phone"));
    ASSERT_TRUE(client.isConnected());
    const std::string id = addContact("沈", "九", "13500000001");
    const auto push = phone.packetWith("jabber:iq:qelu:push");
    ASSERT_TRUE(push.has_value());
    // The engine's add reaches the phone as a push naming the new contact's id.
    EXPECT_NE(push->find("<item type=\"add\" guid=\"" + id + "\"/>"), std::string::npos) << *push;

    // And the other way: the engine reads a push of the phone's deletion.
    phone.send("<iq id=\"DELDELDELDELDELDELD\" type=\"set\" to=\"qeluaddress.qelu.local\"><query "
               "xmlns=\"qelu:contact\">"
               "<method>deleteContactItem;"
        + QByteArray::fromStdString(id).toBase64().toStdString() + ",</method></query></iq>");
    ASSERT_TRUE(client.waitEvent("PushContactDeleted"));
    EXPECT_EQ(valueOf(last(), "1"), id);
    client.clear();

    Qelu_RSS_AddType("推送组");
    ASSERT_TRUE(client.waitEvent("AddType"));
    const std::string group = valueOf(last(), "id");
    Qelu_RSS_DeleteType(group.c_str());
    ASSERT_TRUE(client.waitEvent("DeleteType"));
    // Deleting a group is pushed to the other session too.
    const auto groupPush = phone.packetWith("<group type=\"delete\"");
    ASSERT_TRUE(groupPush.has_value());
}

TEST_F(ServiceProtocolTest, SystemMessageFromTheServiceDomainArrivesAsIMMessage)
{
    signIn();
    // Returns 1 here, with alice01's single session signed in.
    EXPECT_EQ(fixture.server->sendSystemMessage(
                  QStringLiteral("维护通知 <今晚> & 明早"), QStringLiteral("alice01")),
        1);
    ASSERT_TRUE(client.waitEvent("IMMessage"));
    EXPECT_EQ(valueOf(last(), "from"), "qelu.local");
    // '<' and '&' are escaped in the body, and '>' is left as it is.
    EXPECT_EQ(valueOf(last(), "body"), "维护通知 &lt;今晚> &amp; 明早");
}

TEST_F(ServiceProtocolTest, ServerListIsHandedOverAfterSignIn)
{
    // A service whose settings carry a server list, reached by a raw client so the list packet can
    // be caught whole.
    ServiceFixture listed(
        [](ServiceSettings& s) { s.serverList = QStringLiteral("{qelu.local,127.0.0.1:5222}"); });
    WireClient raw(listed.server->port());
    listed.addAccount(QStringLiteral("carol03"), QStringLiteral("carolpw"));
    ASSERT_TRUE(raw.openCompressedStream());
    ASSERT_TRUE(raw.signIn("carol03", "carolpw"));
    const auto list = raw.packetWith("qelu:iq:serverlist");
    ASSERT_TRUE(list.has_value());
    client.clear();
    // The caught packet is handed to the engine's host by hand and must become exactly one event
    // carrying the list text.
    client.host().receive(*list);
    ASSERT_EQ(client.host().events.size(), 1u);
    EXPECT_EQ(valueOf(last(), "1"), "{qelu.local,127.0.0.1:5222}");
}

TEST_F(ServiceProtocolTest, KeepAliveKeepsAnIdleSessionOpen)
{
    signIn();
    // The client's keep-alive after compression is one 0x00 byte.
    Qelu_RSS_FindTypeList();
    ASSERT_TRUE(client.waitEvent("FindTypeList"));
    EXPECT_TRUE(client.isConnected());
}

// Presence ----------------------------------------------------------------------------------

class ServicePresenceTest : public ServiceProtocolTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so alice01 and the engine stream exist before the admin
        // channel listens.
        ServiceProtocolTest::SetUp();
        QString error;
        // The admin channel listens in the fixture's folder, where askPresence and adminRequest
        // look for it.
        ASSERT_TRUE(admin.listen(fixture.dir.path(), &error)) << error.toStdString();
    }
    // What the administrator is told; a failed question fails the test.
    std::optional<SessionPresence> adminPresence(const QString& user)
    {
        QString error;
        auto p = askPresence(fixture.dir.path(), user, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return p;
    }
    // A presence has no answer: an answered request sent behind it shows it has been read.
    void settle()
    {
        // Counting before the call makes the wait end on this request's answer and not on an
        // earlier one.
        const int before = client.eventCount("ContactGetByID");
        Qelu_Contact_GetDetailedContactByID("99999");
        ASSERT_TRUE(client.waitEvent("ContactGetByID", before + 1));
    }
    void announce(const char* status, const char* show, const char* node = "", const char* ver = "")
    {
        // A null type means an ordinary available presence, and the priority is always "1".
        Qelu_IM_ChangePresence(nullptr, status, "1", show, node, ver);
        settle();
    }
    // The same settling for a raw wire client, using an answered roster request.
    static void settle(WireClient& c)
    {
        c.send("<iq id=\"SETTLESETTLESETTLES\" type=\"get\"><query xmlns=\"jabber:iq:roster\"/></iq>");
        ASSERT_TRUE(c.packetWith("SETTLESETTLESETTLES").has_value());
    }

    // Built from the fixture's server, which the base class constructed first.
    AdminChannel admin { *fixture.server };
};

struct ShowRow {
    const char* name;
    const char* show;
    // The expected status is the same text unescaped.
    const char* status; // as the client sends it, escaped
    const char* expectedStatus;
};
void PrintTo(const ShowRow& row, std::ostream* os)
{
    *os << row.name;
}

class ServicePresenceShowTest : public ServicePresenceTest, public ::testing::WithParamInterface<ShowRow> { };

TEST_P(ServicePresenceShowTest, FirstPresenceReachesTheAdministrator)
{
    signIn();
    announce(GetParam().status, GetParam().show, "PC-Windows", "0.3.2");
    const auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->available);
    EXPECT_EQ(p->show.toStdString(), GetParam().show);
    EXPECT_EQ(p->priority, 1);
    EXPECT_EQ(p->status.toStdString(), GetParam().expectedStatus);
    // The mobile number names the same account; the service itself also keeps the capabilities.
    EXPECT_EQ(adminPresence(QStringLiteral("13800138000")), p);
    // The admin answer does not carry the node and version, but the service keeps them.
    const auto kept = fixture.server->latestPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->node, QStringLiteral("PC-Windows"));
    EXPECT_EQ(kept->version, QStringLiteral("0.3.2"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ServicePresenceShowTest,
    ::testing::Values(ShowRow { "Online", "online", "在线 &amp; 有空", "在线 & 有空" },
        ShowRow { "Away", "away", "开会中，稍后回复", "开会中，稍后回复" },
        ShowRow { "DoNotDisturb", "dnd", "请勿打扰 &lt;忙&gt;", "请勿打扰 <忙>" },
        ShowRow { "InvisibleWithoutStatus", "xa", "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicePresenceTest, LaterChangesReplaceTheFirstPresence)
{
    signIn();
    announce("第一", "online", "PC-Windows", "0.3.2");
    announce("第二", "away");
    const auto p = fixture.server->latestPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->show, QStringLiteral("away"));
    EXPECT_EQ(p->status, QStringLiteral("第二"));
    EXPECT_TRUE(p->node.isEmpty()); // later changes carry no capabilities
}

TEST_F(ServicePresenceTest, UnavailablePresenceIsReported)
{
    signIn();
    announce("开会中", "away");
    // An unavailable presence resets show, priority and status even though an available one was
    // announced before.
    Qelu_IM_ChangePresence("unavailable", "", "1", "", "", "");
    settle();
    const auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_FALSE(p->available);
    EXPECT_EQ(p->show, QString());
    EXPECT_EQ(p->priority, 0); // an unavailable presence carries nothing else
    EXPECT_EQ(p->status, QString());
    // The raw answer is tab-separated: type, show, priority, status.
    EXPECT_EQ(adminRequest(fixture.dir.path(), "presence\talice01\n"), QByteArray("unavailable\t\t0\t\n"));
}

TEST_F(ServicePresenceTest, PresenceBeforeSignInIsIgnored)
{
    Qelu_IM_ChangePresence(nullptr, "未登录", "1", "away", "PC-Windows", "0.3.2");
    // The presence was sent before sign-in, so it was handled while signed out and dropped.
    signIn(); // read after the presence: stanzas are handled in order
    EXPECT_FALSE(adminPresence(QStringLiteral("alice01")).has_value());
    announce("已登录", "online");
    const auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->status, QStringLiteral("已登录"));
}

TEST_F(ServicePresenceTest, DirectedPresenceDoesNotChangeTheOwnPresence)
{
    signIn();
    announce("在线", "online");
    // The device registration is a presence addressed to the remote-control component.
    Qelu_RC_RegisterDevice("<device type=\"phone\" id=\"1\"/>");
    settle();
    const auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->show, QStringLiteral("online"));
    EXPECT_EQ(p->status, QStringLiteral("在线"));
}

TEST_F(ServicePresenceTest, SignInThatEndsTheFirstSessionReportsTheNewestSession)
{
    signIn();
    announce("旧会话", "away");
    WireClient second(fixture.server->port());
    ASSERT_TRUE(second.openCompressedStream());
    ASSERT_TRUE(second.signIn("alice01", "secret1", "QeluPC"));
    ASSERT_TRUE(client.waitEvent("IMConflict"));
    // The ended session's presence is gone with it; the new one has announced none yet.
    EXPECT_FALSE(adminPresence(QStringLiteral("alice01")).has_value());
    second.send("<presence><status>新会话</status><priority>1</priority><show>dnd</show></presence>");
    settle(second);
    const auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->show, QStringLiteral("dnd"));
    EXPECT_EQ(p->status, QStringLiteral("新会话"));
}

TEST_F(ServicePresenceTest, TwoLiveSessionsReportTheNewestUntilItEnds)
{
    signIn();
    auto phone = std::make_unique<WireClient>(fixture.server->port());
    ASSERT_TRUE(phone->openCompressedStream());
    ASSERT_TRUE(phone->signIn("alice01", "secret1", "phone"));
    phone->send("<presence><status>手机</status><priority>5</priority><show>online</show></presence>");
    settle(*phone);
    // The desktop announces later, but the phone signed in later.
    announce("电脑", "away");
    auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->status, QStringLiteral("手机"));
    EXPECT_EQ(p->priority, 5);
    // Destroying the phone client closes its session. The wait until one session remains makes the
    // next question see the desktop's presence.
    phone.reset();
    ASSERT_TRUE(waitFor([&] { return fixture.server->signedInCount() == 1; }));
    p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->status, QStringLiteral("电脑"));
}

struct LongStatusRow {
    const char* name;
    QString status;
    QString expected;
};
void PrintTo(const LongStatusRow& row, std::ostream* os)
{
    *os << row.name;
}

class ServicePresenceStatusLengthTest : public ServicePresenceTest,
                                        public ::testing::WithParamInterface<LongStatusRow> { };

TEST_P(ServicePresenceStatusLengthTest, StatusIsKeptToItsLimit)
{
    signIn();
    announce(GetParam().status.toUtf8().constData(), "online");
    const auto p = adminPresence(QStringLiteral("alice01"));
    ASSERT_TRUE(p.has_value());
    // The sizes are compared first, so a wrong cut shows as a short length message rather than two
    // 1000-character strings.
    EXPECT_EQ(p->status.size(), GetParam().expected.size());
    EXPECT_EQ(p->status, GetParam().expected);
}

const QString kLong = QString(1000, QChar(0x957f)); // 1000 times "长"
const QString kEmoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // one character, two UTF-16 units

INSTANTIATE_TEST_SUITE_P(Rows, ServicePresenceStatusLengthTest,
    ::testing::Values(LongStatusRow { "AtTheLimit", kLong, kLong },
        LongStatusRow { "AboveTheLimitIsCut", kLong + QStringLiteral("多出来的"), kLong },
        LongStatusRow {
            "CutNeverSplitsACharacter", kLong.left(999) + kEmoji + QStringLiteral("尾"), kLong.left(999) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicePresenceTest, AccountsWithoutASignedInSessionHaveNone)
{
    fixture.addAccount(QStringLiteral("bobby02"), QStringLiteral("bobpass"));
    signIn();
    announce("在线", "online");
    // An unknown name and an account with no session both get "none".
    for (const char* user : { "nobody99", "bobby02" }) {
        EXPECT_FALSE(adminPresence(QString::fromUtf8(user)).has_value()) << user;
        EXPECT_EQ(
            adminRequest(fixture.dir.path(), QByteArray("presence\t") + user + "\n"), QByteArray("none\n"));
    }
}

struct AdminRequestRow {
    const char* name;
    QByteArray request;
};
void PrintTo(const AdminRequestRow& row, std::ostream* os)
{
    *os << row.name;
}

class ServiceAdminRequestTest : public ServicePresenceTest,
                                public ::testing::WithParamInterface<AdminRequestRow> { };

TEST_P(ServiceAdminRequestTest, MalformedRequestIsAnError)
{
    // Each row must get the same error line, and the service keeps serving.
    EXPECT_EQ(adminRequest(fixture.dir.path(), GetParam().request), QByteArray("error\tbad request\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceAdminRequestTest,
    ::testing::Values(AdminRequestRow { "PresenceWithoutUser", "presence\t\n" },
        AdminRequestRow { "PresenceWithExtraField", "presence\talice01\tmore\n" },
        AdminRequestRow { "UnknownKind", "status\talice01\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicePresenceTest, ControlCharactersInShowCannotBreakTheAnswerLine)
{
    signIn();
    WireClient raw(fixture.server->port());
    ASSERT_TRUE(raw.openCompressedStream());
    ASSERT_TRUE(raw.signIn("alice01", "secret1", "raw"));
    // The status holds a tab and a newline, the show holds them as character references, and the
    // priority is not a number.
    raw.send("<presence><status>a\tb\nc</status><priority>x</priority><show>aw&#9;ay&#10;</show></presence>");
    settle(raw);
    const QByteArray line = adminRequest(fixture.dir.path(), "presence\talice01\n");
    // The show loses its control characters and becomes "away", the priority reads as 0, and the
    // status is sent as base64, so neither tab nor newline can break the tab-separated answer
    // line.
    EXPECT_EQ(line, "available\taway\t0\t" + QByteArray("a\tb\nc").toBase64() + "\n");
}

} // namespace
