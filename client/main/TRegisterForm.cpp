/*
 * Builds a borderless registration window and runs the registration checks at two points. The
 * first is when the user moves into the password or confirmation edit; the second is when "下一步" is
 * pressed. Each check returns a RegistrationChecks::Outcome, and apply() writes it back: it
 * rewrites edits whose text differs and moves the focus with OtherFocusReason. userMovedFocus
 * ignores that reason, so a focus move made by apply() never starts another check. A passed submit
 * disables the button and shows the busy notice until registrationFailed() or
 * registrationSucceeded() resets them. paintEvent draws the grey outline that stands in for a
 * frame.
 */
#include "main/TRegisterForm.h"

#include "common/LinkLabel.h"
#include "main/RegistrationChecks.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString Title = QStringLiteral("Qelu注册");
const QString Instruction
    = QStringLiteral("【请设定您的用户名和密码，用户名为6－32位字符，可包含字母、数字、 "
                     "点、连字符、下划线，不能全为数字，密码为6－32位字符，登录后可修改密码】");

// Every edit is capped at MaxInputLength (32) characters; the two password edits are also masked.
QLineEdit* makeEdit(QWidget* parent, const char* name, bool masked)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(TRegisterForm::MaxInputLength);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

// The checks run when the user moves into an edit. Focus that comes back when a message
// box or another window closes, and focus the window itself places after a refusal, is
// not the user entering the edit.
bool userMovedFocus(const QEvent* event)
{
    if (event->type() != QEvent::FocusIn) {
        return false;
    }
    // Only focus the user causes counts: mouse, Tab, Shift+Tab or a shortcut.
    switch (static_cast<const QFocusEvent*>(event)->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    // OtherFocusReason, used by apply(), falls here, as does the focus a window regains when a
    // message box closes.
    default:
        return false;
    }
}

} // namespace

TRegisterForm::TRegisterForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TRegisterForm"));
    setWindowTitle(Title);

    auto* title = new QLabel(Title, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_close = new LinkLabel(this);
    m_close->setObjectName(QStringLiteral("imgClose"));
    m_close->setToolTip(QStringLiteral("关闭"));
    // The close picture is the style's own title-bar close icon, drawn at 16×16.
    m_close->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    connect(m_close, &LinkLabel::clicked, this, &TRegisterForm::closeRequested);

    auto* instruction = new QLabel(Instruction, this);
    instruction->setObjectName(QStringLiteral("lblInstruction"));
    instruction->setWordWrap(true);

    m_userName = makeEdit(this, "RegisterusernameEdt", false);
    m_password = makeEdit(this, "RegisterpasswordEdt", true);
    m_confirmation = makeEdit(this, "Pwdconfirmedt", true);
    // Only the password and confirmation edits are watched; moving into the user name runs no
    // check.
    m_password->installEventFilter(this);
    m_confirmation->installEventFilter(this);

    m_next = new QPushButton(QStringLiteral("下一步"), this);
    m_next->setObjectName(QStringLiteral("Button1"));
    connect(m_next, &QPushButton::clicked, this, &TRegisterForm::Button1Click);

    m_busy = new QLabel(QStringLiteral("正在注册，请稍候－－"), this);
    m_busy->setObjectName(QStringLiteral("Label3"));
    QPalette busyPalette = m_busy->palette();
    busyPalette.setColor(QPalette::WindowText, Qt::red);
    m_busy->setPalette(busyPalette);
    m_busy->setAlignment(Qt::AlignCenter);
    m_busy->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(m_close, 0, Qt::AlignTop);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户名"), this), 0, 0);
    fields->addWidget(m_userName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码"), this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码确认"), this), 2, 0);
    fields->addWidget(m_confirmation, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    // The dock slides this window in from a one-pixel strip.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(12, 8, 8, 12);
    layout->addLayout(top);
    layout->addWidget(instruction);
    layout->addSpacing(6);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->addWidget(m_busy);
    layout->addStretch();

    // The tab order runs user name → password → confirmation → "下一步", so Tab reaches the edits in
    // the order the checks expect.
    setTabOrder(m_userName, m_password);
    setTabOrder(m_password, m_confirmation);
    setTabOrder(m_confirmation, m_next);
    resize(300, 330);
}

void TRegisterForm::prepare()
{
    m_userName->clear();
    m_password->clear();
    m_busy->hide();
    m_next->setEnabled(true);
}

void TRegisterForm::registrationFailed()
{
    m_next->setEnabled(true);
    m_busy->hide();
}

void TRegisterForm::registrationSucceeded()
{
    m_busy->hide();
    m_next->setEnabled(true);
    m_next->show();
}

bool TRegisterForm::eventFilter(QObject* watched, QEvent* event)
{
    if (userMovedFocus(event)) {
        // After the edit has taken the focus: a check may show a message box and move the
        // focus elsewhere, which must not happen inside the focus change itself.
        if (watched == m_password) {
            // The call is queued, so it runs after this focus event has been delivered and the
            // edit really holds the focus.
            QMetaObject::invokeMethod(this, &TRegisterForm::passwordEntered, Qt::QueuedConnection);
        } else if (watched == m_confirmation) {
            QMetaObject::invokeMethod(this, &TRegisterForm::confirmationEntered, Qt::QueuedConnection);
        }
    }
    // The base result is returned, so the edit still receives its focus event.
    return QWidget::eventFilter(watched, event);
}

void TRegisterForm::passwordEntered()
{
    apply(RegistrationChecks::enteringPassword(m_userName->text(), m_password->text()));
}

void TRegisterForm::confirmationEntered()
{
    // On entering the confirmation, the user name and password are checked; the confirmation's own
    // text is checked only on submit.
    apply(RegistrationChecks::enteringConfirmation(m_userName->text(), m_password->text()));
}

void TRegisterForm::Button1Click()
{
    const RegistrationChecks::Outcome outcome
        = RegistrationChecks::submit(m_userName->text(), m_password->text(), m_confirmation->text());
    // apply() runs before the pass test, so a refusal still rewrites the edits and moves the focus
    // to the field named in the outcome.
    apply(outcome);
    if (!outcome.passed()) {
        return;
    }
    m_next->setEnabled(false);
    m_busy->show();
    // The signal carries the outcome's values, not the raw text of the edits.
    emit submitted(outcome.userName, outcome.password);
}

void TRegisterForm::apply(const RegistrationChecks::Outcome& outcome)
{
    // Edits are rewritten only when their text differs, because setText moves the cursor to the
    // end and drops the edit's undo history.
    if (m_userName->text() != outcome.userNameEdit) {
        m_userName->setText(outcome.userNameEdit);
    }
    if (m_password->text() != outcome.passwordEdit) {
        m_password->setText(outcome.passwordEdit);
    }
    switch (outcome.focus) {
    case RegistrationChecks::Field::UserName:
        // OtherFocusReason keeps userMovedFocus from treating this move as the user entering the
        // edit, which would start another check.
        m_userName->setFocus(Qt::OtherFocusReason);
        break;
    case RegistrationChecks::Field::Password:
        m_password->setFocus(Qt::OtherFocusReason);
        break;
    case RegistrationChecks::Field::Confirmation:
        m_confirmation->setFocus(Qt::OtherFocusReason);
        break;
    case RegistrationChecks::Field::None:
        break;
    }
}

void TRegisterForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // No frame of the window manager: a grey outline marks the window's edge.
    QPainter painter(this);
    painter.setPen(QColor(128, 128, 128));
    // The rectangle shrinks by one pixel on the right and bottom so both lines fall inside the
    // widget. At 300×330, the outline runs from (0,0) to (299,329).
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
