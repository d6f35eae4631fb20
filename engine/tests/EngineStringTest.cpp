// The byte-string primitives every reader is built from: first-match searches, null versus
// empty, trimming, cutting and the digit reader.
#include "EngineString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using qelu::ByteView;
using qelu::EngineString;
using Text = std::optional<std::string>; // nullopt: null

// Maps nullopt to a default-constructed ByteView, which these tests treat as null, and any string
// to a view over its data and size; taking size() instead of a terminator search keeps embedded
// zero bytes and lets "" become an empty view, not a null one.
ByteView viewOf(const Text& text)
{
    return text ? ByteView(text->data(), text->size()) : ByteView();
}
// Maps a null view back to nullopt and any other view to a copy of its bytes, so comparing against
// an expected Text tells null, empty and non-empty results apart.
Text textOf(ByteView view)
{
    return view.isNull() ? Text() : Text(std::string(view.sv()));
}

// Rows use this wherever a text, marker or expected result is null rather than empty.
const Text kNull = std::nullopt;
using namespace std::string_literals;

// One expected index drives three checks. The row expects find() to return this index, contains()
// to hold when it is 0 or more, and startsWith() to hold only when it is 0.
struct FindRow {
    const char* name;
    Text text;
    Text marker;
    std::int64_t index;
};

TEST(EngineStringTest, FindReportsFirstOccurrenceOrMinusOne)
{
    // The s suffix makes std::string literals, so zero bytes stay in. In "a\0b\0c" the marker
    // "\0c" starts at index 3. In "xxab" the tail "ab" matches only the first two bytes of "abc",
    // so the result is -1.
    const std::vector<FindRow> rows = {
        { "FirstOfSeveral", "abcabc", "bc", 1 },
        { "AtFront", "abc", "ab", 0 },
        { "WholeText", "abc", "abc", 0 },
        { "Absent", "abc", "x", -1 },
        { "MarkerLongerThanText", "ab", "abc", -1 },
        { "NullMarker", "abc", kNull, -1 },
        { "NullText", kNull, "a", -1 },
        { "CaseSensitive", "ABC", "b", -1 },
        { "ZeroBytesAreOrdinary", "a\0b\0c"s, "\0c"s, 3 },
        { "PartialMatchAtEnd", "xxab", "abc", -1 },
    };
    for (const auto& row : rows) {
        // All rows share one test, so the row name is attached to any failing expectation.
        SCOPED_TRACE(row.name);
        const ByteView text = viewOf(row.text);
        const ByteView marker = viewOf(row.marker);
        EXPECT_EQ(text.find(marker), row.index);
        EXPECT_EQ(text.contains(marker), row.index >= 0);
        // For FirstOfSeveral, index 1 gives contains true and startsWith false. A null marker or
        // null text gives -1, so neither holds.
        EXPECT_EQ(text.startsWith(marker), row.index == 0);
    }
}

// open is the marker for before, after and upTo, and the attribute name for attribute; close is
// read only by between.
struct CutRow {
    const char* name;
    const char* operation;
    Text text;
    Text open;
    Text close;
    Text expected;
};

// Runs the operation the row names. Any name other than the four checked first falls through to
// attribute, which dereferences open, so attribute rows must give a non-null name.
Text cut(const CutRow& row)
{
    const ByteView text = viewOf(row.text);
    const std::string op = row.operation;
    if (op == "before") {
        return textOf(text.before(viewOf(row.open)));
    }
    if (op == "after") {
        return textOf(text.after(viewOf(row.open)));
    }
    if (op == "upTo") {
        return textOf(text.upTo(viewOf(row.open)));
    }
    if (op == "between") {
        return textOf(text.between(viewOf(row.open), viewOf(row.close)));
    }
    return textOf(text.attribute(*row.open));
}

