/*
 * Checks the 132-byte RLastLogin record and LastLoginFile. The file keeps one record per account,
 * in the order the accounts first signed in, followed by a copy of the latest sign-in. The tests
 * cover byte offsets, cutting long values to their fields, which accounts are offered, partial
 * reads of damaged files with problems reported, and where the password is kept.
 * FileFieldSecretStore leaves the password in the record, while a reachable KeychainSecretStore
 * moves it out of the file. Each test works in its own temporary folder.
 */
#include "main/LastLoginFile.h"
#include "FileBytes.h"
#include "common/FileFieldSecretStore.h"
#include "common/IMConvert.h"
#include "common/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

namespace {

using qelu::test::fileBytes;
using qelu::test::writeBytes;

// key is set to the name too, so each record is matched to its account by name; mode, password and
// flags default to an unremembered mode-0 sign-in.
RLastLogin account(const QString& name, int mode = 0, const QString& password = QString(),
    bool remember = false, bool autoLogin = false)
{
    RLastLogin record;
    record.key = name;
    record.userName = name;
    record.loginMode = mode;
    record.password = password;
    record.rememberPassword = remember;
    record.autoLogin = autoLogin;
    return record;
}

QStringList keysOf(const QList<RLastLogin>& records)
{
    QStringList keys;
    for (const RLastLogin& record : records) {
        keys.append(record.key);
    }
    return keys;
}

// Returns permission bits only (07777 masks out the file type), or -1 when stat fails, so a
// missing file never compares equal to 0600.
int modeOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

// Layout checked here: key length at 0 and its bytes from 1, byte 51 zero, login mode as a
// little-endian 32-bit number at 52, user name length at 56 and bytes from 57, password length at
// 107 and bytes from 108. The remember and auto-login flags follow at 128 and 129, then two zero
// bytes.
TEST(RLastLoginTest, LaysTheFieldsOutAtTheirOffsets)
{
    const QByteArray bytes = account(QStringLiteral("alice"), 2, QStringLiteral("pw"), true, false).toBytes();
    ASSERT_EQ(bytes.size(), 132);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes.mid(1, 5), "alice");
    EXPECT_EQ(bytes[51], 0);
    EXPECT_EQ(bytes.mid(52, 4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(bytes[56], 5);
    EXPECT_EQ(bytes.mid(57, 5), "alice");
    EXPECT_EQ(bytes[107], 2);
    EXPECT_EQ(bytes.mid(108, 2), "pw");
    EXPECT_EQ(bytes[128], 1);
    EXPECT_EQ(bytes[129], 0);
    EXPECT_EQ(bytes.mid(130, 2), QByteArray(2, '\0'));
}

struct CutRow {
    const char* name;
    QString userName;
    QString password;
    QString storedUserName;
    QString storedPassword;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const CutRow& row, std::ostream* out)
{
    *out << row.name;
}

class RLastLoginCutTest : public testing::TestWithParam<CutRow> { };

// Fields hold 50 bytes of name and 20 of password after their length bytes, and the key read back
// is cut like the user name.
TEST_P(RLastLoginCutTest, CutsLongValuesToTheirFieldAtACharacterBoundary)
{
    const CutRow& row = GetParam();
    const auto read = RLastLogin::fromBytes(account(row.userName, 0, row.password, true).toBytes());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->userName, row.storedUserName);
    EXPECT_EQ(read->key, row.storedUserName);
    EXPECT_EQ(read->password, row.storedPassword);
    EXPECT_TRUE(read->rememberPassword);
}

// Each row gives a name, the user name and password to save, then the two as read back.
INSTANTIATE_TEST_SUITE_P(Rows, RLastLoginCutTest,
    testing::Values(CutRow { "Short", QStringLiteral("bob"), QStringLiteral("secret"), QStringLiteral("bob"),
                        QStringLiteral("secret") },
        // A password of 25 characters is saved cut to 20 bytes.
        CutRow { "Password25", QStringLiteral("bob"), QStringLiteral("abcdefghijklmnopqrstuvwxy"),
            QStringLiteral("bob"), QStringLiteral("abcdefghijklmnopqrst") },
        CutRow {
            "Name60", QString(60, QLatin1Char('n')), QString(), QString(50, QLatin1Char('n')), QString() },
        // 25 two-byte characters fill 50 bytes exactly; a 26th does not fit, and an odd
        // start leaves a byte free that a half character must not take.
        CutRow {
            "ChineseName", QString(26, QChar(0x738B)), QString(), QString(25, QChar(0x738B)), QString() },
        CutRow { "ChineseNameOdd", QStringLiteral("a") + QString(26, QChar(0x738B)), QString(),
            QStringLiteral("a") + QString(24, QChar(0x738B)), QString() }),
    [](const testing::TestParamInfo<CutRow>& info) { return std::string(info.param.name); });

// A first sign-in writes two records: the account itself and its copy as latest, byte for byte the
// same, 2 × 132 = 264 bytes, readable by the owner only.
TEST(LastLoginFileTest, FirstSignInWritesTwoIdenticalPrivateRecords)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0, QStringLiteral("pw1"), true)));

    const QByteArray bytes = fileBytes(file.path());
    ASSERT_EQ(bytes.size(), 264);
    EXPECT_EQ(bytes.left(132), bytes.mid(132));
    EXPECT_EQ(QFileInfo(file.path()).fileName(), QStringLiteral("LastLogin.dat"));
    EXPECT_EQ(modeOf(file.path()), 0600);

    const auto contents = file.read();
    EXPECT_TRUE(contents.problems.isEmpty());
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_EQ(contents.latest->password, QStringLiteral("pw1"));
    EXPECT_EQ(keysOf(contents.offeredAccounts()), QStringList { QStringLiteral("alice") });
    // Without a keyring the password stays in the record's field.
    EXPECT_EQ(bytes.mid(107, 4), QByteArray("\x03pw1", 4));
}

