/*
 * Converts one remembered account to and from its fixed 132-byte record. Each text is stored as a
 * length byte followed by its code-page bytes, cut at a whole character so it fits its field; the
 * login mode is a little-endian 32-bit integer and the two flags are one byte each. fromBytes
 * checks the size, each length byte, the mode range and the flags, and refuses the record with a
 * reason in *problem.
 */
#include "main/RLastLogin.h"

#include "common/IMConvert.h"

#include <QtEndian>

namespace {

// A counted field takes its length byte plus its capacity: key 0..50, user name 56..106, password
// 107..127. Byte 51 and bytes 130..131 are never written.
constexpr int KeyOffset = 0;
constexpr int ModeOffset = 52;
constexpr int UserNameOffset = 56;
constexpr int PasswordOffset = 107;
constexpr int RememberOffset = 128;
constexpr int AutoLoginOffset = 129;

// The code-page bytes of the text, cut so that no character is split: a half character
// would turn the name into a different one when read back.
QByteArray cutToCapacity(const QString& text, int capacity)
{
    // The whole text fits, so no per-character cutting is needed.
    QByteArray bytes = IMConvert::toGbk(text);
    if (bytes.size() <= capacity) {
        return bytes;
    }
    QByteArray kept;
    // Walks by code point so a surrogate pair is converted as one character; for example, 30
    // characters of two bytes each (60 bytes) in a 50-byte field keep the first 25.
    for (int i = 0; i < text.size();) {
        // A high surrogate at the very end, with nothing after it, is taken alone.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = IMConvert::toGbk(text.mid(i, length));
        if (kept.size() + character.size() > capacity) {
            break;
        }
        kept += character;
        i += length;
    }
    return kept;
}

void putCounted(QByteArray& record, int offset, const QString& text, int capacity)
{
    const QByteArray bytes = cutToCapacity(text, capacity);
    // The length fits one byte since every capacity is at most 50.
    record[offset] = static_cast<char>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset + 1);
}

std::optional<QString> getCounted(
    QByteArrayView record, int offset, int capacity, const char* field, QString* problem)
{
    // Read unsigned so a byte of 128..255 stays positive and is refused by the capacity check.
    const int length = static_cast<unsigned char>(record[offset]);
    if (length > capacity) {
        if (problem) {
            *problem = QStringLiteral("%1 的长度 %2 超出 %3 字节")
                           .arg(QString::fromUtf8(field))
                           .arg(length)
                           .arg(capacity);
        }
        return std::nullopt;
    }
    return IMConvert::fromGbk(record.sliced(offset + 1, length));
}

} // namespace

QByteArray RLastLogin::toBytes() const
{
    // Zero-filled, so unused field bytes and the bytes no field covers are zero.
    QByteArray record(RecordSize, '\0');
    putCounted(record, KeyOffset, key, KeyCapacity);
    qToLittleEndian<qint32>(loginMode, record.data() + ModeOffset);
    putCounted(record, UserNameOffset, userName, UserNameCapacity);
    putCounted(record, PasswordOffset, password, PasswordCapacity);
    record[RememberOffset] = rememberPassword ? 1 : 0;
    record[AutoLoginOffset] = autoLogin ? 1 : 0;
    return record;
}

QByteArray RLastLogin::storedKey() const
{
    // The same cut as toBytes(), so this matches the bytes actually written for the key.
    return cutToCapacity(key, KeyCapacity);
}

std::optional<RLastLogin> RLastLogin::fromBytes(QByteArrayView bytes, QString* problem)
{
    if (bytes.size() != RecordSize) {
        if (problem) {
            *problem = QStringLiteral("记录长度 %1 字节, 应为 %2").arg(bytes.size()).arg(RecordSize);
        }
        return std::nullopt;
    }
    RLastLogin record;
    // All three fields are decoded before any is checked, so when several fail, *problem holds the
    // reason of the last one.
    const auto key = getCounted(bytes, KeyOffset, KeyCapacity, "账号", problem);
    const auto userName = getCounted(bytes, UserNameOffset, UserNameCapacity, "用户名", problem);
    const auto password = getCounted(bytes, PasswordOffset, PasswordCapacity, "密码", problem);
    if (!key || !userName || !password) {
        return std::nullopt;
    }
    record.key = *key;
    record.userName = *userName;
    record.password = *password;
    record.loginMode = qFromLittleEndian<qint32>(bytes.data() + ModeOffset);
    if (record.loginMode < 0 || record.loginMode > 2) {
        if (problem) {
            *problem = QStringLiteral("登录方式 %1 无效").arg(record.loginMode);
        }
        return std::nullopt;
    }
    const auto remember = static_cast<unsigned char>(bytes[RememberOffset]);
    const auto autoLogin = static_cast<unsigned char>(bytes[AutoLoginOffset]);
    if (remember > 1 || autoLogin > 1) {
        if (problem) {
            *problem = QStringLiteral("记住密码/自动登录标志 %1/%2 无效").arg(remember).arg(autoLogin);
        }
        return std::nullopt;
    }
    record.rememberPassword = remember == 1;
    record.autoLogin = autoLogin == 1;
    return record;
}