TEST(EngineStringTest, ExtractionFollowsFirstMatchAndNullRules)
{
    // The expected values show that the attribute name is matched by plain substring search.
    // Looking for id=" first hits the tail of jid=", and looking for type=" hits devicetype=". In
    // BetweenNoNesting the first "</a>" after the first "<a>" closes the cut, giving "<a>x".
    const std::vector<CutRow> rows = {
        { "BetweenTakesFirstCloseAfterOpen", "between", "xaybzb", "a", "b", "y" },
        { "BetweenWithoutClose", "between", "xay", "a", "b", kNull },
        { "BetweenCloseOnlyBeforeOpen", "between", "bxa", "a", "b", kNull },
        { "BetweenAdjacentMarkers", "between", "xab", "a", "b", "" },
        { "BetweenNoNesting", "between", "<a><a>x</a>y</a>", "<a>", "</a>", "<a>x" },
        { "BetweenNullText", "between", kNull, "a", "b", kNull },
        { "AfterMarkerEndingText", "after", "xa", "a", kNull, "" },
        { "AfterFirstOccurrence", "after", "abab", "b", kNull, "ab" },
        { "AfterAbsent", "after", "abc", "x", kNull, kNull },
        { "BeforeFirstOccurrence", "before", "xaya", "a", kNull, "x" },
        { "BeforeMarkerAtFront", "before", "ax", "a", kNull, "" },
        { "BeforeAbsent", "before", "abc", "x", kNull, kNull },
        { "UpToIncludesMarker", "upTo", "xayaz", "a", kNull, "xa" },
        { "UpToAbsent", "upTo", "xyz", "a", kNull, kNull },
        { "AttributeIdFindsJidFirst", "attribute", "<item jid=\"j@d\" id=\"7\"/>", "id", kNull, "j@d" },
        { "AttributeTypeFindsDeviceType", "attribute", "<m devicetype=\"pc\" type=\"t\"/>", "type", kNull,
            "pc" },
        { "AttributeInLaterElement", "attribute", "<a x=\"1\"/><b id=\"2\"/>", "id", kNull, "2" },
        { "AttributeSingleQuotedIsAbsent", "attribute", "<a id='1'/>", "id", kNull, kNull },
        { "AttributeEmptyValue", "attribute", "<a id=\"\"/>", "id", kNull, "" },
        { "AttributeMissing", "attribute", "<a/>", "id", kNull, kNull },
        { "AttributeWithoutClosingQuote", "attribute", "<a id=\"abc/>", "id", kNull, kNull },
        { "AttributeWithSpacesIsAbsent", "attribute", "<a id = \"1\"/>", "id", kNull, kNull },
        { "AttributeValueRunsToNextQuote", "attribute", "<a id=\"x>y\" z=\"w\"/>", "id", kNull, "x>y" },
        { "AttributeKeepsZeroBytes", "attribute", "<a id=\"x\0y\"/>"s, "id", kNull, "x\0y"s },
        { "AttributeLongName", "attribute", "<a " + std::string(100, 'n') + "=\"v\"/>", std::string(100, 'n'),
            kNull, "v" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cut(row), row.expected);
    }
}

struct ShapeRow {
    const char* name;
    Text text;
    Text trimFront;
    Text trimBack;
    Text trimBoth;
};

TEST(EngineStringTest, TrimRemovesOnlySpaceLineFeedAndCarriageReturn)
{
    // Only space, line feed and carriage return are trimmed. A tab stops trimming, so in "\t x "
    // the space after the tab survives trimFront. In "\0 " trimBack drops the space but stops at
    // the zero byte.
    const std::vector<ShapeRow> rows = {
        { "Mixed", " \r\n x \n", "x \n", " \r\n x", "x" },
        { "TabStays", "\tx \t", "\tx \t", "\tx \t", "\tx \t" },
        { "LeadingTabKeepsFollowingSpace", "\t x ", "\t x ", "\t x", "\t x" },
        { "AllBlank", " \r\n", "", "", "" },
        { "Empty", "", "", "", "" },
        { "Null", kNull, kNull, kNull, kNull },
        { "ZeroByteIsNotBlank", "\0 "s, "\0 "s, "\0"s, "\0"s },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(viewOf(row.text).trimFront()), row.trimFront);
        EXPECT_EQ(textOf(viewOf(row.text).trimBack()), row.trimBack);
        EXPECT_EQ(textOf(viewOf(row.text).trimBoth()), row.trimBoth);
    }
}

