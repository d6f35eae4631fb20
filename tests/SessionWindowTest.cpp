// The signed-in session through the windows: registration and its countdown, password
// change, presence and status line reaching the service, conflict, system messages and the
// add-in hand-off.

#include "ClientFixture.h"
#include "main/HandOffClient.h"
#include "main/LastLoginFile.h"
#include "main/OwnPresence.h"
#include "main/Reconnector.h"
#include "main/SignInFlow.h"
#include "main/TOfflineForm.h"
#include "main/TRegisterForm.h"
#include "main/RegistrationCountdown.h"
#include "main/TformChangePwd.h"
#include "net/TProxySettingForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <future>

namespace {

using qelutest::ClientFixture;
using qelutest::waitFor;

// Fixture for the signed-in session tests. It adds two helpers to ClientFixture: one reads the
// demo account's presence back from the service, and one finds named controls inside any window
// rather than only the main form.
class SessionWindowTest : public ClientFixture {
protected:
    // What the service holds as the demo account's latest presence.
    QString presenceOnService() const
    {
        // The admin command's output is trimmed so that later exact comparisons, such as the one
        // with "no presence", are not spoiled by a trailing newline.
        return m_service->admin({ QStringLiteral("--presence-of"), QStringLiteral("demo") }).trimmed();
    }

    // Looks a child up by object name and records a non-fatal failure that carries the name. The
    // pointer is returned as found, so a misspelt name shows up in the output next to the test
    // that used it.
    template <typename T> T* in(QWidget* window, const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

// Registers a new account through the slide-out registration window, watches the success window's
// countdown start, then takes the immediate sign-in button and checks that the account is signed
// in and remembered.
TEST_F(SessionWindowTest, RegistrationCountsDownAndSignsTheNewAccountIn)
{
    startClient();
    m_form->registerLabelClick();
    TRegisterForm* form = m_form->registerForm();
    // Both conditions are needed. The window reports visible while it is still sliding, and the
    // width check waits until it has opened far enough to take input.
    ASSERT_TRUE(waitFor([&] { return form->isVisible() && form->width() > 200; }, 3000));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterusernameEdt"), QStringLiteral("new.user_1"));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterpasswordEdt"), QStringLiteral("secret77"));
    QTest::keyClicks(in<QLineEdit>(form, "Pwdconfirmedt"), QStringLiteral("secret77"));
    // The short pause lets the typed text repaint before the screenshot is taken.
    QTest::qWait(350);
    qelutest::saveScreenshot(form, QStringLiteral("TRegisterForm-filled"));
    QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);

    // The same window class serves both as the registration success window and as the password
    // change dialog. The title tells the two uses apart: here it is the registration title, and in
    // the password test it is "修改密码".
    TformChangePwd* done = m_form->changePasswordForm();
    // On a timeout, every prompt shown so far is printed, so a refusal from the service explains
    // the failure.
    ASSERT_TRUE(waitFor([&] { return done->isVisible(); }, 20000))
        << m_prompter.texts().join('|').toStdString();
    EXPECT_EQ(done->windowTitle(), QStringLiteral("Qelu注册"));
    auto* countdown = in<QLabel>(done, "Label5");
    // The trailing space in "9 " keeps a label such as "90 …" from matching, so this waits for the
    // countdown itself to reach nine.
    ASSERT_TRUE(waitFor([&] { return countdown->text().startsWith(QStringLiteral("9 ")); }, 3000));
    qelutest::saveScreenshot(done, QStringLiteral("TformChangePwd-countdown"));

