// The connection settings window's logic without widgets: what the boxes show, the OK
// button's checks and what it writes, and the sign-in options.

#include "net/ProxySettingsController.h"
#include "ProxyTestSamples.h"
#include "SystemProxyEnvironment.h"
#include "common/FileFieldSecretStore.h"
#include "common/InputChecks.h"
#include "main/LastLoginFile.h"
#include "main/ProxySettingsFile.h"
#include "common/ScriptedPrompter.h"
#include "main/tests/FileBytes.h"
#include "net/TLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Controller = ProxySettingsController;
using Field = Controller::Field;
using Form = Controller::Form;
using qelu::test::fileBytes;
using qelu::test::SystemProxyEnvironment;
using qelu::test::writeBytes;

using qelu::test::BothTypes;
using qelu::test::DigitsOnly;
using qelu::test::NoChinese;

Form proxyForm(int type, const QString& address, const QString& port, bool needsAuth = false,
    const QString& userName = {}, const QString& password = {})
{
    Form form;
    form.type = type;
    form.address = { address, true };
    form.port = { port, true };
    form.needsAuthEnabled = true;
    form.needsAuth = needsAuth;
    form.userName = { userName, needsAuth };
    form.password = { password, needsAuth };
    return form;
}

class ProxyControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TLog::setLogLevel(TLog::kOff);
    }

    QByteArray proxyIni() const { return fileBytes(file.path()); }

    QTemporaryDir dir;
    SystemProxyEnvironment env;
    ScriptedPrompter prompter;
    FileFieldSecretStore secrets;
    ProxySettingsFile file { dir.path(), secrets };
    LastLoginFile accounts { dir.path(), secrets };
    ConnectionSettings settings;
    Controller controller { file, accounts, settings };
};

struct RefusedRow {
    const char* name;
    Form form;
    QString message;
    Field focus;
    QString addressAfter;
    QString portAfter;
    QString passwordAfter;
};

