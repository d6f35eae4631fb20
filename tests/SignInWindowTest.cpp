// Signing in through the main window: directly and through real proxies, refusals, a
// service that is down or goes away, remembered accounts across two starts, bad input.

#include "ClientFixture.h"
#include "ProxyProcess.h"
#include "common/KeychainSecretStore.h"
#include "main/LastLoginFile.h"
#include "main/ProxySettingsFile.h"
#include "main/Reconnector.h"
#include "main/SignInFlow.h"
#include "net/TProxySettingForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <ostream>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using qelutest::ClientFixture;
using qelutest::waitFor;

// A plain fixture for the non-parameterised sign-in tests.
class SignInWindowTest : public ClientFixture { };

// --- the three ways to the service --------------------------------------------------------

struct RouteRow {
    // Used as the test-name suffix and as the printed parameter.
    const char* name;
    int proxyType; // 0 direct, 1 HTTP proxy, 2 SOCKS5
};

// gtest calls this to print a parameter in failure messages, so the row's name is shown instead of
// its raw bytes.
void PrintTo(const RouteRow& row, std::ostream* out)
{
    *out << row.name;
}

class SignInRouteTest : public ClientFixture, public testing::WithParamInterface<RouteRow> { };

TEST_P(SignInRouteTest, SignsInAndShowsTheMainPanel)
{
    const RouteRow& row = GetParam();
    // The proxy object exists for every row so that a started proxy lives until the test ends.
    // Direct rows never start it.
    ProxyProcess proxy;
    if (row.proxyType != 0) {
        // Both starters return an error text, which is empty on success, so a missing proxy
        // program is reported by name.
        const QString why = row.proxyType == 1 ? proxy.startTinyproxy() : proxy.startDante(false);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // The proxy settings are written to the test home before the client starts. The check on
        // the current settings after the start shows they were loaded.
        ProxySettingsFile file(m_home.path(), m_secrets);
        ProxySettingsFile::Entry entry;
        entry.host = QStringLiteral("127.0.0.1");
        entry.portText = QString::number(proxy.port());
        ASSERT_TRUE(file.saveProxy(row.proxyType, entry));
    }
    startClient();
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Velqi"));
    // Before sign-in the window has a fixed size. After sign-in the minimum changes and the
    // maximum width is opened up.
    EXPECT_EQ(m_form->size(), QSize(236, 487));
    if (row.proxyType == 0) {
        qelutest::saveScreenshot(m_form.get(), QStringLiteral("TQeLuForm-login"));
    }
    EXPECT_EQ(ConnectionSettings::current().proxyType, row.proxyType);

    // On failure, all prompts are printed joined with "|", which shows any refusal.
    ASSERT_TRUE(signInAsDemo()) << m_prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(control<QWidget>("pnlLogIn")->isVisible());
    EXPECT_TRUE(m_form->isSignedIn());
    EXPECT_EQ(m_prompter.texts(), QStringList());
    // The window may now be resized, down to its minimum.
    EXPECT_EQ(m_form->minimumSize(), QSize(231, 460));
    EXPECT_GT(m_form->maximumWidth(), 1000);
    if (row.proxyType == 0) {
        QTest::qWait(100);
        qelutest::saveScreenshot(m_form.get(), QStringLiteral("TQeLuForm-main"));
    }
}

// Names each instance after its row, so the direct, HTTP-proxy and SOCKS5 cases appear separately
// in the results.
INSTANTIATE_TEST_SUITE_P(Rows, SignInRouteTest,
    testing::Values(RouteRow { "Direct", 0 }, RouteRow { "Tinyproxy", 1 }, RouteRow { "Dante", 2 }),
    [](const testing::TestParamInfo<RouteRow>& info) { return std::string(info.param.name); });