    // "立即登录" asks whether to keep the account, then signs it in.
    m_prompter.answers.push_back(Prompter::Answer::Yes);
    QTest::mouseClick(in<QPushButton>(done, "Button3"), Qt::LeftButton);
    ASSERT_TRUE(mainPanelShown()) << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(m_prompter.texts().contains(QStringLiteral("是否需要保存注册信息？")));
    EXPECT_EQ(m_form->signInFlow().currentUser(), QStringLiteral("new.user_1"));
    // Reads the account file back from the test home, using the same secret store, to see what the
    // client stored. The "Yes" answer shows up as rememberPassword on the latest entry.
    LastLoginFile accounts(m_home.path(), m_secrets);
    const auto contents = accounts.read();
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_EQ(contents.latest->userName, QStringLiteral("new.user_1"));
    EXPECT_TRUE(contents.latest->rememberPassword);
}

// Shares the registration steps between the tests that go on from the success window. It uses its
// own account name, "new.user_2".
class RegistrationSuccessTest : public SessionWindowTest {
protected:
    // Registers "new.user_2" through the registration window; true once the success window
    // counts down.
    bool registerNewUser()
    {
        m_form->registerLabelClick();
        TRegisterForm* form = m_form->registerForm();
        // A plain false is returned instead of an ASSERT, because gtest's fatal assertions can
        // only be used in functions that return void.
        if (!waitFor([&] { return form->isVisible() && form->width() > 200; }, 3000)) {
            return false;
        }
        QTest::keyClicks(in<QLineEdit>(form, "RegisterusernameEdt"), QStringLiteral("new.user_2"));
        QTest::keyClicks(in<QLineEdit>(form, "RegisterpasswordEdt"), QStringLiteral("secret77"));
        QTest::keyClicks(in<QLineEdit>(form, "Pwdconfirmedt"), QStringLiteral("secret77"));
        QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);
        // Success is judged by the success window becoming visible. The 20-second limit leaves
        // room for the round trip to the service.
        return waitFor([&] { return m_form->changePasswordForm()->isVisible(); }, 20000);
    }
};

// Closing the success window must not cancel the pending sign-in: the countdown still ends in the
// keep-the-account question and then in the new account being signed in.
TEST_F(RegistrationSuccessTest, ClosingTheSuccessWindowStillSignsTheNewAccountIn)
{
    startClient();
    ASSERT_TRUE(registerNewUser()) << m_prompter.texts().join('|').toStdString();
    TformChangePwd* done = m_form->changePasswordForm();
    done->close();
    EXPECT_FALSE(done->isVisible());
    // The countdown runs on behind the closed window (ticked here instead of waiting).
    for (int i = 0; i < 10 && !m_prompter.texts().contains(QStringLiteral("是否需要保存注册信息？")); ++i) {
        // At most ten ticks are driven by hand, and the loop stops as soon as the keep-the-account
        // question has been shown, so the test does not wait on the timer.
        done->countdown().tick();
    }
    ASSERT_TRUE(mainPanelShown()) << m_prompter.texts().join('|').toStdString();
    EXPECT_EQ(m_form->signInFlow().currentUser(), QStringLiteral("new.user_2"));
}

// The service dies while the modal keep-the-account question is open. After the question returns,
// the sign-in state must be fully reset instead of staying half-way through.
TEST_F(RegistrationSuccessTest, ConnectionLostWhileAskingToKeepTheAccountGivesThePanelBack)
{
    startClient();
    ASSERT_TRUE(registerNewUser()) << m_prompter.texts().join('|').toStdString();
    // This hook runs while the question is on screen. It kills the service and waits up to 15
    // seconds for the binding to see the disconnect, so the loss has already been handled by the
    // time the answer comes back.
    m_prompter.whileAsking = [&](const ScriptedPrompter::Shown&) {
        m_service->killHard();
        waitFor([&] { return !m_binding->isConnected(); }, 15000);
    };
    QTest::mouseClick(in<QPushButton>(m_form->changePasswordForm(), "Button3"), Qt::LeftButton);
    // The hook is cleared so that later prompts, such as the disconnect notice itself, do not kill
    // the service again.
    m_prompter.whileAsking = nullptr;
    ASSERT_TRUE(loginPanelIdle());
    // Idle stage, zero progress and an empty progress bar together show that the interrupted flow
    // left none of its state behind.
    EXPECT_EQ(m_form->signInFlow().stage(), SignInFlow::Stage::Idle);
    EXPECT_EQ(m_form->signInFlow().progress(), 0);
    EXPECT_EQ(control<QProgressBar>("StateProgressBar")->value(), 0);
    EXPECT_TRUE(m_prompter.texts().contains(QStringLiteral("与服务器的连接已断开")));
}

