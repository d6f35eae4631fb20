// The engine frame: observers, pending requests that route answers to their request's
// event, error translation, the extra end call of the detailed address book, and the
// request ids.
#include "ProtocolEngine.h"
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qelu::ByteView;
using qelu::ProtocolEngine;
using qelu::test::event;
using qelu::test::nullEvent;
using qelu::test::Pairs;
using qelu::test::RecordedError;
using qelu::test::RecordedEvent;
using qelu::test::RecordingHost;

// Replaces "ID" in an answer template by the id of the request just sent.
std::string answerTo(const std::string& templ, const std::string& id)
{
    // Only the first "ID" is replaced. A template without one, such as the rows whose id is not
    // pending, is returned unchanged.
    std::string out = templ;
    const auto at = out.find("ID");
    if (at != std::string::npos) {
        out.replace(at, 2, id);
    }
    return out;
}

// The counters are globals because observers are plain function pointers that take only the table.
// They are never reset, so the test below counts from zero only on its first run in a process.
int g_firstPresenceCalls = 0;
int g_secondPresenceCalls = 0;
// Each observer frees the table it is given, as every observer in this file does.
void firstPresence(KeyValueTable* table)
{
    ++g_firstPresenceCalls;
    Qelu_HashTable_Free(table);
}
void secondPresence(KeyValueTable* table)
{
    ++g_secondPresenceCalls;
    Qelu_HashTable_Free(table);
}

TEST(DispatchTest, OnlyTheFirstRegistrationOfANameIsCalled)
{
    // Both registrations come before install, so firstPresence is the first "IMPresence" observer.
    // The registration made by install is the third and is never called, which is why host.events
    // stays empty. Two presence stanzas give two calls.
    Qelu_SetObserver("IMPresence", &firstPresence);
    Qelu_SetObserver("IMPresence", &secondPresence);
    // A null name is kept in the list but never matches.
    Qelu_SetObserver(nullptr, &secondPresence);
    RecordingHost& host = RecordingHost::install(); // registers "IMPresence" a third time
    host.receive("<presence from=\"a\"/><presence from=\"b\"/>");
    EXPECT_EQ(g_firstPresenceCalls, 2);
    EXPECT_EQ(g_secondPresenceCalls, 0);
    EXPECT_TRUE(host.events.empty());
}

TEST(DispatchTest, AnswerWithPendingIdReachesTheRequestsEventOnce)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_IM_Login("alice", "pw", "", "pc");
    const std::string id = RecordingHost::idOf(host.onlySent());
    ASSERT_EQ(RecordingHost::pendingCount(), 1);
    const std::string answer = answerTo("<iq type=\"result\" id=\"ID\" to=\"alice@d/pc\"/>", id);
    // The same answer arrives twice. The first copy goes to the login's event IMAuthSet and
    // removes its pending entry. The second, with its id no longer pending, arrives as the generic
    // IMIQ with the same fields.
    host.receive(answer);
    host.receive(answer);
    // Attributes that the answer does not have, such as "from" and "body", appear as null values;
    // "SessionID" holds the answer's id.
    const Pairs pairs = { { "to", "alice@d/pc" }, { "from", std::nullopt }, { "SessionID", id },
        { "type", "result" }, { "body", std::nullopt } };
    EXPECT_EQ(host.events, (std::vector<RecordedEvent> { event("IMAuthSet", pairs), event("IMIQ", pairs) }));
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
}

TEST(DispatchTest, AnswersAreMatchedToTheirOwnRequestsInAnyOrder)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_IM_LoginQuery("alice");
    Qelu_IM_Login("alice", "pw", "", "pc");
    ASSERT_EQ(host.sent.size(), 2u);
    const std::string queryId = RecordingHost::idOf(host.sent[0]);
    const std::string loginId = RecordingHost::idOf(host.sent[1]);
    // Both answers arrive in reverse order in a single receive call. Each still reaches its own
    // request's event: the login gives IMAuthSet and the login query gives IMAuthGet.
    host.receive(answerTo("<iq type=\"result\" id=\"ID\"/>", loginId)
        + answerTo("<iq type=\"result\" id=\"ID\"/>", queryId));
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].name, "IMAuthSet");
    EXPECT_EQ(host.events[1].name, "IMAuthGet");
}

