#pragma once
// What the login panel shows when the window first appears (FormShow), from the
// remembered accounts: the items of the user-name box, the account filled in, and whether
// the sign-in starts by itself. Started with arguments, the panel ignores the remembered
// accounts (the command line signs in instead).

#include "main/LastLoginFile.h"

struct LoginPrefill {
    QList<RLastLogin> items; // the user-name box's items, each with its remembered fields
    int loginMode = 0;
    QString userName;
    QString password;
    bool rememberPassword = false;
    bool autoLogin = false;
    bool startSignIn = false; // auto-login of the most recent account
    bool focusUserName = false; // no automatic start: the focus goes to the user-name box

    static LoginPrefill fromAccounts(const LastLoginFile::Contents& contents);

    // cmbboxLogInChange: a typed name that is none of the items empties the password and
    // clears both boxes; returns whether it did.
    bool typedUserName(const QString& text);
    // cmbboxLogInSelect: fills every field from the chosen item.
    void selectItem(qsizetype index);
    // Ticking auto-login ticks remember-password too.
    void setAutoLogin(bool on);
};