// Registers "twice1" successfully, then tries the same name again. The second attempt must be
// refused with a message while the registration window stays open and usable.
TEST_F(SessionWindowTest, RegistrationOfATakenNameSaysSoAndKeepsTheWindow)
{
    startClient();
    m_form->registerLabelClick();
    TRegisterForm* form = m_form->registerForm();
    // Clicks reach the window once it has slid out completely.
    ASSERT_TRUE(waitFor([&] { return form->isVisible() && form->width() > 200; }, 3000));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterusernameEdt"), QStringLiteral("twice1"));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterpasswordEdt"), QStringLiteral("secret77"));
    QTest::keyClicks(in<QLineEdit>(form, "Pwdconfirmedt"), QStringLiteral("secret77"));
    QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);
    TformChangePwd* done = m_form->changePasswordForm();
    ASSERT_TRUE(waitFor([&] { return done->isVisible(); }, 20000))
        << m_prompter.texts().join('|').toStdString();
    // Closing the success window also slides the registration window away, and the wait makes sure
    // it has gone before it is opened again.
    done->close();
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 3000));

    m_form->registerLabelClick();
    ASSERT_TRUE(waitFor([&] { return form->isVisible() && form->width() > 200; }, 3000));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterusernameEdt"), QStringLiteral("twice1"));
    QTest::keyClicks(in<QLineEdit>(form, "RegisterpasswordEdt"), QStringLiteral("secret77"));
    in<QLineEdit>(form, "Pwdconfirmedt")->setText(QStringLiteral("secret77"));
    QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);
    // Waits for any prompt, then requires exactly the taken-name message. A second message, or a
    // different one, fails the check.
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("该用户名已经存在，请另选用户名") });
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(in<QPushButton>(form, "Button1")->isEnabled());
    // The flow must have left its registering state, otherwise the next registration or sign-in
    // could be blocked.
    EXPECT_FALSE(m_form->signInFlow().isRegistering());
}

// Changes the demo password through the change dialog, then proves at the service that the old
// password is refused and the new one is accepted.
TEST_F(SessionWindowTest, PasswordChangeTakesEffectAtTheService)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    // This handler opens the same dialog class that registration uses; the title checked below
    // identifies the password-change use.
    m_form->N14Click();
    TformChangePwd* form = m_form->changePasswordForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("修改密码"));
    qelutest::saveScreenshot(form, QStringLiteral("TformChangePwd-change"));

    // A wrong old password is refused in the window.
    QTest::keyClicks(in<QLineEdit>(form, "editOld"), QStringLiteral("wrong"));
    QTest::keyClicks(in<QLineEdit>(form, "editNew"), QStringLiteral("newpass99"));
    QTest::keyClicks(in<QLineEdit>(form, "editConfirm"), QStringLiteral("newpass99"));
    QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);
    // There is no wait before this check, so the wrong old password is refused locally, without a
    // round trip to the service.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("旧密码输入不正确") });
    // The recorded prompts are cleared so the next check sees only messages from the second
    // attempt.
    m_prompter.shown.clear();

    // Only the old-password field is corrected. The new and confirm fields keep the "newpass99"
    // typed above.
    in<QLineEdit>(form, "editOld")->setText(m_service->password());
    QTest::mouseClick(in<QPushButton>(form, "Button1"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("密码修改成功!") });
    EXPECT_FALSE(form->isVisible());
    // The login panel's password box takes the new password, so a later sign-in from the panel
    // would use it.
    EXPECT_EQ(control<QLineEdit>("editLogInPwd")->text(), QStringLiteral("newpass99"));

    // The old password no longer signs in; the new one does.
    m_form->trayLogoutClick();
    m_prompter.shown.clear();
    typeAccount(QStringLiteral("demo"), m_service->password());
    clickLogIn();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 20000));
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("登陆认证失败") });
    typeAccount(QStringLiteral("demo"), QStringLiteral("newpass99"));
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
}

