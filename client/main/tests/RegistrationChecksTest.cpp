// The registration window's checks (entering the password, entering the confirmation,
// "下一步") and the password window's "修改" checks, row by row.

#include "main/RegistrationChecks.h"
#include "common/InputChecks.h"
#include "main/PasswordChangeChecks.h"
#include "common/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Field = RegistrationChecks::Field;

// A null pointer maps to a null QString, so rows can leave a message or an edit unset.
QString text(const char16_t* utf16)
{
    return utf16 ? QString::fromUtf16(utf16) : QString();
}

QStringList texts(const std::vector<const char16_t*>& list)
{
    QStringList result;
    for (const char16_t* item : list) {
        result.append(QString::fromUtf16(item));
    }
    return result;
}

// The prompter records every box shown while it exists. The messages must appear in the given
// order, each as a Message box captioned QeLu.
void expectShown(const ScriptedPrompter& prompter, const QStringList& messages)
{
    EXPECT_EQ(prompter.texts(), messages);
    for (const ScriptedPrompter::Shown& shown : prompter.shown) {
        EXPECT_EQ(shown.kind, ScriptedPrompter::Kind::Message);
        EXPECT_EQ(shown.caption, QStringLiteral("QeLu"));
    }
}

// The edits are what the user-name and password fields must hold after the check.
struct SubmitRow {
    const char* name;
    const char16_t* userName;
    const char16_t* password;
    const char16_t* confirmation;
    Field focus;
    const char16_t* message; // nullptr: the registration goes ahead
    const char16_t* userNameEdit;
    const char16_t* passwordEdit;
};

class SubmitRows : public testing::TestWithParam<SubmitRow> { };

// Rows with a message must fail and return empty credentials. Rows without one must pass, with the
// user name trimmed and the password equal to what the password edit holds, e.g. " secret1  "
// becomes "secret1".
TEST_P(SubmitRows, StopsAtTheFirstFailureWithItsMessageAndField)
{
    const SubmitRow& row = GetParam();
    ScriptedPrompter prompter;
    const RegistrationChecks::Outcome outcome
        = RegistrationChecks::submit(text(row.userName), text(row.password), text(row.confirmation));
    EXPECT_EQ(outcome.focus, row.focus);
    const QStringList messages = row.message ? QStringList { text(row.message) } : QStringList();
    EXPECT_EQ(outcome.messages, messages);
    expectShown(prompter, messages);
    EXPECT_EQ(outcome.userNameEdit, text(row.userNameEdit));
    EXPECT_EQ(outcome.passwordEdit, text(row.passwordEdit));
    if (row.message) {
        EXPECT_FALSE(outcome.passed());
        EXPECT_TRUE(outcome.userName.isEmpty());
        EXPECT_TRUE(outcome.password.isEmpty());
    } else {
        EXPECT_TRUE(outcome.passed());
        EXPECT_EQ(outcome.userName, text(row.userName).trimmed());
        EXPECT_EQ(outcome.password, text(row.passwordEdit));
    }
}

