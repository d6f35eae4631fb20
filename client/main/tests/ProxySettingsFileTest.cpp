/*
 * Tests ProxySettingsFile against a file in a temporary directory. A parameterised table writes
 * raw INI bytes and checks which keys of the selected proxy type readInto copies into
 * ConnectionSettings, and how many problems it reports. The other tests save through saveNoProxy,
 * saveProxy and saveSystemProxy, then inspect the bytes on disk, the per-type entries returned by
 * stored() and the file's permission bits. Each test builds its own directory and secret store, so
 * no state passes between tests. The last test runs only when a keyring answers, and checks that
 * the password then stays out of the file.
 */
#include "main/ProxySettingsFile.h"
#include "FileBytes.h"
#include "common/FileFieldSecretStore.h"
#include "common/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

namespace {

using qelu::test::fileBytes;
using qelu::test::writeBytes;

// One table row: the bytes to write as the file, and the settings and problem count readInto must
// produce from them.
struct ProxyReadRow {
    const char* name;
    QByteArray file;
    int type;
    QString host;
    int port;
    bool needsAuth;
    QString userName;
    QString password;
    // Number of messages readInto returns; zero means the file was read without complaint.
    int problems;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const ProxyReadRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProxySettingsFileReadTest : public testing::TestWithParam<ProxyReadRow> { };

// The directory starts empty, so the only file readInto sees is what writeBytes puts at
// proxy.path(). Rows that fail expect zero and empty values in the fields that could not be read.
TEST_P(ProxySettingsFileReadTest, ReadsTheSelectedTypesKeys)
{
    const ProxyReadRow& row = GetParam();
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    writeBytes(proxy.path(), row.file);
    ConnectionSettings settings;
    const QStringList problems = proxy.readInto(settings);
    EXPECT_EQ(settings.proxyType, row.type);
    EXPECT_EQ(settings.proxyHost, row.host);
    EXPECT_EQ(settings.proxyPort, row.port);
    EXPECT_EQ(settings.proxyNeedsAuth, row.needsAuth);
    EXPECT_EQ(settings.proxyUserName, row.userName);
    EXPECT_EQ(settings.proxyPassword, row.password);
    // Joining the messages into the failure output shows which lines were rejected when the count
    // is off.
    EXPECT_EQ(problems.size(), row.problems) << problems.join(QLatin1Char('\n')).toStdString();
}

// Both the http and the Socks5 keys are present, with different values and CRLF line ends. Each
// row therefore shows that readInto takes only the keys of the type named by ProxyType; %TYPE% is
// filled in per row.
const QByteArray BothTypes(
    "[ProxyInformation]\r\nProxyType=%TYPE%\r\nhttpProxyHost=h.example\r\nhttpProxyPort=3128\r\n"
    "httpNeedAuth=1\r\nhttpProxyUserName=hu\r\nhttpProxyPassWord=hp\r\n"
    "Socks5ProxyHost=s.example\r\nSocks5ProxyPort=1080\r\nSocks5NeedAuth=0\r\n"
    "Socks5ProxyUserName=su\r\nSocks5ProxyPassWord=sp\r\n");

// Copies BothTypes before calling replace, because QByteArray::replace changes the array it is
// called on. For example, withType("2") gives a file whose type line is "ProxyType=2".
QByteArray withType(const char* type)
{
    return QByteArray(BothTypes).replace("%TYPE%", type);
}

// Types 1 and 3 both read the http keys, type 2 the Socks5 keys, and type 0 none. An unknown or
// non-numeric type adds one problem and leaves every field at zero or empty. PortWithLetters keeps
// its type and host but has port 0 and one problem. ChineseHost's host bytes give an empty host
// and one problem, while its port still reads. A missing ProxyType key is no problem. A file cut
// inside a key still yields the lines before it, plus one problem. Test names come from the rows'
// name fields.
INSTANTIATE_TEST_SUITE_P(Rows, ProxySettingsFileReadTest,
    testing::Values(ProxyReadRow { "NoProxy", withType("0"), 0, {}, 0, false, {}, {}, 0 },
        ProxyReadRow { "Http", withType("1"), 1, "h.example", 3128, true, "hu", "hp", 0 },
        ProxyReadRow { "Socks5WithoutAuth", withType("2"), 2, "s.example", 1080, false, {}, {}, 0 },
        ProxyReadRow { "SystemHttp", withType("3"), 3, "h.example", 3128, true, "hu", "hp", 0 },
        ProxyReadRow { "UnknownType", withType("9"), 0, {}, 0, false, {}, {}, 1 },
        ProxyReadRow { "TypeWithLetters", withType("x"), 0, {}, 0, false, {}, {}, 1 },
        ProxyReadRow { "PortWithLetters",
            "[ProxyInformation]\nProxyType=1\nhttpProxyHost=h\nhttpProxyPort=31a8\n", 1, "h", 0, false, {},
            {}, 1 },
        ProxyReadRow { "ChineseHost",
            "[ProxyInformation]\nProxyType=2\nSocks5ProxyHost=\xB4\xFA\xC0\xED\nSocks5ProxyPort=1080\n", 2,
            {}, 1080, false, {}, {}, 1 },
        ProxyReadRow { "NoTypeKey", "[ProxyInformation]\nhttpProxyHost=h\n", 0, {}, 0, false, {}, {}, 0 },
        ProxyReadRow { "TruncatedMidLine", "[ProxyInformation]\nProxyType=1\nhttpProxyHost=h\nhttpProxyPo", 1,
            "h", 0, false, {}, {}, 1 }),
    [](const testing::TestParamInfo<ProxyReadRow>& info) { return std::string(info.param.name); });

// With no file present, readInto reports nothing and keeps a value set beforehand, and reading
// does not create the file.
TEST(ProxySettingsFileTest, WithoutTheFileNothingChanges)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    ConnectionSettings settings;
    settings.proxyType = ConnectionSettings::HttpProxy;
    EXPECT_TRUE(proxy.readInto(settings).isEmpty());
    EXPECT_EQ(settings.proxyType, ConnectionSettings::HttpProxy);
    EXPECT_FALSE(proxy.exists());
}

// On a missing file, saveNoProxy writes only the section header and the type line, with LF line
// ends.
TEST(ProxySettingsFileTest, ChoosingNoProxyCreatesTheFileWithTypeZero)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    ASSERT_TRUE(proxy.saveNoProxy());
    EXPECT_EQ(fileBytes(proxy.path()), QByteArray("[ProxyInformation]\nProxyType=0\n"));
}