// Sets "do not disturb" from the tray and a status line in the main panel, checks that both reach
// the service as presence, and checks that both come back after signing out and in again.
TEST_F(SessionWindowTest, PresenceAndStatusLineReachTheService)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    // The first presence after sign-in is "online", and this is the starting point for the change
    // below.
    ASSERT_TRUE(waitFor([&] { return presenceOnService().contains(QStringLiteral("show=online")); }, 10000))
        << presenceOnService().toStdString();

    // The tray's "忙碌" (do not disturb).
    auto* dnd = m_form->trayMenu()->findChild<QAction*>(QStringLiteral("DoNotDisturb1"));
    ASSERT_NE(dnd, nullptr);
    dnd->trigger();
    ASSERT_TRUE(waitFor([&] { return presenceOnService().contains(QStringLiteral("show=dnd")); }, 10000))
        << presenceOnService().toStdString();
    EXPECT_EQ(m_form->ownPresence().show(), QStringLiteral("dnd"));

    // The status line, typed and left with Enter.
    auto* motion = control<QLineEdit>("editMotion");
    motion->setFocus();
    motion->selectAll();
    motion->insert(QStringLiteral("开会中")); // typed through an input method
    // Enter is what commits the status line. The text alone, inserted above, is not expected to
    // reach the service.
    QTest::keyClick(motion, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return presenceOnService().contains(QStringLiteral("status=开会中")); }, 10000))
        << presenceOnService().toStdString();

    // Both are kept for the next sign-in.
    m_form->trayLogoutClick();
    ASSERT_TRUE(signInAsDemo());
    // After the new sign-in the service must again hold "dnd", now together with "type=available",
    // so the remembered mode is sent with the fresh session's presence.
    ASSERT_TRUE(waitFor(
        [&] {
            const QString now = presenceOnService();
            return now.contains(QStringLiteral("show=dnd")) && now.contains(QStringLiteral("type=available"));
        },
        10000))
        << presenceOnService().toStdString();
    // The status box on the panel still shows the remembered text after signing in again.
    EXPECT_EQ(motion->text(), QStringLiteral("开会中"));
}

// A second client process signs the same account in. This copy must show the offline notice, and
// clicking the notice must sign it in again.
TEST_F(SessionWindowTest, SecondSignInElsewhereShowsTheOfflineNoticeAndItSignsInAgain)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());

    // Another copy of the program, with its own home, signs the same account in.
    QTemporaryDir otherHome;
    QProcess other;
    // The probe process gets its own home directory and the service's port, so it shares no stored
    // state with this client.
    ASSERT_TRUE(qelutest::prepareQeluProbe(other, otherHome.path(), m_service->port()));
    other.start(
        QStringLiteral(QELU_PROGRAM_PATH), { QStringLiteral("--password-stdin"), QStringLiteral("demo") });
    ASSERT_TRUE(other.waitForStarted(5000));
    other.write(m_service->password().toUtf8() + '\n');
    other.closeWriteChannel();

    TOfflineForm* notice = nullptr;
    // All top-level windows are scanned on every poll, because the notice is a separate window and
    // not a child of the main form.
    ASSERT_TRUE(waitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<TOfflineForm*>(window); found && found->isVisible()) {
                    notice = found;
                }
            }
            return notice != nullptr;
        },
        20000));
    // The probe prints "main-panel-shown" once it is signed in, which confirms that it, and not
    // some other client, took the session.
    other.waitForFinished(20000);
    EXPECT_TRUE(
        QString::fromLocal8Bit(other.readAllStandardOutput()).contains(QStringLiteral("main-panel-shown")));
    QTest::qWait(400);
    qelutest::saveScreenshot(notice, QStringLiteral("TOfflineForm"));
    auto* text = in<QLabel>(notice, "lblInform");
    EXPECT_EQ(text->text(), QStringLiteral("你已在另一个客户端登录，单击此处重新登录"));

    // Clicking the notice signs this copy in again.
    QPointer<TOfflineForm> guard(notice);
    QTest::mouseClick(text, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }, 3000));
    ASSERT_TRUE(mainPanelShown());
    // A shown main panel alone is not enough, so the flow must also reach SignedIn, meaning the
    // fresh sign-in really finished.
    ASSERT_TRUE(waitFor([&] { return m_form->signInFlow().stage() == SignInFlow::Stage::SignedIn; }, 20000));
}