// A proxy that wants credentials the settings do not have refuses the tunnel; one with the
// right ones lets the sign-in through.
TEST_F(SignInWindowTest, ProxyRefusingTheTunnelSaysSoThenCredentialsLetItThrough)
{
    ProxyProcess proxy;
    // This proxy requires the user name and password given here. The first settings saved below
    // contain neither.
    const QString why = proxy.startTinyproxy(QStringLiteral("qelu"), QStringLiteral("Pr0xy-pass"));
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ProxySettingsFile file(m_home.path(), m_secrets);
    ProxySettingsFile::Entry entry;
    entry.host = QStringLiteral("127.0.0.1");
    entry.portText = QString::number(proxy.port());
    ASSERT_TRUE(file.saveProxy(1, entry));
    startClient();
    typeAccount(QStringLiteral("demo"), m_service->password());
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    // A tunnel refused for missing credentials has its own message, distinct from the ones for a
    // proxy that cannot be reached.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("代理服务器拒绝服务") });
    ASSERT_TRUE(loginPanelIdle());
    EXPECT_FALSE(m_form->isSignedIn());

    entry.needsAuth = true;
    entry.userName = QStringLiteral("qelu");
    entry.password = QStringLiteral("Pr0xy-pass");
    ASSERT_TRUE(file.saveProxy(1, entry));
    // The client is closed and a fresh one started on the updated settings file, with the earlier
    // prompt cleared.
    closeClient();
    m_prompter.shown.clear();
    startClient();
    ASSERT_TRUE(signInAsDemo()) << m_prompter.texts().join('|').toStdString();
}

// --- refusals and failures -----------------------------------------------------------------

TEST_F(SignInWindowTest, WrongPasswordSaysSoAndEnablesThePanelAgain)
{
    // A wrong password must give the authentication message, bring back an idle panel with the
    // progress bar hidden, and write no account file. The right password then works on the same
    // panel.
    startClient();
    typeAccount(QStringLiteral("demo"), QStringLiteral("not-the-password"));
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("登陆认证失败") });
    ASSERT_TRUE(loginPanelIdle());
    EXPECT_FALSE(control<QProgressBar>("StateProgressBar")->isVisible());
    EXPECT_FALSE(m_form->isSignedIn());
    // A failed sign-in must not create the last-login file.
    EXPECT_FALSE(QFile::exists(lastLoginPath()));

    // The right password on the same panel goes through.
    m_prompter.shown.clear();
    ASSERT_TRUE(signInAsDemo());
}

// With the service gone, the client works through its server list and then says it cannot connect,
// leaving the panel ready for another try.
TEST_F(SignInWindowTest, ServiceDownTriesTheServerListThenSaysItCannotConnect)
{
    // The port is read before the kill, so the client can be pointed at the address where the
    // service used to be.
    const quint16 port = m_service->port();
    m_service->killHard();
    pointAt(port);
    startClient();
    typeAccount(QStringLiteral("demo"), QStringLiteral("whatever"));
    clickLogIn();
    // The only known server is tried once more; then the user is told and may try again.
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("连接不上服务器") });
    ASSERT_TRUE(loginPanelIdle());
    EXPECT_TRUE(control<QWidget>("pnlLogIn")->isVisible());
    EXPECT_TRUE(m_binding->serverList().entries().size() >= 1);
    // No untried entry is left, so every known server was tried before the message was shown.
    EXPECT_EQ(m_binding->serverList().firstUntried(), nullptr);
}

struct GoneRow {
    const char* name;
    // The sign-in stage at which the service is killed.
    SignInFlow::Stage at;
};

void PrintTo(const GoneRow& row, std::ostream* out)
{
    *out << row.name;
}

class ServiceGoneTest : public ClientFixture, public testing::WithParamInterface<GoneRow> { };

TEST_P(ServiceGoneTest, ServiceClosingAtEachStepReturnsToTheLoginPanel)
{
    startClient();
    // The service is killed from inside the stage-change signal, so the loss happens exactly at
    // the chosen step and does not depend on timing.
    QObject::connect(&m_form->signInFlow(), &SignInFlow::stageChanged, [&](SignInFlow::Stage stage) {
        if (stage == GetParam().at) {
            m_service->killHard();
        }
    });
    typeAccount(QStringLiteral("demo"), m_service->password());
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("与服务器的连接已断开") });
    ASSERT_TRUE(loginPanelIdle());
    EXPECT_FALSE(m_form->isSignedIn());
    // An interrupted sign-in at either step writes no account file.
    EXPECT_FALSE(QFile::exists(lastLoginPath()));
}

