// The sign-in against a real qelu-service on 127.0.0.1, with the real engine library.

#include "main/SignInFlow.h"
#include "DemoService.h"
#include "common/FileFieldSecretStore.h"
#include "common/ScriptedPrompter.h"
#include "common/UserFolders.h"
#include "main/LastLoginFile.h"
#include "main/PresenceFile.h"
#include "net/ConnectionSettings.h"
#include "net/TQeluInterface.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace {

using qelutest::freePort;
using qelutest::waitFor;

// A qelu-service with the demo account, in its own data folder and on its own port.
class DemoService : public qelutest::DemoService {
public:
    // The service executable comes from QELU_SERVICE_PATH, which is defined at build time.
    explicit DemoService(const QString& dataDir)
        : qelutest::DemoService(QStringLiteral(QELU_SERVICE_PATH), dataDir)
    {
    }
};

// Each test gets a fresh temporary QELU_HOME, a demo service on its own port in a folder under
// that home, and the shared current settings pointed at it. It also gets the TQeluInterface
// singleton, whose OnError reports are collected in m_notices, and a SignInFlow over a
// LastLoginFile kept in the home folder. m_progress collects every progress value the flow emits.
class SignInFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The previous QELU_HOME is saved here and restored in TearDown. Every file the flow
        // writes lands in the temporary home.
        m_oldHome = qgetenv("QELU_HOME");
        qputenv("QELU_HOME", QFile::encodeName(m_home.path()));
        m_service = std::make_unique<DemoService>(m_home.filePath(QStringLiteral("service")));
        // If the service fails to start, its output is printed with the failure.
        ASSERT_TRUE(m_service->ready()) << m_service->output().toStdString();

        ConnectionSettings& settings = ConnectionSettings::current();
        // current() is shared across tests, so it is reset to the defaults here. Otherwise a host,
        // port or setting from an earlier test would leak into this one.
        settings = ConnectionSettings();
        settings.serverHost = QStringLiteral("127.0.0.1");
        settings.serverPort = m_service->port();

        m_binding = TQeluInterface::instance();
        ASSERT_TRUE(m_binding && m_binding->isLoaded())
            << (m_binding ? m_binding->loadError().toStdString() : "");
        // Every error code and text the binding reports is recorded. Tests use the list both to
        // notice a failure and to compare the expected message.
        m_binding->OnError = [this](int code, const QString& text) { m_notices.append({ code, text }); };
        m_accounts = std::make_unique<LastLoginFile>(m_home.path(), m_secrets);
        m_flow = std::make_unique<SignInFlow>(*m_binding, *m_accounts);
        m_flow->attach();
        QObject::connect(m_flow.get(), &SignInFlow::progressChanged, [this](int p) { m_progress.append(p); });
    }

    void TearDown() override
    {
        // The connection is closed and waitForReaders(5000) is given up to 5000 ms before anything
        // is destroyed. The flow, which holds a reference to the binding, is released before the
        // singleton is destroyed. The service is stopped only after the client is gone.
        if (m_binding) {
            m_binding->Disconnect();
            m_binding->waitForReaders(5000);
        }
        m_flow.reset();
        TQeluInterface::destroyInstance();
        m_service.reset();
        if (m_oldHome.isNull()) {
            qunsetenv("QELU_HOME");
        } else {
            qputenv("QELU_HOME", m_oldHome);
        }
    }

    // A request for the demo account with rememberPassword set, so a successful sign-in stores the
    // password.
    SignInFlow::Request demo(const QString& password) const
    {
        SignInFlow::Request request;
        request.userName = QStringLiteral("demo");
        request.password = password;
        request.rememberPassword = true;
        return request;
    }

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    std::unique_ptr<DemoService> m_service;
    TQeluInterface* m_binding = nullptr;
    // This is declared before m_accounts, which is built over it. Members are destroyed in reverse
    // order, so the store outlives the LastLoginFile.
    FileFieldSecretStore m_secrets;
    std::unique_ptr<LastLoginFile> m_accounts;
    std::unique_ptr<SignInFlow> m_flow;
    ScriptedPrompter m_prompter;
    QList<std::pair<int, QString>> m_notices;
    QList<int> m_progress;
};

