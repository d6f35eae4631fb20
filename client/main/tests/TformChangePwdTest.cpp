// The password window offscreen: the password change, and the success notice after a
// registration with its countdown, its question and the sign-in it asks for.

#include "main/TformChangePwd.h"
#include "common/ScriptedPrompter.h"
#include "main/RegistrationCountdown.h"

#include "Screenshot.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Members are initialised in declaration order, so form is built before the findChild calls below
// run on it; moving form lower would search an unconstructed widget.
struct PasswordWindow {
    TformChangePwd form;
    QLineEdit* oldEdit = form.findChild<QLineEdit*>(QStringLiteral("editOld"));
    QLineEdit* newEdit = form.findChild<QLineEdit*>(QStringLiteral("editNew"));
    QLineEdit* confirmEdit = form.findChild<QLineEdit*>(QStringLiteral("editConfirm"));
    QPushButton* change = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    QPushButton* cancel = form.findChild<QPushButton*>(QStringLiteral("Button2"));
    QFrame* panel = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    QLabel* welcome = form.findChild<QLabel*>(QStringLiteral("Label4"));
    QLabel* nameLine = form.findChild<QLabel*>(QStringLiteral("Label6"));
    QLabel* passwordLine = form.findChild<QLabel*>(QStringLiteral("Label7"));
    QLabel* countdownLine = form.findChild<QLabel*>(QStringLiteral("Label5"));
    QPushButton* signInNow = form.findChild<QPushButton*>(QStringLiteral("Button3"));

    bool complete() const
    {
        return oldEdit && newEdit && confirmEdit && change && cancel && panel && welcome && nameLine
            && passwordLine && countdownLine && signInNow;
    }

    void fill(const QString& oldPassword, const QString& newPassword, const QString& confirmation)
    {
        oldEdit->setText(oldPassword);
        newEdit->setText(newPassword);
        confirmEdit->setText(confirmation);
    }
};

// The expected countdown text; line(10) is the text shown before the first tick.
QString line(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" 秒钟后将自动为您登录");
}

TEST(TformChangePwdTest, ControlsAndTexts)
{
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    EXPECT_EQ(window.form.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(window.change->text(), QStringLiteral("修改"));
    EXPECT_EQ(window.cancel->text(), QStringLiteral("取消"));
    for (QLineEdit* edit : { window.oldEdit, window.newEdit, window.confirmEdit }) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << edit->objectName().toStdString();
    }
    EXPECT_EQ(window.welcome->text(), QStringLiteral("注册成功！欢迎你使用Qelu"));
    EXPECT_EQ(window.countdownLine->text(), line(10));
    EXPECT_EQ(window.signInNow->text(), QStringLiteral("立即登录"));
    EXPECT_FALSE(window.form.isVisible());
    // isHidden reads the panel's own hidden flag, which matters here because isVisible is false
    // for every child while the form itself is hidden.
    EXPECT_TRUE(window.panel->isHidden());
}