struct ErrorRow {
    const char* name;
    std::function<void()> request; // empty: the answer names an id that is not pending
    std::string answer; // "ID" stands for the request's id
    // The two numbers the error observer should receive for this row.
    RecordedError expected;
};

TEST(DispatchTest, ErrorsAreTranslatedByThePendingEvent)
{
    // The code that is reported depends on the pending request's event and the error code. A login
    // gives {3, 2} whatever the code. A password change maps 400, 403 and 409 to 7, 8 and 9, and
    // any other code to 0. An auto-register maps 403 to 10. Other requests and ids that are not
    // pending give 0. Message errors use 2 where iq errors use 3.
    const std::vector<ErrorRow> rows = {
        { "LoginRefused", [] { Qelu_IM_Login("u", "p", "", "r"); },
            "<iq type=\"error\" id=\"ID\"><error code=\"401\"/></iq>", { 3, 2 } },
        { "LoginAnyCode", [] { Qelu_IM_Login("u", "p", "", "r"); }, "<iq type=\"error\" id=\"ID\"/>",
            { 3, 2 } },
        { "PasswordFormat", [] { Qelu_IM_ChangePassword("u", "p"); },
            "<iq type=\"error\" id=\"ID\"><error code=\"400\"/></iq>", { 3, 7 } },
        { "RegistrationRefused", [] { Qelu_IM_ChangePassword("u", "p"); },
            "<iq type=\"error\" id=\"ID\"><error code=\"403\"/></iq>", { 3, 8 } },
        { "NameTaken", [] { Qelu_IM_ChangePassword("u", "p"); },
            "<iq type=\"error\" id=\"ID\"><error code=\"409\">conflict</error></iq>", { 3, 9 } },
        { "RegisterOtherCode", [] { Qelu_IM_ChangePassword("u", "p"); },
            "<iq type=\"error\" id=\"ID\"><error code=\"500\"/></iq>", { 3, 0 } },
        // The code is read by picking every digit out of the attribute.
        { "RegisterCodeWithJunk", [] { Qelu_IM_ChangePassword("u", "p"); },
            "<iq type=\"error\" id=\"ID\"><error code=\"4-0x9\"/></iq>", { 3, 9 } },
        { "AutoRegisterRefused", [] { Qelu_IM_AutoRegister(); },
            "<iq type=\"error\" id=\"ID\"><error code=\"403\"/></iq>", { 3, 10 } },
        { "AutoRegisterOtherCode", [] { Qelu_IM_AutoRegister(); },
            "<iq type=\"error\" id=\"ID\"><error code=\"409\"/></iq>", { 3, 0 } },
        { "OtherRequest", [] { Qelu_IM_GetRoster(); },
            "<iq type=\"error\" id=\"ID\"><error code=\"403\"/></iq>", { 3, 0 } },
        { "IdNotPending", {}, "<iq type=\"error\" id=\"nope\"><error code=\"409\"/></iq>", { 3, 0 } },
        { "NoId", {}, "<iq type=\"error\"><error code=\"401\"/></iq>", { 3, 0 } },
        // Only the form error code="..." right after "<error " is read.
        { "CodeNotFirstAttribute", [] { Qelu_IM_ChangePassword("u", "p"); },
            "<iq type=\"error\" id=\"ID\"><error type=\"x\" code=\"409\"/></iq>", { 3, 0 } },
        { "MessageError", [] { Qelu_IM_Login("u", "p", "", "r"); },
            "<message type=\"error\" id=\"ID\"><error code=\"409\"/></message>", { 2, 2 } },
        { "MessageErrorNotPending", {}, "<message type=\"error\" id=\"x\"><error code=\"401\"/></message>",
            { 2, 0 } },
        // An auth answer that cannot be read is a reader error; the login's code wins.
        { "UnreadableLoginAnswer", [] { Qelu_IM_Login("u", "p", "", "r"); },
            "<iq type=\"result\" id=\"ID\"><query xmlns=\"jabber:iq:auth\"/></iq>", { 7, 2 } },
        { "UnreadableLoginQueryAnswer", [] { Qelu_IM_LoginQuery("u"); },
            "<iq type=\"result\" id=\"ID\"><query xmlns=\"jabber:iq:auth\">x</query></iq>", { 7, 1 } },
    };
    // One host serves every row, and it is cleared at the start of each row.
    RecordingHost& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        // Rows that send no request keep "nope", and their answers name an id that was never
        // pending.
        std::string id = "nope";
        // Taken before the request. Getting the same count back after the error shows that the
        // request's entry was removed, and that rows without a request did not change the table.
        const int pendingBefore = RecordingHost::pendingCount();
        if (row.request) {
            row.request();
            id = RecordingHost::idOf(host.onlySent());
        }
        host.receive(answerTo(row.answer, id));
        EXPECT_EQ(host.errors, std::vector<RecordedError> { row.expected });
        EXPECT_TRUE(host.events.empty());
        // The error removes the entry its answer named.
        EXPECT_EQ(RecordingHost::pendingCount(), pendingBefore);
    }
}