struct CountRow {
    const char* name;
    Text text;
    std::int64_t n;
    Text dropFront;
    Text keepFront;
};

TEST(EngineStringTest, DropAndKeepFrontIgnoreCountsOutOfRange)
{
    // Counts from 0 to the length cut as expected. Any count below 0 or above the length leaves
    // the text whole for both calls: "abc" with 4 gives "abc" twice. Zero keeps an empty, not a
    // null, front.
    const std::vector<CountRow> rows = {
        { "Zero", "abc", 0, "abc", "" },
        { "One", "abc", 1, "bc", "a" },
        { "Length", "abc", 3, "", "abc" },
        { "BeyondLength", "abc", 4, "abc", "abc" },
        { "Negative", "abc", -1, "abc", "abc" },
        { "NullText", kNull, 0, kNull, kNull },
        { "EmptyText", "", 0, "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(viewOf(row.text).dropFront(row.n)), row.dropFront);
        EXPECT_EQ(textOf(viewOf(row.text).keepFront(row.n)), row.keepFront);
    }
}

TEST(EngineStringTest, ToIntAccumulatesEveryDigitWhereverItStands)
{
    // Every digit byte is accumulated and every other byte is skipped. "a1b2" gives 1, then 12,
    // and "-5" gives 5. Eleven nines overflow 32 bits: 99999999999 minus 23 times 4294967296
    // leaves 1215752191.
    const std::vector<std::pair<Text, std::int32_t>> rows = {
        { "a1b2", 12 },
        { "-5", 5 },
        { "", 0 },
        { kNull, 0 },
        { "none", 0 },
        { "0042", 42 },
        { "4\0"
          "0\0"
          "9"s,
            409 },
        { "2147483647", INT_MAX },
        // Too many digits wrap around like the 32-bit arithmetic they always used.
        { "99999999999", 1215752191 },
    };
    for (const auto& [text, value] : rows) {
        // A nullopt row has no text to print, so the trace shows "(null)".
        SCOPED_TRACE(text.value_or("(null)"));
        EXPECT_EQ(viewOf(text).toInt(), value);
    }
}

TEST(EngineStringTest, ByteAtIsZeroOutsideTheText)
{
    const ByteView text("ab");
    // Indexes -1 and 2, which equals the length of "ab", both read as a zero byte instead of
    // failing. A null view's length is -1, unlike an empty view's 0.
    EXPECT_EQ(text.at(-1), '\0');
    EXPECT_EQ(text.at(0), 'a');
    EXPECT_EQ(text.at(1), 'b');
    EXPECT_EQ(text.at(2), '\0');
    EXPECT_EQ(ByteView().at(0), '\0');
    EXPECT_EQ(ByteView().length(), -1);
}

TEST(EngineStringTest, NullIsNeverEqualToEmpty)
{
    EXPECT_TRUE(ByteView() == ByteView());
    // Null and empty compare unequal in both orders, while two nulls compare equal.
    EXPECT_FALSE(ByteView() == ByteView(""));
    EXPECT_FALSE(ByteView("") == ByteView());
    EXPECT_TRUE(ByteView("") == ByteView(""));
    EXPECT_TRUE(ByteView("ab") == ByteView("ab"));
    EXPECT_FALSE(ByteView("ab") == ByteView("abc"));
    EXPECT_FALSE(ByteView("ab") == ByteView("aB"));
    // A default EngineString and one built from a null char pointer are both null, so they compare
    // equal.
    EXPECT_TRUE(EngineString() == EngineString(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(EngineString() == EngineString(""));
}

TEST(EngineStringTest, ConstructionKeepsNullEmptyAndBytesApart)
{
    // Naming the null pointer with a const char* type picks the pointer overloads below.
    const char* const none = nullptr;
    EXPECT_TRUE(EngineString::fromCString(none).isNull());
    EXPECT_EQ(EngineString::fromCString("").length(), 0);
    // A null pointer gives a null string even with a count of 3, while a real pointer with count 0
    // gives an empty one.
    EXPECT_TRUE(EngineString::fromBytes(none, 3).isNull());
    EXPECT_EQ(EngineString::fromBytes("x", 0).length(), 0);
    EXPECT_EQ(EngineString::fromBytes("a\0b", 3).bytes(), "a\0b"s);
    EXPECT_EQ(EngineString::fromInt(0).bytes(), "0");
    EXPECT_EQ(EngineString::fromInt(-42).bytes(), "-42");
    // INT_MIN is written with its full magnitude.
    EXPECT_EQ(EngineString::fromInt(INT_MIN).bytes(), "-2147483648");
    EXPECT_EQ(EngineString::fromInt(1000).bytes(), "1000");
}

TEST(EngineStringTest, AppendTreatsNullAsNothing)
{
    // The string starts null and stays null through appends of a null view and a null pointer.
    // Appending "" is what turns it into an empty, non-null string.
    EngineString s;
    s.append(ByteView());
    EXPECT_TRUE(s.isNull());
    s.append(static_cast<const char*>(nullptr));
    EXPECT_TRUE(s.isNull());
    s.append("");
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.length(), 0);
    // append returns the string itself, so calls chain.
    s.append("ab").append(ByteView());
    EXPECT_EQ(s.bytes(), "ab");

    EngineString b;
    // A zero byte appended alone counts as one byte of content.
    b.appendByte('\0');
    EXPECT_EQ(b.length(), 1);
    EXPECT_EQ(b.bytes(), "\0"s);

    // A copy owns its bytes: changing the original leaves it alone.
    EngineString copy = s;
    s.append("c");
    EXPECT_EQ(copy.bytes(), "ab");
}

TEST(EngineStringTest, DuplicateAsTextIsNullForNullAndEmpty)
{
    // Both null and empty strings give nullptr. Otherwise the caller gets a terminated copy and
    // frees it with delete[].
    EXPECT_EQ(EngineString().duplicateAsText(), nullptr);
    EXPECT_EQ(EngineString("").duplicateAsText(), nullptr);
    char* text = EngineString("ab").duplicateAsText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    delete[] text;
}

// A walk over tails that only move forward must see exactly what a fresh search of each
// tail sees, also when the same tail is asked twice and when the marker stops occurring.
TEST(EngineStringTest, TailSearchAnswersAsAFreshSearchOfEachTail)
{
    // A fixed seed makes every run draw the same texts.
    std::mt19937 random(7);
    const std::vector<std::string> markers = { "/>", "<item ", "a", "aa", "zz" };
    for (int round = 0; round < 200; ++round) {
        std::string whole;
        const std::size_t size = random() % 60;
        for (std::size_t i = 0; i < size; ++i) {
            // Bytes come only from the ten characters of "a/><item z", so the markers, their
            // overlaps and their partial prefixes turn up often in texts of at most 59 bytes.
            whole += "a/><item z"[random() % 10];
        }
        for (const std::string& marker : markers) {
            qelu::TailSearch search { ByteView(whole), ByteView(marker) };
            std::size_t from = 0;
            // The bound includes from == size, so the empty tail is asked too.
            while (from <= whole.size()) {
                const ByteView tail(whole.data() + from, whole.size() - from);
                ASSERT_EQ(search.in(tail), tail.find(ByteView(marker)))
                    << "text " << whole << " marker " << marker << " from " << from;
                // Steps of 0 to 3 bytes; a step of 0 checks that asking the same tail again gives
                // the same answer.
                from += random() % 4; // 0 asks the same tail again
            }
        }
    }
}

} // namespace
