// Reconnecting after a lost connection: the waits, and the real flow against a real
// qelu-service that is killed and started again, or a real proxy that goes away.

#include "main/Reconnector.h"
#include "DemoService.h"
#include "ProxyProcess.h"
#include "SecondSession.h"
#include "common/FileFieldSecretStore.h"
#include "common/KeychainSecretStore.h"
#include "common/ScriptedPrompter.h"
#include "common/UserFolders.h"
#include "main/LastLoginFile.h"
#include "main/OwnPresence.h"
#include "main/SignInFlow.h"
#include "main/WakeSignals.h"
#include "net/ConnectionSettings.h"
#include "net/TQeluInterface.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using qelutest::waitFor;

// One row of the delay table: the attempt number counted from 0, the random value passed in, and
// the wait expected in milliseconds.
struct DelayRow {
    const char* name;
    int attempt;
    double random;
    int expectedMs;
};

void PrintTo(const DelayRow& row, std::ostream* out)
{
    *out << row.name;
}

class ReconnectorDelayTest : public testing::TestWithParam<DelayRow> { };

// Traced with the default Backoff: attempt 4 gives 1000·2⁴ = 16000 ms, and random 0.5 shortens
// that by 0.5 × 25% = 12.5%, i.e. 2000 ms, leaving 14000. Attempt 6 would give 64000, so the 60000
// cap applies. At the cap, random 1.0 gives 45000, and random 7.0 is treated as 1.0.
TEST_P(ReconnectorDelayTest, WaitsDoubleUpToAMinuteShortenedByAtMostAQuarter)
{
    const DelayRow& row = GetParam();
    // delayMs is a static taking all its inputs as arguments, so the table needs neither a timer
    // nor a random source.
    EXPECT_EQ(Reconnector::delayMs(Reconnector::Backoff(), row.attempt, row.random), row.expectedMs);
}

INSTANTIATE_TEST_SUITE_P(Table, ReconnectorDelayTest,
    testing::Values(DelayRow { "FirstWaitIsOneSecond", 0, 0.0, 1000 },
        DelayRow { "FirstWaitShortenedByAQuarter", 0, 1.0, 750 },
        DelayRow { "SecondWaitTwoSeconds", 1, 0.0, 2000 },
        DelayRow { "FifthWaitSixteenSeconds", 4, 0.5, 14000 },
        DelayRow { "SeventhWaitCappedAtAMinute", 6, 0.0, 60000 },
        DelayRow { "ManyAttemptsStayAtTheCap", 1000, 0.0, 60000 },
        DelayRow { "CapShortenedAtMostToThreeQuarters", 50, 1.0, 45000 },
        DelayRow { "RandomOutsideTheRangeIsClamped", 0, 7.0, 750 }),
    [](const testing::TestParamInfo<DelayRow>& info) { return std::string(info.param.name); });

// A signed-in demo account with the reconnecting of the program: the flow, the own presence
// sent at every sign-in (as the main window does) and short waits.
class ReconnectTest : public testing::Test {
protected:
    // The order matters: QELU_HOME points into the temporary home before anything reads it, and
    // the demo service starts before its port can go into settings. Then the binding, account
    // file, sign-in flow, presence and reconnector are each built on the one before.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("QELU_HOME");
        qputenv("QELU_HOME", QFile::encodeName(m_home.path()));
        m_service = std::make_unique<qelutest::DemoService>(
            QStringLiteral(QELU_SERVICE_PATH), m_home.filePath(QStringLiteral("service")));
        ASSERT_TRUE(m_service->ready()) << m_service->output().toStdString();

        ConnectionSettings& settings = ConnectionSettings::current();
        // ConnectionSettings::current() is process-wide, so it is reset here; otherwise an earlier
        // test's proxy settings would carry over.
        settings = ConnectionSettings();
        settings.serverHost = QStringLiteral("127.0.0.1");
        settings.serverPort = m_service->port();

