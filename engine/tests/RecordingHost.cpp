/*
 * Registers the engine's observers once and records each event's name and table, each error and
 * each sent package into one process-wide RecordingHost, and provides helpers for answer-scenario
 * tests. Observers are plain function pointers that carry no context, so one template instance is
 * generated per event index, and each forwards to record with that index. install clears the
 * recordings on every call. runAnswers drives one scenario: it installs the host, optionally sends
 * a request to learn its id, clears again, feeds the answers under that id and compares what was
 * recorded.
 */
#include "RecordingHost.h"

#include "KeyValueTable.h"
#include "ProtocolEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace qelu::test {

// Order matters: observer i reports the name at index i, so inserting a name shifts every later
// event unless kEventCount is updated too.
const std::vector<std::string> kAllEvents = {
    "IMStreamBegin",
    "IMStreamEnd",
    "IMConflict",
    "Compressed",
    "IMIQ",
    "IMMessage",
    "IMVersionUpdate",
    "IMPresence",
    "IMAuthGet",
    "IMAuthSet",
    "IMAutoRegister",
    "IMRegister",
    "IMRostersGet",
    "IMRosterSync",
    "PushContactDeleted",
    "ContactAdd",
    "ContactUpdate",
    "PushUserUpdated",
    "AddRssInfo",
    "DeleteRss",
    "DeleteType",
    "ServerList",
    "RCCommand",
    "connect",
    "ContactGetAllBrief",
    "ContactGetAllDetailed",
    "ContactGetByID",
    "ContactDelete",
    "AddContacts",
    "DeleteContacts",
    "GetContactPhoto",
    "GetAllContactPhoto",
    "setContactPhoto",
    "FindTypeList",
    "FindRssList",
    "AddType",
    "ModifyType",
    "ModifyRss",
    "AddRecommendChannel",
    "GetRecommendGroup",
    "GetRecommendRssChannel",
    "GetQeluUserVcard",
    "SetQeluUserVcard",
    "GetFavoritesContent",
    "SetFavoritesContent",
};

namespace {
// Sizes the observer array at compile time, because the vector's size is not a constant
// expression; install checks that it matches kAllEvents.size().
constexpr std::size_t kEventCount = 45;

// Created on first install and never deleted, so every observer can reach it for the rest of the
// process.
RecordingHost* g_host = nullptr;

// A null table is recorded as nullopt. Otherwise each pair is copied in table order, checked
// against what the exported Get returns, and the table is then freed, so the host releases every
// table it receives.
void record(std::size_t index, KeyValueTable* table)
{
    RecordedEvent e { kAllEvents.at(index), std::nullopt };
    if (table) {
        Pairs pairs;
        for (const auto& pair : table->pairs()) {
            // Read each key through the export, as the client does, taking the length.
            char* text = nullptr;
            const int n
                = Qelu_HashTable_Get(table, pair.key.isNull() ? nullptr : pair.key.bytes().c_str(), &text);
            Value value;
            if (!pair.value.isNull()) {
                value = pair.value.bytes();
            }
            // The first pair with this key decides what Get returns.
            const auto* first = table->findPair(pair.key.view());
            // Duplicate keys are allowed, and Get returns the first pair's value, so a later
            // duplicate is checked against the first pair, not against itself.
            EXPECT_EQ(n, first->value.length());
            // The returned text is read only for a positive length, so an empty or null value
            // never builds a string from the out pointer.
            if (n > 0) {
                EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), first->value.bytes());
            }
            pairs.emplace_back(pair.key.bytes(), value);
        }
        e.table = std::move(pairs);
        Qelu_HashTable_Free(table);
    }
    g_host->events.push_back(std::move(e));
}

template <std::size_t I> void observe(KeyValueTable* table)
{
    record(I, table);
}

// Expands to { &observe<0>, ..., &observe<N-1> }, one entry per index in the sequence.
template <std::size_t... I>
constexpr std::array<EventObserver, sizeof...(I)> makeObservers(std::index_sequence<I...>)
{
    return { &observe<I>... };
}

