// The add-feed window of libFeedAddIn.so, called through its C entry point, against the
// real client (this process's main window, or the Qelu program it starts) and a real
// qelu-service.
#include "AddInTestSupport.h"
#include "FeedAddIn.h"
#include "feeds/FeedController.h"
#include "feeds/TformAddChannel.h"

#include <QLabel>
#include <QProcess>

#include <csignal>

namespace {

using namespace addintest;
using qelutest::saveScreenshot;
using qelutest::waitFor;

// The wait line's text while the address is checked; the check tests wait until lblWait shows
// anything else.
const QString Checking = QStringLiteral("验证地址合法性，请稍候.....");

class AddInWindowTest : public AddInFixture {
protected:
    void TearDown() override
    {
        // The window survives each test, so it is closed here to leave the next test a hidden one.
        if (QWidget* form = addInForm()) {
            form->close();
        }
        // A client the add-in started runs in a session of its own and does not end with this
        // process, so it is killed here.
        if (m_started > 0) {
            ::kill(m_started, SIGKILL);
        }
        AddInFixture::TearDown();
    }

    static QWidget* addInForm()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Matched by the object name TForm1 gives itself.
            if (widget->objectName() == QLatin1String("TForm1")) {
                return widget;
            }
        }
        return nullptr;
    }

    template <typename T> T* addInControl(const char* name)
    {
        QWidget* form = addInForm();
        T* found = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        // A missing control fails the test with its name and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QWidget* showAddRssForm(const QString& title, const QString& address)
    {
        // The entry point takes UTF-8 C strings; the test expects 0 back and then looks up the
        // window it shows.
        EXPECT_EQ(ShowAddRssForm(title.toUtf8().constData(), address.toUtf8().constData()), 0);
        return addInForm();
    }

    // Once the login panel shows, with its boxes emptied of what an earlier test typed
    // (the window lives as long as the library).
    bool loginPanelShown()
    {
        if (!waitFor([&] { return addInControl<QWidget>("pnlLogin")->isVisible(); }, 20000)) {
            return false;
        }
        // The window clears the password box on every ShowAddRssForm, so an empty box here checks
        // that; the user name box is not cleared by the window and is emptied by hand.
        EXPECT_TRUE(addInControl<QLineEdit>("editLogInPwd")->text().isEmpty());
        addInControl<QLineEdit>("editLoginUser")->clear();
        return true;
    }

    bool formClosed(int timeoutMs = 30000)
    {
        // The window hides itself once the feed is handed over; closing only hides it, so
        // visibility is what is checked.
        return waitFor([&] { return !addInForm()->isVisible(); }, timeoutMs);
    }

    pid_t m_started = -1;
};

TEST_F(AddInWindowTest, SignedInTheCheckedFeedOpensTheAddChannelWindowFilledIn)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    QWidget* form = showAddRssForm(QStringLiteral("网页的标题"), feedUrl());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("添加资讯"));
    // Equal to ClientSize in TForm1.
    EXPECT_EQ(form->size(), QSize(201, 199));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(addInControl<QLabel>("lblWait")->text(), Checking);
    saveScreenshot(form, QStringLiteral("TForm1-checking"));

    ASSERT_TRUE(formClosed());
    // The feed's own title goes over, not the page's.
    EXPECT_EQ(m_form->handedOverTitle(), QString::fromUtf8(FeedTitle));
    EXPECT_EQ(m_form->handedOverAddress(), feedUrl());
    feeds::TformAddChannel* dialog = m_form->feedController()->addChannelWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editChannelName"))->text(),
        QString::fromUtf8(FeedTitle));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("editChannelURL"))->text(), feedUrl());
    // The check's download is the only request for the feed; the hand-off reuses its title.
    EXPECT_EQ(m_web.hits("/feed"), 1);
}