// Saving type 2 after type 1 leaves type 1's entry in place: stored(n) returns each type's own
// host, password and auth flag, and readInto follows the type saved last.
TEST(ProxySettingsFileTest, EachTypeKeepsItsOwnValues)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    ASSERT_TRUE(proxy.saveProxy(1, { "h.example", "3128", true, "hu", "hp" }));
    ASSERT_TRUE(proxy.saveProxy(2, { "s.example", "1080", false, {}, {} }));
    EXPECT_EQ(proxy.stored(1).host, QStringLiteral("h.example"));
    EXPECT_EQ(proxy.stored(1).password, QStringLiteral("hp"));
    EXPECT_EQ(proxy.stored(2).host, QStringLiteral("s.example"));
    EXPECT_FALSE(proxy.stored(2).needsAuth);
    ConnectionSettings settings;
    EXPECT_TRUE(proxy.readInto(settings).isEmpty());
    EXPECT_EQ(settings.proxyType, 2);
    EXPECT_EQ(settings.proxyHost, QStringLiteral("s.example"));
}

// Saving with needsAuth false and an empty user name and password writes NeedAuth=0, but does not
// overwrite the user name and password stored before.
TEST(ProxySettingsFileTest, UntickingAuthenticationKeepsTheStoredCredentials)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    ASSERT_TRUE(proxy.saveProxy(2, { "s.example", "1080", true, "su", "sp" }));
    ASSERT_TRUE(proxy.saveProxy(2, { "s.example", "1080", false, {}, {} }));
    const auto entry = proxy.stored(2);
    EXPECT_FALSE(entry.needsAuth);
    EXPECT_EQ(entry.userName, QStringLiteral("su"));
    EXPECT_EQ(entry.password, QStringLiteral("sp"));
    EXPECT_TRUE(fileBytes(proxy.path()).contains("Socks5NeedAuth=0"));
}