// Every process's command line, as any local user reads it in /proc.
QByteArray allCommandLines()
{
    QByteArray all;
    // Every name under /proc is tried, numeric or not. Entries without a readable cmdline fail to
    // open and are skipped. Arguments in cmdline are separated by NUL bytes, so a password passed
    // as one argument would appear there as an unbroken byte run.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (file.open(QIODevice::ReadOnly)) {
            // A newline is added after each process so that one process's arguments cannot run
            // straight into the next one's.
            all += file.readAll() + '\n';
        }
    }
    return all;
}

// Starts a signed-in probe with the password on stdin and polls every process's command line while
// it runs, so the test fails if the password ever shows up as an argument.
TEST_F(SessionWindowTest, TheProgramTakesThePasswordOnItsInputAndNoCommandLineShowsIt)
{
    QTemporaryDir otherHome;
    QProcess other;
    ASSERT_TRUE(qelutest::prepareQeluProbe(other, otherHome.path(), m_service->port()));
    other.start(
        QStringLiteral(QELU_PROGRAM_PATH), { QStringLiteral("--password-stdin"), QStringLiteral("demo") });
    ASSERT_TRUE(other.waitForStarted(5000));
    const QByteArray password = m_service->password().toUtf8();
    other.write(password + '\n');
    other.closeWriteChannel();
    bool seen = false;
    // Each 50 ms wait is followed by a full scan, and "seen" stays true once it has been set.
    while (!other.waitForFinished(50)) {
        seen = seen || allCommandLines().contains(password);
        // waitForFinished also returns false for a process that has already finished, so without
        // this state check the loop would spin forever after the probe exits.
        if (other.state() == QProcess::NotRunning) {
            break;
        }
    }
    EXPECT_FALSE(seen);
    // The successful sign-in proves the password really arrived on standard input, so an empty
    // scan does not just mean nothing was sent.
    EXPECT_TRUE(
        QString::fromLocal8Bit(other.readAllStandardOutput()).contains(QStringLiteral("main-panel-shown")));
}

// A system message sent through the service's admin command must be shown with its prefix. A
// message from any other sender must show nothing.
TEST_F(SessionWindowTest, SystemMessageFromTheServiceIsShown)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    int exitCode = -1;
    const QString said = m_service->admin({ QStringLiteral("--system-message"), QStringLiteral("今晚维护"),
                                              QStringLiteral("--to"), QStringLiteral("demo") },
        &exitCode);
    // If the admin command fails, its output is printed, so a refused command is told apart from a
    // message that never arrives.
    ASSERT_EQ(exitCode, 0) << said.toStdString();
    ASSERT_TRUE(waitFor([&] { return !m_prompter.texts().isEmpty(); }, 10000));
    // The shown text is the "系统消息：" prefix, then CR LF, then the message text as sent.
    EXPECT_EQ(m_prompter.texts(), QStringList { QStringLiteral("系统消息：\r\n今晚维护") });

    // Only the service itself speaks as the system: a message from anyone else shows nothing.
    m_prompter.shown.clear();
    // The binding's incoming-message callback is called directly to inject a message from an
    // ordinary address. The assertion guards against calling an empty callable.
    ASSERT_TRUE(m_binding->OnIMMessage);
    m_binding->OnIMMessage(QStringLiteral("someone@qelu.local"), QStringLiteral("伪造的系统消息"));
    // Any queued display work is run first, so an empty prompt list really means nothing was
    // shown.
    QApplication::processEvents();
    EXPECT_EQ(m_prompter.texts(), QStringList());
}

