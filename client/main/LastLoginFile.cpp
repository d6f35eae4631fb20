/*
 * Reads and rewrites the fixed-size account records. It keeps the file's last slot as a copy of
 * the latest sign-in and moves passwords between the record field and the SecretStore. read()
 * parses records for display and fills in stored passwords. save() and updateOptions() work on raw
 * slots from readSlots(), so unreadable records survive a rewrite byte for byte, and both finish
 * through writeSlots(). recordBytes() decides where a password goes, steered by m_deferSecrets and
 * m_keepInField; saveDeferringSecret() and storeDeferredSecrets() set these flags only for the
 * length of one save().
 */
#include "main/LastLoginFile.h"

#include "common/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <utility>

namespace {

const QString FileName = QStringLiteral("LastLogin.dat");

QString secretKey(const QString& key)
{
    return QStringLiteral("LastLogin/") + key;
}

// The key field exactly as stored (length byte and bytes), or nothing when the length byte
// is beyond the field.
std::optional<QByteArray> storedKeyOf(const QByteArray& slot)
{
    // A length byte above KeyCapacity yields nullopt, which then equals no real key.
    const int length = static_cast<unsigned char>(slot[0]);
    if (length > RLastLogin::KeyCapacity) {
        return std::nullopt;
    }
    return slot.mid(1, length);
}

// The file ends in a copy of the latest account, which repeats an earlier record's key. A
// last record whose key stands nowhere before it is an account of its own: its copy was
// lost (a file cut short), and it must not be taken for the copy and overwritten.
bool endsInTrailingCopy(const QList<QByteArray>& stored)
{
    // A single record cannot be both an account and its copy. In A, B, B the last B matches slot 1
    // and is the copy, while A, B ends in an account whose copy was lost.
    if (stored.size() < 2) {
        return false;
    }
    const auto last = storedKeyOf(stored.last());
    if (!last) {
        return true; // unreadable: kept in its place as the copy, as before
    }
    for (qsizetype i = 0; i + 1 < stored.size(); ++i) {
        if (storedKeyOf(stored[i]) == last) {
            return true;
        }
    }
    return false;
}

} // namespace

QList<RLastLogin> LastLoginFile::Contents::offeredAccounts() const
{
    QList<RLastLogin> offered;
    if (records.isEmpty()) {
        return offered;
    }
    // Only accounts with the latest record's login mode are listed: if the latest record is in
    // mode 1, records in modes 0 and 2 are left out.
    const int mode = latest ? latest->loginMode : 0;
    // When the last record could not be read, or is no copy, every readable record is an account.
    const qsizetype count = latest && latestIsCopy ? records.size() - 1 : records.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (records[i].loginMode == mode) {
            offered.append(records[i]);
        }
    }
    return offered;
}

LastLoginFile::LastLoginFile(QString folder, SecretStore& secrets)
    : m_folder(std::move(folder))
    , m_secrets(secrets)
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/'))) {
        m_folder += QLatin1Char('/');
    }
}

QString LastLoginFile::path() const
{
    const QDir dir(m_folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        // An existing file whose name differs only in case is reused, so an older lower-case file
        // is rewritten in place rather than joined by a second file.
        if (entry.compare(FileName, Qt::CaseInsensitive) == 0) {
            return m_folder + entry;
        }
    }
    return m_folder + FileName;
}

