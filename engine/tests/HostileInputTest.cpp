// Large hostile input from the peer: 50 MB of garbage in several shapes must be read to
// the exact result of the marker rules, without crashing and in time linear in its size.
// The observers count events and read every key, as the client does; nothing is recorded,
// since some shapes raise millions of events.
#include "KeyValueTable.h"
#include "QeluDll.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>

// AddressSanitizer checks the whole haystack on every memmem call, however early the match,
// which turns the receiver's repeated searches over a long rest into quadratic work under
// the sanitizer alone. Every other check stays on.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options()
{
    return "intercept_memmem=0";
}

namespace {

constexpr std::size_t kSize = 50u << 20;

const std::array<const char*, 8> kEvents = {
    "IMStreamBegin",
    "IMStreamEnd",
    "IMConflict",
    "Compressed",
    "IMIQ",
    "IMRostersGet",
    "IMRosterSync",
    "IMPresence",
};

std::map<std::string, long> g_counts;
long g_errors = 0;
std::string g_lastJid;
std::size_t g_bytesRead = 0;

template <std::size_t I> void count(KeyValueTable* table)
{
    ++g_counts[kEvents[I]];
    if (table) {
        for (const auto& pair : table->pairs()) {
            char* text = nullptr;
            const int n = Qelu_HashTable_Get(table, pair.key.bytes().c_str(), &text);
            if (n > 0) {
                g_bytesRead += static_cast<std::size_t>(n);
                if (pair.key.bytes() == "SessionID") {
                    g_lastJid.assign(text, static_cast<std::size_t>(n));
                }
            }
        }
    }
    Qelu_HashTable_Free(table);
}

void onError(int, int)
{
    ++g_errors;
}

template <std::size_t... I> void installCounters(std::index_sequence<I...>)
{
    (Qelu_SetObserver(kEvents[I], &count<I>), ...);
    Qelu_SetObserver_Error(&onError);
}

void install()
{
    static const bool done = [] {
        installCounters(std::make_index_sequence<kEvents.size()>());
        return true;
    }();
    (void)done;
    g_counts.clear();
    g_errors = 0;
    g_lastJid.clear();
}

std::string repeated(std::string_view unit)
{
    std::string text;
    text.reserve(kSize + unit.size());
    while (text.size() + unit.size() <= kSize) {
        text.append(unit);
    }
    return text;
}

int receive(const std::string& text)
{
    return Qelu_ReceiveData(text.data(), static_cast<int>(text.size()));
}

TEST(HostileInputTest, RandomBytesStopAtTheUnknownFront)
{
    install();
    std::mt19937 random(20240601);
    std::string text(kSize, '\0');
    for (char& c : text) {
        c = static_cast<char>(random());
    }
    text[0] = ' ';
    text[1] = '\n';
    text[2] = 'x';
    ASSERT_EQ(text.find("<stream:stream"), std::string::npos);
    EXPECT_EQ(receive(text), 2);
    EXPECT_TRUE(g_counts.empty());
    EXPECT_EQ(g_errors, 0);
}

TEST(HostileInputTest, ZeroBytesAreNotConsumed)
{
    install();
    EXPECT_EQ(receive(std::string(kSize, '\0')), 0);
    EXPECT_TRUE(g_counts.empty());
}

struct SignalRow {
    const char* name;
    const char* unit;
    const char* event;
    long eventsPerUnit2; // events per two units
};

TEST(HostileInputTest, RunsOfStreamSignalsAreReadInOnePass)
{
    const SignalRow rows[] = {
        { "Headers", "<stream:stream>", "IMStreamBegin", 2 },
        { "HeadersWithBlanks", "\r\n<stream:stream a=\"b\">  ", "IMStreamBegin", 2 },
        // Each end signal drops everything up to the second end tag.
        { "EndTags", "</stream:stream>", "IMStreamEnd", 1 },
        { "Compressed", "<compressed/>", "Compressed", 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        install();
        const std::string text = repeated(row.unit);
        const long units = static_cast<long>(text.size() / std::string_view(row.unit).size());
        EXPECT_EQ(receive(text), static_cast<int>(text.size()));
        EXPECT_EQ(g_counts[row.event], (units * row.eventsPerUnit2 + 1) / 2);
        EXPECT_EQ(g_counts.size(), 1u);
    }
}

TEST(HostileInputTest, UnfinishedStanzasAreLeftUnconsumed)
{
    const std::pair<const char*, const char*> rows[] = {
        { "IqWithoutEnd", "<iq" },
        { "IqStartTags", "<iq type=\"result\" id=\"x\">" },
        { "MessageWithSlashes", "<message a=\"/\">/" },
        { "HeaderWithoutGreaterThan", "<stream:stream " },
        { "CompressedWithoutSlash", "<compressed " },
    };
    for (const auto& [name, unit] : rows) {
        SCOPED_TRACE(name);
        install();
        EXPECT_EQ(receive(repeated(unit)), 0);
        EXPECT_TRUE(g_counts.empty());
    }
}

// One roster answer of 100,000 closed items, with long attribute values, of about 50 MB.
TEST(HostileInputTest, HugeRosterResultIsReadItemByItem)
{
    install();
    Qelu_IM_GetRoster();
    const std::string status(480, 's');
    std::string text = "<iq type=\"result\" id=\"x\"><query xmlns=\"jabber:iq:roster\"><group name=\"G\"/>";
    for (int i = 0; i < 100000; ++i) {
        text += "<item jid=\"u" + std::to_string(i) + "\" name=\"n\" status=\"" + status + "\"></item>";
    }
    text += "</query></iq>";
    EXPECT_EQ(receive(text), static_cast<int>(text.size()));
    EXPECT_EQ(g_counts["IMRostersGet"], 100000);
    EXPECT_EQ(g_lastJid, "u99999");
    EXPECT_EQ(g_errors, 0);
}

// Stray end tags before an unfinished item: each one gives an empty event, and the item
// is looked for once, not once per end tag.
TEST(HostileInputTest, RosterSyncWithStrayEndTagsStaysLinear)
{
    install();
    const int strays = 500000;
    std::string text = "<iq type=\"result\"><query xmlns=\"qelu:roster\">";
    for (int i = 0; i < strays; ++i) {
        text += "</item>";
    }
    text += "<item jid=\"a\">" + std::string(40u << 20, 'x') + "</query></iq>";
    EXPECT_EQ(receive(text), static_cast<int>(text.size()));
    EXPECT_EQ(g_counts["IMRosterSync"], strays + 1);
    EXPECT_EQ(g_errors, 0);
}

} // namespace