TEST(DispatchTest, ErrorWithoutObserverStillRemovesThePendingEntry)
{
    RecordingHost& host = RecordingHost::install();
    // With the error observer cleared, nothing is recorded, but the entry of the failed login
    // still goes away.
    Qelu_SetObserver_Error(nullptr);
    Qelu_IM_Login("u", "p", "", "r");
    host.receive(answerTo("<iq type=\"error\" id=\"ID\"/>", RecordingHost::idOf(host.onlySent())));
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
    EXPECT_TRUE(host.errors.empty());
}

TEST(DispatchTest, WithoutSendObserverTextIsDroppedButTheRequestIsPending)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_SetObserver_SendPackage(nullptr);
    // The roster request still becomes pending even though its text goes nowhere. Connect leaves
    // no entry, so the count stays at 1.
    Qelu_IM_GetRoster();
    Qelu_IM_Connect();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(RecordingHost::pendingCount(), 1);
}

struct DispatchRow {
    const char* name;
    const char* eventName;
    // When false, dispatch receives KeyValueTable::nullTable() instead of a table holding k=v.
    bool validTable;
    // Marks the part as the last one of its answer.
    bool final;
    std::vector<RecordedEvent> expected;
};

// The end of the detailed address book is told by one more call with a null pointer,
// after the last part only.
TEST(DispatchTest, FinalDetailedContactsPartIsFollowedByANullCall)
{
    const Pairs pairs = { { "k", "v" } };
    // Only ContactGetAllDetailed with final set gets the extra null call after its data. A null
    // table that is final gives a single null event, not two. Another event gets no extra call. An
    // event with no observer records nothing.
    const std::vector<DispatchRow> rows = {
        { "FinalPart", "ContactGetAllDetailed", true, true,
            { event("ContactGetAllDetailed", pairs), nullEvent("ContactGetAllDetailed") } },
        { "EarlierPart", "ContactGetAllDetailed", true, false, { event("ContactGetAllDetailed", pairs) } },
        { "NullTable", "ContactGetAllDetailed", false, true, { nullEvent("ContactGetAllDetailed") } },
        { "OtherEvent", "ContactGetAllBrief", true, true, { event("ContactGetAllBrief", pairs) } },
        { "NoObserver", "NoSuchEvent", true, true, {} },
    };
    RecordingHost& host = RecordingHost::install();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.clear();
        KeyValueTable table = KeyValueTable::nullTable();
        if (row.validTable) {
            // Clearing turns the null table into an empty, usable one before the pair is put.
            table.clear();
            table.put("k", "v");
        }
        // The empty ByteView names no pending id, so each event is raised under the name given
        // here.
        ProtocolEngine::instance().dispatch(ByteView(), row.eventName, std::move(table), row.final);
        EXPECT_EQ(host.events, row.expected);
    }
}