// One row for each step: after the first stream is open, and after the login has been sent.
INSTANTIATE_TEST_SUITE_P(Rows, ServiceGoneTest,
    testing::Values(GoneRow { "AfterTheFirstStream", SignInFlow::Stage::StreamOpen },
        GoneRow { "AfterTheLoginWasSent", SignInFlow::Stage::LoginSent }),
    [](const testing::TestParamInfo<GoneRow>& info) { return std::string(info.param.name); });

// A listener that accepts and hangs up at once must leave the login button enabled again, and a
// later sign-in against the real service must work.
TEST_F(SignInWindowTest, ServiceThatClosesRightAfterAcceptingLeavesThePanelUsable)
{
    // Something listens on the port and hangs up at once, before any stream.
    QTcpServer rude;
    ASSERT_TRUE(rude.listen(QHostAddress::LocalHost, 0));
    // Every pending connection is taken and aborted, including several that arrive together, so
    // the client never receives a stream.
    QObject::connect(&rude, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = rude.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    pointAt(rude.serverPort());
    startClient();
    typeAccount(QStringLiteral("demo"), QStringLiteral("pw"));
    clickLogIn();
    // No message is required here. The test only needs the login button to come back within 15
    // seconds.
    ASSERT_TRUE(waitFor([&] { return control<QPushButton>("btnLogIn")->isEnabled(); }, 15000));
    EXPECT_FALSE(m_form->isSignedIn());
    // Typing and trying again works: the window is not stuck.
    pointAt(m_service->port());
    m_prompter.shown.clear();
    ASSERT_TRUE(signInAsDemo());
}

// --- bad input ------------------------------------------------------------------------------

struct InputRow {
    const char* name;
    QString user;
    QString password;
    // The exact prompts expected for the row.
    QStringList messages;
    // What the name box must hold after the refusal.
    QString userAfter;
    // What the password box must hold after the refusal.
    QString passwordAfter;
};

void PrintTo(const InputRow& row, std::ostream* out)
{
    *out << row.name;
}

class BadInputTest : public ClientFixture, public testing::WithParamInterface<InputRow> { };

// Each bad input is refused with its message before any connection is made, and the boxes are
// cleared or cut back as the row says.
TEST_P(BadInputTest, RefusedBeforeAnythingIsSent)
{
    const InputRow& row = GetParam();
    startClient();
    auto* box = control<QComboBox>("cmbboxLogIn");
    auto* pwd = control<QLineEdit>("editLogInPwd");
    box->setEditText(row.user);
    pwd->setText(row.password);
    clickLogIn();
    EXPECT_EQ(m_prompter.texts(), row.messages);
    EXPECT_EQ(box->currentText(), row.userAfter);
    EXPECT_EQ(pwd->text(), row.passwordAfter);
    EXPECT_TRUE(control<QPushButton>("btnLogIn")->isEnabled());
    // The binding never connects, which shows the check happens before anything goes to the
    // network.
    EXPECT_FALSE(m_binding->isConnected());
}

// The empty name keeps the password. A Chinese name clears both boxes. The empty password keeps
// the name. A Chinese password is cut back to the text before its first Chinese character:
// "ab密码cd" becomes "ab".
INSTANTIATE_TEST_SUITE_P(Rows, BadInputTest,
    testing::Values(InputRow { "EmptyName", {}, "pw", { QStringLiteral("用户名/手机号不能为空") }, {}, "pw" },
        InputRow { "ChineseName", QStringLiteral("张三"), "pw",
            { QStringLiteral("不允许包含中文字符,请重新输入") }, {}, {} },
        InputRow { "EmptyPassword", "demo", {}, { QStringLiteral("请输入密码!") }, "demo", {} },
        InputRow { "ChinesePassword", "demo", QStringLiteral("ab密码cd"),
            { QStringLiteral("不允许包含中文字符,请重新输入") }, "demo", "ab" }),
    [](const testing::TestParamInfo<InputRow>& info) { return std::string(info.param.name); });

// Typing 40 characters into each box leaves 32. The cut name then goes to the service as an
// ordinary unknown account.
TEST_F(SignInWindowTest, OverlongInputIsCutToTheBoxes)
{
    startClient();
    typeAccount(QString(40, QLatin1Char('a')), QString(40, QLatin1Char('p')));
    EXPECT_EQ(control<QComboBox>("cmbboxLogIn")->currentText().size(), 32);
    EXPECT_EQ(control<QLineEdit>("editLogInPwd")->text().size(), 32);
    clickLogIn();
    // An unknown account of 32 letters is simply refused by the service.
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("登陆认证失败") });
}

