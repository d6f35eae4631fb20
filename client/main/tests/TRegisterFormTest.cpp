// The registration window offscreen: its controls, the checks on entering the edits and on
// "下一步", and what the main window's answers do to it.

#include "main/TRegisterForm.h"
#include "common/InputChecks.h"
#include "common/LinkLabel.h"
#include "common/ScriptedPrompter.h"

#include "Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Owns the form by value and finds its children by objectName; a name not found leaves its pointer
// null, which complete() reports so each test can ASSERT before using any of them.
struct RegisterWindow {
    TRegisterForm form;
    QLineEdit* userName = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* confirmation = nullptr;
    QPushButton* next = nullptr;
    QLabel* busy = nullptr;
    LinkLabel* close = nullptr;

    RegisterWindow()
    {
        // These object names are part of the form's contract: renaming a widget in the form breaks
        // the lookup.
        userName = form.findChild<QLineEdit*>(QStringLiteral("RegisterusernameEdt"));
        password = form.findChild<QLineEdit*>(QStringLiteral("RegisterpasswordEdt"));
        confirmation = form.findChild<QLineEdit*>(QStringLiteral("Pwdconfirmedt"));
        next = form.findChild<QPushButton*>(QStringLiteral("Button1"));
        busy = form.findChild<QLabel*>(QStringLiteral("Label3"));
        close = form.findChild<LinkLabel*>(QStringLiteral("imgClose"));
    }

    bool complete() const { return userName && password && confirmation && next && busy && close; }

    // Focus moves send their events only inside the active window.
    bool showActive()
    {
        // prepare runs before show; it empties the name and password edits but leaves the
        // confirmation, as the end of the submit test shows.
        form.prepare();
        form.show();
        form.activateWindow();
        // Returns false if the window does not become active in time, and the tests ASSERT on it.
        return QTest::qWaitForWindowActive(&form);
    }

    // setText does not move the focus, so filling the edits runs none of the focus checks.
    void fill(const QString& name, const QString& pass, const QString& confirm)
    {
        userName->setText(name);
        password->setText(pass);
        confirmation->setText(confirm);
    }
};

// Lets the queued focus checks run.
void settle()
{
    QCoreApplication::processEvents();
    // A second pass delivers what the handlers of the first pass posted.
    QCoreApplication::processEvents();
}

TEST(TRegisterFormTest, ControlsTextsAndLook)
{
    RegisterWindow window;
    ASSERT_TRUE(window.complete());
    TRegisterForm& form = window.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Qelu注册"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.next->text(), QStringLiteral("下一步"));
    EXPECT_EQ(window.busy->text(), QStringLiteral("正在注册，请稍候－－"));
    EXPECT_EQ(window.busy->palette().color(QPalette::WindowText), QColor(Qt::red));
    for (QLineEdit* edit : { window.userName, window.password, window.confirmation }) {
        // The streamed object name shows up in the failure message, telling which edit has the
        // wrong limit.
        EXPECT_EQ(edit->maxLength(), TRegisterForm::MaxInputLength) << edit->objectName().toStdString();
    }
    EXPECT_EQ(window.userName->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(window.password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window.confirmation->echoMode(), QLineEdit::Password);
    bool instructionFound = false;
    // The instruction label has no looked-up name, so every QLabel is scanned for the text's
    // prefix.
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        instructionFound
            = instructionFound || label->text().startsWith(QStringLiteral("【请设定您的用户名和密码"));
    }
    EXPECT_TRUE(instructionFound);

    ASSERT_TRUE(window.showActive());
    EXPECT_FALSE(window.busy->isVisible());
    EXPECT_TRUE(window.next->isEnabled());
    window.fill(QStringLiteral("alice01"), QStringLiteral("secret1"), QStringLiteral("secret1"));
    EXPECT_FALSE(qelutest::saveScreenshot(&form, QStringLiteral("TRegisterForm")).isEmpty());

    // The dock slides it from a strip of one pixel.
    form.resize(1, 1);
    // QWidget::resize clamps to the minimum size, so getting 1x1 back shows the form sets no
    // larger minimum.
    EXPECT_EQ(form.size(), QSize(1, 1));
}