        m_binding = TQeluInterface::instance();
        ASSERT_TRUE(m_binding && m_binding->isLoaded());
        // Errors the engine reports are collected rather than shown; the twenty-restarts test
        // expects none at all.
        m_binding->OnError = [this](int code, const QString& text) { m_notices.append({ code, text }); };
        m_accounts = std::make_unique<LastLoginFile>(m_home.path(), secrets());
        m_flow = std::make_unique<SignInFlow>(*m_binding, *m_accounts);
        m_flow->attach();
        m_presence = std::make_unique<OwnPresence>(
            [this](bool available, const QString& status, const QString& priority, const QString& show,
                const QString& node, const QString& version) {
                m_binding->presence(available, status, priority, show, node, version);
            });
        // The presence is sent again before every sign-in request, including those the reconnector
        // makes. So after a reconnect the service again holds the show and status chosen earlier.
        QObject::connect(m_flow.get(), &SignInFlow::aboutToRequest,
            [this] { m_presence->signIn(UserFolders::current().presenceFile); });
        QObject::connect(m_flow.get(), &SignInFlow::signedIn, [this] { ++m_signIns; });

        m_reconnector = std::make_unique<Reconnector>(*m_flow);
        // Short waits keep these tests fast; the first test below needs the third wait to be
        // longer than the first.
        m_reconnector->setBackoff(Reconnector::Backoff { 50, 400, 0.25 });
        // An IM conflict from the engine is passed to the reconnector;
        // ASignInElsewhereIsNotFoughtBack relies on this to end the session instead of retrying.
        m_binding->OnIMConflict = [this] { m_reconnector->conflictArrived(); };
        // Each wait is recorded as (attempt, wait in ms); attempts are numbered from 1 here.
        QObject::connect(m_reconnector.get(), &Reconnector::waiting, [this](int attempt, int waitMs) {
            m_waits.append({ attempt, waitMs });
        });
        QObject::connect(m_reconnector.get(), &Reconnector::reconnected, [this] { ++m_reconnects; });
        QObject::connect(m_reconnector.get(), &Reconnector::sessionEnded, [this] { ++m_ends; });
    }

    // The reconnector goes first, so no new attempt starts while the binding disconnects.
    // OnIMConflict is cleared because its lambda captures this. The readers are waited for before
    // the flow and the binding instance are destroyed.
    void TearDown() override
    {
        m_reconnector.reset();
        if (m_binding) {
            m_binding->OnIMConflict = nullptr;
            m_binding->Disconnect();
            m_binding->waitForReaders(5000);
        }
        m_flow.reset();
        TQeluInterface::destroyInstance();
        m_service.reset();
        // isNull tells an unset variable apart from an empty one, so the environment is put back
        // exactly as it was.
        if (m_oldHome.isNull()) {
            qunsetenv("QELU_HOME");
        } else {
            qputenv("QELU_HOME", m_oldHome);
        }
    }

    // Called from SetUp when LastLoginFile is built, so an override must have its store ready
    // before ReconnectTest::SetUp runs.
    virtual SecretStore& secrets() { return m_fileField; }

    // rememberPassword and autoLogin are set so the account file keeps a password that later
    // sign-ins can use. Waits up to 20 s for SignedIn.
    void signIn()
    {
        SignInFlow::Request request;
        request.userName = QStringLiteral("demo");
        request.password = m_service->password();
        request.rememberPassword = true;
        request.autoLogin = true;
        ASSERT_EQ(m_flow->start(request), SignInFlow::Refusal::None);
        ASSERT_TRUE(waitFor([&] { return m_flow->stage() == SignInFlow::Stage::SignedIn; }, 20000))
            << m_service->output().toStdString();
    }

    // The presence the service holds for demo ("no presence" when none).
    QString servicePresence() const
    {
        return m_service->admin({ QStringLiteral("--presence-of"), QStringLiteral("demo") }).trimmed();
    }

    // All three conditions are needed: a signedIn emitted after the given count, the flow still
    // SignedIn, and the reconnector back to Off. A sign-in that dropped again, or one the
    // reconnector is still finishing, does not count.
    bool waitSignedInAgain(int signInsBefore, int timeoutMs = 30000)
    {
        return waitFor(
            [&] {
                return m_signIns > signInsBefore && m_flow->stage() == SignInFlow::Stage::SignedIn
                    && m_reconnector->state() == Reconnector::State::Off;
            },
            timeoutMs);
    }

    QTemporaryDir m_home;
    // Stays null when QELU_HOME was not set before the test.
    QByteArray m_oldHome;
    std::unique_ptr<qelutest::DemoService> m_service;
    TQeluInterface* m_binding = nullptr;
    FileFieldSecretStore m_fileField;
    std::unique_ptr<LastLoginFile> m_accounts;
    std::unique_ptr<SignInFlow> m_flow;
    std::unique_ptr<OwnPresence> m_presence;
    std::unique_ptr<Reconnector> m_reconnector;
    ScriptedPrompter m_prompter;
    // (code, text) pairs from OnError.
    QList<std::pair<int, QString>> m_notices;
    QList<std::pair<int, int>> m_waits;
    int m_signIns = 0;
    int m_reconnects = 0;
    int m_ends = 0;
};