// Each row is a sign-in and the keys expected afterwards. An account already present keeps its
// place and only the last record, the copy, changes: after A, B, A the file is A, B, A, not B, A,
// A.
TEST(LastLoginFileTest, KeepsEachAccountOnceAndACopyOfTheLatest)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    const struct {
        const char* signIn;
        QStringList records;
    } steps[] = {
        { "A", { "A", "A" } },
        { "B", { "A", "B", "B" } },
        { "A", { "A", "B", "A" } },
        { "C", { "A", "B", "C", "C" } },
        { "B", { "A", "B", "C", "B" } },
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(file.save(account(QString::fromLatin1(step.signIn))));
        const auto contents = file.read();
        EXPECT_EQ(keysOf(contents.records), step.records) << "after signing in as " << step.signIn;
        EXPECT_TRUE(contents.problems.isEmpty());
    }
}

// The latest sign-in picks the login mode, and every account with that mode is offered, in file
// order.
TEST(LastLoginFileTest, OffersOnlyAccountsWithTheLatestLoginMode)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0)));
    ASSERT_TRUE(file.save(account(QStringLiteral("13800000000"), 1)));
    ASSERT_TRUE(file.save(account(QStringLiteral("bob"), 0)));
    EXPECT_EQ(keysOf(file.read().offeredAccounts()),
        (QStringList { QStringLiteral("alice"), QStringLiteral("bob") }));
    // A mode-1 sign-in switches the offer to the mode-1 accounts and drops alice and bob.
    ASSERT_TRUE(file.save(account(QStringLiteral("13900000000"), 1)));
    EXPECT_EQ(keysOf(file.read().offeredAccounts()),
        (QStringList { QStringLiteral("13800000000"), QStringLiteral("13900000000") }));
}

// The password is kept if either remember or auto-login is set; with both off, the record is saved
// without it.
TEST(LastLoginFileTest, ForgetsThePasswordWhenNeitherOptionIsSet)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0, QStringLiteral("pw"), false, false)));
    EXPECT_EQ(file.read().latest->password, QString());
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0, QStringLiteral("pw"), false, true)));
    EXPECT_EQ(file.read().latest->password, QStringLiteral("pw"));
}