TEST_F(SignInFlowTest, SignsInAndRemembersTheAccount)
{
    // start() returns Refusal::None once the input passes its checks. The outcome then arrives
    // asynchronously, so the wait ends on either SignedIn or Idle, and the next assertion tells
    // which one it was.
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor(
        [&] {
            return m_flow->stage() == SignInFlow::Stage::SignedIn
                || m_flow->stage() == SignInFlow::Stage::Idle;
        },
        15000));
    ASSERT_EQ(m_flow->stage(), SignInFlow::Stage::SignedIn) << m_service->output().toStdString();
    // One full sign-in reports progress 20, 50, 70 and 90, in that order and nothing else.
    EXPECT_EQ(m_progress, (QList<int> { 20, 50, 70, 90 }));
    EXPECT_EQ(m_flow->currentUser(), QStringLiteral("demo"));
    EXPECT_TRUE(m_flow->warnings().isEmpty()) << m_flow->warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_notices.isEmpty());

    const auto contents = m_accounts->read();
    // One sign-in of one account leaves two records.
    ASSERT_EQ(contents.records.size(), 2);
    EXPECT_EQ(contents.latest->userName, QStringLiteral("demo"));
    // The stored password is cut to RLastLogin::PasswordCapacity characters, so the comparison
    // applies the same cut.
    EXPECT_EQ(contents.latest->password, m_service->password().left(RLastLogin::PasswordCapacity));
    // A sign-in creates the user's folder (demo/MyOwn under QELU_HOME) and writes "online" into
    // the presence file.
    EXPECT_TRUE(QDir(m_home.filePath(QStringLiteral("demo/MyOwn"))).exists());
    EXPECT_EQ(PresenceFile(UserFolders::current().presenceFile).read().show, QStringLiteral("online"));
}

TEST_F(SignInFlowTest, WrongPasswordReEnablesThePanel)
{
    bool enabled = false;
    // start() disables the panel before it returns, so enabled is still false right after it. The
    // authentication failure then enables the panel again.
    QObject::connect(m_flow.get(), &SignInFlow::panelEnabledChanged, [&](bool on) { enabled = on; });
    ASSERT_EQ(m_flow->start(demo(QStringLiteral("not-the-password"))), SignInFlow::Refusal::None);
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(waitFor([&] { return !m_notices.isEmpty(); }, 15000)) << m_service->output().toStdString();
    // A wrong password gives code 2 with the authentication failure text. The flow goes back to
    // Idle with progress 0 and remembers nothing.
    EXPECT_EQ(m_notices.first(), (std::pair<int, QString> { 2, QStringLiteral("登陆认证失败") }));
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_EQ(m_flow->progress(), 0);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(m_accounts->read().records.isEmpty());
}

TEST_F(SignInFlowTest, ServiceDownTriesTheServerListAndSignsInThere)
{
    const quint16 live = m_service->port();
    const quint16 dead = freePort();
    // The configured port and the seeded list entry point at a port nothing listens on. merge()
    // reports one added entry, the live service, which the flow must fall through to.
    ConnectionSettings::current().serverPort = dead;
    m_binding->serverList().clear();
    m_binding->serverList().seed(QStringLiteral("qelu.local"), QStringLiteral("127.0.0.1"), dead);
    ASSERT_EQ(m_binding->serverList().merge(QStringLiteral("{qelu.local,127.0.0.1:%1}").arg(live)), 1);
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000));
    // No untried entry is left afterwards, and the user saw no message.
    EXPECT_EQ(m_binding->serverList().firstUntried(), nullptr);
    EXPECT_TRUE(m_prompter.texts().isEmpty());
}

TEST_F(SignInFlowTest, ServiceDownWithEveryServerTriedSaysSoAndGivesThePanelBack)
{
    const quint16 dead = freePort();
    ConnectionSettings::current().serverPort = dead;
    m_binding->serverList().clear();
    // This time the list holds only the dead entry. Once it runs out, the flow shows the "cannot
    // connect to server" text, returns to Idle with progress 0 and gives the panel back.
    m_binding->serverList().seed(QStringLiteral("qelu.local"), QStringLiteral("127.0.0.1"), dead);
    bool enabled = false;
    QObject::connect(m_flow.get(), &SignInFlow::panelEnabledChanged, [&](bool on) { enabled = on; });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return enabled; }, 15000));
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_EQ(m_flow->progress(), 0);
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("连接不上服务器") });
}