// Parts of a multi-part answer keep the pending entry, so every part is renamed; the
// final one removes it.
TEST(DispatchTest, OnlyTheFinalPartRemovesThePendingEntry)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_IM_GetRoster();
    const std::string id = RecordingHost::idOf(host.onlySent());
    ProtocolEngine& engine = ProtocolEngine::instance();
    // Carries the roster request's id, so the part is renamed to IMRostersGet and, not being
    // final, keeps the entry.
    engine.dispatch(ByteView(id), "ContactGetAllBrief", KeyValueTable(), false);
    // The final part is still renamed and then removes the entry.
    engine.dispatch(ByteView(id), "ContactGetAllBrief", KeyValueTable(), true);
    // With the entry gone, the same id falls back to the name passed in, ContactGetAllBrief.
    engine.dispatch(ByteView(id), "ContactGetAllBrief", KeyValueTable(), true);
    EXPECT_EQ(host.events,
        (std::vector<RecordedEvent> {
            event("IMRostersGet", {}), event("IMRostersGet", {}), event("ContactGetAllBrief", {}) }));
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
}

// A request pending under an empty event name silences its answers.
TEST(DispatchTest, PendingEntryWithEmptyNameSilencesItsAnswers)
{
    RecordingHost& host = RecordingHost::install();
    KeyValueTable request;
    request.put("type", "get");
    request.put("namespace", "jabber:iq:roster");
    ProtocolEngine& engine = ProtocolEngine::instance();
    // Makes a request pending under the empty event name.
    engine.sendRequest(qelu::StanzaBuilder::Element::Iq, request, "");
    const std::string id = RecordingHost::idOf(host.onlySent());
    // A part that is not final is silenced and keeps the entry, so the count stays at 1.
    engine.dispatch(ByteView(id), "IMIQ", KeyValueTable(), false);
    EXPECT_EQ(RecordingHost::pendingCount(), 1);
    // The received answer is silenced too, and removes the entry.
    host.receive("<iq type=\"result\" id=\"" + id + "\"/>");
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(RecordingHost::pendingCount(), 0);
    // The id is no longer pending, so the repeated answer arrives as the generic IMIQ.
    host.receive("<iq type=\"result\" id=\"" + id + "\"/>");
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].name, "IMIQ");
}

TEST(DispatchTest, UnknownNamespaceGivesAnEmptyQueryAndIsIgnoredWhenReceived)
{
    RecordingHost& host = RecordingHost::install();
    KeyValueTable request;
    request.put("type", "get");
    request.put("namespace", "x:unknown");
    request.put("body", "ignored");
    // No handler exists for this namespace, so the query stays empty, the body is not written, and
    // no "to" attribute appears because none was put.
    ProtocolEngine::instance().sendRequest(qelu::StanzaBuilder::Element::Iq, request, "IMIQ");
    const std::string sent = host.onlySent();
    const std::string id = RecordingHost::idOf(sent);
    EXPECT_EQ(sent, "<iq id=\"" + id + "\" type=\"get\"><query xmlns=\"x:unknown\"></query></iq>");
    // An answer in an unknown namespace raises neither an event nor an error, and the request
    // stays pending.
    host.receive("<iq type=\"result\" id=\"" + id + "\"><query xmlns=\"x:unknown\"><a/></query></iq>");
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(RecordingHost::pendingCount(), 1);
}

// Without a namespace an iq carries the request's body as it is.
TEST(DispatchTest, IqWithoutNamespaceCarriesTheBody)
{
    RecordingHost& host = RecordingHost::install();
    KeyValueTable request;
    request.put("to", "");
    request.put("from", "me");
    request.put("type", "set");
    request.put("ext", "e");
    request.put("body", "<x/>");
    // With a null event name, the sent iq has no id attribute. Its attributes appear as they were
    // put, including the empty "to", and the body follows unescaped.
    ProtocolEngine::instance().sendRequest(qelu::StanzaBuilder::Element::Iq, request, nullptr);
    EXPECT_EQ(host.onlySent(), "<iq to=\"\" from=\"me\" type=\"set\" ext=\"e\"><x/></iq>");
}

// Observers may send requests from inside an event.
void loginOnStreamBegin(KeyValueTable* table)
{
    // The table is freed first; the login query is then sent from inside the callback.
    Qelu_HashTable_Free(table);
    Qelu_IM_LoginQuery("alice");
}

