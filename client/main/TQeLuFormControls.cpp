// The controls of the main window: the login panel, the main panel and the tray menu, each
// under the name the tests and the rest of the program know it by.

#include "main/TQeLuForm.h"

#include "common/LinkLabel.h"
#include "contacts/ContactController.h"
#include "contacts/ContactCsvController.h"
#include "contacts/ContactTreeView.h"
#include "main/PresenceBar.h"
#include "main/ReconnectBar.h"
#include "common/Prompter.h"
#include "main/QeluStyle.h"
#include "main/SignInFlow.h"
#include "net/TLog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace {

// Title of the forgotten-password message box.
const QString Caption = QStringLiteral("QeLu");
// The three entries fill cmbLogInMode, which starts at the first entry and stays hidden;
// labLogInMode names the mode instead.
const QStringList LoginModes { QStringLiteral("用户名"), QStringLiteral("手机号"),
    QStringLiteral("电邮地址") };
// The service's help page; a deployment value like the service's address.
const QString HelpPage = QStringLiteral("https://qelu.local/help");

// Creates a LinkLabel and hands it back as a QLabel. The connections below cast these labels back
// to LinkLabel to reach its clicked signal. That cast holds only because each label passed to them
// was made here.
QLabel* makeLink(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new LinkLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

void TQeLuForm::buildLoginPanel()
{
    pnlLogIn = new QWidget(this);
    pnlLogIn->setObjectName(QStringLiteral("pnlLogIn"));
    auto* layout = new QVBoxLayout(pnlLogIn);
    // The login panel is laid out top to bottom in one vertical layout: logo, account box,
    // password, options, login button, progress bar, stretch, two link rows and the status line.
    layout->setContentsMargins(18, 16, 18, 10);
    layout->setSpacing(6);

    auto* logo = new QLabel(QStringLiteral("Qelu"), pnlLogIn);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addSpacing(16);

    labLogInMode = new QLabel(QStringLiteral("用户名/手机号"), pnlLogIn);
    labLogInMode->setObjectName(QStringLiteral("labLogInMode"));
    layout->addWidget(labLogInMode);
    cmbLogInMode = new QComboBox(pnlLogIn);
    cmbLogInMode->setObjectName(QStringLiteral("cmbLogInMode"));
    cmbLogInMode->addItems(LoginModes);
    cmbLogInMode->setCurrentIndex(0);
    // The mode box is created but hidden, so the account box is the only account input the user
    // sees.
    cmbLogInMode->hide();
    cmbboxLogIn = new QComboBox(pnlLogIn);
    cmbboxLogIn->setObjectName(QStringLiteral("cmbboxLogIn"));
    cmbboxLogIn->setEditable(true);
    // The account box is editable, but typed text is never added to its list. The list holds only
    // entries the program adds, and cmbboxLogInSelect fires only when the user picks one of them.
    cmbboxLogIn->setInsertPolicy(QComboBox::NoInsert);
    // The account and the password share SignInFlow::MaxInputLength, so neither edit accepts more
    // text than the sign-in takes.
    cmbboxLogIn->lineEdit()->setMaxLength(SignInFlow::MaxInputLength);
    // Events of the typed account pass through this form's eventFilter before they reach the edit.
    cmbboxLogIn->lineEdit()->installEventFilter(this);
    layout->addWidget(cmbboxLogIn);

    auto* passwordLabel = new QLabel(QStringLiteral("密码"), pnlLogIn);
    layout->addWidget(passwordLabel);
    editLogInPwd = new QLineEdit(pnlLogIn);
    editLogInPwd->setObjectName(QStringLiteral("editLogInPwd"));
    editLogInPwd->setEchoMode(QLineEdit::Password);
    editLogInPwd->setMaxLength(SignInFlow::MaxInputLength);
    layout->addWidget(editLogInPwd);

    auto* options = new QHBoxLayout;
    cbSavePwd = new QCheckBox(QStringLiteral("记住我的密码"), pnlLogIn);
    cbSavePwd->setObjectName(QStringLiteral("cbSavePwd"));
    cbAutoLogin = new QCheckBox(QStringLiteral("自动为我登录"), pnlLogIn);
    cbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));
    options->addWidget(cbSavePwd);
    options->addWidget(cbAutoLogin);
    layout->addLayout(options);

    btnLogIn = new QPushButton(QStringLiteral("登录"), pnlLogIn);
    btnLogIn->setObjectName(QStringLiteral("btnLogIn"));
    btnLogIn->setDefault(true);
    layout->addWidget(btnLogIn);

    StateProgressBar = new QProgressBar(pnlLogIn);
    StateProgressBar->setObjectName(QStringLiteral("StateProgressBar"));
    // The bar runs from 0 to 100, shows no text and is only 8 pixels high. It stays hidden until
    // the sign-in shows it.
    StateProgressBar->setRange(0, 100);
    StateProgressBar->setTextVisible(false);
    StateProgressBar->setMaximumHeight(8);
    StateProgressBar->hide();
    layout->addWidget(StateProgressBar);
    // The stretch takes the spare height, keeping the links and the status line at the panel's
    // bottom.
    layout->addStretch(1);

    auto* links = new QHBoxLayout;
    registerLabel = makeLink(QStringLiteral("registerLabel"), QStringLiteral("免费注册[HOT]"), pnlLogIn);
    lblForget = makeLink(QStringLiteral("lblForget"), QStringLiteral("忘记密码"), pnlLogIn);
    links->addWidget(registerLabel);
    links->addStretch(1);
    links->addWidget(lblForget);
    layout->addLayout(links);
    auto* links2 = new QHBoxLayout;
    Label8 = makeLink(QStringLiteral("Label8"), QStringLiteral("登录设置"), pnlLogIn);
    Label11 = makeLink(QStringLiteral("Label11"), QStringLiteral("Qelu帮助"), pnlLogIn);
    links2->addWidget(Label8);
    links2->addStretch(1);
    links2->addWidget(Label11);
    layout->addLayout(links2);
    lblStatus = new QLabel(QStringLiteral("Qelu移动个人信息超级助理"), pnlLogIn);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);

    connect(btnLogIn, &QPushButton::clicked, this, &TQeLuForm::btnLogInClick);
    // Pressing Enter in the password edit runs the same slot as the button, so both paths start
    // one sign-in.
    connect(editLogInPwd, &QLineEdit::returnPressed, this, &TQeLuForm::btnLogInClick);
    // activated(int) fires only when the user picks an entry. editTextChanged fires on every
    // change of the text, typed or picked.
    connect(cmbboxLogIn, qOverload<int>(&QComboBox::activated), this, &TQeLuForm::cmbboxLogInSelect);
    connect(cmbboxLogIn, &QComboBox::editTextChanged, this, &TQeLuForm::cmbboxLogInChange);
    // Checking automatic login also checks the save-password box. Unchecking automatic login
    // leaves the save-password box as it is.
    connect(cbAutoLogin, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            cbSavePwd->setChecked(true);
        }
    });
    connect(
        static_cast<LinkLabel*>(registerLabel), &LinkLabel::clicked, this, &TQeLuForm::registerLabelClick);
    connect(static_cast<LinkLabel*>(Label8), &LinkLabel::clicked, this, &TQeLuForm::Label8Click);
    // The forgotten-password link only shows an information box; it sends nothing to the service.
    connect(static_cast<LinkLabel*>(lblForget), &LinkLabel::clicked, this, [] {
        Prompter::instance().message(Caption,
            QStringLiteral(
                "您可以通过Qelu手机端取回用户名和密码。\r\n用户名和密码将以短信形式发送到您的手机。"),
            Prompter::Icon::Information);
    });
    // The help link hands HelpPage to the desktop's default browser.
    connect(static_cast<LinkLabel*>(Label11), &LinkLabel::clicked, this,
        [] { QDesktopServices::openUrl(QUrl(HelpPage)); });
}