// A second service with the same demo account (a copy of the first one's data) and a first
// service whose settings name servers for the client to move to after its sign-in.
class SignInFlowServerListTest : public SignInFlowTest {
protected:
    // Starts service B from a copy of the fixture's service, then A naming entries.
    void startServices(const std::function<QString(quint16 portB)>& serverList)
    {
        const QString dataA = m_service->dataDir();
        const QString password = m_service->password();
        // A is stopped before its files are copied, so B starts from a copy that no running
        // service is writing to. B gets the same demo account and password.
        m_service->killHard();
        const QString dataB = m_home.filePath(QStringLiteral("serviceB"));
        ASSERT_TRUE(QDir().mkpath(dataB));
        for (const QString& name : QDir(dataA).entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(dataA + QLatin1Char('/') + name, dataB + QLatin1Char('/') + name));
        }
        m_second = std::make_unique<DemoService>(dataB);
        ASSERT_TRUE(m_second->ready()) << m_second->output().toStdString();
        // An equal password confirms that the copy carried the account over.
        ASSERT_EQ(m_second->password(), password);
        {
            // QSettings sits in its own block so that it is destroyed, and the serverList value
            // written to A's qelu-service.ini, before A is started again.
            QSettings ini(dataA + QStringLiteral("/qelu-service.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("service/serverList"), serverList(m_second->port()));
        }
        m_service = std::make_unique<DemoService>(dataA);
        ASSERT_TRUE(m_service->ready()) << m_service->output().toStdString();
        ConnectionSettings::current().serverPort = m_service->port();
        // The client's list is reset to A alone. Any move to another server can then only come
        // from the list A sends after the sign-in.
        m_binding->serverList().clear();
        m_binding->serverList().seed(
            QStringLiteral("qelu.local"), QStringLiteral("127.0.0.1"), m_service->port());
    }

    std::unique_ptr<DemoService> m_second;
};

TEST_F(SignInFlowServerListTest, AServerListAfterTheSignInSignsInAgainOnTheNamedServer)
{
    // The ASSERTs inside startServices only return from the helper. ASSERT_NO_FATAL_FAILURE stops
    // the test here if any of them failed.
    ASSERT_NO_FATAL_FAILURE(
        startServices([](quint16 portB) { return QStringLiteral("{qelu.local,127.0.0.1:%1}").arg(portB); }));
    int signedIn = 0;
    int lost = 0;
    QObject::connect(m_flow.get(), &SignInFlow::signedIn, [&] { ++signedIn; });
    QObject::connect(m_flow.get(), &SignInFlow::connectionLost, [&] { ++lost; });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    // Two signedIn signals are expected: one on A, then one after moving to B. A lost connection
    // ends the wait early. The timeout is 30000 ms because two sign-ins happen.
    ASSERT_TRUE(waitFor([&] { return signedIn == 2 || lost > 0; }, 30000))
        << m_service->output().toStdString() << m_second->output().toStdString();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::SignedIn);
    EXPECT_EQ(m_binding->serverList().firstUntried(), nullptr);
    // The session now lives on B, signed in: a presence sent now reaches B, not A.
    m_binding->presence(
        true, QStringLiteral("moved"), QStringLiteral("1"), QStringLiteral("away"), QString(), QString());
    const QStringList presenceOfDemo { QStringLiteral("--presence-of"), QStringLiteral("demo") };
    ASSERT_TRUE(waitFor([&] { return m_second->admin(presenceOfDemo).contains("status=moved"); }, 15000))
        << m_second->admin(presenceOfDemo).toStdString();
    EXPECT_TRUE(m_service->admin(presenceOfDemo).contains("no presence"));
    EXPECT_TRUE(m_prompter.texts().isEmpty());
}

TEST_F(SignInFlowServerListTest, ANamedServerThatCannotBeReachedEndsTheSessionWithAMessage)
{
    const quint16 dead = freePort();
    // A names only a dead port. The client signs in on A, cannot reach the named server, and ends
    // with exactly one connectionLost, Idle, and the "cannot connect" text.
    ASSERT_NO_FATAL_FAILURE(
        startServices([dead](quint16) { return QStringLiteral("{qelu.local,127.0.0.1:%1}").arg(dead); }));
    int lost = 0;
    bool signedIn = false;
    QObject::connect(m_flow.get(), &SignInFlow::signedIn, [&] { signedIn = true; });
    QObject::connect(m_flow.get(), &SignInFlow::connectionLost, [&] { ++lost; });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return lost > 0; }, 30000)) << m_service->output().toStdString();
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("连接不上服务器") });
}