// The add-in's side runs on a thread of its own: its calls block while this thread answers.
QList<qint32> handOverFromTheAddIn(const QString& title, const QString& address)
{
    // The add-in side runs on a separate thread because its calls block until the form answers,
    // and the form can only answer while this GUI thread keeps running its event loop inside
    // waitFor.
    auto answers = std::async(std::launch::async, [&] { return HandOffClient::handOver(title, address); });
    // If ten seconds pass without an answer, the get() below still blocks until the hand-off
    // returns.
    waitFor([&] { return answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return answers.get();
}

// Signed out, a hand-off is answered with {0} and nothing is stored. Signed in, it is answered
// with {-1, 1}, and the title and address are kept and announced once. It is still taken after the
// connection is lost and reconnecting is given up.
TEST_F(SessionWindowTest, HandOffIsRefusedSignedOutAndTakenSignedIn)
{
    startClient();
    EXPECT_EQ(handOverFromTheAddIn(QStringLiteral("示例频道"), QStringLiteral("http://127.0.0.1/rss")),
        QList<qint32>({ 0 }));
    EXPECT_TRUE(m_form->handedOverTitle().isEmpty());

    ASSERT_TRUE(signInAsDemo());
    // The spy counts the form's announcement, so the test also checks that a hand-off is announced
    // exactly once.
    QSignalSpy handed(m_form.get(), &TQeLuForm::feedHandedOver);
    EXPECT_EQ(handOverFromTheAddIn(QStringLiteral("示例频道"), QStringLiteral("http://127.0.0.1/rss")),
        QList<qint32>({ -1, 1 }));
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(m_form->handedOverTitle(), QStringLiteral("示例频道"));
    EXPECT_EQ(m_form->handedOverAddress(), QStringLiteral("http://127.0.0.1/rss"));

    // After the connection is lost (and the reconnecting given up) the flag stays: hand-offs
    // are still taken.
    m_service->killHard();
    ASSERT_TRUE(waitFor([&] { return m_form->reconnector().isActive(); }, 20000));
    // Once reconnecting has started, cancelling it takes the form to the idle login panel, and
    // that is the state the next hand-off is tried in.
    m_form->reconnector().cancel();
    ASSERT_TRUE(loginPanelIdle());
    EXPECT_EQ(handOverFromTheAddIn(QStringLiteral("另一个"), QStringLiteral("http://127.0.0.1/b")),
        QList<qint32>({ -1, 1 }));
    EXPECT_EQ(m_form->handedOverTitle(), QStringLiteral("另一个"));
}

// Starts the client with the account name, password, feed title and feed address as arguments. It
// must sign in and then take the feed as if the add-in had handed it over.
TEST_F(SessionWindowTest, CommandLineSignsInAndHandsTheFeedOver)
{
    startClient({ QStringLiteral("demo"), m_service->password(), QStringLiteral("频道"),
        QStringLiteral("http://127.0.0.1/feed") });
    ASSERT_TRUE(mainPanelShown());
    // The hand-off lands a little after the main panel appears, so the test waits for the address
    // instead of checking it straight away.
    ASSERT_TRUE(waitFor([&] { return !m_form->handedOverAddress().isEmpty(); }, 3000));
    EXPECT_EQ(m_form->handedOverTitle(), QStringLiteral("频道"));
    EXPECT_EQ(m_form->handedOverAddress(), QStringLiteral("http://127.0.0.1/feed"));
}

// Turns on automatic sign-in from the settings panel opened on the main panel, and checks that the
// account file records it for both the latest entry and the first record.
TEST_F(SessionWindowTest, ConnectionSettingsFromTheMainPanelChangeTheRememberedOptions)
{
    startClient();
    typeAccount(QStringLiteral("demo"), m_service->password());
    // "Save password" is set so the account is remembered at all, because only then does the
    // account file hold a record whose option can change.
    control<QCheckBox>("cbSavePwd")->setChecked(true);
    clickLogIn();
    ASSERT_TRUE(mainPanelShown());
    m_form->loadsettingClick();
    TProxySettingForm* settings = m_form->proxySettingForm();
    ASSERT_TRUE(waitFor([&] { return settings->isVisible(); }, 3000));
    QTest::qWait(400); // the slide
    // Docked beside the main window, bottoms level.
    EXPECT_EQ(settings->frameGeometry().bottom(), m_form->frameGeometry().bottom());
    qelutest::saveScreenshot(settings, QStringLiteral("TProxySettingForm-docked"));
    in<QCheckBox>(settings, "chkAutoLogin")->setChecked(true);
    // This button saves and closes the panel. The wait for it to hide shows the save has finished
    // before the file is read.
    QTest::mouseClick(in<QPushButton>(settings, "Button1"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !settings->isVisible(); }, 3000));
    LastLoginFile accounts(m_home.path(), m_secrets);
    const auto contents = accounts.read();
    ASSERT_TRUE(contents.latest.has_value());
    EXPECT_TRUE(contents.latest->autoLogin);
    // The option has to change in both places, the latest entry and the first of the stored
    // records.
    EXPECT_TRUE(contents.records.first().autoLogin);
}

} // namespace

