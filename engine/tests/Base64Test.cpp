// Base64 through the two exports: the protocol's line layout when encoding, and a decoder
// that skips everything outside the alphabet and drops an incomplete last group.
#include "Base64.h"
#include "QeluDll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string encode(const std::string& bytes)
{
    char* text = Qelu_Base64Encode(bytes.data(), static_cast<int>(bytes.size()));
    std::string out(text);
    Qelu_Base64Free(text);
    return out;
}

std::string decode(const std::string& text)
{
    int length = -7;
    char* bytes = Qelu_Base64Decode(text.data(), static_cast<int>(text.size()), &length);
    EXPECT_GE(length, 0);
    std::string out(bytes, static_cast<std::size_t>(length));
    EXPECT_EQ(bytes[length], '\0'); // a terminator follows the decoded bytes
    Qelu_Base64Free(bytes);
    return out;
}

struct EncodeRow {
    const char* name;
    std::string bytes;
    std::string text;
};

// 57 bytes of "aaa..." encode to 19 groups "YWFh".
std::string fullLine()
{
    std::string out;
    for (int i = 0; i < 19; ++i) {
        out += "YWFh";
    }
    return out;
}

TEST(Base64Test, EncodeBreaksLinesAfter76CharactersWithoutTrailingLineFeed)
{
    const std::vector<EncodeRow> rows = {
        { "Empty", "", "" },
        { "ThreeLetters", "abc", "YWJj" },
        { "OneBytePadsTwice", "a", "YQ==" },
        { "TwoBytesPadOnce", "ab", "YWI=" },
        { "ZeroAndHighBytes", "\0\xff"s, "AP8=" },
        { "AllBitsOfAGroup", "\xfb\xff\xbf", "+/+/" },
        { "FiftySixBytes", std::string(54, 'a') + "ab", fullLine().substr(0, 72) + "YWI=" },
        // A length that is a multiple of 57 keeps the line feed written after its last line.
        { "FiftySevenBytes", std::string(57, 'a'), fullLine() + "\n" },
        { "FiftyEightBytes", std::string(58, 'a'), fullLine() + "\nYQ==" },
        { "SixtyBytes", std::string(60, 'a'), fullLine() + "\nYWFh" },
        { "TwoFullLines", std::string(114, 'a'), fullLine() + "\n" + fullLine() + "\n" },
        { "TwoLinesAndAGroup", std::string(117, 'a'), fullLine() + "\n" + fullLine() + "\nYWFh" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encode(row.bytes), row.text);
    }
}

struct DecodeRow {
    const char* name;
    std::string text;
    std::string bytes;
};

TEST(Base64Test, DecodeSkipsForeignBytesAndDropsIncompleteGroups)
{
    const std::vector<DecodeRow> rows = {
        { "ThreeLetters", "YWJj", "abc" },
        { "SpaceAndLineFeedAnywhere", "Y W\nJj", "abc" },
        { "CarriageReturnsAndJunk", "\r\nY*W-J!j\r\n", "abc" },
        { "TwoCharactersAndPadding", "YQ==", "a" },
        { "ThreeCharactersAndPadding", "YWI=", "ab" },
        { "TwoCharactersAlone", "YQ", "" },
        { "TrailingIncompleteGroupDropped", "YWJjYQ", "abc" },
        { "NothingValid", "!!!", "" },
        { "Empty", "", "" },
        // "=" counts as a zero-valued character wherever it stands.
        { "PaddingInTheMiddle", "YQ==YWJj", "aabc" },
        { "PaddingFirst", "=Q==", "\x01" },
        // The second byte is dropped, the third (from a zero and "j") still written.
        { "PaddingThirdOnly", "YW=j", "a#" },
        { "ZeroBytesInInputAreSkipped", "YW\0Jj"s, "abc" },
        { "ZeroBytesInOutputAreKept", "AAAA", "\0\0\0"s },
        { "LineBreaksOfEncoder", fullLine() + "\nYQ==", std::string(58, 'a') },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode(row.text), row.bytes);
    }
}

// The decoding rule written out one character at a time, to hold the decoder to it.
std::string referenceDecode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int group[4];
    int n = 0;
    for (const char ch : text) {
        const std::size_t at = alphabet.find(ch);
        const int v = ch == '=' ? 64 : (at == std::string::npos || ch == '\0' ? -1 : static_cast<int>(at));
        if (v < 0) {
            continue;
        }
        group[n++] = v;
        if (n == 4) {
            const unsigned bits = unsigned(group[0] & 63) << 18 | unsigned(group[1] & 63) << 12
                | unsigned(group[2] == 64 ? 0 : group[2]) << 6 | unsigned(group[3] == 64 ? 0 : group[3]);
            out.push_back(static_cast<char>(bits >> 16 & 0xFF));
            if (group[2] != 64) {
                out.push_back(static_cast<char>(bits >> 8 & 0xFF));
            }
            if (group[3] != 64) {
                out.push_back(static_cast<char>(bits & 0xFF));
            }
            n = 0;
        }
    }
    return out;
}

TEST(Base64Test, DecodingMixedTextFollowsTheRuleCharacterByCharacter)
{
    // Texts drawn mostly from the alphabet, with padding, line breaks and junk among them,
    // so whole groups and broken ones alternate at every offset.
    const std::string pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/==\n\r *-";
    unsigned seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = seed >> 16 & 63;
        for (std::size_t i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            text.push_back(pool[(seed >> 16) % pool.size()]);
        }
        ASSERT_EQ(decode(text), referenceDecode(text)) << text;
    }
}

TEST(Base64Test, EveryByteValueSurvivesARoundTrip)
{
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes.push_back(static_cast<char>(b));
        }
    }
    for (std::size_t size : { 1u, 2u, 3u, 56u, 57u, 58u, 113u, 114u, 115u, 768u }) {
        SCOPED_TRACE(size);
        const std::string part = bytes.substr(0, size);
        const std::string text = encode(part);
        // Lines of 76 characters, single line feeds between them.
        std::size_t start = 0;
        for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
            EXPECT_EQ(lf - start, 76u);
            start = lf + 1;
        }
        EXPECT_LE(text.size() - start, 76u);
        EXPECT_EQ(decode(text), part);
    }
}

TEST(Base64Test, NullAndEmptyInputsGiveEmptyResults)
{
    char* text = Qelu_Base64Encode(nullptr, 0);
    EXPECT_STREQ(text, "");
    Qelu_Base64Free(text);
    text = Qelu_Base64Encode("abc", -1);
    EXPECT_STREQ(text, "");
    Qelu_Base64Free(text);

    int length = -7;
    char* bytes = Qelu_Base64Decode(nullptr, 5, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(bytes[0], '\0');
    Qelu_Base64Free(bytes);
    bytes = Qelu_Base64Decode("YWJj", 4, nullptr);
    EXPECT_STREQ(bytes, "abc");
    Qelu_Base64Free(bytes);
}

// A received value marked as Base64 that is missing stays missing; an empty one is empty.
TEST(Base64Test, DecodedValueKeepsNullApartFromEmpty)
{
    EXPECT_TRUE(qelu::base64::decodedValue(qelu::ByteView()).isNull());
    EXPECT_EQ(qelu::base64::decodedValue(qelu::ByteView("")).length(), 0);
    EXPECT_EQ(qelu::base64::decodedValue(qelu::ByteView("YQ")).length(), 0);
    EXPECT_EQ(qelu::base64::decodedValue(qelu::ByteView("AA==")).bytes(), "\0"s);
}

} // namespace