void PrintTo(const RefusedRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProxyControllerRefusesTest : public ProxyControllerTest,
                                   public testing::WithParamInterface<RefusedRow> { };

TEST_P(ProxyControllerRefusesTest, ShowsOneMessageKeepsTheWindowAndWritesNothing)
{
    const RefusedRow& row = GetParam();
    controller.open(false, false, false, QString());
    const Controller::Outcome outcome = controller.accept(row.form);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(prompter.texts(), QStringList { row.message });
    EXPECT_EQ(outcome.focus, row.focus);
    EXPECT_EQ(outcome.form.address.text, row.addressAfter);
    EXPECT_EQ(outcome.form.port.text, row.portAfter);
    EXPECT_EQ(outcome.form.password.text, row.passwordAfter);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(settings.proxyType, ConnectionSettings::NoProxy);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProxyControllerRefusesTest,
    testing::Values(RefusedRow { "NoAddressNoPort", proxyForm(1, "", ""), "请输地址和端口号", Field::Address,
                        "", "", "" },
        RefusedRow { "NoAddress", proxyForm(2, "", "1080"), "请输地址", Field::Address, "", "1080", "" },
        RefusedRow {
            "NoPort", proxyForm(2, "s.example", ""), "请输端口号", Field::Port, "s.example", "", "" },
        // Without a port the address is checked first; its message is the only one.
        RefusedRow {
            "NoPortChineseAddress", proxyForm(1, "ab代理c", ""), NoChinese, Field::Address, "ab", "", "" },
        RefusedRow {
            "ChineseAddress", proxyForm(1, "ab代理c", "80"), NoChinese, Field::Address, "ab", "80", "" },
        RefusedRow { "PortWithLetters", proxyForm(1, "h", "80a0"), DigitsOnly, Field::Port, "h", "80", "" },
        RefusedRow { "ChinesePassword", proxyForm(2, "s", "1080", true, "u", "pw密码"), NoChinese,
            Field::Password, "s", "1080", "pw" }),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

struct SavedRow {
    const char* name;
    Form form;
    QByteArrayList fileLines;
    ConnectionSettings expected;
};

void PrintTo(const SavedRow& row, std::ostream* out)
{
    *out << row.name;
}

ConnectionSettings expectedSettings(int type, const QString& host, int port, bool needsAuth,
    const QString& userName = {}, const QString& password = {})
{
    ConnectionSettings settings;
    settings.proxyType = type;
    settings.proxyHost = host;
    settings.proxyPort = port;
    settings.proxyNeedsAuth = needsAuth;
    settings.proxyUserName = userName;
    settings.proxyPassword = password;
    return settings;
}

class ProxyControllerSavesTest : public ProxyControllerTest, public testing::WithParamInterface<SavedRow> { };

TEST_P(ProxyControllerSavesTest, WritesTheFileAndTheSettings)
{
    const SavedRow& row = GetParam();
    controller.open(false, false, false, QString());
    const Controller::Outcome outcome = controller.accept(row.form);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();
    const QByteArray ini = proxyIni();
    ASSERT_TRUE(ini.startsWith("[ProxyInformation]\n")) << ini.constData();
    const QByteArrayList lines = ini.split('\n').mid(1);
    EXPECT_EQ(lines.mid(0, lines.size() - 1), row.fileLines) << ini.constData();
    EXPECT_EQ(settings.proxyType, row.expected.proxyType);
    EXPECT_EQ(settings.proxyHost, row.expected.proxyHost);
    EXPECT_EQ(settings.proxyPort, row.expected.proxyPort);
    EXPECT_EQ(settings.proxyNeedsAuth, row.expected.proxyNeedsAuth);
    EXPECT_EQ(settings.proxyUserName, row.expected.proxyUserName);
    EXPECT_EQ(settings.proxyPassword, row.expected.proxyPassword);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProxyControllerSavesTest,
    testing::Values(
        // A first choice of "no proxy" creates the file.
        SavedRow { "NoProxy", Form {}, { "ProxyType=0" }, expectedSettings(0, {}, 0, false) },
        SavedRow { "HttpWithAuthentication", proxyForm(1, "h.example", "3128", true, "hu", "hp"),
            { "ProxyType=1", "httpProxyHost=h.example", "httpProxyPort=3128", "httpNeedAuth=1",
                "httpProxyUserName=hu", "httpProxyPassWord=hp" },
            expectedSettings(1, "h.example", 3128, true, "hu", "hp") },
        SavedRow { "Socks5WithoutAuthentication", proxyForm(2, "s.example", "1080"),
            { "ProxyType=2", "Socks5ProxyHost=s.example", "Socks5ProxyPort=1080", "Socks5NeedAuth=0" },
            expectedSettings(2, "s.example", 1080, false) }),
    [](const testing::TestParamInfo<SavedRow>& info) { return std::string(info.param.name); });

TEST_F(ProxyControllerTest, OpensWithTheStoredTypeAndEachTypeShowsItsOwnValues)
{
    writeBytes(file.path(), BothTypes);
    const Form opened = controller.open(true, true, false, QString());
    EXPECT_EQ(opened, [] {
        Form form = proxyForm(1, "h.example", "3128", true, "hu", "hp");
        form.savePassword = true;
        return form;
    }());
    EXPECT_EQ(settings.proxyType, ConnectionSettings::HttpProxy);

    // SOCKS after HTTP shows the SOCKS values of the file, not the HTTP ones.
    const Form socks = controller.select(opened, 2);
    EXPECT_EQ(socks.address, (Controller::Box { "s.example", true }));
    EXPECT_EQ(socks.port, (Controller::Box { "1080", true }));
    EXPECT_EQ(socks.userName, (Controller::Box { "su", true }));
    EXPECT_EQ(socks.password, (Controller::Box { "sp", true }));
    EXPECT_TRUE(socks.needsAuth);
    EXPECT_TRUE(socks.savePassword);

    // The other two types empty and disable everything.
    for (const int type : { 0, 3 }) {
        Form expected;
        expected.type = type;
        expected.savePassword = true;
        EXPECT_EQ(controller.select(socks, type), expected) << type;
    }
}

TEST_F(ProxyControllerTest, WithoutTheFileTheProxyBoxesOpenEmpty)
{
    const Form opened = controller.open(false, false, false, QString());
    EXPECT_EQ(opened, Form {});
    EXPECT_EQ(controller.select(opened, 1), proxyForm(1, "", ""));
}

TEST_F(ProxyControllerTest, UntickingAuthenticationKeepsTheStoredCredentials)
{
    writeBytes(file.path(), QByteArray(BothTypes).replace("ProxyType=1", "ProxyType=2"));
    Form form = controller.open(false, false, false, QString());
    ASSERT_TRUE(form.needsAuth);
    form.needsAuth = false;
    form.userName.enabled = false;
    form.password.enabled = false;
    ASSERT_TRUE(controller.accept(form).accepted);
    EXPECT_TRUE(proxyIni().contains("Socks5NeedAuth=0\n"));
    const ProxySettingsFile::Entry stored = file.stored(2);
    EXPECT_FALSE(stored.needsAuth);
    EXPECT_EQ(stored.userName, QStringLiteral("su"));
    EXPECT_EQ(stored.password, QStringLiteral("sp"));
    EXPECT_FALSE(settings.proxyNeedsAuth);
}

// Zero bytes and bytes that are no character, around a section that can still be read.
const char JunkBytes[]
    = "\x00\xff\xfe\x01junk\r\n[ProxyInformation]\nProxyType=2\nSocks5ProxyHost=\x01\xfe\x80\n"
      "Socks5ProxyPort=1080\n\x00\x00";

struct DamagedRow {
    const char* name;
    QByteArray file;
    Form shown;
};

void PrintTo(const DamagedRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProxyControllerDamagedFileTest : public ProxyControllerTest,
                                       public testing::WithParamInterface<DamagedRow> { };

TEST_P(ProxyControllerDamagedFileTest, OpensWithWhatCanBeRead)
{
    const DamagedRow& row = GetParam();
    writeBytes(file.path(), row.file);
    const Form opened = controller.open(false, false, false, QString());
    EXPECT_EQ(opened, row.shown);
    EXPECT_FALSE(controller.problems().isEmpty());
    // Choosing the type again shows the same.
    EXPECT_EQ(controller.select(opened, opened.type), row.shown);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ProxyControllerDamagedFileTest,
    testing::Values(
        DamagedRow { "UnknownType", "[ProxyInformation]\nProxyType=7\nhttpProxyHost=h\n", Form {} },
        DamagedRow { "PortWithLetters",
            "[ProxyInformation]\nProxyType=1\nhttpProxyHost=h\nhttpProxyPort=80a\n", proxyForm(1, "h", "") },
        DamagedRow { "BinaryJunk", QByteArray(JunkBytes, sizeof(JunkBytes) - 1), proxyForm(2, "", "1080") }),
    [](const testing::TestParamInfo<DamagedRow>& info) { return std::string(info.param.name); });

TEST_F(ProxyControllerTest, SystemProxyIsSavedAsTypeThreeWithoutCredentials)
{
    env.set("http_proxy", "http://u:p@sys.example:3128/");
    settings = expectedSettings(1, "h.example", 8080, true, "hu", "hp");
    Form form;
    form.type = ConnectionSettings::BrowserHttpProxy;
    ASSERT_TRUE(controller.accept(form).accepted);
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_EQ(proxyIni(),
        QByteArray("[ProxyInformation]\nProxyType=3\nhttpNeedAuth=0\nhttpProxyHost=sys.example\n"
                   "httpProxyPort=3128\n"));
    EXPECT_EQ(settings.proxyType, ConnectionSettings::BrowserHttpProxy);
    EXPECT_EQ(settings.proxyHost, QStringLiteral("sys.example"));
    EXPECT_EQ(settings.proxyPort, 3128);
    // The credentials of the proxy chosen before are not sent to the system's proxy.
    EXPECT_FALSE(settings.proxyNeedsAuth);
}

TEST_F(ProxyControllerTest, WithoutASystemProxyTheSettingsStayAsTheyWere)
{
    env.set("http_proxy", "nocolon");
    settings = expectedSettings(2, "s.example", 1080, false);
    Form form;
    form.type = ConnectionSettings::BrowserHttpProxy;
    EXPECT_TRUE(controller.accept(form).accepted);
    EXPECT_EQ(prompter.texts(), QStringList { "你的IE没有使用的代理服务器" });
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(settings.proxyType, ConnectionSettings::Socks5Proxy);
    EXPECT_EQ(settings.proxyHost, QStringLiteral("s.example"));
}

RLastLogin account(const QString& name, bool remember)
{
    RLastLogin record;
    record.key = name;
    record.userName = name;
    record.password = remember ? name + QStringLiteral("-pw") : QString();
    record.rememberPassword = remember;
    return record;
}

TEST_F(ProxyControllerTest, FromTheLoginPanelTheOptionsGoBackToIt)
{
    ASSERT_TRUE(accounts.save(account("alice", false)));
    const QByteArray before = fileBytes(accounts.path());
    Form form = controller.open(true, false, false, QStringLiteral("alice"));
    form.savePassword = true;
    form.autoLogin = true;
    const Controller::Outcome outcome = controller.accept(form);
    ASSERT_TRUE(outcome.loginOptions.has_value());
    EXPECT_TRUE(outcome.loginOptions->savePassword);
    EXPECT_TRUE(outcome.loginOptions->autoLogin);
    EXPECT_EQ(fileBytes(accounts.path()), before);
}

struct OptionsRow {
    const char* name;
    bool savePassword;
    bool autoLogin;
    bool fileChanges;
};

class ProxyControllerMainPanelTest : public ProxyControllerTest,
                                     public testing::WithParamInterface<OptionsRow> { };

TEST_P(ProxyControllerMainPanelTest, UpdatesTheAccountsRecordAndTheLatestCopy)
{
    const OptionsRow& row = GetParam();
    // alice, bob, then alice again: the file holds alice, bob and the copy of alice.
    ASSERT_TRUE(accounts.save(account("alice", true)));
    ASSERT_TRUE(accounts.save(account("bob", true)));
    ASSERT_TRUE(accounts.save(account("alice", true)));
    const QByteArray before = fileBytes(accounts.path());

    Form form = controller.open(false, true, false, QStringLiteral("alice"));
    form.savePassword = row.savePassword;
    form.autoLogin = row.autoLogin;
    const Controller::Outcome outcome = controller.accept(form);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_FALSE(outcome.loginOptions.has_value());
    EXPECT_TRUE(prompter.texts().isEmpty());
    if (!row.fileChanges) {
        EXPECT_EQ(fileBytes(accounts.path()), before);
        return;
    }
    const LastLoginFile::Contents contents = accounts.read();
    ASSERT_EQ(contents.records.size(), 3);
    EXPECT_EQ(contents.records[0].rememberPassword, row.savePassword);
    EXPECT_EQ(contents.records[0].autoLogin, row.autoLogin);
    // Neither option: the password is no longer kept.
    EXPECT_EQ(contents.records[0].password.isEmpty(), !row.savePassword && !row.autoLogin);
    EXPECT_EQ(contents.records[1], account("bob", true));
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_EQ(*contents.latest, contents.records[0]);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProxyControllerMainPanelTest,
    testing::Values(OptionsRow { "AutoLoginTicked", true, true, true },
        OptionsRow { "RememberUnticked", false, false, true },
        OptionsRow { "Unchanged", true, false, false }),
    [](const testing::TestParamInfo<OptionsRow>& info) { return std::string(info.param.name); });

} // namespace
