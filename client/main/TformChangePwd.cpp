/*
 * One window serves two roles: a password-change form and, laid over it, a success panel shown
 * after a registration. showChangePassword stores the signed-in password and resets the form.
 * Button1Click then runs PasswordChangeChecks and, if they pass, emits changeRequested with the
 * new password. passwordChanged adopts that password once the change has gone through.
 * showRegistered and showAutoRegistered cover the window with the panel, place its lines at fixed
 * heights and start a RegistrationCountdown. When the countdown finishes, signIn asks whether to
 * save and emits signInRequested. resizeEvent keeps the panel covering the window and its lines
 * placed.
 */
#include "main/TformChangePwd.h"

#include "common/Prompter.h"
#include "main/PasswordChangeChecks.h"
#include "main/RegistrationCountdown.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString ChangeCaption = QStringLiteral("修改密码");
const QString RegisterCaption = QStringLiteral("Qelu注册");

// All three edits are masked; unlike the registration window, no length limit is set here.
QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* makePanelLabel(QWidget* panel, const char* name, const QString& text)
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The success panel's lines are placed by their distance from the panel's top, which
// differs between a registration and an automatic registration (two more lines).
constexpr int LineHeight = 22;
constexpr int RegisteredWelcomeY = 40;
constexpr int RegisteredCountdownY = 80;
constexpr int AutoWelcomeY = 20;
constexpr int AutoNameY = 48;
constexpr int AutoPasswordY = 74;
constexpr int AutoCountdownY = 105;
constexpr int SignInNowY = 140;

} // namespace

TformChangePwd::TformChangePwd(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TformChangePwd"));
    setWindowTitle(ChangeCaption);

    m_old = makeEdit(this, "editOld");
    m_new = makeEdit(this, "editNew");
    m_confirm = makeEdit(this, "editConfirm");

    m_change = new QPushButton(QStringLiteral("修改"), this);
    m_change->setObjectName(QStringLiteral("Button1"));
    connect(m_change, &QPushButton::clicked, this, &TformChangePwd::Button1Click);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(cancel, &QPushButton::clicked, this, &TformChangePwd::Button2Click);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("旧密码"), this), 0, 0);
    fields->addWidget(m_old, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("新密码"), this), 1, 0);
    fields->addWidget(m_new, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("确认新密码"), this), 2, 0);
    fields->addWidget(m_confirm, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_change);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    // The success panel covers the whole window (resizeEvent) and places its lines itself.
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setAutoFillBackground(true);
    m_welcome = makePanelLabel(m_panel, "Label4", QStringLiteral("注册成功！欢迎你使用Qelu"));
    QFont welcomeFont = m_welcome->font();
    welcomeFont.setBold(true);
    m_welcome->setFont(welcomeFont);
    m_nameLine = makePanelLabel(m_panel, "Label6", QString());
    m_passwordLine = makePanelLabel(m_panel, "Label7", QString());
    m_countdownLine = makePanelLabel(m_panel, "Label5", QStringLiteral("10 秒钟后将自动为您登录"));
    m_signInNow = new QPushButton(QStringLiteral("立即登录"), m_panel);
    m_signInNow->setObjectName(QStringLiteral("Button3"));
    // The panel stays hidden until one of the success views shows it.
    m_panel->hide();

    m_countdown = new RegistrationCountdown(this);
    // Each textChanged from the countdown replaces the countdown line's text.
    connect(m_countdown, &RegistrationCountdown::textChanged, m_countdownLine, &QLabel::setText);
    connect(m_countdown, &RegistrationCountdown::finished, this, &TformChangePwd::signIn);
    // "立即登录" goes through the countdown rather than straight to signIn.
    connect(m_signInNow, &QPushButton::clicked, m_countdown, &RegistrationCountdown::signInNow);

    resize(300, 190);
}

void TformChangePwd::showChangePassword(const QString& signedInPassword)
{
    m_signedInPassword = signedInPassword;
    setWindowTitle(ChangeCaption);
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
    m_change->setEnabled(true);
    // Any running countdown is stopped and the panel hidden, so reopening the change form cannot
    // start a sign-in from an earlier registration.
    m_countdown->stop();
    m_panel->hide();
    show();
    raise();
    activateWindow();
    m_old->setFocus(Qt::OtherFocusReason);
}