// Kills the service and waits for three failed attempts: their numbers are 1 and 3, the third wait
// is longer, and the session has not ended. After a restart, exactly one reconnected covers the
// whole outage, and the presence chosen before is held again.
TEST_F(ReconnectTest, AServiceThatComesBackIsSignedInAgainWithThePresenceAndStatus)
{
    signIn();
    ASSERT_TRUE(m_presence->choose(QStringLiteral("dnd")));
    ASSERT_TRUE(m_presence->leaveStatusLine(QStringLiteral("开会中")));
    ASSERT_TRUE(waitFor([&] { return servicePresence().contains(QStringLiteral("status=开会中")); }, 15000));

    m_service->killHard();
    // While the service is away the attempts fail and the waits grow.
    ASSERT_TRUE(waitFor([&] { return m_waits.size() >= 3; }, 20000));
    EXPECT_EQ(m_waits.at(0).first, 1);
    EXPECT_EQ(m_waits.at(2).first, 3);
    EXPECT_GT(m_waits.at(2).second, m_waits.at(0).second);
    EXPECT_NE(m_flow->stage(), SignInFlow::Stage::SignedIn);
    EXPECT_EQ(m_ends, 0);
    // No box for any failed attempt: the strip says it.
    EXPECT_TRUE(m_prompter.shown.isEmpty());

    const int before = m_signIns;
    ASSERT_TRUE(m_service->restart()) << m_service->output().toStdString();
    ASSERT_TRUE(waitSignedInAgain(before)) << m_service->output().toStdString();
    EXPECT_EQ(m_reconnects, 1);
    EXPECT_EQ(m_flow->currentUser(), QStringLiteral("demo"));
    EXPECT_TRUE(waitFor(
        [&] {
            const QString presence = servicePresence();
            return presence.contains(QStringLiteral("show=dnd"))
                && presence.contains(QStringLiteral("status=开会中"));
        },
        15000))
        << servicePresence().toStdString();
    EXPECT_TRUE(m_prompter.shown.isEmpty());
}

// Equal first and cap values with a zero last field give the same 200 ms wait each time. Cancel
// acts at once: sessionEnded fires once, the reconnector is Off and the flow Idle. With the
// service back, 1500 ms (several waits) brings no new attempt, and the service holds no presence
// for demo.
TEST_F(ReconnectTest, CancelStopsTheAttemptsAndEndsTheSession)
{
    signIn();
    m_reconnector->setBackoff(Reconnector::Backoff { 200, 200, 0.0 });
    m_service->killHard();
    ASSERT_TRUE(waitFor([&] { return m_reconnector->isActive(); }, 15000));
    m_reconnector->cancel();
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_reconnector->state(), Reconnector::State::Off);
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);

    ASSERT_TRUE(m_service->restart());
    const int waitsAfterCancel = m_waits.size();
    // Several waits' worth of time: nothing more is tried.
    EXPECT_FALSE(waitFor([&] { return m_flow->stage() != SignInFlow::Stage::Idle; }, 1500));
    EXPECT_EQ(m_waits.size(), waitsAfterCancel);
    EXPECT_EQ(servicePresence(), QStringLiteral("no presence"));
}