LastLoginFile::Contents LastLoginFile::read() const
{
    Contents contents;
    QFile file(path());
    if (!file.exists()) {
        return contents;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents.problems.append(QStringLiteral("无法读取 %1: %2").arg(file.fileName(), file.errorString()));
        return contents;
    }
    const QByteArray data = file.readAll();
    // A 270-byte file gives two records (264 bytes) and a 6-byte tail, which is reported below.
    const qsizetype count = data.size() / RLastLogin::RecordSize;
    QList<QByteArray> stored;
    for (qsizetype i = 0; i < count; ++i) {
        stored.append(data.mid(i * RLastLogin::RecordSize, RLastLogin::RecordSize));
    }
    contents.latestIsCopy = endsInTrailingCopy(stored);
    for (qsizetype i = 0; i < count; ++i) {
        QString problem;
        auto record = RLastLogin::fromBytes(
            QByteArrayView(data).sliced(i * RLastLogin::RecordSize, RLastLogin::RecordSize), &problem);
        if (!record) {
            contents.problems.append(
                QStringLiteral("第 %1 条记录无法读取(%2), 已跳过").arg(i + 1).arg(problem));
            continue;
        }
        // An empty field with a remember flag set means the keyring holds the password. A filled
        // field is reported to the store as kept in the file.
        if ((record->rememberPassword || record->autoLogin) && record->password.isEmpty()) {
            if (auto secret = m_secrets.load(secretKey(record->key))) {
                record->password = *secret;
            }
        } else if (!record->password.isEmpty()) {
            m_secrets.noteKeptInFile(secretKey(record->key), true);
        }
        contents.records.append(*record);
        // latest is set only when the final slot parses; an unreadable last slot leaves it empty,
        // and offeredAccounts() then counts every record.
        if (i == count - 1) {
            contents.latest = *record;
        }
    }
    const qsizetype tail = data.size() % RLastLogin::RecordSize;
    if (tail != 0) {
        contents.problems.append(QStringLiteral("文件末尾 %1 字节不足一条记录(%2 字节), 已忽略")
                                     .arg(tail)
                                     .arg(RLastLogin::RecordSize));
    }
    return contents;
}

QList<QByteArray> LastLoginFile::readSlots(QString* error) const
{
    QList<QByteArray> stored;
    QFile file(path());
    if (!file.exists()) {
        return stored;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("无法读取 %1: %2").arg(file.fileName(), file.errorString());
        }
        return stored;
    }
    const QByteArray data = file.readAll();
    // Unlike read(), this drops an incomplete tail, so the next write leaves it out.
    for (qsizetype offset = 0; offset + RLastLogin::RecordSize <= data.size();
         offset += RLastLogin::RecordSize) {
        stored.append(data.mid(offset, RLastLogin::RecordSize));
    }
    return stored;
}

bool LastLoginFile::writeSlots(const QList<QByteArray>& stored, QString* error) const
{
    if (!QDir().mkpath(m_folder)) {
        if (error) {
            *error = QStringLiteral("无法创建目录 %1").arg(m_folder);
        }
        return false;
    }
    // Written whole under a temporary name and renamed, so a crash leaves the old file.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = QStringLiteral("无法写入 %1: %2").arg(file.fileName(), file.errorString());
        }
        return false;
    }
    // Private before the first byte goes in; the rename keeps the mode.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        if (error) {
            *error = QStringLiteral("无法设置 %1 的权限").arg(file.fileName());
        }
        return false;
    }
    for (const QByteArray& slot : stored) {
        // Write errors are not checked call by call. commit() reports them, and when it fails the
        // old file is kept.
        file.write(slot);
    }
    if (!file.commit()) {
        if (error) {
            *error = QStringLiteral("无法写入 %1: %2").arg(file.fileName(), file.errorString());
        }
        return false;
    }
    return true;
}

QByteArray LastLoginFile::recordBytes(RLastLogin record)
{
    if (!record.rememberPassword && !record.autoLogin) {
        record.password.clear();
    }
    const QString key = secretKey(record.key);
    // Set only by storeDeferredSecrets() after the keyring refused a password: the password then
    // goes into the field whatever the store offers.
    if (m_keepInField) {
        m_secrets.noteKeptInFile(key, !record.password.isEmpty());
        return record.toBytes();
    }
    // The slot is written now with an empty field, and the full record waits in m_deferred for
    // storeDeferredSecrets().
    if (m_deferSecrets && m_secrets.keepsSecretsOutsideFiles()) {
        m_deferred.append(record);
        record.password.clear();
        return record.toBytes();
    }
    // Without a password, any keyring entry is removed. When the store accepts the password, the
    // field stays empty. Otherwise the field keeps it, as when no keyring is reachable.
    if (record.password.isEmpty()) {
        m_secrets.remove(key);
        m_secrets.noteKeptInFile(key, false);
    } else if (m_secrets.keepsSecretsOutsideFiles() && m_secrets.store(key, record.password)) {
        record.password.clear();
        m_secrets.noteKeptInFile(key, false);
    } else {
        m_secrets.noteKeptInFile(key, true);
    }
    return record.toBytes();
}