// With FileFieldSecretStore the password is written into the file as an ordinary key. The file's
// permission bits must then be exactly 0600 (owner read and write only); masking st_mode with 0777
// drops the file-type bits.
TEST(ProxySettingsFileTest, WithoutAKeyringThePasswordStaysInAPrivateFile)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    ASSERT_TRUE(proxy.saveProxy(1, { "h.example", "3128", true, "hu", "hp" }));
    EXPECT_TRUE(fileBytes(proxy.path()).contains("httpProxyPassWord=hp"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(proxy.path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// saveSystemProxy writes type 3 with the given host and port and with auth off, even though the
// http entry saved just before has auth on.
TEST(ProxySettingsFileTest, SystemProxyIsTypeThreeWithoutAuthentication)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    ASSERT_TRUE(proxy.saveProxy(1, { "h.example", "3128", true, "hu", "hp" }));
    ASSERT_TRUE(proxy.saveSystemProxy(QStringLiteral("sys.example"), 8080));
    ConnectionSettings settings;
    EXPECT_TRUE(proxy.readInto(settings).isEmpty());
    EXPECT_EQ(settings.proxyType, 3);
    EXPECT_EQ(settings.proxyHost, QStringLiteral("sys.example"));
    EXPECT_EQ(settings.proxyPort, 8080);
    EXPECT_FALSE(settings.proxyNeedsAuth);
}

// Saving changes only the ProxyType value. The comment line, the other http key, the line without
// an equals sign and the CRLF ends all stay byte for byte.
TEST(ProxySettingsFileTest, WritingKeepsTheRestOfTheFile)
{
    QTemporaryDir dir;
    FileFieldSecretStore secrets;
    ProxySettingsFile proxy(dir.path(), secrets);
    writeBytes(
        proxy.path(), "; kept\r\n[ProxyInformation]\r\nProxyType=1\r\nhttpProxyHost=old\r\nodd line\r\n");
    ASSERT_TRUE(proxy.saveNoProxy());
    EXPECT_EQ(fileBytes(proxy.path()),
        QByteArray("; kept\r\n[ProxyInformation]\r\nProxyType=0\r\nhttpProxyHost=old\r\nodd line\r\n"));
}

} // namespace

namespace {

// With a reachable keyring, the Socks5 password key is written with an empty value and readInto
// fetches the password back from the keyring. Saving again with an empty password removes the
// keyring entry "proxy.ini/Socks5ProxyPassWord". The store name includes the process id, so each
// test process uses its own entries.
TEST(ProxySettingsFileTest, KeyringKeepsTheProxyPasswordOutOfTheFile)
{
    KeychainSecretStore keyring(QStringLiteral("QeluTest-%1").arg(QCoreApplication::applicationPid()), 15000);
    // When QELU_EXPECT_KEYRING is set, an unreachable keyring fails the test instead of skipping
    // it.
    if (!keyring.isReachable()) {
        // with-keyring.sh starts a keyring for these tests: there, not reaching it is a fault.
        ASSERT_FALSE(qEnvironmentVariableIsSet("QELU_EXPECT_KEYRING"))
            << "the keyring started for this test does not answer";
        GTEST_SKIP() << "no Secret Service or KWallet answers on this session bus; "
                        "the keyring path is not tested here";
    }
    QTemporaryDir dir;
    ProxySettingsFile proxy(dir.path(), keyring);
    ASSERT_TRUE(proxy.saveProxy(2, { "s.example", "1080", true, "su", "sp" }));
    EXPECT_TRUE(fileBytes(proxy.path()).contains("Socks5ProxyPassWord=\n"));
    ConnectionSettings settings;
    EXPECT_TRUE(proxy.readInto(settings).isEmpty());
    EXPECT_EQ(settings.proxyPassword, QStringLiteral("sp"));
    ASSERT_TRUE(proxy.saveProxy(2, { "s.example", "1080", true, "su", {} }));
    EXPECT_FALSE(keyring.load(QStringLiteral("proxy.ini/Socks5ProxyPassWord")).has_value());
}

} // namespace
