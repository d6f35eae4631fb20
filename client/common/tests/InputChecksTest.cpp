/*
 * Runs InputChecks' three checks while a ScriptedPrompter records each message the checks show.
 * checkAscii and checkDigits return the text cut just before the first bad character, and
 * checkUserName returns whether the name passes. Every check sets a shared rejected flag and
 * message, and the next check clears them first. A rejection must show exactly one message, and
 * its caption must be "QeLu".
 */
#include "common/InputChecks.h"
#include "common/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace {

enum class Check { Ascii, Digits, UserName };

// expectedText is read only for Ascii and Digits rows, and name becomes the suffix of the
// generated test name.
struct CheckRow {
    const char* name;
    Check check;
    const char16_t* input;
    const char16_t* expectedText; // for Ascii and Digits
    const char16_t* expectedMessage; // nullptr: passes
};

class InputCheckRows : public testing::TestWithParam<CheckRow> { };

TEST_P(InputCheckRows, ShowsItsMessageAndSetsTheFlag)
{
    const CheckRow& row = GetParam();
    // The prompter belongs to this test alone, so its shown list holds only the messages from this
    // one check.
    ScriptedPrompter prompter;
    const QString input = QString::fromUtf16(row.input);
    switch (row.check) {
    case Check::Ascii:
        EXPECT_EQ(InputChecks::checkAscii(input), QString::fromUtf16(row.expectedText));
        break;
    case Check::Digits:
        EXPECT_EQ(InputChecks::checkDigits(input), QString::fromUtf16(row.expectedText));
        break;
    case Check::UserName:
        // checkUserName returns no text, so its result must be true exactly when the row expects
        // no message.
        EXPECT_EQ(InputChecks::checkUserName(input), row.expectedMessage == nullptr);
        break;
    }
    if (row.expectedMessage) {
        EXPECT_TRUE(InputChecks::rejected());
        EXPECT_EQ(InputChecks::rejectionMessage(), QString::fromUtf16(row.expectedMessage));
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown.at(0).text, QString::fromUtf16(row.expectedMessage));
        EXPECT_EQ(prompter.shown.at(0).caption, QStringLiteral("QeLu"));
    } else {
        EXPECT_FALSE(InputChecks::rejected());
        EXPECT_TRUE(InputChecks::rejectionMessage().isEmpty());
        EXPECT_TRUE(prompter.shown.isEmpty());
    }
}

// Any non-ASCII character stops checkAscii with kNoChinese, é as well as Chinese. The full-width
// digit U+FF12 is not taken as a digit. An empty user name passes. When a name such as "12 3" has
// a blank and is otherwise all digits, kBadUserName wins over kAllDigitsUserName.
INSTANTIATE_TEST_SUITE_P(InputChecksTest, InputCheckRows,
    testing::Values(CheckRow { "AsciiPasses", Check::Ascii, u"abc 123!", u"abc 123!", nullptr },
        CheckRow { "AsciiEmpty", Check::Ascii, u"", u"", nullptr },
        CheckRow { "AsciiCutAtChinese", Check::Ascii, u"ab张三", u"ab", InputChecks::kNoChinese },
        CheckRow { "AsciiCutAtLatin1", Check::Ascii, u"caf\u00e9", u"caf", InputChecks::kNoChinese },
        CheckRow { "DigitsPass", Check::Digits, u"0123456789", u"0123456789", nullptr },
        CheckRow { "DigitsCutAtLetter", Check::Digits, u"12a3", u"12", InputChecks::kDigitsOnly },
        CheckRow { "DigitsCutAtFirst", Check::Digits, u"-1", u"", InputChecks::kDigitsOnly },
        CheckRow { "DigitsFullWidthIsNoDigit", Check::Digits, u"1\uff12", u"1", InputChecks::kDigitsOnly },
        CheckRow { "UserNameAllowedCharacters", Check::UserName, u"ab-c.d_9", nullptr, nullptr },
        CheckRow { "UserNameEmptyPasses", Check::UserName, u"", nullptr, nullptr },
        CheckRow {
            "UserNameAllDigits", Check::UserName, u"13800138000", nullptr, InputChecks::kAllDigitsUserName },
        CheckRow { "UserNameBlank", Check::UserName, u"ab c", nullptr, InputChecks::kBadUserName },
        CheckRow { "UserNameAtSign", Check::UserName, u"a@b", nullptr, InputChecks::kBadUserName },
        CheckRow { "UserNameChinese", Check::UserName, u"张三", nullptr, InputChecks::kBadUserName },
        CheckRow {
            "UserNameBadBeatsAllDigits", Check::UserName, u"12 3", nullptr, InputChecks::kBadUserName }),
    [](const testing::TestParamInfo<CheckRow>& info) { return info.param.name; });

// A passing check run after a rejected one must read as not rejected. That holds only because each
// check resets the flag before it looks at its input.
TEST(InputChecksTest, EveryCheckClearsTheFlagFirst)
{
    ScriptedPrompter prompter;
    InputChecks::checkDigits(QStringLiteral("x"));
    ASSERT_TRUE(InputChecks::rejected());
    InputChecks::checkAscii(QStringLiteral("fine"));
    EXPECT_FALSE(InputChecks::rejected());
    // "12" is refused for being all digits, while "a12" passes because it has one letter.
    InputChecks::checkUserName(QStringLiteral("12"));
    ASSERT_TRUE(InputChecks::rejected());
    InputChecks::checkUserName(QStringLiteral("a12"));
    EXPECT_FALSE(InputChecks::rejected());
}

} // namespace