bool LastLoginFile::saveDeferringSecret(const RLastLogin& record, QString* error)
{
    m_deferSecrets = true;
    const bool saved = save(record, error);
    m_deferSecrets = false;
    if (!saved) {
        // A failed save changed no file, so its queued keyring work is dropped with it.
        m_deferred.clear();
    }
    return saved;
}

bool LastLoginFile::storeDeferredSecrets(QString* error)
{
    // The queue is emptied up front, so a later call does not repeat this work even when a store
    // fails.
    const QList<RLastLogin> deferred = std::exchange(m_deferred, {});
    bool allWritten = true;
    for (const RLastLogin& record : deferred) {
        const QString key = secretKey(record.key);
        if (record.password.isEmpty()) {
            m_secrets.remove(key);
            m_secrets.noteKeptInFile(key, false);
            continue;
        }
        if (m_secrets.store(key, record.password)) {
            m_secrets.noteKeptInFile(key, false);
            continue;
        }
        // The keyring did not take it: the file's own field keeps it, as without a keyring.
        m_keepInField = true;
        // Saving again with m_keepInField set rewrites the account's slot and the trailing copy
        // with the password in the field. Results are combined, so one failure does not stop the
        // remaining records.
        allWritten = save(record, error) && allWritten;
        m_keepInField = false;
    }
    return allWritten;
}

bool LastLoginFile::save(const RLastLogin& record, QString* error)
{
    QString readError;
    QList<QByteArray> stored = readSlots(&readError);
    if (!readError.isEmpty()) {
        // Writing now would replace accounts we could not read.
        if (error) {
            *error = readError;
        }
        return false;
    }
    const QByteArray bytes = recordBytes(record);
    const QByteArray key = record.storedKey();
    if (stored.isEmpty()) {
        return writeSlots({ bytes, bytes }, error);
    }
    if (!endsInTrailingCopy(stored)) {
        // With A, B where B's copy was lost, this gives A, B, B: B stays an account, and only the
        // added slot is overwritten below.
        stored.append(stored.last()); // the lost copy's place
    }
    bool matched = false;
    // The loop stops before the last slot, so the trailing copy is never taken for the account.
    // Only the first match is replaced.
    for (qsizetype i = 0; i + 1 < stored.size(); ++i) {
        if (storedKeyOf(stored[i]) == key) {
            stored[i] = bytes;
            matched = true;
            break;
        }
    }
    stored.last() = bytes;
    // New account: if C signs in to A, B, B, the copy becomes C and C is appended once more,
    // giving A, B, C, C.
    if (!matched) {
        stored.append(bytes);
    }
    return writeSlots(stored, error);
}

bool LastLoginFile::updateOptions(const QString& key, bool rememberPassword, bool autoLogin, QString* error)
{
    QString readError;
    QList<QByteArray> stored = readSlots(&readError);
    if (!readError.isEmpty()) {
        if (error) {
            *error = readError;
        }
        return false;
    }
    RLastLogin probe;
    probe.key = key;
    const QByteArray storedKey = probe.storedKey();
    // An empty file stays empty here, so the loop finds nothing and the function returns true
    // without writing.
    if (!stored.isEmpty() && !endsInTrailingCopy(stored)) {
        stored.append(stored.last()); // the lost copy's place
    }
    for (qsizetype i = 0; i + 1 < stored.size(); ++i) {
        QByteArray& slot = stored[i];
        if (storedKeyOf(slot) != storedKey) {
            continue;
        }
        auto record = RLastLogin::fromBytes(slot);
        // A matching key whose other fields do not parse stops the update, rather than overwrite
        // bytes that could not be read.
        if (!record) {
            if (error) {
                *error = QStringLiteral("账号 %1 的记录无法读取").arg(key);
            }
            return false;
        }
        record->rememberPassword = rememberPassword;
        record->autoLogin = autoLogin;
        if (record->password.isEmpty() && (rememberPassword || autoLogin)) {
            // Kept in the keyring: the field stays empty and the keyring entry stays.
            slot = record->toBytes();
        } else {
            // recordBytes() places the password as save() would and clears it when both flags are
            // off. With an empty password, it also removes the keyring entry.
            slot = recordBytes(*record);
        }
        stored.last() = slot;
        return writeSlots(stored, error);
    }
    return true;
}