TEST_F(AddInWindowTest, SignedOutTheLoginPanelSignsTheClientInAndThenHandsTheFeedOver)
{
    startClient();
    QWidget* form = showAddRssForm(QStringLiteral("网页"), feedUrl());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(loginPanelShown());
    // Signed out, the login panel replaces the wait line and nothing is handed over yet.
    EXPECT_FALSE(addInControl<QLabel>("lblWait")->isVisible());
    EXPECT_TRUE(m_form->handedOverTitle().isEmpty());
    saveScreenshot(form, QStringLiteral("TForm1-login"));

    auto* user = addInControl<QLineEdit>("editLoginUser");
    auto* password = addInControl<QLineEdit>("editLogInPwd");
    auto* message = addInControl<QLabel>("Label1");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // An empty form gets the empty-user message; Enter in the user box then signs in like the
    // button and gets the missing-password message.
    QTest::mouseClick(addInControl<QPushButton>("btnLogIn"), Qt::LeftButton);
    EXPECT_EQ(message->text(), QStringLiteral("用户名不能为空!"));
    QTest::keyClicks(user, QStringLiteral("demo"));
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_EQ(message->text(), QStringLiteral("请输入密码!"));
    saveScreenshot(form, QStringLiteral("TForm1-login-message"));

    QTest::keyClicks(password, m_service->password());
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(formClosed());
    ASSERT_TRUE(mainPanelShown());
    // The hand-off follows the sign-in, so the address can arrive after the window has closed.
    ASSERT_TRUE(waitFor([&] { return !m_form->handedOverAddress().isEmpty(); }, 10000));
    EXPECT_EQ(m_form->handedOverTitle(), QString::fromUtf8(FeedTitle));
    EXPECT_EQ(m_form->handedOverAddress(), feedUrl());
}

TEST_F(AddInWindowTest, TheCommandShowsTheSameWindowAndEndsOnceTheFeedIsHandedOver)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    QProcess command;
    // With TITLE and URL the command shows the window in its own process and is expected to exit 0
    // once the feed is handed over.
    command.start(QStringLiteral(QELU_ADDFEED_PATH), { QStringLiteral("网页"), feedUrl() });
    ASSERT_TRUE(command.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return command.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(command.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(command.exitCode(), 0);
    EXPECT_EQ(m_form->handedOverTitle(), QString::fromUtf8(FeedTitle));
    EXPECT_EQ(m_form->handedOverAddress(), feedUrl());

    // One argument is neither mode, so usage() prints to standard error and the exit code is 2.
    command.start(QStringLiteral(QELU_ADDFEED_PATH), { QStringLiteral("only-a-title") });
    ASSERT_TRUE(command.waitForFinished(10000));
    EXPECT_EQ(command.exitCode(), 2);
    EXPECT_TRUE(command.readAllStandardError().contains("usage"));
}

// The started client's process id, found by its command line, which must be exactly the
// add-in's, without the password.
pid_t startedClient(const QStringList& expected)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (file.open(QIODevice::ReadOnly)) {
            // cmdline separates words with NUL bytes and ends with one, so splitting leaves an
            // empty last word that is dropped before comparing.
            QStringList words = QString::fromUtf8(file.readAll()).split(QLatin1Char('\0'));
            if (!words.isEmpty() && words.last().isEmpty()) {
                words.removeLast();
            }
            if (words == expected) {
                return pid.toInt();
            }
        }
    }
    // -1 while no process has exactly these words; the caller keeps polling.
    return -1;
}

