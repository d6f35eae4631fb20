/*
 * Validates the three edits of a password change in a fixed order and stops at the first failure.
 * On failure it shows a warning and tells the dialog which edits to empty and which to focus. That
 * order decides which message appears when several checks fail.
 */
#include "main/PasswordChangeChecks.h"

#include "common/Prompter.h"

namespace {

// The warning is shown here, before returning, so each failing check() shows exactly one prompt.
PasswordChangeChecks::Outcome refuse(PasswordChangeChecks::Field focus, const QString& message, bool clearOld,
    bool clearNew, bool clearConfirm)
{
    Prompter::instance().message(QStringLiteral("QeLu"), message, Prompter::Icon::Warning);
    return { focus, message, clearOld, clearNew, clearConfirm };
}

} // namespace

PasswordChangeChecks::Outcome PasswordChangeChecks::check(const QString& signedInPassword,
    const QString& oldPassword, const QString& newPassword, const QString& confirmation)
{
    if (oldPassword != signedInPassword) {
        return refuse(Field::Old, QStringLiteral("旧密码输入不正确"), true, false, false);
    }
    // The size counts UTF-16 units: 5 is refused, while 6 and 16 pass.
    if (newPassword.size() < MinLength || newPassword.size() > MaxLength) {
        return refuse(Field::New, QStringLiteral("密码应该在6-16位之间"), false, true, false);
    }
    if (confirmation != newPassword) {
        return refuse(Field::New, QStringLiteral("新密码两处填写不一致"), false, true, true);
    }
    // A default Outcome has focus None, so passed() is true.
    return {};
}