TEST_F(SignInFlowTest, EmptyServerListSaysItCannotConnect)
{
    ConnectionSettings::current().serverPort = freePort();
    // With an empty list and a dead configured port, the binding emits nextServerWanted and the
    // flow shows the "cannot connect" text.
    m_binding->serverList().clear();
    bool nextWanted = false;
    QObject::connect(m_binding, &TSocketBase::nextServerWanted, [&] { nextWanted = true; });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return nextWanted; }, 15000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("连接不上服务器") });
}

TEST_F(SignInFlowTest, RegistersThenSignsTheNewAccountIn)
{
    QString registeredName;
    QObject::connect(
        m_flow.get(), &SignInFlow::registered, [&](const QString& name) { registeredName = name; });
    // startRegistration() marks the flow as registering before it returns. Registering is over
    // once registered carries the new name.
    m_flow->startRegistration(QStringLiteral("newcomer"), QStringLiteral("secret12"));
    EXPECT_TRUE(m_flow->isRegistering());
    // The wait also ends on a notice, so a registration failure prints its text instead of timing
    // out.
    ASSERT_TRUE(waitFor([&] { return !registeredName.isEmpty() || !m_notices.isEmpty(); }, 15000));
    ASSERT_TRUE(m_notices.isEmpty()) << m_notices.first().second.toStdString();
    EXPECT_EQ(registeredName, QStringLiteral("newcomer"));
    EXPECT_FALSE(m_flow->isRegistering());

    // The new account is then signed in. The remembered record keeps its password with
    // rememberPassword set and autoLogin off.
    m_flow->signInRegistered(true);
    ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000));
    EXPECT_EQ(m_flow->currentUser(), QStringLiteral("newcomer"));
    const auto latest = m_accounts->read().latest;
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->userName, QStringLiteral("newcomer"));
    EXPECT_EQ(latest->password, QStringLiteral("secret12"));
    EXPECT_TRUE(latest->rememberPassword);
    EXPECT_FALSE(latest->autoLogin);
}

TEST_F(SignInFlowTest, RegistrationErrorsShowTheirMessageAndReturnToIdle)
{
    QList<int> failures;
    QString registeredName;
    QObject::connect(
        m_flow.get(), &SignInFlow::failed, [&](int code, const QString&) { failures.append(code); });
    QObject::connect(
        m_flow.get(), &SignInFlow::registered, [&](const QString& name) { registeredName = name; });

    // The service takes names of 6 to 32 characters.
    m_flow->startRegistration(QStringLiteral("abc"), QStringLiteral("secret12"));
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }, 15000));
    EXPECT_EQ(failures.last(), 7);
    EXPECT_EQ(m_notices.last().second, QStringLiteral("用户名或密码格式不正确"));
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);

    // "takenname" is registered once first, so that the second attempt collides. That attempt
    // fails with code 9 and the name-exists text, ends registering and returns to Idle.
    m_flow->startRegistration(QStringLiteral("takenname"), QStringLiteral("secret12"));
    ASSERT_TRUE(waitFor([&] { return !registeredName.isEmpty(); }, 15000));
    m_flow->startRegistration(QStringLiteral("takenname"), QStringLiteral("other123"));
    ASSERT_TRUE(waitFor([&] { return failures.size() == 2; }, 15000));
    EXPECT_EQ(failures.last(), 9);
    EXPECT_EQ(m_notices.last().second, QStringLiteral("该用户名已经存在，请另选用户名"));
    EXPECT_FALSE(m_flow->isRegistering());
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
}

TEST_F(SignInFlowTest, ConnectionLostWhileSignedInAsksForTheLoginScreen)
{
    int lost = 0;
    QObject::connect(m_flow.get(), &SignInFlow::connectionLost, [&] { ++lost; });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000));
    // A hard kill while signed in gives exactly one connectionLost and sends the flow back to
    // Idle.
    m_service->killHard();
    ASSERT_TRUE(waitFor([&] { return lost > 0; }, 15000));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
}