TEST(DispatchTest, ObserverMaySendRequestsWhileAnEventIsRaised)
{
    // Registered before install, so this observer, not the host, takes "IMStreamBegin", and no
    // event is recorded for it.
    Qelu_SetObserver("IMStreamBegin", &loginOnStreamBegin);
    RecordingHost& host = RecordingHost::install();
    const std::string input = "<stream:stream id=\"s\"><iq type=\"result\"/>";
    // receive reports how much input it used, here all of it, even though a request was sent
    // during the call.
    EXPECT_EQ(host.receive(input), static_cast<int>(input.size()));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_NE(host.sent[0].find("<username>alice</username>"), std::string::npos);
    // The login query sent from the callback is pending. The following iq has no id, so it arrives
    // as IMIQ.
    EXPECT_EQ(RecordingHost::pendingCount(), 1);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].name, "IMIQ");
}

TEST(DispatchTest, ServerDomainAddressesComponentsUntilCleared)
{
    RecordingHost& host = RecordingHost::install();
    ProtocolEngine& engine = ProtocolEngine::instance();
    // With no domain set, the component address is the prefix alone.
    EXPECT_EQ(engine.componentAddress("qeluroster.").bytes(), "qeluroster.");
    Qelu_SetServerDomain("d.example");
    EXPECT_EQ(engine.componentAddress("qeluroster.").bytes(), "qeluroster.d.example");
    // An empty domain is stored as an empty value rather than as null, and the auto-register iq
    // then has an empty "to" attribute.
    Qelu_SetServerDomain("");
    EXPECT_FALSE(engine.serverDomain().isNull());
    Qelu_IM_AutoRegister();
    EXPECT_EQ(host.sent.back().rfind("<iq to=\"\" id=", 0), 0u);
    // Only a null pointer returns the domain to null.
    Qelu_SetServerDomain(nullptr);
    EXPECT_TRUE(engine.serverDomain().isNull());
}

TEST(RequestIdTest, IdsAreNineteenBytesFromTheRangeAndDoNotRepeat)
{
    RecordingHost& host = RecordingHost::install();
    std::set<std::string> ids;
    // 2000 roster requests with no answers. Every id must be 19 characters with each character
    // code from 64 to 121, no two ids may be equal, and all 2000 stay pending.
    for (int i = 0; i < 2000; ++i) {
        Qelu_IM_GetRoster();
        const std::string id = RecordingHost::idOf(host.sent.back());
        ASSERT_EQ(id.size(), 19u);
        for (const char c : id) {
            ASSERT_GE(c, 64);
            ASSERT_LE(c, 121);
        }
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(RecordingHost::pendingCount(), 2000);
}

// Run only as a child of the test below: prints the first id this process draws.
TEST(RequestIdTest, DISABLED_PrintFirstId)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_IM_GetRoster();
    std::printf("\nFIRST-ID:%s\n", RecordingHost::idOf(host.onlySent()).c_str());
}

std::string firstIdOfAFreshProcess()
{
    // The command runs through a shell, so this program's path is read here, not there.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        return {};
    }
    // The path is wrapped in single quotes for the shell, and 2>&1 sends stderr into the same
    // pipe.
    const std::string command = std::string("'") + self
        + "' --gtest_also_run_disabled_tests --gtest_filter=RequestIdTest.DISABLED_PrintFirstId 2>&1";
    FILE* child = popen(command.c_str(), "r");
    if (!child) {
        return {};
    }
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0, which happens at end of output or on an error.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, child)) {
        output.append(buffer, n);
    }
    pclose(child);
    const auto at = output.find("FIRST-ID:");
    // Takes the text after the 9-character marker up to its line feed. An empty result, on any
    // failure, makes the size assertion below fail.
    return at == std::string::npos ? std::string() : output.substr(at + 9, output.find('\n', at) - at - 9);
}

TEST(RequestIdTest, FreshProcessesDrawTheSameFirstId)
{
    // Two separate processes must draw the same first id, so the id sequence starts from the same
    // state in every process.
    const std::string first = firstIdOfAFreshProcess();
    const std::string second = firstIdOfAFreshProcess();
    ASSERT_EQ(first.size(), 19u);
    EXPECT_EQ(first, second);
}

} // namespace
