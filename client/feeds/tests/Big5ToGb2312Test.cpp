/*
 * Tests the Big5ToGb2312 table and converter. It checks fixed rows of the table, and that every
 * non-blank entry is a code GB2312 assigns which reads back as one non-private character through
 * Qt's GB18030 codec. It also checks that the user-defined area is all blanks, how index maps lead
 * and trail bytes, which byte pairs count, and conversion of whole byte strings, including
 * characters with no counterpart and malformed input. The entry 0x2020, two blanks, is what the
 * table holds for a BIG5 character with no GB2312 form.
 */
#include "feeds/Big5ToGb2312.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <array>

using feeds::Big5ToGb2312;

namespace {

struct TableRow {
    const char* name;
    unsigned big5;
    unsigned entry;
};

class Big5TableTest : public testing::TestWithParam<TableRow> { };

TEST_P(Big5TableTest, HoldsTheFixedRow)
{
    const TableRow row = GetParam();
    // The BIG5 code is split into its lead (high) and trail (low) byte; e.g. 0xA4A4 gives lead
    // 0xA4 and trail 0xA4.
    const int index = Big5ToGb2312::index(
        static_cast<unsigned char>(row.big5 >> 8), static_cast<unsigned char>(row.big5 & 0xFF));
    // The ASSERT stops the test before entry is read with a negative index.
    ASSERT_GE(index, 0);
    EXPECT_EQ(Big5ToGb2312::entry(index), row.entry);
}

// Each row names a BIG5 code and the table entry it must hold; the name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Big5ToGb2312Test, Big5TableTest,
    testing::Values(TableRow { "IdeographicSpace", 0xA140, 0x2020 },
        TableRow { "FullWidthComma", 0xA141, 0xA3AC }, TableRow { "IdeographicComma", 0xA142, 0xA1A2 },
        TableRow { "IdeographicFullStop", 0xA143, 0xA1A3 }, TableRow { "FullWidthFullStop", 0xA144, 0x2020 },
        TableRow { "Zhong", 0xA4A4, 0xD6D0 }, TableRow { "Guo", 0xB0EA, 0xB9FA },
        TableRow { "Hua", 0xB5D8, 0xBBAA },
        // The user-defined area, where the Hong Kong characters live, has no GB2312 form.
        TableRow { "UserAreaFirst", 0xFA40, 0x2020 }, TableRow { "UserAreaTenth", 0xFA49, 0x2020 },
        TableRow { "UserAreaEuroSlot", 0xFA50, 0x2020 }, TableRow { "UserAreaLast", 0xFEFE, 0x2020 },
        // Symbols the converters map outside GB2312's own codes.
        TableRow { "WavyLowLine", 0xA14C, 0x2020 }, TableRow { "SymbolA1BE", 0xA1BE, 0x2020 },
        TableRow { "SymbolA1BF", 0xA1BF, 0x2020 }, TableRow { "SymbolA245", 0xA245, 0x2020 },
        TableRow { "SymbolC8F3", 0xC8F3, 0x2020 }, TableRow { "SymbolC8F4", 0xC8F4, 0x2020 }),
    [](const testing::TestParamInfo<TableRow>& info) { return std::string(info.param.name); });

TEST(Big5ToGb2312Test, EveryEntryIsAGb2312CodeOrTwoBlanks)
{
    int codes = 0;
    for (int i = 0; i < Big5ToGb2312::kTableSize; ++i) {
        const unsigned entry = Big5ToGb2312::entry(i);
        if (entry == 0x2020) {
            continue;
        }
        ++codes;
        const unsigned high = entry >> 8;
        const unsigned low = entry & 0xFF;
        // Both bytes must lie in 0xA1..0xFE, the byte range GB2312's two-byte codes use.
        ASSERT_TRUE(high >= 0xA1 && high <= 0xFE && low >= 0xA1 && low <= 0xFE) << "index " << i;
    }
    // The common hanzi of BIG5 almost all have a GB2312 form; the rarer half does not.
    EXPECT_GT(codes, 6500);
    EXPECT_LT(codes, 9000);
}