namespace {

// When the desktop session ends, the client disconnects at once, the service drops the account's
// presence, and no reconnection is started.
TEST_F(SessionWindowTest, TheDesktopSessionEndingEndsTheServiceSession)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    ASSERT_TRUE(
        waitFor([&] { return presenceOnService().contains(QStringLiteral("type=available")); }, 15000));

    m_form->desktopSessionEnding();
    // This is checked right after the call with no wait, so the disconnect happens synchronously
    // inside the handler.
    EXPECT_FALSE(m_binding->isConnected());
    EXPECT_TRUE(waitFor([&] { return presenceOnService() == QStringLiteral("no presence"); }, 15000))
        << presenceOnService().toStdString();
    EXPECT_FALSE(m_form->reconnector().isActive()) << "a session the desktop ends is not restored";
}

// A desktop logout that is cancelled must sign the account in again. A later close must still end
// the program and the session.
TEST_F(SessionWindowTest, ACancelledLogoutSignsInAgainAndACloseLaterStillEndsTheProgram)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    m_form->desktopSessionEnding();
    ASSERT_FALSE(m_binding->isConnected());

    m_form->desktopSessionContinued();
    // The ending flag must be cleared, otherwise the later close would still act as part of a
    // desktop logout.
    EXPECT_FALSE(m_form->isDesktopSessionEnding());
    ASSERT_TRUE(waitFor(
        [&] {
            return m_form->signInFlow().stage() == SignInFlow::Stage::SignedIn
                && !m_form->reconnector().isActive();
        },
        30000));
    ASSERT_TRUE(
        waitFor([&] { return presenceOnService().contains(QStringLiteral("type=available")); }, 15000));

    // The close takes the program's own way out (the tray's exit), not a bare window close
    // that would leave it running without a window.
    auto* exit = m_form->trayMenu()->findChild<QAction*>(QStringLiteral("trayExit"));
    if (!exit) {
        for (QAction* action : m_form->trayMenu()->actions()) {
            if (action->objectName() == QLatin1String("trayExit")) {
                exit = action;
            }
        }
    }
    ASSERT_NE(exit, nullptr);
    ASSERT_FALSE(m_form->hasTrayIcon()) << "offscreen has no tray: closing is leaving";
    m_form->close();
    // The exit action is disabled after the close, which shows the close went through the
    // program's own exit path.
    EXPECT_FALSE(exit->isEnabled());
    EXPECT_FALSE(m_binding->isConnected());
}

} // namespace