TEST_F(AddInWindowTest, NotRunningTheClientIsStartedWithThePasswordOnItsInputOnly)
{
    // With no client running, the add-in reads Qelu.ini and starts the program named by ExePath.
    ASSERT_TRUE(writeSettings(QStringLiteral(QELU_PROGRAM_PATH)));
    QWidget* form = showAddRssForm(QStringLiteral("网页"), feedUrl());
    ASSERT_TRUE(loginPanelShown());
    QTest::keyClicks(addInControl<QLineEdit>("editLoginUser"), QStringLiteral("demo"));
    QTest::keyClicks(addInControl<QLineEdit>("editLogInPwd"), m_service->password());
    QTest::mouseClick(addInControl<QPushButton>("btnLogIn"), Qt::LeftButton);

    // The program, --password-stdin, the user name, the feed's title and the address, with no
    // password among them.
    const QStringList expected { QStringLiteral(QELU_PROGRAM_PATH), QStringLiteral("--password-stdin"),
        QStringLiteral("demo"), QString::fromUtf8(FeedTitle), feedUrl() };
    const QByteArray secret = m_service->password().toUtf8();
    bool seen = false;
    const bool signedIn = waitFor(
        [&] {
            // Every poll scans all command lines, so a password that showed even for one poll is
            // caught.
            seen = seen || allCommandLines().contains(secret);
            if (m_started <= 0) {
                m_started = startedClient(expected);
            }
            // Passes once the started process is found and the service's presence answer for demo
            // contains show=.
            return m_started > 0
                && m_service->admin({ QStringLiteral("--presence-of"), QStringLiteral("demo") })
                       .contains(QStringLiteral("show="));
        },
        60000);
    EXPECT_GT(m_started, 0) << "no process with the add-in's command line";
    EXPECT_TRUE(signedIn) << m_service->output().toStdString();
    EXPECT_FALSE(seen);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AddInWindowTest, AClientThatCannotBeStartedIsSaidAndTheWindowStays)
{
    // ExePath names a file that does not exist, so the start fails and the panel's message reports
    // it.
    ASSERT_TRUE(writeSettings(m_home.filePath(QStringLiteral("no-such-program"))));
    QWidget* form = showAddRssForm(QStringLiteral("网页"), feedUrl());
    ASSERT_TRUE(loginPanelShown());
    QTest::keyClicks(addInControl<QLineEdit>("editLoginUser"), QStringLiteral("demo"));
    QTest::keyClicks(addInControl<QLineEdit>("editLogInPwd"), QStringLiteral("secret"));
    QTest::mouseClick(addInControl<QPushButton>("btnLogIn"), Qt::LeftButton);
    auto* message = addInControl<QLabel>("Label1");
    ASSERT_TRUE(waitFor([&] { return !message->text().isEmpty(); }, 10000));
    EXPECT_EQ(message->text(), QStringLiteral("启动Qelu客户端失败"));
    // A failed start keeps the window shown with the panel's message.
    EXPECT_TRUE(form->isVisible());
    saveScreenshot(form, QStringLiteral("TForm1-start-failed"));
}

// One row of the parameterised check: a name for the test and screenshot, how to get the address
// from the fixture, and the text expected on the wait line.
struct CheckCase {
    const char* name;
    QString (*address)(const AddInFixture&);
    const char* text;
};

// Lets gtest print a row by its name.
void PrintTo(const CheckCase& row, std::ostream* out)
{
    *out << row.name;
}

class AddInCheckTest : public AddInWindowTest, public testing::WithParamInterface<CheckCase> { };

TEST_P(AddInCheckTest, AnAddressThatGivesNoFeedIsSaidOnTheWaitLine)
{
    startClient();
    ASSERT_TRUE(signInAsDemo());
    QWidget* form = showAddRssForm(QStringLiteral("网页"), GetParam().address(*this));
    auto* wait = addInControl<QLabel>("lblWait");
    // A stalling server is given up after 10 s of silence.
    ASSERT_TRUE(waitFor([&] { return wait->text() != Checking; }, 40000));
    // Each address ends on its own wait-line text while the window stays shown and nothing is
    // handed over.
    EXPECT_EQ(wait->text(), QString::fromUtf8(GetParam().text));
    EXPECT_TRUE(wait->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(m_form->handedOverTitle().isEmpty());
    saveScreenshot(form, QStringLiteral("TForm1-") + QString::fromLatin1(GetParam().name));
}

// The last argument names each instance after its row, for example
// Addresses/AddInCheckTest.AnAddressThatGivesNoFeedIsSaidOnTheWaitLine/Stalling.
INSTANTIATE_TEST_SUITE_P(Addresses, AddInCheckTest,
    testing::Values(
        CheckCase { "NotAFeed", [](const AddInFixture& f) { return f.pageUrl(); }, "不是合法的资讯地址" },
        CheckCase { "Stalling", [](const AddInFixture& f) { return f.stallUrl(); }, "读取超时" },
        CheckCase { "Unreachable", [](const AddInFixture&) { return AddInFixture::unreachableUrl(); },
            "无法连接该地址" }),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

} // namespace