TEST(TRegisterFormTest, SubmitEmitsTrimmedCredentialsAndWaitsForTheAnswer)
{
    // Made before the window so every message the form shows goes to it, where shown and texts()
    // can read it.
    ScriptedPrompter prompter;
    RegisterWindow window;
    ASSERT_TRUE(window.complete());
    ASSERT_TRUE(window.showActive());
    QSignalSpy submitted(&window.form, &TRegisterForm::submitted);

    // Spaces around the entries are trimmed: "  alice01 " is sent as "alice01" and " secret1 " as
    // "secret1", which then equals the confirmation, so the check passes.
    window.fill(QStringLiteral("  alice01 "), QStringLiteral(" secret1 "), QStringLiteral("secret1"));
    QTest::mouseClick(window.next, Qt::LeftButton);
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("alice01"));
    EXPECT_EQ(submitted.at(0).at(1).toString(), QStringLiteral("secret1"));
    // The password edit itself is rewritten with the trimmed text, not only the emitted value.
    EXPECT_EQ(window.password->text(), QStringLiteral("secret1"));
    EXPECT_FALSE(window.next->isEnabled());
    EXPECT_TRUE(window.busy->isVisible());
    // While the answer is pending the button is disabled, the busy label is shown, and no message
    // has been shown.
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Refused by the service: the user may try another name.
    window.form.registrationFailed();
    EXPECT_TRUE(window.next->isEnabled());
    EXPECT_FALSE(window.busy->isVisible());

    // Only the name changes; the password edit already holds the trimmed value from the first
    // submit.
    window.userName->setText(QStringLiteral("alice02"));
    QTest::mouseClick(window.next, Qt::LeftButton);
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_EQ(submitted.at(1).at(0).toString(), QStringLiteral("alice02"));
    window.form.registrationSucceeded();
    EXPECT_TRUE(window.next->isEnabled());
    EXPECT_FALSE(window.busy->isVisible());

    // The next showing starts over, except for the confirmation.
    window.form.prepare();
    EXPECT_TRUE(window.userName->text().isEmpty());
    EXPECT_TRUE(window.password->text().isEmpty());
    // The confirmation survives prepare, so a later showing with a new password would start out
    // mismatched.
    EXPECT_EQ(window.confirmation->text(), QStringLiteral("secret1"));
}

// One refused submit: the inputs, the objectName of the edit that must end up focused, the single
// expected message, and the name and password edit texts afterwards; name becomes the suffix of
// the instantiated test's name.
struct RefusalRow {
    const char* name;
    const char16_t* userName;
    const char16_t* password;
    const char16_t* confirmation;
    const char* focus;
    const char16_t* message;
    const char16_t* userNameAfter;
    const char16_t* passwordAfter;
};

class TRegisterFormRefusal : public testing::TestWithParam<RefusalRow> { };

TEST_P(TRegisterFormRefusal, ShowsTheMessageAndFocusesTheEdit)
{
    const RefusalRow& row = GetParam();
    ScriptedPrompter prompter;
    RegisterWindow window;
    ASSERT_TRUE(window.complete());
    ASSERT_TRUE(window.showActive());
    QSignalSpy submitted(&window.form, &TRegisterForm::submitted);

    window.fill(QString::fromUtf16(row.userName), QString::fromUtf16(row.password),
        QString::fromUtf16(row.confirmation));
    QTest::mouseClick(window.next, Qt::LeftButton);
    settle();
    EXPECT_EQ(submitted.size(), 0);
    // Exactly one message, so one refusal shows neither a second check's message nor the same
    // message twice.
    EXPECT_EQ(prompter.texts(), QStringList { QString::fromUtf16(row.message) });
    ASSERT_NE(window.form.focusWidget(), nullptr);
    EXPECT_EQ(window.form.focusWidget()->objectName(), QLatin1String(row.focus));
    EXPECT_EQ(window.userName->text(), QString::fromUtf16(row.userNameAfter));
    EXPECT_EQ(window.password->text(), QString::fromUtf16(row.passwordAfter));
    // A refused submit never reaches the waiting state, so the button stays enabled and the busy
    // label hidden.
    EXPECT_TRUE(window.next->isEnabled());
    EXPECT_FALSE(window.busy->isVisible());
}