// BadNameBeforeShortPassword shows that the user name is checked before the password. A user name
// refused for its characters or for being all digits clears its edit; an empty one leaves it as
// typed. A blank password clears its edit. NonAsciiPasswordCut keeps "abc", the part before the
// first non-ASCII character.
INSTANTIATE_TEST_SUITE_P(RegistrationChecksTest, SubmitRows,
    testing::Values(SubmitRow { "Accepted", u"alice01", u"secret1", u"secret1", Field::None, nullptr,
                        u"alice01", u"secret1" },
        SubmitRow { "DotHyphenUnderscorePass", u"a.b-c_1", u"secret1", u"secret1", Field::None, nullptr,
            u"a.b-c_1", u"secret1" },
        // The user name is trimmed for the checks and the credentials, the password in its edit.
        SubmitRow { "SpacesAroundTrimmed", u"  alice01  ", u" secret1  ", u"secret1", Field::None, nullptr,
            u"  alice01  ", u"secret1" },
        SubmitRow { "SixCharacterPassword", u"alice01", u"abcdef", u"abcdef", Field::None, nullptr,
            u"alice01", u"abcdef" },
        // Lengths of the user name are checked when the password edit is entered, not here.
        SubmitRow { "ShortUserNameLeftToTheEnteringCheck", u"abc", u"abcdef", u"abcdef", Field::None, nullptr,
            u"abc", u"abcdef" },
        SubmitRow { "BothEmpty", u"", u"", u"", Field::UserName, u"用户名和密码不能为空", u"", u"" },
        SubmitRow { "BlankNameBlankPassword", u"   ", u"  ", u"x", Field::UserName, u"用户名和密码不能为空",
            u"   ", u"" },
        SubmitRow { "UserNameEmpty", u"  ", u"secret1", u"secret1", Field::UserName, u"用户名不能为空", u"  ",
            u"secret1" },
        SubmitRow { "EightDigits", u"12345678", u"secret1", u"secret1", Field::UserName,
            InputChecks::kAllDigitsUserName, u"", u"secret1" },
        SubmitRow { "SpaceInside", u"alice 01", u"secret1", u"secret1", Field::UserName,
            InputChecks::kBadUserName, u"", u"secret1" },
        SubmitRow { "BadNameBeforeShortPassword", u"a@bcdef", u"abc", u"abc", Field::UserName,
            InputChecks::kBadUserName, u"", u"abc" },
        SubmitRow {
            "PasswordEmpty", u"alice01", u"", u"secret1", Field::Password, u"密码不能为空", u"alice01", u"" },
        SubmitRow { "PasswordOnlySpaces", u"alice01", u"      ", u"      ", Field::Password, u"密码不能为空",
            u"alice01", u"" },
        SubmitRow { "FiveCharacterPassword", u"alice01", u"abcde", u"abcde", Field::Password,
            u"密码长度不能小于6", u"alice01", u"abcde" },
        SubmitRow { "NonAsciiPasswordCut", u"alice01", u"abc密码def", u"abc密码def", Field::Password,
            InputChecks::kNoChinese, u"alice01", u"abc" },
        SubmitRow { "ConfirmationEmpty", u"alice01", u"secret1", u"", Field::Confirmation, u"请确认您的密码",
            u"alice01", u"secret1" },
        SubmitRow { "ConfirmationDiffers", u"alice01", u"secret1", u"secret2", Field::Confirmation,
            u"两次输入的密码不一致", u"alice01", u"secret1" }),
    [](const testing::TestParamInfo<SubmitRow>& info) { return std::string(info.param.name); });

// Selects which edit is being entered, and with it whether enteringPassword or
// enteringConfirmation is called.
enum class Entering { Password, Confirmation };

struct EnteringRow {
    const char* name;
    Entering edit;
    const char16_t* userName;
    const char16_t* password;
    Field focus;
    std::vector<const char16_t*> messages;
    const char16_t* userNameEdit;
    const char16_t* passwordEdit;
};

class EnteringRows : public testing::TestWithParam<EnteringRow> { };

// Entering an edit checks the field before it: entering the password checks the user name, and
// entering the confirmation checks the password.
TEST_P(EnteringRows, ChecksWhatCameBefore)
{
    const EnteringRow& row = GetParam();
    ScriptedPrompter prompter;
    const RegistrationChecks::Outcome outcome = row.edit == Entering::Password
        ? RegistrationChecks::enteringPassword(text(row.userName), text(row.password))
        : RegistrationChecks::enteringConfirmation(text(row.userName), text(row.password));
    EXPECT_EQ(outcome.focus, row.focus);
    EXPECT_EQ(outcome.messages, texts(row.messages));
    expectShown(prompter, texts(row.messages));
    EXPECT_EQ(outcome.userNameEdit, text(row.userNameEdit));
    EXPECT_EQ(outcome.passwordEdit, text(row.passwordEdit));
}

