/*
 * Builds the login panel's starting state from the remembered accounts, then keeps that state in
 * step as the user edits the user-name box and the auto-login tick. fromAccounts is called once.
 * typedUserName, selectItem and setAutoLogin then change the same fields, and items never changes
 * after that.
 */
#include "main/LoginPrefill.h"

LoginPrefill LoginPrefill::fromAccounts(const LastLoginFile::Contents& contents)
{
    LoginPrefill prefill;
    prefill.items = contents.offeredAccounts();
    // With no latest account, only the items are filled and the focus goes to the user-name box.
    if (!contents.latest) {
        prefill.focusUserName = true;
        return prefill;
    }
    const RLastLogin& latest = *contents.latest;
    prefill.loginMode = latest.loginMode;
    prefill.userName = latest.userName;
    // Auto-login copies the password whether or not rememberPassword is set.
    if (latest.autoLogin) {
        prefill.password = latest.password;
        prefill.autoLogin = true;
        prefill.rememberPassword = latest.rememberPassword;
        // An auto-login without a password (the keyring did not answer) would only fail
        // with "请输入密码!"; the panel waits for the user instead.
        prefill.startSignIn = !latest.password.isEmpty();
        prefill.focusUserName = !prefill.startSignIn;
        return prefill;
    }
    // Without auto-login, the password is filled only for a remembered one. A stored password
    // whose remember flag is off is not shown.
    if (latest.rememberPassword) {
        prefill.password = latest.password;
        prefill.rememberPassword = true;
    }
    prefill.focusUserName = true;
    return prefill;
}

bool LoginPrefill::typedUserName(const QString& text)
{
    userName = text;
    // The match is exact and case-sensitive: with the item "Ann", typing "ann" empties the
    // password and clears both ticks.
    for (const RLastLogin& item : items) {
        if (item.userName == text) {
            return false;
        }
    }
    password.clear();
    rememberPassword = false;
    autoLogin = false;
    return true;
}

void LoginPrefill::selectItem(qsizetype index)
{
    // A negative index or one past the end changes nothing.
    if (index < 0 || index >= items.size()) {
        return;
    }
    const RLastLogin& item = items[index];
    loginMode = item.loginMode;
    userName = item.userName;
    password = item.password;
    rememberPassword = item.rememberPassword;
    autoLogin = item.autoLogin;
}

void LoginPrefill::setAutoLogin(bool on)
{
    autoLogin = on;
    // Unticking auto-login leaves rememberPassword as it is.
    if (on) {
        rememberPassword = true;
    }
}