// prepareForSleep(true) leaves the reconnector Waiting. prepareForSleep(false) emits wokeUp, which
// calls tryNow, and only that can sign in again within the test's time.
TEST_F(ReconnectTest, WakingUpTriesAtOnceInsteadOfWaitingOut)
{
    signIn();
    // A wait far longer than the test: only the wake can bring the session back in time.
    m_reconnector->setBackoff(Reconnector::Backoff { 600000, 600000, 0.0 });
    m_service->killHard();
    ASSERT_TRUE(waitFor([&] { return m_reconnector->state() == Reconnector::State::Waiting; }, 15000));
    ASSERT_TRUE(m_service->restart());

    WakeSignals wake;
    QObject::connect(&wake, &WakeSignals::wokeUp, m_reconnector.get(), &Reconnector::tryNow);
    wake.prepareForSleep(true); // going to sleep tries nothing
    EXPECT_EQ(m_reconnector->state(), Reconnector::State::Waiting);
    const int before = m_signIns;
    wake.prepareForSleep(false);
    ASSERT_TRUE(waitSignedInAgain(before)) << m_service->output().toStdString();
}

// The network is reported lost before the kill, so reachabilityChanged(true) is a real change that
// emits networkBack; that signal calls tryNow.
TEST_F(ReconnectTest, TheNetworkComingBackTriesAtOnce)
{
    signIn();
    m_reconnector->setBackoff(Reconnector::Backoff { 600000, 600000, 0.0 });
    WakeSignals wake;
    QObject::connect(&wake, &WakeSignals::networkBack, m_reconnector.get(), &Reconnector::tryNow);
    wake.reachabilityChanged(false);
    m_service->killHard();
    ASSERT_TRUE(waitFor([&] { return m_reconnector->state() == Reconnector::State::Waiting; }, 15000));
    ASSERT_TRUE(m_service->restart());
    const int before = m_signIns;
    wake.reachabilityChanged(true);
    ASSERT_TRUE(waitSignedInAgain(before)) << m_service->output().toStdString();
}

// A second session signing in as demo causes a conflict. The reconnector ends the session (m_ends
// reaches 1) without a single wait.
TEST_F(ReconnectTest, ASignInElsewhereIsNotFoughtBack)
{
    signIn();
    qelutest::SecondSession other(m_service->port(), "QeluPC");
    ASSERT_TRUE(other.signIn("demo", m_service->password().toUtf8()));
    ASSERT_TRUE(waitFor([&] { return m_ends == 1; }, 15000));
    EXPECT_EQ(m_reconnector->state(), Reconnector::State::Off);
    EXPECT_EQ(m_flow->stage(), SignInFlow::Stage::Idle);
    EXPECT_TRUE(m_waits.isEmpty());
}

// After signOut, killing the service starts no reconnecting and ends no session within 1000 ms.
TEST_F(ReconnectTest, LogoutIsNotReconnected)
{
    signIn();
    m_flow->signOut();
    m_service->killHard();
    EXPECT_FALSE(waitFor([&] { return m_reconnector->isActive() || m_ends > 0; }, 1000));
}

// Skipped when tinyproxy cannot be started. The proxy settings are set after SetUp, because SetUp
// resets ConnectionSettings. Stopping the proxy must lead to retries, not to an ended session.
TEST_F(ReconnectTest, AProxyThatGoesAwayAndComesBackCarriesTheSessionAgain)
{
    ProxyProcess proxy;
    const QString problem = proxy.startTinyproxy();
    if (!problem.isEmpty()) {
        GTEST_SKIP() << problem.toStdString();
    }
    ConnectionSettings& settings = ConnectionSettings::current();
    settings.proxyType = ConnectionSettings::HttpProxy;
    settings.proxyHost = QStringLiteral("127.0.0.1");
    settings.proxyPort = proxy.port();
    signIn();

    proxy.stop();
    ASSERT_TRUE(waitFor([&] { return m_waits.size() >= 2; }, 20000));
    EXPECT_EQ(m_ends, 0);
    const int before = m_signIns;
    ASSERT_TRUE(proxy.restart().isEmpty());
    ASSERT_TRUE(waitSignedInAgain(before));
    EXPECT_TRUE(waitFor([&] { return servicePresence().contains(QStringLiteral("show=online")); }, 15000));
}