// A file whose name differs only in case is used as it is, and a save writes to it rather than
// adding LastLogin.dat beside it.
TEST(LastLoginFileTest, FindsTheFileWhateverTheCaseOfItsName)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    const QByteArray record = account(QStringLiteral("alice")).toBytes();
    writeBytes(dir.filePath(QStringLiteral("lastLogin.dat")), record + record);
    LastLoginFile file(dir.path(), secrets);
    EXPECT_EQ(QFileInfo(file.path()).fileName(), QStringLiteral("lastLogin.dat"));
    EXPECT_EQ(
        keysOf(file.read().records), (QStringList { QStringLiteral("alice"), QStringLiteral("alice") }));
    ASSERT_TRUE(file.save(account(QStringLiteral("bob"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("lastLogin.dat") });
}

// A missing file and an empty one both read as nothing, with no problems reported.
TEST(LastLoginFileTest, MissingOrEmptyFileGivesNoAccounts)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    auto contents = file.read();
    EXPECT_TRUE(contents.records.isEmpty());
    EXPECT_TRUE(contents.problems.isEmpty());
    writeBytes(file.path(), QByteArray());
    contents = file.read();
    EXPECT_TRUE(contents.records.isEmpty());
    EXPECT_FALSE(contents.latest.has_value());
    EXPECT_TRUE(contents.problems.isEmpty());
}

// Each row damages a two-account file and names the keys that still read, whether the latest copy
// does, what is offered, and the keys after a later save.
struct DamageRow {
    const char* name;
    // Changes the file A, B, B (3 records).
    std::function<void(QByteArray&)> damage;
    QStringList readable;
    bool latestReadable;
    QStringList offered;
    // After signing in as C.
    QStringList afterSave;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const DamageRow& row, std::ostream* out)
{
    *out << row.name;
}

class LastLoginDamageTest : public testing::TestWithParam<DamageRow> { };

// Every row expects at least one problem. A later save must keep the readable accounts and end
// with C's copy.
TEST_P(LastLoginDamageTest, KeepsWhatCanBeReadAndSaysWhatCouldNot)
{
    const DamageRow& row = GetParam();
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("A"))));
    ASSERT_TRUE(file.save(account(QStringLiteral("B"))));
    QByteArray bytes = fileBytes(file.path());
    row.damage(bytes);
    writeBytes(file.path(), bytes);

    const auto contents = file.read();
    EXPECT_EQ(keysOf(contents.records), row.readable);
    EXPECT_EQ(contents.latest.has_value(), row.latestReadable);
    EXPECT_EQ(keysOf(contents.offeredAccounts()), row.offered);
    EXPECT_FALSE(contents.problems.isEmpty());

    ASSERT_TRUE(file.save(account(QStringLiteral("C"))));
    const auto after = file.read();
    EXPECT_EQ(keysOf(after.records), row.afterSave);
}

// ExtraBytes leaves all three records readable but still reports a problem. KeyLengthBeyondField
// sets A's key length to 200, past its 50 bytes. LoginModeOutOfRange gives B's own record mode 7,
// leaving only B's copy, which is not offered. FlagNotZeroOrOne breaks the copy's remember flag,
// so there is no latest and every readable account is offered. LessThanOneRecord leaves 100 bytes,
// under one record, so the save starts over with C.
INSTANTIATE_TEST_SUITE_P(Rows, LastLoginDamageTest,
    testing::Values(
        // A, B and 70 bytes of B's copy: B is an account of its own, never taken for the copy.
        DamageRow { "TruncatedTrailingCopy", [](QByteArray& b) { b.chop(132 - 70); }, { "A", "B" }, true,
            { "A", "B" }, { "A", "B", "C", "C" } },

        DamageRow { "ExtraBytes", [](QByteArray& b) { b.append("xyz"); }, { "A", "B", "B" }, true,
            { "A", "B" }, { "A", "B", "C", "C" } },
        DamageRow { "KeyLengthBeyondField", [](QByteArray& b) { b[0] = char(200); }, { "B", "B" }, true,
            { "B" },
            // The unreadable record keeps its place and bytes.
            { "B", "C", "C" } },
        DamageRow { "LoginModeOutOfRange", [](QByteArray& b) { b[132 + 52] = 7; }, { "A", "B" }, true,
            { "A" }, { "A", "C", "C" } },
        DamageRow { "FlagNotZeroOrOne", [](QByteArray& b) { b[2 * 132 + 128] = 9; }, { "A", "B" }, false,
            { "A", "B" }, { "A", "B", "C", "C" } },
        DamageRow {
            "LessThanOneRecord", [](QByteArray& b) { b.truncate(100); }, {}, false, {}, { "C", "C" } }),
    [](const testing::TestParamInfo<DamageRow>& info) { return std::string(info.param.name); });

