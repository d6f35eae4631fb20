// The rules of a card's boxes checked before the card is sent: limits in GBK bytes,
// control characters, characters without a GBK form, digits-only and ASCII-only boxes.

#include "contacts/FieldRule.h"
#include "common/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace {

// Limits are in GBK bytes: 50 ASCII letters or 25 Chinese characters fit kName, while 26 Chinese
// characters make 52 bytes. kMemo alone has a fifth argument of true, and it is the one whose row
// accepts CR LF.
const FieldRule kName { "cLastName", u"姓氏", 50 };
const FieldRule kPhone { "cMobilePhone", u"手机", 48, FieldRule::Check::Digits };
const FieldRule kMail { "cEmail", u"电子邮件", 150, FieldRule::Check::Ascii };
const FieldRule kMemo { "Memo1", u"备注", 1000, FieldRule::Check::None, true };

struct Row {
    const char* name;
    const FieldRule* rule;
    QString text;
    // An empty says means the text must pass. Otherwise the problem must contain this text and the
    // rule's label.
    const char* says; // empty: no problem
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

class FieldRuleTest : public testing::TestWithParam<Row> { };

TEST_P(FieldRuleTest, NamesTheBoxAndWhatIsWrong)
{
    const Row& row = GetParam();
    const QString problem = FieldRules::problem(*row.rule, row.text);
    if (QByteArray(row.says).isEmpty()) {
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    } else {
        EXPECT_TRUE(problem.contains(QString::fromUtf8(row.says))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QString::fromUtf16(row.rule->label))) << problem.toStdString();
    }
}

// The emoji row passes and the U+FFFD row is refused, so only characters with a GB18030 form that
// are not the replacement character pass. An empty text passes even the digits-only check.
INSTANTIATE_TEST_SUITE_P(Rows, FieldRuleTest,
    testing::Values(Row { "ascii_at_limit", &kName, QString(50, QLatin1Char('a')), "" },
        Row { "ascii_over_limit", &kName, QString(51, QLatin1Char('a')), "最多50个字节" },
        Row { "chinese_at_limit", &kName, QString(25, QChar(u'张')), "" },
        Row { "chinese_over_limit_counts_two_bytes", &kName, QString(26, QChar(u'张')), "现在有52个字节" },
        Row { "tab_in_a_line", &kName, QStringLiteral("张\t三"), "控制字符" },
        Row { "escape_character", &kName, QStringLiteral("a\x1b[31m"), "控制字符" },
        Row { "line_breaks_in_memo", &kMemo, QStringLiteral("第一行\r\n第二行\n"), "" },
        Row { "nul_in_memo", &kMemo, QString(QChar(0)), "控制字符" },
        Row { "lone_surrogate", &kName, QString(QChar(0xd800)), "无法识别" },
        Row { "replacement_character_from_bad_gbk", &kName, QStringLiteral("张\uFFFD"), "无法识别" },
        Row { "emoji_has_a_gb18030_form", &kName, QStringLiteral("笑😀"), "" },
        Row { "digits", &kPhone, QStringLiteral("13800138000"), "" },
        Row { "letter_in_digits", &kPhone, QStringLiteral("138a00"), "只能输入数字" },
        Row { "chinese_in_mail", &kMail, QStringLiteral("张@example.com"), "不允许包含中文字符" },
        Row { "empty", &kPhone, QString(), "" }),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(FieldRuleExitTest, DigitsBoxKeepsTheDigitsBeforeTheFirstOtherCharacterAndSaysSoOnce)
{
    ScriptedPrompter prompter;
    bool rejected = false;
    // "123a45" keeps "123", the digits before the first other character, and sets rejected.
    EXPECT_EQ(FieldRules::checkOnExit(kPhone, QStringLiteral("123a45"), &rejected), QStringLiteral("123"));
    EXPECT_TRUE(rejected);
    // Exactly one prompt after both calls, so the passing kName call shows nothing.
    EXPECT_EQ(prompter.texts(), QStringList { QStringLiteral("只能输入数字,请重新输入") });
    // The same flag is reused, and this call sets it back to false.
    EXPECT_EQ(FieldRules::checkOnExit(kName, QStringLiteral("任何"), &rejected), QStringLiteral("任何"));
    EXPECT_FALSE(rejected);
}

} // namespace