// The same with the keyring when one answers (with-keyring.sh runs these against a private one).
class ReconnectKeyringTest : public ReconnectTest {
protected:
    // m_keyring is created before ReconnectTest::SetUp, which calls secrets(). When no keyring
    // answers, the test falls back to the file store unless QELU_EXPECT_KEYRING demands a keyring.
    void SetUp() override
    {
        m_keyring = std::make_unique<KeychainSecretStore>(
            QStringLiteral("QeluTest-%1").arg(QCoreApplication::applicationPid()), 15000);
        m_withKeyring = m_keyring->isReachable();
        ASSERT_TRUE(m_withKeyring || !qEnvironmentVariableIsSet("QELU_EXPECT_KEYRING"))
            << "the keyring started for this test does not answer";
        ReconnectTest::SetUp();
    }
    SecretStore& secrets() override
    {
        // The cast gives both branches of ?: the type SecretStore&; without it the two branches
        // would have different class types.
        return m_withKeyring ? static_cast<SecretStore&>(*m_keyring) : m_fileField;
    }

    std::unique_ptr<KeychainSecretStore> m_keyring;
    bool m_withKeyring = false;
};

// Returns an empty array when the file cannot be opened; the tests assert non-empty snapshots
// before comparing.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ReconnectKeyringTest, KeyringTwentyServiceRestartsLoseNothing)
{
    signIn();
    ASSERT_TRUE(m_presence->choose(QStringLiteral("away")));
    ASSERT_TRUE(m_presence->leaveStatusLine(QStringLiteral("出差")));
    // The keyring is written just after the sign-in.
    const QString expected = m_service->password().left(RLastLogin::PasswordCapacity);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto contents = m_accounts->read();
            return contents.latest && contents.latest->password == expected;
        },
        15000));
    const QString lastLogin = m_accounts->path();
    const QString presenceFile = UserFolders::current().presenceFile;
    // Snapshots taken before the restarts, to show that reconnecting rewrites neither the
    // last-login file nor the presence file.
    const QByteArray lastLoginBefore = fileBytes(lastLogin);
    const QByteArray presenceBefore = fileBytes(presenceFile);
    ASSERT_FALSE(lastLoginBefore.isEmpty());
    ASSERT_FALSE(presenceBefore.isEmpty());
    const auto accountsBefore = m_accounts->read();
    ASSERT_TRUE(accountsBefore.latest.has_value());
    ASSERT_EQ(accountsBefore.latest->password, m_service->password().left(RLastLogin::PasswordCapacity));

    // Each round kills the service, waits until the reconnector is active, restarts the service
    // and waits for the next sign-in. SCOPED_TRACE puts the round number into any failure.
    for (int restart = 1; restart <= 20; ++restart) {
        SCOPED_TRACE(restart);
        const int before = m_signIns;
        m_service->killHard();
        ASSERT_TRUE(waitFor([&] { return m_reconnector->isActive(); }, 15000));
        ASSERT_TRUE(m_service->restart()) << m_service->output().toStdString();
        ASSERT_TRUE(waitSignedInAgain(before)) << m_service->output().toStdString();
    }
    EXPECT_EQ(m_reconnects, 20);
    EXPECT_EQ(m_ends, 0);
    EXPECT_TRUE(m_prompter.shown.isEmpty());
    EXPECT_TRUE(m_notices.isEmpty());

    EXPECT_EQ(fileBytes(lastLogin), lastLoginBefore);
    EXPECT_EQ(fileBytes(presenceFile), presenceBefore);
    const auto accountsAfter = m_accounts->read();
    ASSERT_TRUE(accountsAfter.latest.has_value());
    EXPECT_EQ(accountsAfter.latest->password, m_service->password().left(RLastLogin::PasswordCapacity));
    EXPECT_TRUE(accountsAfter.latest->autoLogin);
    EXPECT_TRUE(waitFor(
        [&] {
            const QString presence = servicePresence();
            return presence.contains(QStringLiteral("show=away"))
                && presence.contains(QStringLiteral("status=出差"));
        },
        15000))
        << servicePresence().toStdString();
    // The check is only made with a real keyring; with the file store the password is expected in
    // the file.
    if (m_withKeyring) {
        // The password is in the keyring, not in the file.
        EXPECT_FALSE(lastLoginBefore.contains(m_service->password().toLatin1()));
    }
}

} // namespace

