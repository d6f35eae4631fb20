/*
 * Checks FastPos, which searches GBK bytes for a pattern from a 1-based start. It returns the
 * 1-based position of the first match that begins on a character's first byte, or 0 when there is
 * none.
 */
#include "common/FastPos.h"
#include "common/IMConvert.h"

#include <gtest/gtest.h>

namespace {

struct FastPosRow {
    const char* name;
    QByteArray text;
    QByteArray pattern;
    qsizetype start;
    qsizetype expected;
};

class FastPosRows : public testing::TestWithParam<FastPosRow> { };

// A start of 0 still finds a match at position 1. An empty pattern, or one that cannot fit after
// the start, gives 0. A pattern that straddles two characters is not found, as in
// PatternAcrossCharacters.
TEST_P(FastPosRows, FindsTheFirstMatchOnACharacterBoundary)
{
    const FastPosRow& row = GetParam();
    EXPECT_EQ(FastPos(row.text, row.pattern, row.start), row.expected);
}

// 0xB0 0x40 is one GBK character whose second byte is '@'; 0x81 0x5C holds a backslash.
INSTANTIATE_TEST_SUITE_P(FastPosTest, FastPosRows,
    testing::Values(FastPosRow { "AtStart", "abc", "a", 1, 1 },
        FastPosRow { "InTheMiddle", "abcabc", "ca", 1, 3 },
        FastPosRow { "FromAStartPosition", "abcabc", "a", 2, 4 },
        FastPosRow { "AtTheLastPossiblePlace", "abcd", "cd", 1, 3 },
        FastPosRow { "NotThere", "abcd", "x", 1, 0 },
        FastPosRow { "TextTooShortFromStart", "abcd", "cd", 4, 0 },
        FastPosRow { "PatternLongerThanText", "ab", "abc", 1, 0 },
        FastPosRow { "StartPastTheEnd", "ab", "b", 5, 0 }, FastPosRow { "StartBelowOne", "ab", "a", 0, 1 },
        FastPosRow { "EmptyPattern", "ab", "", 1, 0 },
        FastPosRow { "SecondByteIsNeverAMatch", QByteArray("x\xB0\x40y"), "@", 1, 0 },
        FastPosRow { "SecondByteBackslashSkipped", QByteArray("\x81\x5C\\"), "\\", 1, 3 },
        FastPosRow { "MatchAfterDoubleByte", QByteArray("\xD5\xC5@"), "@", 1, 3 },
        FastPosRow {
            "PatternAcrossCharacters", QByteArray("\xD5\xC5\xC8\xFD"), QByteArray("\xC5\xC8"), 1, 0 },
        FastPosRow { "DoubleBytePattern", QByteArray("a\xD5\xC5\xC8\xFD"), QByteArray("\xC8\xFD"), 1, 4 }),
    [](const testing::TestParamInfo<FastPosRow>& info) { return info.param.name; });

TEST(FastPosTest, NeverReportsAMatchOnASecondByteInChineseText)
{
    // Every character of this text is two bytes; search for each of its second bytes.
    const QByteArray text = IMConvert::toGbk(QStringLiteral("张三李四王五赵六钱七孙八"));
    // Twelve characters of two bytes each.
    ASSERT_EQ(text.size(), 24);
    for (qsizetype i = 1; i < text.size(); i += 2) {
        const qsizetype pos = FastPos(text, QByteArrayView(text.constData() + i, 1), 1);
        if (pos != 0) {
            // A match must begin on a first byte, which sits at an odd position counting from 1,
            // so pos - 1 is even. The searched byte value may still be found where it begins a
            // character.
            EXPECT_EQ((pos - 1) % 2, 0) << "match at " << pos;
        }
    }
}

} // namespace
