/*
 * Each entry point starts from an Outcome holding the edits unchanged, runs its checks, and on a
 * refusal shows the message as a warning, appends it to messages and sets the focus. Rules from
 * InputChecks show their own message, so only its text is recorded here. submit stops at its first
 * refusal, while enteringConfirmation can record two messages.
 */
#include "main/RegistrationChecks.h"

#include "common/InputChecks.h"
#include "common/Prompter.h"

namespace {

const QString Caption = QStringLiteral("QeLu");

using Outcome = RegistrationChecks::Outcome;
using Field = RegistrationChecks::Field;

Outcome unchanged(const QString& userName, const QString& password)
{
    Outcome outcome;
    outcome.userNameEdit = userName;
    outcome.passwordEdit = password;
    return outcome;
}

void refuse(Outcome& outcome, Field focus, const QString& message)
{
    Prompter::instance().message(Caption, message, Prompter::Icon::Warning);
    outcome.messages.append(message);
    outcome.focus = focus;
}

// The shared checks show their own message; record it.
void refusedByRule(Outcome& outcome, Field focus)
{
    outcome.messages.append(InputChecks::rejectionMessage());
    outcome.focus = focus;
}

// The user-name rule through the shared check. Returns false (and records the refusal,
// with the user name edit emptied) when the name fails.
bool passesUserNameRule(Outcome& outcome, const QString& trimmedName)
{
    if (InputChecks::checkUserName(trimmedName)) {
        return true;
    }
    refusedByRule(outcome, Field::UserName);
    outcome.userNameEdit.clear();
    return false;
}

// The no-Chinese rule through the shared check: the password edit keeps the text before the
// first non-ASCII character.
bool passesAsciiRule(Outcome& outcome, const QString& password)
{
    // The password edit takes the possibly cut text even on refusal; rejected() reports on this
    // checkAscii call, so it must follow it.
    outcome.passwordEdit = InputChecks::checkAscii(password);
    if (!InputChecks::rejected()) {
        return true;
    }
    refusedByRule(outcome, Field::Password);
    return false;
}

} // namespace

RegistrationChecks::Outcome RegistrationChecks::enteringPassword(
    const QString& userName, const QString& password)
{
    Outcome outcome = unchanged(userName, password);
    const QString name = userName.trimmed();
    // The shared rule runs first, so a name it refuses gets only its message, not the empty or
    // length message.
    if (!passesUserNameRule(outcome, name)) {
        return outcome;
    }
    if (name.isEmpty()) {
        refuse(outcome, Field::UserName, QStringLiteral("请输入用户名"));
    } else if (name.size() < MinLength) {
        // Length counts UTF-16 units of the trimmed name: "abcde" plus spaces is refused here.
        refuse(outcome, Field::UserName, QStringLiteral("用户名长度不能小于6"));
    }
    return outcome;
}

RegistrationChecks::Outcome RegistrationChecks::enteringConfirmation(
    const QString& userName, const QString& password)
{
    Outcome outcome = unchanged(userName, password);
    if (password.isEmpty()) {
        refuse(outcome, Field::Password, QStringLiteral("请输入密码"));
        return outcome;
    }
    // A short password that also holds Chinese characters hears about both.
    if (password.size() < MinLength) {
        refuse(outcome, Field::Password, QStringLiteral("密码长度不能小于6"));
    }
    passesAsciiRule(outcome, password);
    return outcome;
}

RegistrationChecks::Outcome RegistrationChecks::submit(
    const QString& userName, const QString& password, const QString& confirmation)
{
    const QString name = userName.trimmed();
    // Only the password is trimmed in the edit; the user name edit keeps what was typed, and the
    // trimmed name is used solely as the credential.
    Outcome outcome = unchanged(userName, password.trimmed());
    // typed refers to outcome.passwordEdit, so it changes when passesAsciiRule overwrites that
    // field.
    const QString& typed = outcome.passwordEdit;
    if (name.isEmpty() && typed.isEmpty()) {
        refuse(outcome, Field::UserName, QStringLiteral("用户名和密码不能为空"));
        return outcome;
    }
    if (name.isEmpty()) {
        refuse(outcome, Field::UserName, QStringLiteral("用户名不能为空"));
        return outcome;
    }
    if (!passesUserNameRule(outcome, name)) {
        return outcome;
    }
    if (typed.isEmpty()) {
        refuse(outcome, Field::Password, QStringLiteral("密码不能为空"));
        return outcome;
    }
    if (typed.size() < MinLength) {
        refuse(outcome, Field::Password, QStringLiteral("密码长度不能小于6"));
        return outcome;
    }
    // A copy is passed because passesAsciiRule assigns to passwordEdit, the very string typed
    // refers to.
    if (!passesAsciiRule(outcome, QString(typed))) {
        return outcome;
    }
    if (confirmation.isEmpty()) {
        refuse(outcome, Field::Confirmation, QStringLiteral("请确认您的密码"));
        return outcome;
    }
    // The confirmation is not trimmed, so "abcdef " does not match a password trimmed to "abcdef".
    if (confirmation != outcome.passwordEdit) {
        refuse(outcome, Field::Confirmation, QStringLiteral("两次输入的密码不一致"));
        return outcome;
    }
    // The credentials are set only here, after every check has passed.
    outcome.userName = name;
    outcome.password = outcome.passwordEdit;
    return outcome;
}