namespace {

// The real keyring client with a wait so short that no keyring answers in time (a keyring
// that hangs), watched: the sign-in's stage whenever it is asked to write.
class HurriedKeyring : public SecretStore {
public:
    HurriedKeyring()
        : m_keyring(QStringLiteral("QeluTest-%1").arg(QCoreApplication::applicationPid()), 1)
    {
    }
    // Returning true makes the store look like a keyring, so the caller first tries to put the
    // password here.
    bool keepsSecretsOutsideFiles() const override { return true; }
    bool store(const QString& key, const QString& secret) override
    {
        // The stage is recorded only once the function is set, which SignInSecretsTest does after
        // the base SetUp.
        if (stage) {
            stagesAtWrite.append(stage());
        }
        return m_keyring.store(key, secret);
    }
    std::optional<QString> load(const QString& key) override { return m_keyring.load(key); }
    void remove(const QString& key) override { m_keyring.remove(key); }

    std::function<SignInFlow::Stage()> stage;
    QList<SignInFlow::Stage> stagesAtWrite;

private:
    KeychainSecretStore m_keyring;
};

class SignInSecretsTest : public ReconnectTest {
protected:
    void SetUp() override
    {
        ReconnectTest::SetUp();
        // m_flow exists only after ReconnectTest::SetUp, so the stage getter is attached here.
        m_hurried.stage = [this] { return m_flow->stage(); };
    }
    SecretStore& secrets() override { return m_hurried; }

    HurriedKeyring m_hurried;
};

// Every keyring write must happen at stage SignedIn. When the hurried keyring does not take the
// password, it ends up in the account file. That file must not be readable by group or others, and
// reading it back gives the cut password.
TEST_F(SignInSecretsTest, TheKeyringIsWrittenAfterTheSignInAndAPasswordItDoesNotTakeStaysInTheFile)
{
    signIn();
    ASSERT_TRUE(waitFor([&] { return !m_hurried.stagesAtWrite.isEmpty(); }, 15000));
    // Never inside the engine's dispatch, where the sign-in is still half done.
    for (const SignInFlow::Stage stage : std::as_const(m_hurried.stagesAtWrite)) {
        EXPECT_EQ(stage, SignInFlow::Stage::SignedIn);
    }
    const QByteArray password = m_service->password().left(RLastLogin::PasswordCapacity).toLatin1();
    ASSERT_TRUE(waitFor([&] { return fileBytes(m_accounts->path()).contains(password); }, 15000));
    EXPECT_TRUE(m_hurried.keepsAnyInFile());
    EXPECT_EQ(QFile(m_accounts->path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
    EXPECT_EQ(m_accounts->read().latest->password, QString::fromLatin1(password));
}

} // namespace

namespace {

// logind's signal on a bus of the test's own, standing in for the system bus.
TEST(WakeSignalsTest, LogindsPrepareForSleepEndingIsAWake)
{
    // Starts a private bus daemon that prints its address as its first line; the test is skipped
    // when the daemon cannot start.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (!bus.waitForStarted(5000)) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    ASSERT_TRUE(waitFor([&] { return bus.canReadLine(); }, 10000));
    const QByteArray address = bus.readLine().trimmed();
    // Set before WakeSignals is constructed, so WakeSignals connects to this private bus as its
    // system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);

    QDBusConnection logind
        = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("logind"));
    ASSERT_TRUE(logind.isConnected());
    // Owns org.freedesktop.login1 on that bus, so the signals below come from that name.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    WakeSignals wake;
    ASSERT_TRUE(wake.watchesSleep());
    int wakes = 0;
    QObject::connect(&wake, &WakeSignals::wokeUp, [&] { ++wakes; });
    // ASSERT inside the lambda returns only from the lambda, not from the test.
    const auto send = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    };
    // Sends true then false: only the second signal counts as a wake, so exactly one is expected.
    send(true);
    send(false);
    ASSERT_TRUE(waitFor([&] { return wakes > 0; }, 10000));
    // Going to sleep was no wake.
    EXPECT_EQ(wakes, 1);

    // Closes the named connection before killing the daemon it uses.
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    bus.kill();
    bus.waitForFinished(5000);
}

} // namespace