// The rows: an eight-digit name is emptied and refocused; a five-character password is refused for
// being under six; the password "secret密码" keeps only "secret"; a confirmation of "secret2"
// against "secret1" focuses the confirmation edit.
INSTANTIATE_TEST_SUITE_P(Rows, TRegisterFormRefusal,
    testing::Values(RefusalRow { "EightDigitName", u"12345678", u"secret1", u"secret1", "RegisterusernameEdt",
                        InputChecks::kAllDigitsUserName, u"", u"secret1" },
        RefusalRow { "FiveCharacterPassword", u"alice01", u"abcde", u"abcde", "RegisterpasswordEdt",
            u"密码长度不能小于6", u"alice01", u"abcde" },
        RefusalRow { "ChinesePasswordCut", u"alice01", u"secret密码", u"secret密码", "RegisterpasswordEdt",
            InputChecks::kNoChinese, u"alice01", u"secret" },
        RefusalRow { "ConfirmationDiffers", u"alice01", u"secret1", u"secret2", "Pwdconfirmedt",
            u"两次输入的密码不一致", u"alice01", u"secret1" }),
    [](const testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST(TRegisterFormTest, EnteringTheEditsChecksWhatCameBefore)
{
    ScriptedPrompter prompter;
    RegisterWindow window;
    ASSERT_TRUE(window.complete());
    ASSERT_TRUE(window.showActive());

    // Tab from a short user name into the password: back to the user name.
    window.userName->setFocus(Qt::OtherFocusReason);
    window.userName->setText(QStringLiteral("alice"));
    // Tab moves the focus to the password edit, and entering it checks the name: "alice" has five
    // characters, under the six required, so the focus goes back.
    QTest::keyClick(window.userName, Qt::Key_Tab);
    settle();
    EXPECT_EQ(prompter.texts(), QStringList { QStringLiteral("用户名长度不能小于6") });
    EXPECT_EQ(window.form.focusWidget(), window.userName);

    // A good name lets the password take the focus; a short password sends the user back
    // to it from the confirmation.
    prompter.shown.clear();
    window.userName->setText(QStringLiteral("alice01"));
    QTest::keyClick(window.userName, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(window.form.focusWidget(), window.password);
    window.password->setText(QStringLiteral("abc"));
    // Entering the confirmation edit checks the password: "abc" is too short, so the focus returns
    // to the password edit.
    QTest::mouseClick(window.confirmation, Qt::LeftButton);
    settle();
    EXPECT_EQ(prompter.texts(), QStringList { QStringLiteral("密码长度不能小于6") });
    EXPECT_EQ(window.form.focusWidget(), window.password);

    // An all-digits name is emptied when the password edit is clicked.
    prompter.shown.clear();
    // The focus is put on the name edit first, so the click is a real move into the password edit
    // and the name check runs.
    window.userName->setText(QStringLiteral("12345678"));
    window.userName->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(window.password, Qt::LeftButton);
    settle();
    EXPECT_EQ(prompter.texts(), QStringList { QString::fromUtf16(InputChecks::kAllDigitsUserName) });
    EXPECT_TRUE(window.userName->text().isEmpty());
    EXPECT_EQ(window.form.focusWidget(), window.userName);
}

// Focus that comes back to the edit when a message box closes is not the user entering it;
// checking then would show the same message again, without end.
TEST(TRegisterFormTest, FocusReturningFromAMessageBoxDoesNotCheckAgain)
{
    ScriptedPrompter prompter;
    RegisterWindow window;
    ASSERT_TRUE(window.complete());
    ASSERT_TRUE(window.showActive());
    // A name this short would be refused if any of these focus events ran the name check.
    window.userName->setText(QStringLiteral("abc"));
    for (const Qt::FocusReason reason :
        { Qt::ActiveWindowFocusReason, Qt::PopupFocusReason, Qt::OtherFocusReason }) {
        QFocusEvent focusIn(QEvent::FocusIn, reason);
        // The event is delivered straight to the edit with the given reason, without changing
        // which widget really has the focus.
        QApplication::sendEvent(window.password, &focusIn);
    }
    settle();
    // The Tab and mouse moves of the previous test do run the check; these three reasons show no
    // message.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST(TRegisterFormTest, CloseImageAsksToClose)
{
    RegisterWindow window;
    ASSERT_TRUE(window.complete());
    ASSERT_TRUE(window.showActive());
    QSignalSpy closeRequested(&window.form, &TRegisterForm::closeRequested);
    EXPECT_EQ(window.close->toolTip(), QStringLiteral("关闭"));
    QTest::mouseClick(window.close, Qt::LeftButton);
    // The image only asks; the test expects the closeRequested signal, not a closed window.
    EXPECT_EQ(closeRequested.size(), 1);
}

} // namespace