// --- remembered accounts across starts ------------------------------------------------------

TEST_F(SignInWindowTest, AutoLoginSignsInAgainOnTheNextStart)
{
    // Signs in with automatic sign-in on. The next start must sign in again by itself and offer
    // the account only once.
    startClient();
    typeAccount(QStringLiteral("demo"), m_service->password());
    control<QCheckBox>("cbAutoLogin")->setChecked(true);
    // Turning on automatic sign-in also turns on "save password", even though the test never
    // touches that box.
    EXPECT_TRUE(control<QCheckBox>("cbSavePwd")->isChecked());
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    closeClient();

    LastLoginFile accounts(m_home.path(), m_secrets);
    const auto contents = accounts.read();
    ASSERT_EQ(contents.records.size(), 2); // the account and the copy of the latest
    EXPECT_TRUE(contents.records[0].autoLogin);
    // The account file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(lastLoginPath()) & (QFile::ReadGroup | QFile::ReadOther), 0);

    startClient();
    ASSERT_TRUE(mainPanelShown()) << m_prompter.texts().join(QLatin1Char('|')).toStdString();
    // The file holds the account twice, as a record and as the latest copy, yet the box lists it
    // once.
    EXPECT_EQ(control<QComboBox>("cmbboxLogIn")->count(), 1);
}

// A saved password is filled in on the next start without signing in. Typing another name clears
// the password and the options, and a login attempt then asks for a password.
TEST_F(SignInWindowTest, RememberedPasswordIsFilledInButNotSent)
{
    startClient();
    typeAccount(QStringLiteral("demo"), m_service->password());
    control<QCheckBox>("cbSavePwd")->setChecked(true);
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    closeClient();

    startClient();
    // The pause gives a wrongly triggered automatic sign-in time to start, so the check below is
    // meaningful.
    QTest::qWait(300);
    EXPECT_FALSE(m_form->isSignedIn());
    EXPECT_EQ(control<QComboBox>("cmbboxLogIn")->currentText(), QStringLiteral("demo"));
    EXPECT_EQ(control<QLineEdit>("editLogInPwd")->text(), m_service->password());
    EXPECT_TRUE(control<QCheckBox>("cbSavePwd")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("cbAutoLogin")->isChecked());
    // A name that is none of the remembered ones clears the password and both boxes.
    typeAccount(QStringLiteral("someone"), {});
    EXPECT_TRUE(control<QLineEdit>("editLogInPwd")->text().isEmpty());
    EXPECT_FALSE(control<QCheckBox>("cbSavePwd")->isChecked());
    clickLogIn();
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("请输入密码!") });
}

struct FileRow {
    const char* name;
    QByteArray bytes; // the account file before the start
    bool expectProblem; // the start says what it could not read
};

void PrintTo(const FileRow& row, std::ostream* out)
{
    *out << row.name;
}

// Builds one 132-byte record filled with zeros, then writes the name twice, each time as a length
// byte followed by the name: at offsets 0 and 1, and again at 56 and 57. Offset 128 holds 1 or 0
// for "remember". For "alice", byte 0 and byte 56 are 5, bytes 1–5 and 57–61 hold the name, and
// the rest are zero except the flag.
QByteArray record(const QByteArray& name, bool remember)
{
    QByteArray r(132, '\0');
    r[0] = char(name.size());
    r.replace(1, name.size(), name);
    r[56] = char(name.size());
    r.replace(57, name.size(), name);
    r[128] = remember ? 1 : 0;
    return r;
}

