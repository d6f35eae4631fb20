/*
 * Builds the connection settings window by hand at fixed positions and keeps it a thin view over
 * ProxySettingsController. The window's state is collected into a Form and handed to the
 * controller, and the Form it returns is rendered back into the controls. openFrom refills the
 * proxy type list and renders the controller's opening form; a type change and OK go through the
 * controller the same way. Leaving the address, port or password box for another control of this
 * window runs that box's check from the event filter, guarded by m_checking. OK, cancel and the
 * close picture all end in closeRequested, and a hide the program causes clears the enabled boxes
 * and the type list.
 */
#include "net/TProxySettingForm.h"

#include "common/SecretStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// paintEvent draws the outer frame and both panel frames in this grey; the title strip is filled
// with TitleBackground.
const QColor FrameGrey(0x99, 0x99, 0x99);
const QColor TitleBackground(0xDD, 0xE7, 0xF3);

// Height of the title strip and of the title label in it; the proxy panel starts below it at y 32.
constexpr int TitleHeight = 24;

// The four choices; the index is the proxy type.
const char16_t* const ProxyTypeNames[]
    = { u"不使用代理", u"使用http代理", u"使用Socks代理", u"使用浏览器设置" };

// Draws the close cross at run time: a 16×16 transparent picture with two anti-aliased 2-pixel
// diagonals from 4 to 12 on each axis, leaving a 4-pixel margin on every side.
QPixmap closePicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return picture;
}

// The new widget is owned by parent through Qt's parent-child ownership, so no control built here
// is deleted by hand.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = named<QLabel>(parent, name);
    label->setText(text);
    label->setGeometry(geometry);
    return label;
}

// Every edit box starts disabled; render later enables each one as the controller's Box for it
// says.
QLineEdit* editBox(QWidget* parent, const char* name, int maxLength, const QRect& geometry)
{
    auto* edit = named<QLineEdit>(parent, name);
    edit->setMaxLength(maxLength);
    edit->setGeometry(geometry);
    edit->setEnabled(false);
    return edit;
}

// Text and enabled state travel together in both directions, so the controller sees whether a box
// is in use and decides that state itself.
void setBox(QLineEdit* edit, const ProxySettingsController::Box& box)
{
    edit->setText(box.text);
    edit->setEnabled(box.enabled);
}

ProxySettingsController::Box boxOf(const QLineEdit* edit)
{
    return { edit->text(), edit->isEnabled() };
}

} // namespace