TEST_F(SignInFlowTest, AfterLogoutADroppedConnectionIsNoLoss)
{
    int lost = 0;
    bool dropped = false;
    QObject::connect(m_flow.get(), &SignInFlow::connectionLost, [&] { ++lost; });
    QObject::connect(m_binding, &TSocketBase::disconnected, [&] { dropped = true; });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000));
    // signOut() sets the logging-out state and goes to Idle at once, while the connection is still
    // open. When the service dies later, disconnected fires but connectionLost must not.
    m_flow->signOut();
    EXPECT_TRUE(m_flow->isLoggingOut());
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_TRUE(m_binding->isConnected());
    m_service->killHard();
    ASSERT_TRUE(waitFor([&] { return dropped; }, 15000));
    // processEvents() delivers any queued signal before lost is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 0);
}

TEST_F(SignInFlowTest, APasswordChangeReplacesTheRememberedPassword)
{
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000));
    bool changed = false;
    QObject::connect(m_flow.get(), &SignInFlow::passwordChanged, [&] { changed = true; });
    // A successful change replaces the password in both the latest record and the first record.
    // The following sign-in with that stored password must succeed.
    m_flow->changePassword(QStringLiteral("renewed99"));
    ASSERT_TRUE(waitFor([&] { return changed || !m_notices.isEmpty(); }, 15000));
    ASSERT_TRUE(changed) << m_notices.first().second.toStdString();

    const auto contents = m_accounts->read();
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_EQ(contents.latest->password, QStringLiteral("renewed99"));
    EXPECT_EQ(contents.records.first().password, QStringLiteral("renewed99"));

    // The next (automatic) sign-in takes the remembered password and gets in.
    m_flow->signOut();
    SignInFlow::Request again = demo(contents.latest->password);
    ASSERT_EQ(m_flow->start(again), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor(
        [&] { return m_flow->stage() == SignInFlow::Stage::SignedIn || !m_notices.isEmpty(); }, 15000));
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::SignedIn);
}

TEST_F(SignInFlowTest, APasswordChangeLeavesAnAccountThatKeepsNoPasswordWithout)
{
    SignInFlow::Request request = demo(m_service->password());
    // With rememberPassword off, the latest record's password stays empty even after a change.
    request.rememberPassword = false;
    ASSERT_EQ(m_flow->start(request), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000));
    bool changed = false;
    QObject::connect(m_flow.get(), &SignInFlow::passwordChanged, [&] { changed = true; });
    m_flow->changePassword(QStringLiteral("renewed99"));
    ASSERT_TRUE(waitFor([&] { return changed || !m_notices.isEmpty(); }, 15000));
    ASSERT_TRUE(changed);
    EXPECT_EQ(m_accounts->read().latest->password, QString());
}

// Names the stage at which the service is killed.
struct LostRow {
    const char* name;
    SignInFlow::Stage killAt;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const LostRow& row, std::ostream* out)
{
    *out << row.name;
}

class SignInFlowLostTest : public SignInFlowTest, public testing::WithParamInterface<LostRow> { };

TEST_P(SignInFlowLostTest, ServiceGoneMidwayReturnsToTheIdlePanel)
{
    const LostRow& row = GetParam();
    QList<std::pair<int, QString>> failures;
    QObject::connect(m_flow.get(), &SignInFlow::failed, [&](int code, const QString& text) {
        failures.append({ code, text });
    });
    // Killing from inside the stageChanged handler stops the service at exactly that stage.
    QObject::connect(m_flow.get(), &SignInFlow::stageChanged, [&](SignInFlow::Stage stage) {
        if (stage == row.killAt) {
            m_service->killHard();
        }
    });
    ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }, 15000));
    // Either way, failed reports code 0 with the "connection to the server was lost" text. The
    // flow returns to Idle with progress 0 and remembers nothing.
    EXPECT_EQ(failures.first().first, 0);
    EXPECT_EQ(failures.first().second, QStringLiteral("与服务器的连接已断开"));
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_EQ(m_flow->progress(), 0);
    EXPECT_TRUE(m_accounts->read().records.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SignInFlowLostTest,
    testing::Values(LostRow { "AfterTheFirstStream", SignInFlow::Stage::StreamOpen },
        LostRow { "AfterTheLoginWasSent", SignInFlow::Stage::LoginSent }),
    [](const testing::TestParamInfo<LostRow>& info) { return std::string(info.param.name); });