void TQeLuForm::buildMainPanel()
{
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(pnlMain);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    // m_presence and m_reconnector are dereferenced here, so both must point to live objects
    // before buildMainPanel runs.
    m_presenceBar = new PresenceBar(*m_presence, pnlMain);
    layout->addWidget(m_presenceBar);
    m_reconnectBar = new ReconnectBar(*m_reconnector, pnlMain);
    layout->addWidget(m_reconnectBar);

    auto* search = new QHBoxLayout;
    editSearch = new QLineEdit(pnlMain);
    editSearch->setObjectName(QStringLiteral("editSearch"));
    editSearch->setPlaceholderText(QStringLiteral("搜索通讯录"));
    auto* imgClose = new QToolButton(pnlMain);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setText(QStringLiteral("×"));
    imgClose->setAutoRaise(true);
    // The × button only empties the search box; any filtering follows from the box's own text
    // change.
    connect(imgClose, &QToolButton::clicked, editSearch, &QLineEdit::clear);
    search->addWidget(editSearch);
    search->addWidget(imgClose);
    layout->addLayout(search);

    // The controller is parented to the form rather than to the panel. The tree view it creates
    // goes into the panel, and the controller reads the search box given to it next.
    m_contacts = new ContactController(m_binding, this);
    TreeView1 = m_contacts->createTreeView(pnlMain);
    m_contacts->setSearchBox(editSearch);
    // Stretch factor 1 gives the contact tree all the height the other rows leave.
    layout->addWidget(TreeView1, 1);
    // qOverload<> selects the setFocus overload without arguments, the one a signal without
    // arguments can drive.
    connect(m_presenceBar, &PresenceBar::focusTreeWanted, TreeView1, qOverload<>(&QWidget::setFocus));

    // The feed reader (FeedController) and the favorites (FavoritesController) enable their
    // buttons once they are wired.
    auto* buttons = new QHBoxLayout;
    // Each pair is an object name and the button's text; the text is also its tooltip.
    const std::array<std::pair<const char*, const char*>, 3> speedButtons { {
        { "SpeedButton2", "我的订阅" },
        { "SpeedButton4", "搜索历史记录" },
        { "SpeedButton6", "Web收藏夹" },
    } };
    for (const auto& [name, text] : speedButtons) {
        auto* button = new QToolButton(pnlMain);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(text));
        button->setToolTip(QString::fromUtf8(text));
        button->setEnabled(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Expanding width lets the three buttons share the row equally, while their height stays
        // fixed.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    auto* links = new QHBoxLayout;
    auto* labelSetting = makeLink(QStringLiteral("LabelSetting"), QStringLiteral("个人设置"), pnlMain);
    auto* labelAction = makeLink(QStringLiteral("LabelAction"), QStringLiteral("导入导出"), pnlMain);
    auto* labelHelp = makeLink(QStringLiteral("LabelHelp"), QStringLiteral("帮助"), pnlMain);
    auto* lblAdd = makeLink(QStringLiteral("lblAdd"), QStringLiteral("添加好友"), pnlMain);
    // "导入导出": the address book's CSV import and export.
    auto* csv = new contacts::ContactCsvController(m_binding, m_contacts->book(), this);
    // The import/export menu opens at the mouse position, so it appears next to the clicked label.
    connect(static_cast<LinkLabel*>(labelAction), &LinkLabel::clicked, csv,
        [csv] { csv->menu()->popup(QCursor::pos()); });
    // Adding a contact goes straight to the contact controller; the form takes no part in it.
    connect(static_cast<LinkLabel*>(lblAdd), &LinkLabel::clicked, m_contacts,
        &ContactController::requestAddContact);
    links->addWidget(labelSetting);
    links->addWidget(labelAction);
    links->addStretch(1);
    links->addWidget(lblAdd);
    links->addWidget(labelHelp);
    layout->addLayout(links);

    // The settings menu belongs to the form. It has three entries and opens from the LabelSetting
    // link.
    PopupSetting = new QMenu(this);
    PopupSetting->setObjectName(QStringLiteral("PopupSetting"));
    // The card entry goes to the contact controller. The password and settings entries go to the
    // form's own slots.
    QAction* card = PopupSetting->addAction(QStringLiteral("我的名片"));
    card->setObjectName(QStringLiteral("N13"));
    connect(card, &QAction::triggered, m_contacts, &ContactController::requestMyCard);
    QAction* password = PopupSetting->addAction(QStringLiteral("修改密码"));
    password->setObjectName(QStringLiteral("N14"));
    connect(password, &QAction::triggered, this, &TQeLuForm::N14Click);
    QAction* settings = PopupSetting->addAction(QStringLiteral("登陆设置"));
    settings->setObjectName(QStringLiteral("loadsetting"));
    connect(settings, &QAction::triggered, this, &TQeLuForm::loadsettingClick);
    connect(static_cast<LinkLabel*>(labelSetting), &LinkLabel::clicked, this,
        [this] { PopupSetting->popup(QCursor::pos()); });
    connect(static_cast<LinkLabel*>(labelHelp), &LinkLabel::clicked, this,
        [] { QDesktopServices::openUrl(QUrl(HelpPage)); });
}

void TQeLuForm::buildTray()
{
    // The tray menu and its actions are built even when no tray exists, and the session-end hook
    // is always connected. Only the icon itself depends on the tray check below.
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("TrayMenu"));
    trayShow = m_trayMenu->addAction(QStringLiteral("打开(&O)"));
    trayShow->setObjectName(QStringLiteral("trayShow"));
    connect(trayShow, &QAction::triggered, this, &TQeLuForm::trayShowClick);

    trayPresence = m_trayMenu->addMenu(QStringLiteral("我的状态(&P)"));
    trayPresence->setObjectName(QStringLiteral("trayPresence"));
    // Actions and show values are paired by index; both arrays hold four entries. For example, i =
    // 0 makes an action that calls choosePresence("online").
    const std::array<std::pair<const char*, const char*>, 4> presences { {
        { "N27", "联机(&O)" },
        { "XtendedAway1", "离开(&X)" },
        { "DoNotDisturb1", "忙碌(&D)" },
        { "Online1", "隐身(&I)" },
    } };
    const QStringList shows { QStringLiteral("online"), QStringLiteral("away"), QStringLiteral("dnd"),
        QStringLiteral("xa") };
    for (std::size_t i = 0; i < presences.size(); ++i) {
        QAction* action = trayPresence->addAction(QString::fromUtf8(presences[i].second));
        action->setObjectName(QString::fromLatin1(presences[i].first));
        // The show string is copied into each lambda, so every action keeps its own value after
        // the loop ends.
        connect(action, &QAction::triggered, this, [this, show = shows[int(i)]] { choosePresence(show); });
    }
    // The status submenu starts hidden; its actions are created and wired regardless.
    trayPresence->menuAction()->setVisible(false);

    QAction* send = m_trayMenu->addAction(QStringLiteral("发送消息(&M)"));
    send->setObjectName(QStringLiteral("traySend"));
    // The send entry is hidden and disabled, and nothing is connected to it.
    send->setVisible(false);
    send->setEnabled(false);
    m_trayMenu->addSeparator();
    trayLogout = m_trayMenu->addAction(QStringLiteral("注销(&N)"));
    trayLogout->setObjectName(QStringLiteral("trayLogout"));
    // Logout starts hidden; exit is visible from the start.
    trayLogout->setVisible(false);
    connect(trayLogout, &QAction::triggered, this, &TQeLuForm::trayLogoutClick);
    trayExit = m_trayMenu->addAction(QStringLiteral("退出(&X)"));
    trayExit->setObjectName(QStringLiteral("trayExit"));
    connect(trayExit, &QAction::triggered, this, &TQeLuForm::trayExitClick);
    // A test entry for remote-control commands, which this client does not act on.
    QAction* rc = m_trayMenu->addAction(QStringLiteral("RC"));
    rc->setObjectName(QStringLiteral("RC"));
    rc->setVisible(false);

    // The desktop session ends: the session with the service ends too, and the window closes
    // instead of hiding in the tray. The desktop says nothing when the user cancels the
    // logout; a program still running a while later was not ended.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        desktopSessionEnding();
        // If the program still runs after SessionEndGraceMs, desktopSessionContinued runs. The
        // timer is bound to this form, so it does not fire once the form is gone.
        QTimer::singleShot(SessionEndGraceMs, this, &TQeLuForm::desktopSessionContinued);
    });

    // Without a tray the program goes on: closing the window then ends it, since nothing
    // would bring a hidden window back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // With this flag false, closing the window ends the program instead of hiding it.
        m_closeToTray = false;
        TLog::log(QStringLiteral("no system tray: closing the window ends the program"), 1);
        return;
    }
    m_tray = new QSystemTrayIcon(QeluStyle::appIcon(), this);
    m_tray->setToolTip(QStringLiteral("Qelu"));
    // The icon's right-click menu is the one built above.
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &TQeLuForm::trayIconActivated);
    // The icon appears only after its menu and activation handler are in place.
    m_tray->show();
}