class AccountFileTest : public ClientFixture, public testing::WithParamInterface<FileRow> { };

// Writes the given bytes as the account file before the start. The client must still start, report
// a problem only for the damaged rows, offer the first account, and keep it when demo signs in.
TEST_P(AccountFileTest, StartsAndKeepsWhatItCanRead)
{
    const FileRow& row = GetParam();
    QFile file(lastLoginPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.bytes);
    file.close();

    startClient();
    QTest::qWait(200);
    // A problem counts as any prompt at all, and whether one appears must match the row.
    EXPECT_EQ(!m_prompter.texts().isEmpty(), row.expectProblem) << m_prompter.texts().join('|').toStdString();
    // The first account of the file stays offered whatever follows it.
    auto* box = control<QComboBox>("cmbboxLogIn");
    ASSERT_GE(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("alice"));

    // Signing in keeps the readable accounts and adds this one.
    m_prompter.shown.clear();
    ASSERT_TRUE(signInAsDemo());
    LastLoginFile accounts(m_home.path(), m_secrets);
    const auto contents = accounts.read();
    // The first record stays "alice", with demo added as the latest entry, so a sign-in never
    // drops the readable part of the file.
    EXPECT_EQ(contents.records.first().userName, QStringLiteral("alice"));
    EXPECT_EQ(contents.latest->userName, QStringLiteral("demo"));
}

// Three readable records. The same three with the last one cut to 70 bytes. A good record, then
// 132 bytes of 0xff, then a good record. Each row starts with "alice".
INSTANTIATE_TEST_SUITE_P(Rows, AccountFileTest,
    testing::Values(
        FileRow { "Sound", record("alice", false) + record("bob", false) + record("bob", false), false },
        FileRow { "Truncated", record("alice", false) + record("bob", false) + record("bob", false).left(70),
            true },
        FileRow { "DamagedRecord", record("alice", false) + QByteArray(132, '\xff') + record("alice", false),
            true }),
    [](const testing::TestParamInfo<FileRow>& info) { return std::string(info.param.name); });

// Writes a proxy file whose host and port values cannot be used. The start must name both keys in
// one message, keep the proxy type, leave the host empty, and later report the proxy as
// unreachable.
TEST_F(SignInWindowTest, DamagedProxySettingsAreNamedAndTheRestIsUsed)
{
    QFile file(m_home.filePath(QStringLiteral("proxy.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The port value "80a" is not a number, and the bytes after it are not a key-value line.
    file.write("[ProxyInformation]\nProxyType=1\nhttpProxyHost=\xe4\xbb\xa3\xe7\x90\x86\nhttpProxyPort="
               "80a\n\x01\x02\xff");
    file.close();
    startClient();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 3000));
    const QString said = m_prompter.texts().first();
    EXPECT_TRUE(said.contains(QStringLiteral("httpProxyHost"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("httpProxyPort"))) << said.toStdString();
    EXPECT_EQ(ConnectionSettings::current().proxyType, 1);
    EXPECT_TRUE(ConnectionSettings::current().proxyHost.isEmpty());
    // An HTTP proxy without a usable address cannot be reached; the panel comes back.
    m_prompter.shown.clear();
    typeAccount(QStringLiteral("demo"), m_service->password());
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 15000));
    // With the HTTP type kept and no host, the sign-in fails with the cannot-reach-proxy message,
    // and the panel returns to idle.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("连不上代理服务器") });
    ASSERT_TRUE(loginPanelIdle());
}

// --- leaving --------------------------------------------------------------------------------