// Cut at a record boundary, the file reads without complaint; its last account is still no copy.
TEST(LastLoginFileTest, AFileWithoutItsTrailingCopyKeepsEveryAccount)
{
    // keep is how many bytes survive: 264 leaves A and B with no copy, 132 leaves A alone. Each
    // time the last account is offered like the rest and is kept when C signs in.
    const struct {
        qsizetype keep;
        QStringList offered;
        QStringList afterSave;
    } rows[] = { { 2 * 132, { "A", "B" }, { "A", "B", "C", "C" } }, { 132, { "A" }, { "A", "C", "C" } } };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        FileFieldSecretStore secrets;
        LastLoginFile file(dir.path(), secrets);
        ASSERT_TRUE(file.save(account(QStringLiteral("A"))));
        ASSERT_TRUE(file.save(account(QStringLiteral("B"))));
        // Cuts the saved file in place to its first keep bytes.
        writeBytes(file.path(), fileBytes(file.path()).left(row.keep));
        EXPECT_EQ(keysOf(file.read().offeredAccounts()), row.offered) << row.keep;
        ASSERT_TRUE(file.save(account(QStringLiteral("C"))));
        EXPECT_EQ(keysOf(file.read().records), row.afterSave) << row.keep;
    }
}

// The file holds A, B and 70 bytes of B's copy, as in the damage rows. Updating alice rewrites the
// whole file, so the partial record is gone and no problem remains.
TEST(LastLoginFileTest, UpdateOptionsOnAFileCutShortKeepsEveryAccount)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0, QStringLiteral("pa"), true)));
    ASSERT_TRUE(file.save(account(QStringLiteral("bob"), 0, QStringLiteral("pb"), true)));
    QByteArray bytes = fileBytes(file.path());
    bytes.chop(132 - 70);
    writeBytes(file.path(), bytes);

    ASSERT_TRUE(file.updateOptions(QStringLiteral("alice"), true, true));
    const auto contents = file.read();
    EXPECT_EQ(keysOf(contents.records), (QStringList { "alice", "bob", "alice" }));
    EXPECT_TRUE(contents.problems.isEmpty());
    // bob's remembered password survives the rewrite.
    EXPECT_EQ(contents.records[1].password, QStringLiteral("pb"));
}

TEST(LastLoginFileTest, SaveKeepsTheBytesOfAnUnreadableRecord)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("A"))));
    ASSERT_TRUE(file.save(account(QStringLiteral("B"))));
    QByteArray bytes = fileBytes(file.path());
    // Byte 52 is A's login mode; 9 makes A unreadable, and the save is expected to leave A's 132
    // bytes unchanged at the front.
    bytes[52] = 9;
    writeBytes(file.path(), bytes);
    ASSERT_TRUE(file.save(account(QStringLiteral("C"))));
    EXPECT_EQ(fileBytes(file.path()).left(132), bytes.left(132));
}

// updateOptions sets both flags on the named account and makes it the trailing copy. Turning both
// off also drops the password. An unknown name leaves the file byte for byte as it was.
TEST(LastLoginFileTest, UpdateOptionsChangesTheAccountAndTheTrailingCopy)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    LastLoginFile file(dir.path(), secrets);
    ASSERT_TRUE(file.save(account(QStringLiteral("A"), 0, QStringLiteral("pa"), true)));
    ASSERT_TRUE(file.save(account(QStringLiteral("B"), 0, QStringLiteral("pb"), true)));

    ASSERT_TRUE(file.updateOptions(QStringLiteral("A"), true, true));
    auto contents = file.read();
    EXPECT_EQ(keysOf(contents.records), (QStringList { "A", "B", "A" }));
    EXPECT_TRUE(contents.records[0].autoLogin);
    EXPECT_EQ(contents.records[0].password, QStringLiteral("pa"));

    ASSERT_TRUE(file.updateOptions(QStringLiteral("B"), false, false));
    contents = file.read();
    EXPECT_EQ(keysOf(contents.records), (QStringList { "A", "B", "B" }));
    EXPECT_FALSE(contents.records[1].rememberPassword);
    EXPECT_EQ(contents.records[1].password, QString());

    const QByteArray before = fileBytes(file.path());
    ASSERT_TRUE(file.updateOptions(QStringLiteral("nobody"), true, true));
    EXPECT_EQ(fileBytes(file.path()), before);
}