void TformChangePwd::Button1Click()
{
    // The button stays disabled during the check. A refusal re-enables it; a pass leaves it
    // disabled until showChangePassword or Button2Click.
    m_change->setEnabled(false);
    const PasswordChangeChecks::Outcome outcome
        = PasswordChangeChecks::check(m_signedInPassword, m_old->text(), m_new->text(), m_confirm->text());
    if (!outcome.passed()) {
        if (outcome.clearOld) {
            m_old->clear();
        }
        if (outcome.clearNew) {
            m_new->clear();
        }
        if (outcome.clearConfirm) {
            m_confirm->clear();
        }
        (outcome.focus == PasswordChangeChecks::Field::Old ? m_old : m_new)->setFocus(Qt::OtherFocusReason);
        m_change->setEnabled(true);
        return;
    }
    // The requested password is kept so passwordChanged can adopt it once the service accepts the
    // change.
    m_requestedPassword = m_new->text();
    emit changeRequested(m_requestedPassword);
}

void TformChangePwd::passwordChanged()
{
    // The signal carries the new password before m_signedInPassword is updated, so a later change
    // is checked against the new password.
    emit newPasswordAccepted(m_requestedPassword);
    m_signedInPassword = m_requestedPassword;
    Prompter::instance().message(
        QStringLiteral("QeLu"), QStringLiteral("密码修改成功!"), Prompter::Icon::Information);
    close();
}

void TformChangePwd::Button2Click()
{
    // The button is re-enabled so a pending, unanswered change does not leave the form locked when
    // it opens again.
    m_change->setEnabled(true);
    close();
}

void TformChangePwd::showRegistered()
{
    showSuccessPanel(false);
}

void TformChangePwd::showAutoRegistered(const QString& name, const QString& password)
{
    // Only the automatic registration shows the user name and password, each with its own label.
    m_nameLine->setText(QStringLiteral("您的用户名：") + name);
    m_passwordLine->setText(QStringLiteral("您的密码：") + password);
    showSuccessPanel(true);
}

void TformChangePwd::showSuccessPanel(bool withCredentials)
{
    setWindowTitle(RegisterCaption);
    // The choice is stored because placePanelLines runs again on every resize and must pick the
    // same layout.
    m_withCredentials = withCredentials;
    m_nameLine->setVisible(withCredentials);
    m_passwordLine->setVisible(withCredentials);
    // The panel takes the window's full rectangle and is raised above the change fields.
    m_panel->setGeometry(rect());
    placePanelLines();
    m_panel->show();
    m_panel->raise();
    show();
    raise();
    // The countdown starts at RegistrationCountdown::Seconds each time a success panel is shown.
    m_countdown->start(RegistrationCountdown::Seconds);
}

void TformChangePwd::placePanelLines()
{
    const int width = m_panel->width();
    m_welcome->setGeometry(0, m_withCredentials ? AutoWelcomeY : RegisteredWelcomeY, width, LineHeight);
    m_nameLine->setGeometry(0, AutoNameY, width, LineHeight);
    m_passwordLine->setGeometry(0, AutoPasswordY, width, LineHeight);
    m_countdownLine->setGeometry(
        0, m_withCredentials ? AutoCountdownY : RegisteredCountdownY, width, LineHeight);
    const QSize buttonSize = m_signInNow->sizeHint();
    // The button is centred horizontally: in a 300-pixel panel, an 80-pixel button starts at x =
    // 110.
    m_signInNow->setGeometry(
        (width - buttonSize.width()) / 2, SignInNowY, buttonSize.width(), buttonSize.height());
}

void TformChangePwd::signIn()
{
    // Only a Yes answer saves; any other answer gives false.
    const bool save = Prompter::instance().question(
                          RegisterCaption, QStringLiteral("是否需要保存注册信息？"), Prompter::Buttons::YesNo)
        == Prompter::Answer::Yes;
    emit signInRequested(save);
    close();
}

void TformChangePwd::closeEvent(QCloseEvent* event)
{
    // Closing only hides the success panel: a running countdown still signs the new account
    // in, or the login panel would wait for a sign-in that never comes.
    m_panel->hide();
    // The base handler then closes the window as usual.
    QWidget::closeEvent(event);
}

void TformChangePwd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel is resized with the window and its lines are placed again, because they have fixed
    // positions rather than a layout.
    m_panel->setGeometry(rect());
    placePanelLines();
}