// The controller is built from the two files before any control exists; the secret store hint is
// shown now and again on every openFrom, so it follows the store's current state.
TProxySettingForm::TProxySettingForm(ProxySettingsFile& file, LastLoginFile& accounts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_controller(file, accounts)
{
    setObjectName(QStringLiteral("TProxySettingForm"));
    setWindowTitle(QStringLiteral("登陆设置"));
    // No layout and no minimum size: the dock opens and closes the window from a one-pixel strip.
    resize(FormWidth, FormHeight);
    buildControls();
    showSecretStore();
}

void TProxySettingForm::buildControls()
{
    m_titleStrip = named<QWidget>(this, "pnlTitle");
    // Inset by 1 pixel on each side so the frame paintEvent draws at the window's edge stays
    // visible: 318 - 2 = 316 wide.
    m_titleStrip->setGeometry(1, 1, FormWidth - 2, TitleHeight);
    m_titleStrip->setAutoFillBackground(true);
    QPalette titlePalette = m_titleStrip->palette();
    titlePalette.setColor(QPalette::Window, TitleBackground);
    m_titleStrip->setPalette(titlePalette);
    auto* title
        = caption(m_titleStrip, "lblTitle", QStringLiteral("登陆设置"), QRect(8, 0, 200, TitleHeight));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_image2 = named<QLabel>(m_titleStrip, "Image2");
    m_image2->setPixmap(closePicture());
    // x = 318 - 2 - 22 = 294 inside the 316-wide strip, so the 16-pixel picture ends 6 pixels
    // before the strip's right edge.
    m_image2->setGeometry(FormWidth - 2 - 22, 4, 16, 16);
    m_image2->setCursor(Qt::PointingHandCursor);
    m_image2->setToolTip(QStringLiteral("关闭"));
    // A label sends no click signal; eventFilter turns a left-button release inside the picture
    // into Image2Click.
    m_image2->installEventFilter(this);

    // The proxy panel.
    m_proxyPanel = named<QWidget>(this, "pnlProxy");
    m_proxyPanel->setGeometry(8, 32, 302, 156);
    m_comboBox1 = named<QComboBox>(m_proxyPanel, "ComboBox1");
    m_comboBox1->setGeometry(10, 8, 282, 24);
    // activated is emitted only for a choice the user makes, not for setCurrentIndex in render, so
    // rendering never calls ComboBox1Select again.
    connect(m_comboBox1, &QComboBox::activated, this, &TProxySettingForm::ComboBox1Select);
    caption(m_proxyPanel, "lblAddress", QStringLiteral("地址"), QRect(10, 40, 30, 24));
    m_proxyAddress = editBox(
        m_proxyPanel, "ProxyAddress", ProxySettingsController::AddressMaxLength, QRect(42, 40, 150, 24));
    caption(m_proxyPanel, "lblPort", QStringLiteral("端口"), QRect(200, 40, 30, 24));
    m_proxyPort = editBox(
        m_proxyPanel, "ProxyPortedt", ProxySettingsController::PortMaxLength, QRect(232, 40, 60, 24));
    m_checkBox1 = named<QCheckBox>(m_proxyPanel, "CheckBox1");
    m_checkBox1->setText(QStringLiteral("是否需要身份认证"));
    m_checkBox1->move(10, 70);
    // As wide as its text: a click beside the text does not tick it.
    m_checkBox1->adjustSize();
    m_checkBox1->setEnabled(false);
    // toggled is emitted by render's setChecked too, so CheckBox1Click also runs during rendering.
    connect(m_checkBox1, &QCheckBox::toggled, this, &TProxySettingForm::CheckBox1Click);
    caption(m_proxyPanel, "lblUser", QStringLiteral("用户"), QRect(10, 98, 30, 24));
    m_userName = editBox(
        m_proxyPanel, "Username", ProxySettingsController::CredentialMaxLength, QRect(42, 98, 250, 24));
    caption(m_proxyPanel, "lblPassword", QStringLiteral("密码"), QRect(10, 126, 30, 24));
    m_password = editBox(
        m_proxyPanel, "Password", ProxySettingsController::CredentialMaxLength, QRect(42, 126, 250, 24));
    m_password->setEchoMode(QLineEdit::Password);
    // The user name box gets no filter: leaving it runs no check.
    for (QLineEdit* edit : { m_proxyAddress, m_proxyPort, m_password }) {
        edit->installEventFilter(this);
    }

    // The sign-in options panel.
    m_optionsPanel = named<QWidget>(this, "pnlOptions");
    m_optionsPanel->setGeometry(8, 194, 302, 86);
    m_chkPwd = named<QCheckBox>(m_optionsPanel, "chkPWD");
    m_chkPwd->setText(QStringLiteral("记住本用户的密码"));
    m_chkPwd->move(10, 6);
    m_chkPwd->adjustSize();
    m_chkAutoLogin = named<QCheckBox>(m_optionsPanel, "chkAutoLogin");
    m_chkAutoLogin->setText(QStringLiteral("本用户自动登录"));
    m_chkAutoLogin->move(10, 28);
    m_chkAutoLogin->adjustSize();
    // toggled also fires from render, so a rendered auto login of true ticks the password option
    // as well.
    connect(m_chkAutoLogin, &QCheckBox::toggled, this, &TProxySettingForm::chkAutoLoginClick);
    m_secretStore = named<QLabel>(m_optionsPanel, "lblSecretStore");
    m_secretStore->setGeometry(10, 50, 282, 34);
    m_secretStore->setWordWrap(true);
    QFont small = m_secretStore->font();
    // The hint is drawn at 90% of the inherited point size, in grey, wrapping over two lines of
    // its 34-pixel height.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_secretStore->setFont(small);
    QPalette hint = m_secretStore->palette();
    hint.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    m_secretStore->setPalette(hint);

    // A click on a button leaves the focus in the box it was in: OK runs the box checks itself,
    // and cancel closes without a message about a box whose text is thrown away anyway.
    m_button1 = named<QPushButton>(this, "Button1");
    m_button1->setText(QStringLiteral("确定"));
    m_button1->setGeometry(150, 288, 75, 24);
    m_button1->setFocusPolicy(Qt::TabFocus);
    connect(m_button1, &QPushButton::clicked, this, &TProxySettingForm::Button1Click);
    m_button2 = named<QPushButton>(this, "Button2");
    m_button2->setText(QStringLiteral("取消"));
    m_button2->setGeometry(235, 288, 75, 24);
    m_button2->setFocusPolicy(Qt::TabFocus);
    connect(m_button2, &QPushButton::clicked, this, &TProxySettingForm::Button2Click);
}

// Picks one of three hints: no keyring at all, a keyring that has not taken every password, or
// every password in the keyring.
void TProxySettingForm::showSecretStore()
{
    const SecretStore& store = SecretStore::instance();
    if (!store.keepsSecretsOutsideFiles()) {
        m_secretStore->setText(QStringLiteral("未找到系统密钥环，密码保存在仅本用户可读的文件中"));
    } else if (store.keepsAnyInFile()) {
        // The keyring is there but did not take a password (refused or too slow): say where
        // it went instead.
        m_secretStore->setText(QStringLiteral("系统密钥环未能保存密码，密码保存在仅本用户可读的文件中"));
    } else {
        m_secretStore->setText(QStringLiteral("密码保存在系统密钥环中"));
    }
}

void TProxySettingForm::openFrom(
    bool fromLoginPanel, bool savePassword, bool autoLogin, const QString& userNameKey)
{
    showSecretStore();
    // FormClose empties the list, so it is refilled here; each entry's index is the proxy type the
    // controller uses.
    m_comboBox1->clear();
    for (const char16_t* name : ProxyTypeNames) {
        m_comboBox1->addItem(QString::fromUtf16(name));
    }
    // The controller is asked for the opening form before render overwrites every control with it.
    render(m_controller.open(fromLoginPanel, savePassword, autoLogin, userNameKey));
}

void TProxySettingForm::render(const Form& form)
{
    m_comboBox1->setCurrentIndex(form.type);
    setBox(m_proxyAddress, form.address);
    setBox(m_proxyPort, form.port);
    m_checkBox1->setChecked(form.needsAuth);
    m_checkBox1->setEnabled(form.needsAuthEnabled);
    // Runs after CheckBox1 is set, whose toggled handler enables or disables both boxes; these
    // calls put the controller's enabled states back in place.
    setBox(m_userName, form.userName);
    setBox(m_password, form.password);
    m_chkPwd->setChecked(form.savePassword);
    // Set after the password option, so auto login true forces the password option on through
    // chkAutoLoginClick even if form.savePassword was false.
    m_chkAutoLogin->setChecked(form.autoLogin);
}

TProxySettingForm::Form TProxySettingForm::collected() const
{
    Form form;
    form.type = m_comboBox1->currentIndex();
    form.address = boxOf(m_proxyAddress);
    form.port = boxOf(m_proxyPort);
    form.needsAuth = m_checkBox1->isChecked();
    form.needsAuthEnabled = m_checkBox1->isEnabled();
    form.userName = boxOf(m_userName);
    form.password = boxOf(m_password);
    form.savePassword = m_chkPwd->isChecked();
    form.autoLogin = m_chkAutoLogin->isChecked();
    return form;
}

// Returns nullptr for Field::None; Button1Click checks for that, and boxExit is only called with
// the three boxed fields.
QLineEdit* TProxySettingForm::box(Field field) const
{
    switch (field) {
    case Field::Address:
        return m_proxyAddress;
    case Field::Port:
        return m_proxyPort;
    case Field::Password:
        return m_password;
    case Field::None:
        break;
    }
    return nullptr;
}

void TProxySettingForm::ComboBox1Select(int index)
{
    // The controller gets the window's whole current state with the new index and returns the form
    // to show.
    render(m_controller.select(collected(), index));
}

void TProxySettingForm::CheckBox1Click(bool checked)
{
    m_userName->setEnabled(checked);
    m_password->setEnabled(checked);
}

void TProxySettingForm::chkAutoLoginClick(bool checked)
{
    // Logging in by itself needs the password kept.
    if (checked) {
        m_chkPwd->setChecked(true);
    }
}

void TProxySettingForm::boxExit(Field field)
{
    QLineEdit* edit = box(field);
    // Stays set for the whole check, so a focus change caused by the controller's message or by
    // setFocus below starts no second check.
    m_checking = true;
    const ProxySettingsController::Checked checked = ProxySettingsController::leaving(field, edit->text());
    // On rejection the controller's replacement text goes into the box and the focus returns to
    // it.
    if (checked.rejected) {
        edit->setText(checked.text);
        edit->setFocus(Qt::OtherFocusReason);
    }
    m_checking = false;
}

void TProxySettingForm::Button1Click()
{
    const ProxySettingsController::Outcome outcome = m_controller.accept(collected());
    // On refusal only the three checked boxes get their texts back, not a full render, so the
    // other controls keep what the user left.
    if (!outcome.accepted) {
        m_proxyAddress->setText(outcome.form.address.text);
        m_proxyPort->setText(outcome.form.port.text);
        m_password->setText(outcome.form.password.text);
        // A disabled box cannot take the focus, so the focus moves only to an existing, enabled
        // box.
        if (QLineEdit* edit = box(outcome.focus); edit && edit->isEnabled()) {
            edit->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The options are emitted only when the outcome carries them, and always before
    // closeRequested.
    if (outcome.loginOptions) {
        emit loginOptionsChosen(outcome.loginOptions->savePassword, outcome.loginOptions->autoLogin);
    }
    emit closeRequested();
}

void TProxySettingForm::Button2Click()
{
    emit closeRequested();
}

void TProxySettingForm::Image2Click()
{
    emit closeRequested();
}

void TProxySettingForm::FormClose()
{
    // Only enabled boxes are cleared; a disabled box keeps its text.
    for (QLineEdit* edit : { m_proxyAddress, m_proxyPort, m_userName, m_password }) {
        if (edit->isEnabled()) {
            edit->clear();
        }
    }
    m_comboBox1->clear();
}

void TProxySettingForm::hideEvent(QHideEvent* event)
{
    // A hide by the window system (another desktop, the main window minimized) keeps what was typed.
    if (!event->spontaneous()) {
        FormClose();
    }
    QWidget::hideEvent(event);
}

bool TProxySettingForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_image2 && event->type() == QEvent::MouseButtonPress) {
        // The press is swallowed; the close happens on release, only inside the picture, so
        // dragging off it before releasing closes nothing.
        return true;
    }
    if (watched == m_image2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_image2->rect().contains(mouse->position().toPoint())) {
            Image2Click();
            return true;
        }
    }
    // isVisible keeps focus losses while the window is hidden, such as during FormClose, from
    // running checks.
    if (event->type() == QEvent::FocusOut && !m_checking && isVisible()) {
        // Only leaving a box for another control of this window counts; another window taking
        // the focus (a message box among them) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == m_proxyAddress) {
                boxExit(Field::Address);
            } else if (watched == m_proxyPort) {
                boxExit(Field::Port);
            } else if (watched == m_password) {
                boxExit(Field::Password);
            }
        }
    }
    // The focus event is not consumed here, so the box still receives it.
    return QWidget::eventFilter(watched, event);
}

void TProxySettingForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(FrameGrey, 1));
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect covers width + 1 pixels, so shrinking by one keeps the frame on
    // the window's last row and column: x 0 to 317.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const QWidget* panel : { m_proxyPanel, m_optionsPanel }) {
        // Grown one pixel up and left: the proxy panel (8, 32, 302, 156) gets a frame from x 7 to
        // 310 and y 31 to 188, one pixel outside it on every side.
        painter.drawRect(panel->geometry().adjusted(-1, -1, 0, 0));
    }
}