// A name that is short after trimming keeps its edit, while a digits-only name or one with a space
// clears it. For an empty name, the message differs from the one submit uses. "ab密" gives both
// messages, length first, and the password is cut to "ab".
INSTANTIATE_TEST_SUITE_P(RegistrationChecksTest, EnteringRows,
    testing::Values(EnteringRow { "PasswordAfterGoodName", Entering::Password, u" alice1 ", u"", Field::None,
                        {}, u" alice1 ", u"" },
        EnteringRow { "PasswordAfterEmptyName", Entering::Password, u"", u"", Field::UserName,
            { u"请输入用户名" }, u"", u"" },
        EnteringRow { "PasswordAfterShortName", Entering::Password, u"  alice  ", u"x", Field::UserName,
            { u"用户名长度不能小于6" }, u"  alice  ", u"x" },
        EnteringRow { "PasswordAfterDigitsName", Entering::Password, u"12345678", u"", Field::UserName,
            { InputChecks::kAllDigitsUserName }, u"", u"" },
        EnteringRow { "PasswordAfterNameWithSpace", Entering::Password, u"ali ce01", u"", Field::UserName,
            { InputChecks::kBadUserName }, u"", u"" },
        EnteringRow { "ConfirmationAfterGoodPassword", Entering::Confirmation, u"alice01", u"abcdef",
            Field::None, {}, u"alice01", u"abcdef" },
        EnteringRow { "ConfirmationAfterEmptyPassword", Entering::Confirmation, u"alice01", u"",
            Field::Password, { u"请输入密码" }, u"alice01", u"" },
        EnteringRow { "ConfirmationAfterShortPassword", Entering::Confirmation, u"alice01", u"abcde",
            Field::Password, { u"密码长度不能小于6" }, u"alice01", u"abcde" },
        EnteringRow { "ConfirmationAfterChinesePassword", Entering::Confirmation, u"alice01", u"abcdef密码",
            Field::Password, { InputChecks::kNoChinese }, u"alice01", u"abcdef" },
        // Too short and not ASCII: both messages, and the password is cut.
        EnteringRow { "ConfirmationAfterShortChinesePassword", Entering::Confirmation, u"alice01", u"ab密",
            Field::Password, { u"密码长度不能小于6", InputChecks::kNoChinese }, u"alice01", u"ab" }),
    [](const testing::TestParamInfo<EnteringRow>& info) { return std::string(info.param.name); });

using ChangeField = PasswordChangeChecks::Field;

// The three flags say which edits the window must empty.
struct ChangeRow {
    const char* name;
    const char16_t* oldPassword;
    const char16_t* newPassword;
    const char16_t* confirmation;
    ChangeField focus;
    const char16_t* message;
    bool clearOld;
    bool clearNew;
    bool clearConfirm;
};

class PasswordChangeRows : public testing::TestWithParam<ChangeRow> { };

// The signed-in password is "signed-in1"; the old password is compared with it case-sensitively.
TEST_P(PasswordChangeRows, OldPasswordLengthAndConfirmation)
{
    const ChangeRow& row = GetParam();
    ScriptedPrompter prompter;
    const PasswordChangeChecks::Outcome outcome = PasswordChangeChecks::check(
        QStringLiteral("signed-in1"), text(row.oldPassword), text(row.newPassword), text(row.confirmation));
    EXPECT_EQ(outcome.focus, row.focus);
    EXPECT_EQ(outcome.passed(), row.message == nullptr);
    EXPECT_EQ(outcome.message, text(row.message));
    expectShown(prompter, row.message ? QStringList { text(row.message) } : QStringList());
    EXPECT_EQ(outcome.clearOld, row.clearOld);
    EXPECT_EQ(outcome.clearNew, row.clearNew);
    EXPECT_EQ(outcome.clearConfirm, row.clearConfirm);
}

// New passwords of 6 to 16 characters pass; 5 and 17 are refused. The old password is checked
// first, so an empty old password is reported even when the new one is also bad. A mismatched
// confirmation focuses the new password and clears both new edits.
INSTANTIATE_TEST_SUITE_P(PasswordChangeChecksTest, PasswordChangeRows,
    testing::Values(ChangeRow { "SixteenAccepted", u"signed-in1", u"abcdefghijklmnop", u"abcdefghijklmnop",
                        ChangeField::None, nullptr, false, false, false },
        ChangeRow { "SixAccepted", u"signed-in1", u"abcdef", u"abcdef", ChangeField::None, nullptr, false,
            false, false },
        ChangeRow { "SeventeenRefused", u"signed-in1", u"abcdefghijklmnopq", u"abcdefghijklmnopq",
            ChangeField::New, u"密码应该在6-16位之间", false, true, false },
        ChangeRow { "FiveRefused", u"signed-in1", u"abcde", u"abcde", ChangeField::New,
            u"密码应该在6-16位之间", false, true, false },
        ChangeRow { "WrongOldPassword", u"signed-in2", u"abcdef", u"abcdef", ChangeField::Old,
            u"旧密码输入不正确", true, false, false },
        ChangeRow { "OldPasswordIsCaseSensitive", u"Signed-in1", u"abcdef", u"abcdef", ChangeField::Old,
            u"旧密码输入不正确", true, false, false },
        ChangeRow { "WrongOldBeforeBadLength", u"", u"abc", u"x", ChangeField::Old, u"旧密码输入不正确", true,
            false, false },
        ChangeRow { "ConfirmationDiffers", u"signed-in1", u"abcdef", u"abcdeg", ChangeField::New,
            u"新密码两处填写不一致", false, true, true }),
    [](const testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

} // namespace
