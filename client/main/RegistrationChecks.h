#pragma once
// The checks of the registration window. Each shows its messages through the Prompter
// (as the shared input checks do) and tells the window what the edits hold afterwards and
// which edit gets the focus.
//
// - enteringPassword: the user moves into the password edit; the user name must pass the
//   user-name rule and be at least 6 characters.
// - enteringConfirmation: the user moves into the confirmation edit; the password must be
//   at least 6 characters and ASCII only (a non-ASCII password is cut before that character).
// - submit: "下一步". The password is trimmed in place; the checks run in a fixed order and
//   stop at the first failure. On success the trimmed user name and password are the
//   registration credentials.

#include <QString>
#include <QStringList>

class RegistrationChecks {
public:
    enum class Field { None, UserName, Password, Confirmation };

    struct Outcome {
        // The edit that gets the focus back; None: the checks passed.
        Field focus = Field::None;
        // Every message shown, in order.
        QStringList messages;
        // What the user name and password edits hold afterwards (emptied, trimmed or cut).
        QString userNameEdit;
        QString passwordEdit;
        // The registration credentials; set by submit() when it passed.
        QString userName;
        QString password;

        bool passed() const { return focus == Field::None; }
    };

    static constexpr int MinLength = 6;

    static Outcome enteringPassword(const QString& userName, const QString& password);
    static Outcome enteringConfirmation(const QString& userName, const QString& password);
    static Outcome submit(const QString& userName, const QString& password, const QString& confirmation);
};
