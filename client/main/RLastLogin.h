#pragma once
// One remembered account: a record of "LastLogin.dat" (the byte layout is in
// LastLoginFile.h). Texts are held as QString and stored in the 8-bit code page.

#include <QByteArray>
#include <QString>

#include <optional>

struct RLastLogin {
    static constexpr int RecordSize = 132;
    static constexpr int KeyCapacity = 50;
    static constexpr int UserNameCapacity = 50;
    static constexpr int PasswordCapacity = 20;

    QString key; // the user name as typed; identifies the account in the file
    int loginMode = 0; // index into "用户名", "手机号", "电邮地址"
    QString userName;
    QString password;
    bool rememberPassword = false;
    bool autoLogin = false;

    // The record's 132 bytes; texts longer than their field are cut at the last whole
    // character that fits.
    QByteArray toBytes() const;
    // Reads one record; nothing (and the reason in *problem) when the bytes cannot be a
    // record: wrong size, a length byte beyond its field, a login mode outside 0..2 or a flag
    // other than 0 or 1.
    static std::optional<RLastLogin> fromBytes(QByteArrayView bytes, QString* problem = nullptr);

    // The key exactly as it is stored (cut to its field), for the comparison the file makes.
    QByteArray storedKey() const;

    bool operator==(const RLastLogin&) const = default;
};