TEST_F(SignInWindowTest, LogoutReturnsToTheLoginPanelAndSendsUnavailable)
{
    // Signing out brings back the login panel at its fixed size and sends an "unavailable"
    // presence to the service. A later sign-in on the same window works.
    startClient();
    ASSERT_TRUE(signInAsDemo());
    m_form->trayLogoutClick();
    EXPECT_TRUE(control<QWidget>("pnlLogIn")->isVisible());
    EXPECT_TRUE(control<QPushButton>("btnLogIn")->isEnabled());
    EXPECT_EQ(m_form->size(), QSize(236, 487));
    ASSERT_TRUE(waitFor(
        [&] {
            return m_service->admin({ QStringLiteral("--presence-of"), QStringLiteral("demo") })
                .contains(QStringLiteral("type=unavailable"));
        },
        10000));
    // A later sign-in on the same window works.
    ASSERT_TRUE(signInAsDemo());
}

// A lost connection keeps the main panel and shows the reconnect strip without any prompt.
// Cancelling the reconnect shows the login panel and stops the reconnector.
TEST_F(SignInWindowTest, LostConnectionKeepsTheMainPanelWhileReconnectingAndCancelShowsTheLoginPanel)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    m_service->killHard();
    auto* strip = control<QWidget>("ReconnectBar");
    auto* text = control<QLabel>("lblReconnect");
    ASSERT_TRUE(waitFor(
        [&] { return strip->isVisible() && text->text().contains(QStringLiteral("重新连接")); }, 20000));
    EXPECT_TRUE(control<QWidget>("pnlMain")->isVisible());
    EXPECT_FALSE(control<QWidget>("pnlLogIn")->isVisible());
    // Losing the connection while reconnecting is reported only in the strip, never as a prompt.
    EXPECT_TRUE(m_prompter.texts().isEmpty()) << m_prompter.texts().join(QLatin1Char('|')).toStdString();
    qelutest::saveScreenshot(m_form.get(), QStringLiteral("TQeLuForm-reconnecting"));

    QTest::mouseClick(control<QPushButton>("btnCancelReconnect"), Qt::LeftButton);
    ASSERT_TRUE(loginPanelIdle());
    EXPECT_FALSE(control<QWidget>("pnlMain")->isVisible());
    EXPECT_FALSE(m_form->reconnector().isActive());
}

TEST_F(SignInWindowTest, AServiceBackAfterALossShowsTheMainPanelAgainWithTheContacts)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    // Short backoff values make the reconnection attempts follow the restart quickly instead of
    // taking the default times.
    m_form->reconnector().setBackoff(Reconnector::Backoff { 100, 500, 0.25 });
    m_service->killHard();
    auto* strip = control<QWidget>("ReconnectBar");
    ASSERT_TRUE(waitFor([&] { return strip->isVisible(); }, 20000));
    // On failure, the service's output is printed to explain why it did not come back.
    ASSERT_TRUE(m_service->restart()) << m_service->output().toStdString();
    ASSERT_TRUE(waitFor(
        [&] { return !strip->isVisible() && m_form->signInFlow().stage() == SignInFlow::Stage::SignedIn; },
        30000));
    EXPECT_TRUE(control<QWidget>("pnlMain")->isVisible());
    // The address book is asked for again and fills the tree.
    auto* tree = control<QAbstractItemView>("TreeView1");
    // After reconnecting, the address book is asked for again, so the contact tree must have at
    // least one row.
    ASSERT_TRUE(waitFor([&] { return tree->model() && tree->model()->rowCount() > 0; }, 20000));
    EXPECT_TRUE(m_prompter.texts().isEmpty()) << m_prompter.texts().join(QLatin1Char('|')).toStdString();
}

// Exit from the tray hides the window and disconnects straight away, with no wait.
TEST_F(SignInWindowTest, ExitEndsTheSessionAndClosesTheWindow)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    m_form->trayExitClick();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_FALSE(m_binding->isConnected());
}

} // namespace

namespace {

// Two double-click activations, passed directly to the handler without a real tray, hide the
// window and then show it again. The tray-hidden flag follows each step.
TEST_F(SignInWindowTest, TrayDoubleClickHidesAndShowsTheWindow)
{
    startClient();
    ASSERT_TRUE(m_form->isVisible());
    m_form->trayIconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_form->isTrayHidden());
    m_form->trayIconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_FALSE(m_form->isTrayHidden());
}