TEST_F(SignInFlowTest, SecondSignInOfTheSameAccountKeepsOneRecordAndTheCopy)
{
    // reset() between the two runs lets the same account sign in twice. Two records remain, but
    // offeredAccounts() lists the account once.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(m_flow->start(demo(m_service->password())), SignInFlow::Refusal::None);
        ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 15000))
            << "run " << run;
        m_flow->reset();
    }
    const auto contents = m_accounts->read();
    EXPECT_EQ(contents.records.size(), 2);
    EXPECT_EQ(contents.offeredAccounts().size(), 1);
}

// The refusal and message start() must give, and the user name and password request() still holds
// afterwards.
struct RefusalRow {
    const char* name;
    QString userName;
    QString password;
    SignInFlow::Refusal refusal;
    QString message;
    QString keptUserName;
    QString keptPassword;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class SignInFlowRefusalTest : public SignInFlowTest, public testing::WithParamInterface<RefusalRow> { };

TEST_P(SignInFlowRefusalTest, BadInputSendsNothing)
{
    const RefusalRow& row = GetParam();
    SignInFlow::Request request;
    request.userName = row.userName;
    request.password = row.password;
    // A refusal is returned before anything is sent: there is one message, the stage stays Idle
    // and no connection is made.
    EXPECT_EQ(m_flow->start(request), row.refusal);
    EXPECT_EQ(m_prompter.texts(), QStringList { row.message });
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_FALSE(m_binding->isConnected());
    EXPECT_EQ(m_flow->request().userName, row.keptUserName);
    EXPECT_EQ(m_flow->request().password, row.keptPassword);
}

// An empty user name keeps the password "pw". A Chinese user name clears both fields. " bob " with
// no password is trimmed to "bob". The password "ab密码" leaves only "ab".
INSTANTIATE_TEST_SUITE_P(Rows, SignInFlowRefusalTest,
    testing::Values(RefusalRow { "EmptyUserName", {}, "pw", SignInFlow::Refusal::EmptyUserName,
                        QStringLiteral("用户名/手机号不能为空"), {}, "pw" },
        RefusalRow { "ChineseUserName", QStringLiteral("张三"), "pw", SignInFlow::Refusal::NonAsciiUserName,
            QStringLiteral("不允许包含中文字符,请重新输入"), {}, {} },
        RefusalRow { "EmptyPassword", " bob ", {}, SignInFlow::Refusal::EmptyPassword,
            QStringLiteral("请输入密码!"), "bob", {} },
        RefusalRow { "ChinesePassword", "bob", QStringLiteral("ab密码"),
            SignInFlow::Refusal::NonAsciiPassword, QStringLiteral("不允许包含中文字符,请重新输入"), "bob",
            "ab" }),
    [](const testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(SignInFlowTest, ASignInByMobileNumberTakesTheAccountNameTheServiceReturns)
{
    QString returned;
    QObject::connect(
        m_flow.get(), &SignInFlow::userNameReturned, [&](const QString& name) { returned = name; });
    SignInFlow::Request request = demo(m_service->password());
    request.userName = QStringLiteral("13800000000"); // the demo account's number
    // loginMode 1 signs in with the account's mobile number. The service returns the account name
    // "demo", which userNameReturned carries. The flow then uses it for currentUser, the user
    // folder and the stored record, and the record keeps loginMode 1.
    request.loginMode = 1;
    ASSERT_EQ(m_flow->start(request), SignInFlow::Refusal::None);
    ASSERT_TRUE(waitFor(
        [&] {
            return m_flow->stage() == SignInFlow::Stage::SignedIn
                || m_flow->stage() == SignInFlow::Stage::Idle;
        },
        15000));
    ASSERT_EQ(m_flow->stage(), SignInFlow::Stage::SignedIn) << m_service->output().toStdString();
    EXPECT_EQ(returned, QStringLiteral("demo"));
    EXPECT_EQ(m_flow->currentUser(), QStringLiteral("demo"));
    EXPECT_TRUE(QDir(m_home.filePath(QStringLiteral("demo/MyOwn"))).exists());
    const auto contents = m_accounts->read();
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_EQ(contents.latest->userName, QStringLiteral("demo"));
    EXPECT_EQ(contents.latest->loginMode, 1);
}

} // namespace
