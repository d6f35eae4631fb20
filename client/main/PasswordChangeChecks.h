#pragma once
// The checks of the password window's "修改": the old password must be the one the user
// signed in with, the new one 6 to 16 characters (narrower than the 32 a registration may
// choose), and the confirmation must repeat it.
// The first failure is shown through the Prompter and says which edits to empty and which
// one gets the focus.

#include <QString>

class PasswordChangeChecks {
public:
    enum class Field { None, Old, New };

    struct Outcome {
        Field focus = Field::None; // None: the checks passed
        QString message;
        bool clearOld = false;
        bool clearNew = false;
        bool clearConfirm = false;

        bool passed() const { return focus == Field::None; }
    };

    static constexpr int MinLength = 6;
    static constexpr int MaxLength = 16;

    static Outcome check(const QString& signedInPassword, const QString& oldPassword,
        const QString& newPassword, const QString& confirmation);
};
