#include "feeds/Big5ToGb2312.h"

#include <gtest/gtest.h>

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
    const int index = Big5ToGb2312::index(
        static_cast<unsigned char>(row.big5 >> 8), static_cast<unsigned char>(row.big5 & 0xFF));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Big5ToGb2312::entry(index), row.entry);
}

INSTANTIATE_TEST_SUITE_P(Big5ToGb2312Test, Big5TableTest,
    testing::Values(TableRow { "IdeographicSpace", 0xA140, 0x2020 },
        TableRow { "FullWidthComma", 0xA141, 0xA3AC }, TableRow { "IdeographicComma", 0xA142, 0xA1A2 },
        TableRow { "IdeographicFullStop", 0xA143, 0xA1A3 }, TableRow { "FullWidthFullStop", 0xA144, 0x2020 },
        TableRow { "Zhong", 0xA4A4, 0xD6D0 }, TableRow { "Guo", 0xB0EA, 0xB9FA },
        TableRow { "Hua", 0xB5D8, 0xBBAA }),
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
        ASSERT_TRUE(high >= 0xA1 && high <= 0xFE && low >= 0xA1 && low <= 0xFE) << "index " << i;
    }
    // The common hanzi of BIG5 almost all have a GB2312 form; the rarer half does not.
    EXPECT_GT(codes, 6500);
    EXPECT_LT(codes, 9000);
}

TEST(Big5ToGb2312Test, IndexFollowsBothTrailRanges)
{
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x40), 0);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x7E), 62);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0xA1), 63);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0xFE), 156);
    EXPECT_EQ(Big5ToGb2312::index(0xFE, 0xFE), 14757);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x80), -1);
    EXPECT_EQ(Big5ToGb2312::index(0xA1, 0x30), -1);
}

TEST(Big5ToGb2312Test, PairNeedsLeadAndTrailByte)
{
    EXPECT_TRUE(Big5ToGb2312::isPair(0xA4, 0xA4));
    EXPECT_TRUE(Big5ToGb2312::isPair(0xA1, 0x40));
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
    EXPECT_EQ(Big5ToGb2312::convert(GetParam().big5).toHex(), GetParam().gb2312.toHex());
}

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