// On a desktop without a tray, closing the window must end the session instead of hiding the
// window. Where a tray exists the test is skipped.
TEST_F(SignInWindowTest, WithoutATrayClosingTheWindowEndsTheSession)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    if (m_form->hasTrayIcon()) {
        GTEST_SKIP() << "this desktop has a tray: closing hides the window";
    }
    EXPECT_FALSE(m_form->closesToTray());
    m_form->close();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_FALSE(m_binding->isConnected());
}

} // namespace

namespace {

// Relays the client's connection to the real service and, once told to, holds back what the
// service answers: a sign-in that waits for its answer as long as the test likes.
class HoldingRelay {
public:
    // Listens on a port chosen by the system. For each client, it opens a connection to the
    // service as a child of the client socket, so both sockets go away together.
    explicit HoldingRelay(quint16 servicePort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, servicePort] {
            QTcpSocket* client = m_server.nextPendingConnection();
            auto* service = new QTcpSocket(client);
            service->connectToHost(QHostAddress::LocalHost, servicePort);
            QObject::connect(client, &QTcpSocket::readyRead, service, [client, service] {
                // A socket that is not yet connected cannot take the write, so the relay waits up
                // to five seconds for the service connection before forwarding.
                service->waitForConnected(5000);
                service->write(client->readAll());
            });
            // While holding, the service's data is neither read nor forwarded, so it stays
            // buffered in the socket and the client hears nothing.
            QObject::connect(service, &QTcpSocket::readyRead, client, [this, client, service] {
                if (!m_holding) {
                    client->write(service->readAll());
                }
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Once set, holding is never turned off for the rest of the relay's life.
    void hold() { m_holding = true; }

private:
    QTcpServer m_server;
    bool m_holding = false;
};

// A proxy that does not take the connection yet: its listen queue is full, so the kernel
// drops further handshakes and a connect waits, as with an overloaded proxy.
class FullListenQueue {
public:
    // Binds a raw socket to loopback port 0 with a listen backlog of 0, then reads the
    // kernel-chosen port. If any step fails, the constructor returns with a port of 0, which the
    // test rejects.
    FullListenQueue()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        // Four non-blocking connects that are never accepted fill the queue, so the client's own
        // connect is left waiting.
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(filler);
        }
    }
    // Closes every filler socket, then the listener, so the queue is gone when the test ends.
    ~FullListenQueue()
    {
        for (const int filler : m_fillers) {
            ::close(filler);
        }
        ::close(m_listener);
    }
    // Copying is deleted because a copy would close the same descriptors a second time.
    FullListenQueue(const FullListenQueue&) = delete;
    FullListenQueue& operator=(const FullListenQueue&) = delete;
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

// Keeps the sign-in waiting after the login is sent. Opening and closing the settings panel then
// must not re-enable registration or the login button, or move the flow off its stage.
TEST_F(SignInWindowTest, ClosingTheSettingsDuringASignInLeavesRegistrationDisabled)
{
    HoldingRelay relay(m_service->port());
    pointAt(relay.port());
    startClient();
    QObject::connect(&m_form->signInFlow(), &SignInFlow::stageChanged, [&](SignInFlow::Stage stage) {
        // Holding starts exactly when the login is sent, so the service's answer never reaches the
        // client and the flow stays at this stage.
        if (stage == SignInFlow::Stage::LoginSent) {
            relay.hold();
        }
    });
    typeAccount(QStringLiteral("demo"), m_service->password());
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return m_form->signInFlow().stage() == SignInFlow::Stage::LoginSent; }, 20000));
    auto* registerLink = control<QWidget>("registerLabel");
    ASSERT_FALSE(registerLink->isEnabled());