TEST(LastLoginFileTest, KeyringKeepsThePasswordOutOfTheFile)
{
    // The pid in the service name keeps each test run's keyring entries apart from other runs'.
    KeychainSecretStore keyring(QStringLiteral("QeluTest-%1").arg(QCoreApplication::applicationPid()), 15000);
    if (!keyring.isReachable()) {
        // with-keyring.sh starts a keyring for these tests: there, not reaching it is a fault.
        ASSERT_FALSE(qEnvironmentVariableIsSet("QELU_EXPECT_KEYRING"))
            << "the keyring started for this test does not answer";
        GTEST_SKIP() << "no Secret Service or KWallet answers on this session bus; "
                        "the keyring path is not tested here";
    }
    QTemporaryDir dir;
    LastLoginFile file(dir.path(), keyring);
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0, QStringLiteral("pw1"), true)));
    // The file's password length is 0, yet read gives the password back from the keyring.
    EXPECT_EQ(fileBytes(file.path()).at(107), 0);
    EXPECT_EQ(file.read().latest->password, QStringLiteral("pw1"));
    // Saving alice without remember deletes the keyring entry stored under LastLogin/alice.
    ASSERT_TRUE(file.save(account(QStringLiteral("alice"), 0, QStringLiteral("pw1"), false)));
    EXPECT_FALSE(keyring.load(QStringLiteral("LastLogin/alice")).has_value());
}

TEST(LastLoginFileTest, KeyringEntriesOfTwoDataRootsStayApart)
{
    QTemporaryDir main;
    QTemporaryDir copy;
    const QString usual = main.path() + QStringLiteral("/");
    // What the program would use for each root: the usual one keeps the name earlier versions
    // used, so remembered passwords stay found.
    const QString mainService = KeychainSecretStore::serviceForDataRoot(main.path(), usual);
    const QString copyService = KeychainSecretStore::serviceForDataRoot(copy.path(), usual);
    EXPECT_EQ(mainService, QStringLiteral("Qelu"));
    EXPECT_EQ(copyService, QStringLiteral("Qelu:") + QDir::cleanPath(copy.path()));

    const QString suffix = QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
    // Test services are prefixed and carry the pid, so the two stores differ in the same way the
    // program's would.
    KeychainSecretStore mainKeyring(QStringLiteral("QeluTest") + mainService + suffix, 15000);
    KeychainSecretStore copyKeyring(QStringLiteral("QeluTest") + copyService + suffix, 15000);
    if (!mainKeyring.isReachable()) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("QELU_EXPECT_KEYRING"))
            << "the keyring started for this test does not answer";
        GTEST_SKIP() << "no Secret Service or KWallet answers on this session bus";
    }
    LastLoginFile mainFile(main.path(), mainKeyring);
    LastLoginFile copyFile(copy.path(), copyKeyring);
    ASSERT_TRUE(mainFile.save(account(QStringLiteral("alice"), 0, QStringLiteral("main-pw"), true)));
    // The copy remembers alice without a password, which deletes its own entry only.
    ASSERT_TRUE(copyFile.save(account(QStringLiteral("alice"), 0, QStringLiteral("copy-pw"), true)));
    ASSERT_TRUE(copyFile.save(account(QStringLiteral("alice"), 0, QStringLiteral("copy-pw"), false)));
    // main's password survived the copy deleting its own entry.
    EXPECT_EQ(mainFile.read().latest->password, QStringLiteral("main-pw"));
    EXPECT_FALSE(copyKeyring.load(QStringLiteral("LastLogin/alice")).has_value());
    // Unchecked: saving without remember removes main's keyring entry as well.
    mainFile.save(account(QStringLiteral("alice"), 0, QString(), false));
}