TEST(TformChangePwdTest, ChangePasswordRefusalsThenSuccess)
{
    ScriptedPrompter prompter;
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    QSignalSpy requested(&window.form, &TformChangePwd::changeRequested);
    QSignalSpy accepted(&window.form, &TformChangePwd::newPasswordAccepted);

    window.fill(QStringLiteral("stale"), QStringLiteral("stale"), QStringLiteral("stale"));
    // Clears whatever the edits held; the argument is the current password the old entry is
    // compared with.
    window.form.showChangePassword(QStringLiteral("oldpass1"));
    EXPECT_TRUE(window.form.isVisible());
    EXPECT_EQ(window.form.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_FALSE(window.panel->isVisible());
    EXPECT_TRUE(window.oldEdit->text().isEmpty());
    EXPECT_TRUE(window.newEdit->text().isEmpty());
    EXPECT_TRUE(window.confirmEdit->text().isEmpty());
    EXPECT_TRUE(window.change->isEnabled());

    window.fill(QStringLiteral("oldpass2"), QStringLiteral("newpass1"), QStringLiteral("newpass1"));
    // "oldpass2" differs from "oldpass1": the old edit is emptied and focused, and the button
    // stays enabled.
    QTest::mouseClick(window.change, Qt::LeftButton);
    EXPECT_EQ(prompter.texts().value(0), QStringLiteral("旧密码输入不正确"));
    EXPECT_TRUE(window.oldEdit->text().isEmpty());
    EXPECT_EQ(window.form.focusWidget(), window.oldEdit);
    EXPECT_TRUE(window.change->isEnabled());

    // Seventeen characters are over the 6 to 16 range; only the new edit is emptied and the
    // confirmation keeps its text.
    window.fill(
        QStringLiteral("oldpass1"), QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefghijklmnopq"));
    QTest::mouseClick(window.change, Qt::LeftButton);
    EXPECT_EQ(prompter.texts().value(1), QStringLiteral("密码应该在6-16位之间"));
    EXPECT_TRUE(window.newEdit->text().isEmpty());
    EXPECT_EQ(window.confirmEdit->text(), QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(window.form.focusWidget(), window.newEdit);

    // A mismatch empties both the new and the confirmation edits and focuses the new one.
    window.fill(QStringLiteral("oldpass1"), QStringLiteral("newpass1"), QStringLiteral("newpass2"));
    QTest::mouseClick(window.change, Qt::LeftButton);
    EXPECT_EQ(prompter.texts().value(2), QStringLiteral("新密码两处填写不一致"));
    EXPECT_TRUE(window.newEdit->text().isEmpty());
    EXPECT_TRUE(window.confirmEdit->text().isEmpty());
    EXPECT_EQ(window.form.focusWidget(), window.newEdit);
    // None of the three refusals sent a request.
    EXPECT_EQ(requested.size(), 0);

    // Sixteen characters are accepted, so the upper bound of 16 is inclusive.
    window.fill(
        QStringLiteral("oldpass1"), QStringLiteral("abcdefghijklmnop"), QStringLiteral("abcdefghijklmnop"));
    EXPECT_FALSE(qelutest::saveScreenshot(&window.form, QStringLiteral("TformChangePwd")).isEmpty());
    QTest::mouseClick(window.change, Qt::LeftButton);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), QStringLiteral("abcdefghijklmnop"));
    // The button stays disabled until the answer arrives or Cancel is pressed.
    EXPECT_FALSE(window.change->isEnabled());
    // Still the three refusal messages: a valid request shows nothing.
    EXPECT_EQ(prompter.shown.size(), 3);

    // The service's answer.
    window.form.passwordChanged();
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.at(0).at(0).toString(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(prompter.texts().value(3), QStringLiteral("密码修改成功!"));
    EXPECT_FALSE(window.form.isVisible());

    // The next change starts from the changed password.
    window.form.showChangePassword(QStringLiteral("abcdefghijklmnop"));
    window.fill(QStringLiteral("abcdefghijklmnop"), QStringLiteral("third-one"), QStringLiteral("third-one"));
    QTest::mouseClick(window.change, Qt::LeftButton);
    EXPECT_EQ(requested.size(), 2);
}

TEST(TformChangePwdTest, CancelEnablesTheButtonAndCloses)
{
    ScriptedPrompter prompter;
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    window.form.showChangePassword(QStringLiteral("oldpass1"));
    window.fill(QStringLiteral("oldpass1"), QStringLiteral("newpass1"), QStringLiteral("newpass1"));
    QTest::mouseClick(window.change, Qt::LeftButton);
    // The request leaves the button disabled; Cancel is what re-enables it.
    ASSERT_FALSE(window.change->isEnabled());

    QTest::mouseClick(window.cancel, Qt::LeftButton);
    EXPECT_TRUE(window.change->isEnabled());
    EXPECT_FALSE(window.form.isVisible());
}

// The answer queued for the save question, and the flag signInRequested must then carry.
struct AnswerRow {
    const char* name;
    Prompter::Answer answer;
    bool saveAccount;
};

class TformChangePwdCountdown : public testing::TestWithParam<AnswerRow> { };

TEST_P(TformChangePwdCountdown, CountsNineToOneThenAsksAndSignsIn)
{
    ScriptedPrompter prompter;
    // Queued before the question is asked, so the question gets this answer.
    prompter.answers.push_back(GetParam().answer);
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    QSignalSpy signIn(&window.form, &TformChangePwd::signInRequested);

    window.form.showRegistered();
    EXPECT_TRUE(window.form.isVisible());
    EXPECT_EQ(window.form.windowTitle(), QStringLiteral("Qelu注册"));
    EXPECT_TRUE(window.panel->isVisible());
    // The panel covers the whole window, hiding the password edits behind it.
    EXPECT_EQ(window.panel->geometry(), window.form.rect());
    EXPECT_FALSE(window.nameLine->isVisible());
    EXPECT_FALSE(window.passwordLine->isVisible());
    EXPECT_EQ(window.welcome->y(), 40);
    // Without the name and password lines the welcome sits at 40 and the countdown at 80; the
    // auto-registered view uses 20 and 105.
    EXPECT_EQ(window.countdownLine->y(), 80);
    EXPECT_EQ(window.countdownLine->text(), line(10));
    // Only one row saves the screenshot, so two rows never write the same file name.
    if (GetParam().saveAccount) {
        EXPECT_FALSE(
            qelutest::saveScreenshot(&window.form, QStringLiteral("TformChangePwd-registered")).isEmpty());
    }

    for (int expected = 9; expected >= 1; --expected) {
        // tick is called directly instead of waiting on the timer; each tick lowers the number by
        // one, from 10 down to 1.
        window.form.countdown().tick();
        EXPECT_EQ(window.countdownLine->text(), line(expected));
    }
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(signIn.size(), 0);

    // The tenth tick reaches zero: instead of a text it asks the question and emits the sign-in
    // once.
    window.form.countdown().tick();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.at(0).kind, ScriptedPrompter::Kind::Question);
    EXPECT_EQ(prompter.shown.at(0).caption, QStringLiteral("Qelu注册"));
    EXPECT_EQ(prompter.shown.at(0).text, QStringLiteral("是否需要保存注册信息？"));
    ASSERT_EQ(signIn.size(), 1);
    // Yes gives true and No gives false.
    EXPECT_EQ(signIn.at(0).at(0).toBool(), GetParam().saveAccount);
    EXPECT_FALSE(window.form.isVisible());
    EXPECT_TRUE(window.panel->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Answers, TformChangePwdCountdown,
    testing::Values(
        AnswerRow { "Yes", Prompter::Answer::Yes, true }, AnswerRow { "No", Prompter::Answer::No, false }),
    [](const testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.name); });

TEST(TformChangePwdTest, SignInNowAsksAtOnceAndOnlyOnce)
{
    ScriptedPrompter prompter;
    prompter.answers.push_back(Prompter::Answer::Yes);
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    QSignalSpy signIn(&window.form, &TformChangePwd::signInRequested);
    window.form.showRegistered();
    // Two ticks leave the countdown at 8 when the button is clicked.
    window.form.countdown().tick();
    window.form.countdown().tick();

    QTest::mouseClick(window.signInNow, Qt::LeftButton);
    // The click asks the question at once, without waiting for the count to reach zero.
    EXPECT_EQ(prompter.texts(), QStringList { QStringLiteral("是否需要保存注册信息？") });
    ASSERT_EQ(signIn.size(), 1);
    EXPECT_TRUE(signIn.at(0).at(0).toBool());
    EXPECT_FALSE(window.form.isVisible());

    for (int i = 0; i < 10; ++i) {
        // Ten more ticks would reach zero again, yet nothing more is asked or emitted.
        window.form.countdown().tick();
    }
    EXPECT_EQ(signIn.size(), 1);
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST(TformChangePwdTest, AutoRegisteredShowsNameAndPassword)
{
    ScriptedPrompter prompter;
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    window.form.showAutoRegistered(QStringLiteral("qelu80231"), QStringLiteral("k3x9p2"));
    EXPECT_EQ(window.form.windowTitle(), QStringLiteral("Qelu注册"));
    EXPECT_TRUE(window.panel->isVisible());
    EXPECT_TRUE(window.nameLine->isVisible());
    EXPECT_TRUE(window.passwordLine->isVisible());
    EXPECT_EQ(window.nameLine->text(), QStringLiteral("您的用户名：qelu80231"));
    EXPECT_EQ(window.passwordLine->text(), QStringLiteral("您的密码：k3x9p2"));
    EXPECT_EQ(window.welcome->y(), 20);
    EXPECT_EQ(window.countdownLine->y(), 105);
    EXPECT_TRUE(window.form.countdown().isActive());
    // The result is not checked here; only the registered and change views require a saved file.
    qelutest::saveScreenshot(&window.form, QStringLiteral("TformChangePwd-autoregistered"));
}

TEST(TformChangePwdTest, ClosingHidesThePanelAndTheCountdownStillSignsIn)
{
    ScriptedPrompter prompter;
    prompter.answers.push_back(Prompter::Answer::No);
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    QSignalSpy signIn(&window.form, &TformChangePwd::signInRequested);
    window.form.showRegistered();
    window.form.close();
    // Closing hides the panel but leaves the countdown running.
    EXPECT_TRUE(window.panel->isHidden());
    EXPECT_TRUE(window.form.countdown().isActive());
    for (int i = 0; i < 10; ++i) {
        window.form.countdown().tick();
    }
    // The countdown signs in even though the window was closed, and asks the question once.
    EXPECT_EQ(signIn.size(), 1);
    EXPECT_EQ(prompter.texts(), QStringList { QStringLiteral("是否需要保存注册信息？") });

    // The menu's password change after that shows the edits again.
    window.form.showChangePassword(QStringLiteral("oldpass1"));
    EXPECT_EQ(window.form.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_FALSE(window.panel->isVisible());
}

// The window's own one-second timer drives the countdown (no test waits ten seconds).
TEST(TformChangePwdTest, TheTimerTicks)
{
    ScriptedPrompter prompter;
    PasswordWindow window;
    ASSERT_TRUE(window.complete());
    QSignalSpy texts(&window.form.countdown(), &RegistrationCountdown::textChanged);
    window.form.showRegistered();
    // Drops any emission made while showing, so the wait below sees the timer's own first tick.
    texts.clear();
    // Waits up to 5000 ms for the first one-second tick.
    ASSERT_TRUE(texts.wait(5000));
    EXPECT_EQ(window.countdownLine->text(), line(9));
}

} // namespace
