#pragma once
// "LastLogin.dat": the remembered accounts of the sign-in panel, in the data root.
//
// The name is matched without regard to case (older copies wrote "lastLogin.dat"); a new
// file is called "LastLogin.dat". The file is a sequence of fixed 132-byte records:
//
//   offset size  field
//        0   51  account key: counted string (length byte, then up to 50 bytes), the user
//                name as typed; identifies the account
//       51    1  filler (0)
//       52    4  login mode: 32-bit little-endian index into "用户名", "手机号", "电邮地址"
//       56   51  user name: counted string of up to 50 bytes
//      107   21  password: counted string of up to 20 bytes; empty unless remember-password
//                or auto-login was chosen, and empty while the keyring holds it
//      128    1  remember password: 0 or 1
//      129    1  log in automatically: 0 or 1
//      130    2  filler (0)
//
// Texts are in the 8-bit code page (GB18030, GBK-compatible); longer values are cut to the
// field at a character boundary. Unused bytes of a counted string are zero.
//
// The file holds one record per account in the order of first sign-in, then one more
// record: a copy of the account that signed in last. A first sign-in writes the record
// twice; signing in as B after A gives A, B, B; as A again A, B, A.
//
// Passwords: with a keyring reachable (SecretStore) the password is kept there under
// "LastLogin/<key>" and the field stays empty; otherwise the field holds it. The file is
// always written with mode 0600 (it names the accounts of this machine's user).
//
// A damaged file is read as far as it goes: a record that cannot be read (a length byte
// beyond its field, a login mode outside 0..2, a flag other than 0 or 1) is skipped and
// reported, and an incomplete record at the end is reported. A later save keeps the
// unreadable records' bytes in their places and drops only the incomplete tail. The last
// complete record is taken for the trailing copy only when its key stands earlier in the
// file; otherwise it is an account whose copy was lost, and a save keeps it.

#include "main/RLastLogin.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SecretStore;

class LastLoginFile {
public:
    struct Contents {
        // Every readable record in file order, the trailing copy included.
        QList<RLastLogin> records;
        // The last record of the file (the account that signed in last), when readable.
        std::optional<RLastLogin> latest;
        // The last record repeats an earlier account (the usual trailing copy). A file cut
        // short may end in an account whose copy was lost; that account is offered too.
        bool latestIsCopy = true;
        // What could not be read, one line each, for the user; empty for a sound file.
        QStringList problems;

        // The items of the user-name box: every record but the last whose login mode is the
        // latest account's (mode 0 when the last record is unreadable).
        QList<RLastLogin> offeredAccounts() const;
    };

    // folder: where the file lives (the data root). secrets: where passwords go when it keeps
    // them outside files.
    explicit LastLoginFile(QString folder, SecretStore& secrets);

    // The file's path: an existing file whose name matches "LastLogin.dat" regardless of
    // case, else folder + "LastLogin.dat".
    QString path() const;

    // Reads the file; a missing or empty file gives empty contents without problems.
    // Passwords kept in the keyring are filled in.
    Contents read() const;

    // Records a successful sign-in: overwrites the first record with the same key (length
    // and bytes), puts the record over the trailing copy and appends it once more when no
    // record matched. The password is kept only when remember-password or auto-login is set.
    bool save(const RLastLogin& record, QString* error = nullptr);

    // As save(), but the keyring is left alone for now: a keyring call waits in a local
    // event loop, which must not run inside the engine's dispatch. The file is written with
    // an empty password field; storeDeferredSecrets() later writes the keyring and, when
    // the keyring does not take the password, puts it into the file's field after all.
    bool saveDeferringSecret(const RLastLogin& record, QString* error = nullptr);
    bool hasDeferredSecrets() const { return !m_deferred.isEmpty(); }
    bool storeDeferredSecrets(QString* error = nullptr);

    // The connection settings window changed the sign-in options of the account with this
    // key: the first matching record gets the new flags (and loses its password when neither
    // is set), and the trailing copy becomes that record. No match leaves the file alone.
    bool updateOptions(const QString& key, bool rememberPassword, bool autoLogin, QString* error = nullptr);

private:
    QList<QByteArray> readSlots(QString* error) const;
    bool writeSlots(const QList<QByteArray>& stored, QString* error) const;
    QByteArray recordBytes(RLastLogin record);

    QString m_folder;
    SecretStore& m_secrets;
    bool m_deferSecrets = false; // recordBytes() collects keyring work in m_deferred
    bool m_keepInField = false; // recordBytes() keeps the password in the file's field
    QList<RLastLogin> m_deferred;
};
