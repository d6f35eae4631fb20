/*
 * Checks that InitialLetter turns a two-byte GBK code into a capital Latin initial through a table
 * of code ranges, giving '\0' outside the table. It also checks that fromChar reaches the same
 * letter from a QChar by way of the character's GBK form.
 */
#include "common/InitialLetter.h"

#include <gtest/gtest.h>

namespace {

// Each row holds a case name, the high and low byte of a code, and the expected letter. The name
// becomes the suffix of the generated test name.
struct LetterRow {
    const char* name;
    unsigned char first;
    unsigned char second;
    char expected;
};

class InitialLetterRows : public testing::TestWithParam<LetterRow> { };

TEST_P(InitialLetterRows, LooksTheCodeUpInTheTable)
{
    EXPECT_EQ(InitialLetter::fromGbkBytes(GetParam().first, GetParam().second), GetParam().expected);
}

// Codes are written as one number split into two bytes. For example, 45217 / 256 gives the high
// byte 176 and 45217 % 256 gives the low byte 161. Neighbouring rows probe each edge of the table
// with one code just inside it and one just outside.
INSTANTIATE_TEST_SUITE_P(InitialLetterTest, InitialLetterRows,
    testing::Values(LetterRow { "Zhang", 0xD5, 0xC5, 'Z' }, LetterRow { "San", 0xC8, 0xFD, 'S' },
        LetterRow { "FirstOfTable", 45217 / 256, 45217 % 256, 'A' },
        LetterRow { "BeforeTable", 45216 / 256, 45216 % 256, '\0' },
        LetterRow { "LastOfA", 45252 / 256, 45252 % 256, 'A' },
        LetterRow { "FirstOfB", 45253 / 256, 45253 % 256, 'B' },
        LetterRow { "LastOfTable", 55289 / 256, 55289 % 256, 'Z' },
        LetterRow { "AfterTable", 55290 / 256, 55290 % 256, '\0' },
        LetterRow { "AsciiPair", 'a', 'b', '\0' }),
    [](const testing::TestParamInfo<LetterRow>& info) { return info.param.name; });

TEST(InitialLetterTest, TakesACharacterThroughItsGbkForm)
{
    EXPECT_EQ(InitialLetter::fromChar(QChar(u'张')), 'Z');
    EXPECT_EQ(InitialLetter::fromChar(QChar(u'三')), 'S');
    EXPECT_EQ(InitialLetter::fromChar(QChar(u'李')), 'L');
    // A Latin letter has no two-byte GBK code, so fromChar gives '\0' here rather than the letter
    // itself.
    EXPECT_EQ(InitialLetter::fromChar(QChar(u'a')), '\0');
}

} // namespace