    // This opens the settings panel, and its "Button2" is the close button clicked below.
    m_form->Label8Click();
    auto* close = m_form->proxySettingForm()->findChild<QAbstractButton*>(QStringLiteral("Button2"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(registerLink->isEnabled()) << "a registration now would drop the sign-in's connection";
    EXPECT_FALSE(control<QPushButton>("btnLogIn")->isEnabled());
    EXPECT_EQ(m_form->signInFlow().stage(), SignInFlow::Stage::LoginSent);
}

// An HTTP proxy that never accepts the connection must be reported once the proxy timer fires. The
// attempt goes on, so the flow does not return to idle and the inputs stay disabled.
TEST_F(SignInWindowTest, ASlowProxyIsReportedWithoutGivingThePanelBackDuringTheAttempt)
{
    FullListenQueue slow;
    ASSERT_NE(slow.port(), 0);
    // The settings are changed in memory instead of in the file, so the client starts straight
    // away on this proxy.
    ConnectionSettings& settings = ConnectionSettings::current();
    settings.proxyType = ConnectionSettings::HttpProxy;
    settings.proxyHost = QStringLiteral("127.0.0.1");
    settings.proxyPort = slow.port();
    startClient();
    auto* timer = m_form->findChild<QTimer*>(QStringLiteral("proxytimer"));
    ASSERT_NE(timer, nullptr);
    // The proxy timer is found by its object name and shortened to 300 ms, so the report comes
    // well inside the test's wait.
    timer->setInterval(300);

    typeAccount(QStringLiteral("demo"), m_service->password());
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("连不上代理服务器") });
    EXPECT_NE(m_form->signInFlow().stage(), SignInFlow::Stage::Idle);
    EXPECT_FALSE(control<QPushButton>("btnLogIn")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("editLogInPwd")->isEnabled());
}

} // namespace

namespace {

TEST_F(SignInWindowTest, AKeyringThatDoesNotTakeThePasswordIsNamedInTheSettings)
{
    // A keyring that does not answer in time: the password goes to the file after all.
    KeychainSecretStore hurried(QStringLiteral("QeluTest-%1").arg(QCoreApplication::applicationPid()), 1);
    // This store is installed before the client starts, and the fixture's own store is put back at
    // the end of the test.
    SecretStore::setInstance(&hurried);
    startClient();
    typeAccount(QStringLiteral("demo"), m_service->password());
    control<QCheckBox>("cbSavePwd")->setChecked(true);
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    // The file holds the password cut to the record's capacity and encoded as Latin-1, so the
    // search uses the same form.
    const QByteArray password = m_service->password().left(RLastLogin::PasswordCapacity).toLatin1();
    ASSERT_TRUE(waitFor(
        [&] {
            // The file is reopened on every poll because the password reaches it only after the
            // keyring has failed to answer.
            QFile file(lastLoginPath());
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(password);
        },
        15000));

    m_form->loadsettingClick();
    auto* where = m_form->proxySettingForm()->findChild<QLabel*>(QStringLiteral("lblSecretStore"));
    ASSERT_NE(where, nullptr);
    // The settings panel says the keyring did not take the password and that it was stored in a
    // file only this user can read.
    EXPECT_EQ(where->text(), QStringLiteral("系统密钥环未能保存密码，密码保存在仅本用户可读的文件中"));
    closeClient();
    SecretStore::setInstance(&m_secrets);
}

} // namespace

namespace {

// Signs in with a mobile number. Afterwards the box shows the account name "demo", and the
// saved-password option and the password are still there.
TEST_F(SignInWindowTest, ASignInByMobileNumberShowsTheAccountNameInTheBox)
{
    startClient();
    // Index 1 of the mode box selects sign-in by mobile number.
    control<QComboBox>("cmbLogInMode")->setCurrentIndex(1);
    typeAccount(QStringLiteral("13800000000"), m_service->password());
    control<QCheckBox>("cbSavePwd")->setChecked(true);
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    EXPECT_EQ(control<QComboBox>("cmbboxLogIn")->currentText(), QStringLiteral("demo"));
    // The box's options are the user's own, not reset as for a newly typed name.
    EXPECT_TRUE(control<QCheckBox>("cbSavePwd")->isChecked());
    EXPECT_FALSE(control<QLineEdit>("editLogInPwd")->text().isEmpty());
}

} // namespace