void onError(int source, int code)
{
    g_host->errors.push_back({ source, code });
}
// Copies exactly length bytes, so zero bytes inside a package are kept and no terminator is relied
// on.
void onSend(const char* data, int length)
{
    g_host->sent.emplace_back(data, static_cast<std::size_t>(length));
}
} // namespace

RecordingHost& RecordingHost::install()
{
    if (!g_host) {
        g_host = new RecordingHost();
        // Built once at compile time; it holds kEventCount pointers that are registered in the
        // same order as kAllEvents.
        static constexpr auto observers = makeObservers(std::make_index_sequence<kEventCount>());
        EXPECT_EQ(kAllEvents.size(), observers.size());
        for (std::size_t i = 0; i < kEventCount; ++i) {
            Qelu_SetObserver(kAllEvents[i].c_str(), observers[i]);
        }
        Qelu_SetObserver_Error(&onError);
        Qelu_SetObserver_SendPackage(&onSend);
    }
    // Runs on the first call as well, so every caller starts with empty recordings.
    g_host->clear();
    return *g_host;
}

void RecordingHost::clear()
{
    sent.clear();
    events.clear();
    errors.clear();
}

int RecordingHost::receive(std::string_view text)
{
    return Qelu_ReceiveData(text.data(), static_cast<int>(text.size()));
}

std::string RecordingHost::onlySent() const
{
    EXPECT_EQ(sent.size(), 1u);
    // When nothing was sent, the expectation has already failed and an empty string is returned,
    // so the caller can continue without indexing an empty vector.
    return sent.empty() ? std::string() : sent.back();
}

// The value starts 5 characters past the match, the length of ` id="`. Example: `<iq id="ab">`
// gives start 3, a value from 8, end 10, and "ab". Without a closing quote, end is npos and substr
// returns the rest of the text.
std::string RecordingHost::idOf(std::string_view stanza)
{
    const auto start = stanza.find(" id=\"");
    if (start == std::string_view::npos) {
        return {};
    }
    const auto end = stanza.find('"', start + 5);
    return std::string(stanza.substr(start + 5, end - start - 5));
}

int RecordingHost::pendingCount()
{
    return ProtocolEngine::instance().pendingRequests().count();
}

void PrintTo(const AnswerRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string answerIq(const char* type, const std::string& id, const char* ns, const std::string& content)
{
    return std::string("<iq type=\"") + type + "\" id=\"" + id + "\"><query xmlns=\"" + ns + "\">" + content
        + "</query></iq>";
}

// Without a request, the answers carry an id that no request waits for. The second clear drops the
// request stanza, so only the effects of the answers are compared.
void runAnswers(const AnswerRow& row, const char* ns)
{
    RecordingHost& host = RecordingHost::install();
    Qelu_SetServerDomain("qelu.local");
    std::string id = "NotAnyPendingRequest";
    if (row.request) {
        row.request();
        id = RecordingHost::idOf(host.onlySent());
    }
    host.clear();
    for (const std::string& content : row.answers) {
        const std::string iq = answerIq(row.iqType, id, ns, content);
        EXPECT_EQ(host.receive(iq), static_cast<int>(iq.size()));
    }
    EXPECT_EQ(host.events, row.events);
    EXPECT_EQ(host.errors, row.errors);
    EXPECT_EQ(RecordingHost::pendingCount(), row.pendingAfter);
}

RecordedEvent event(std::string name, Pairs pairs)
{
    return { std::move(name), std::move(pairs) };
}
RecordedEvent nullEvent(std::string name)
{
    return { std::move(name), std::nullopt };
}

// Used by gtest in failure messages, for example `AddType{id="9"; name=null; }`, or the event name
// followed by (null) when the observer received a null pointer.
void PrintTo(const RecordedEvent& e, std::ostream* os)
{
    *os << e.name;
    if (!e.table) {
        *os << "(null)";
        return;
    }
    *os << "{";
    for (const auto& [k, v] : *e.table) {
        *os << k << "=" << (v ? "\"" + *v + "\"" : std::string("null")) << "; ";
    }
    *os << "}";
}

void PrintTo(const RecordedError& e, std::ostream* os)
{
    *os << "(" << e.source << ", " << e.code << ")";
}

} // namespace qelu::test