// The codes GB2312 assigns: symbols in rows 1-9, hanzi in rows 16-87. The later GBK
// additions inside these rows (small Roman numerals, the euro sign...) are not among them.
bool isGb2312Code(unsigned code)
{
    struct Range {
        unsigned first;
        unsigned last;
    };
    // The ranges are inclusive at both ends.
    static constexpr std::array<Range, 16> kAssigned { { { 0xA1A1, 0xA1FE }, { 0xA2B1, 0xA2E2 },
        { 0xA2E5, 0xA2EE }, { 0xA2F1, 0xA2FC }, { 0xA3A1, 0xA3FE }, { 0xA4A1, 0xA4F3 }, { 0xA5A1, 0xA5F6 },
        { 0xA6A1, 0xA6B8 }, { 0xA6C1, 0xA6D8 }, { 0xA7A1, 0xA7C1 }, { 0xA7D1, 0xA7F1 }, { 0xA8A1, 0xA8BA },
        { 0xA8C5, 0xA8E9 }, { 0xA9A4, 0xA9EF }, { 0xB0A1, 0xD7F9 }, { 0xD8A1, 0xF7FE } } };
    // A trail byte outside 0xA1..0xFE is rejected before the ranges are checked. Ranges such as
    // 0xB0A1..0xD7F9 cover whole rows and would otherwise accept codes like 0xB0FF.
    const unsigned low = code & 0xFF;
    if (low < 0xA1 || low > 0xFE) {
        return false;
    }
    for (const Range& range : kAssigned) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

TEST(Big5ToGb2312Test, EveryCodeIsOneGb2312AssignsAndReadsBackAsOneCharacter)
{
    // GB18030 contains GB2312's two-byte codes unchanged, so its codec can decode these codes and
    // encode them back.
    QStringDecoder decoder("GB18030");
    QStringEncoder encoder("GB18030");
    for (int i = 0; i < Big5ToGb2312::kTableSize; ++i) {
        const unsigned entry = Big5ToGb2312::entry(i);
        if (entry == 0x2020) {
            continue;
        }
        ASSERT_TRUE(isGb2312Code(entry)) << "index " << i << " code " << std::hex << entry;
        const char pair[2] = { static_cast<char>(entry >> 8), static_cast<char>(entry & 0xFF) };
        const QByteArray bytes(pair, 2);
        const QString text = decoder(bytes);
        ASSERT_EQ(text.size(), 1) << "index " << i;
        // A result in the private-use area U+E000..U+F8FF means the codec has no real character
        // for the code.
        EXPECT_FALSE(text[0].unicode() >= 0xE000 && text[0].unicode() <= 0xF8FF) << "index " << i;
        // Encoding the character back must give the same two bytes.
        EXPECT_EQ(QByteArray(encoder(text)), bytes) << "index " << i;
    }
}

TEST(Big5ToGb2312Test, UserDefinedAreaIsAllBlanks)
{
    // Every lead from 0xFA to 0xFE is tried with trail bytes 0x40..0xFE; index returns -1 for
    // trails in the gap, and those are skipped.
    for (unsigned lead = 0xFA; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const int index
                = Big5ToGb2312::index(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (index >= 0) {
                EXPECT_EQ(Big5ToGb2312::entry(index), 0x2020) << std::hex << lead << trail;
            }
        }
    }
}

TEST(Big5ToGb2312Test, IndexFollowsBothTrailRanges)
{
    // The trail ranges 0x40..0x7E and 0xA1..0xFE give 63 + 94 = 157 slots per lead byte. So
    // (0xA1,0xA1) is 63, right after (0xA1,0x7E) at 62, and (0xFE,0xFE) is 93 * 157 + 156 = 14757.
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x40), 0);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x7E), 62);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0xA1), 63);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0xFE), 156);
    EXPECT_EQ(Big5ToGb2312::index(0xFE, 0xFE), 14757);
    // 0x80 lies in the gap between the two trail ranges and 0x30 lies below both, so both give -1.
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x80), -1);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x30), -1);
}

TEST(Big5ToGb2312Test, PairNeedsLeadAndTrailByte)
{
    EXPECT_TRUE(Big5ToGb2312::isPair(0xA4, 0xA4));
    EXPECT_TRUE(Big5ToGb2312::isPair(0xA1, 0x40));
    // 0xA0 is below the lowest lead byte, and 0x30, 0x7F and 0xFF are outside both trail ranges.
    EXPECT_FALSE(Big5ToGb2312::isPair(0xA0, 0xA4));
    EXPECT_FALSE(Big5ToGb2312::isPair(0xA4, 0x30));
    EXPECT_FALSE(Big5ToGb2312::isPair(0xA4, 0x7F));
    EXPECT_FALSE(Big5ToGb2312::isPair(0xA4, 0xFF));
}

struct ConvertRow {
    const char* name;
    QByteArray big5;
    QByteArray gb2312;
};

class Big5ConvertTest : public testing::TestWithParam<ConvertRow> { };

TEST_P(Big5ConvertTest, Converts)
{
    // The bytes are compared as hex, so a failure prints readable bytes instead of raw GB2312.
    EXPECT_EQ(Big5ToGb2312::convert(GetParam().big5).toHex(), GetParam().gb2312.toHex());
}

// A pair with a GB2312 form is replaced, ASCII passes through, and malformed input is copied
// rather than dropped. For example, 0xA1 0x30 is not a pair, so 0xA1 is copied on its own, the
// scan goes on at 0x30, and 0xA4A4 still becomes 0xD6D0.
INSTANTIATE_TEST_SUITE_P(Big5ToGb2312Test, Big5ConvertTest,
    testing::Values(ConvertRow { "ZhongGuo", "\xA4\xA4\xB0\xEA", "\xD6\xD0\xB9\xFA" },
        ConvertRow { "AsciiPassesThrough", "<title>a&amp;b</title>", "<title>a&amp;b</title>" },
        // 伕 has no GB2312 form: two blanks keep the byte length.
        ConvertRow { "NoCounterpartBecomesTwoBlanks",
            "a\xA5\xED"
            "b",
            "a  b" },
        ConvertRow { "LoneLeadByteAtEndIsCopied", "ab\xA4", "ab\xA4" },
        ConvertRow { "InvalidTrailIsCopiedByteByByte", "\xA1\x30\xA4\xA4", "\xA1\x30\xD6\xD0" },
        ConvertRow { "Empty", "", "" }),
    [](const testing::TestParamInfo<ConvertRow>& info) { return std::string(info.param.name); });

} // namespace
