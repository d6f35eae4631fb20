#include "main/TQeLuForm.h"

#include "main/AppPaths.h"
#include "main/HandOffServer.h"
#include "main/LinkLabel.h"
#include "main/LoginPrefill.h"
#include "main/OwnPresence.h"
#include "main/PresenceBar.h"
#include "main/Prompter.h"
#include "main/QeluStyle.h"
#include "main/SecretStore.h"
#include "main/SignInFlow.h"
#include "main/TOfflineForm.h"
#include "main/TRegisterForm.h"
#include "main/TformChangePwd.h"
#include "main/UserFolders.h"
#include "net/ConnectionSettings.h"
#include "net/TLog.h"
#include "net/TProxySettingForm.h"
#include "net/TQeluInterface.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("QeLu");
const QStringList LoginModes { QStringLiteral("用户名"), QStringLiteral("手机号"),
    QStringLiteral("电邮地址") };
// The service's help page; a deployment value like the service's address.
const QString HelpPage = QStringLiteral("https://qelu.local/help");
const QSize LoginClientSize(236, 487);
const QSize MainMinimumSize(231, 460);

QLabel* makeLink(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new LinkLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TQeLuForm::TQeLuForm(TQeluInterface& binding, const CommandLine& arguments, QWidget* parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_arguments(arguments)
    , m_dock(this)
{
    setObjectName(QStringLiteral("TQeLuForm"));
    setWindowTitle(QStringLiteral("Velqi"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    setStyleSheet(QeluStyle::sheet());

    // FormCreate.
    ConnectionSettings& settings = ConnectionSettings::current();
    settings.proxyFailureReported = false;
    m_serviceDomain = settings.serverDomain;
    TLog::setLogFileName(QStringLiteral("Qelu.log"));
    TLog::setLogLevel(TLog::kOff);

    m_accounts = std::make_unique<LastLoginFile>(AppPaths::dataRoot(), SecretStore::instance());
    m_proxyFile = std::make_unique<ProxySettingsFile>(AppPaths::dataRoot(), SecretStore::instance());
    m_flow = std::make_unique<SignInFlow>(m_binding, *m_accounts);
    m_presence = std::make_unique<OwnPresence>(
        [this](bool available, const QString& status, const QString& priority, const QString& show,
            const QString& node, const QString& version) {
            m_binding.presence(available, status, priority, show, node, version);
        });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildLoginPanel();
    buildMainPanel();
    layout->addWidget(pnlLogIn);
    layout->addWidget(pnlMain);
    pnlMain->hide();

    TimerPulse = new QTimer(this);
    TimerPulse->setObjectName(QStringLiteral("TimerPulse"));
    TimerPulse->setInterval(KeepAliveMs);
    connect(TimerPulse, &QTimer::timeout, this, &TQeLuForm::TimerPulseTimer);
    ThistoryTimer = new QTimer(this);
    ThistoryTimer->setObjectName(QStringLiteral("ThistoryTimer"));
    ThistoryTimer->setInterval(HistoryStartMs);
    connect(ThistoryTimer, &QTimer::timeout, this, &TQeLuForm::ThistoryTimerTimer);
    proxytimer = new QTimer(this);
    proxytimer->setObjectName(QStringLiteral("proxytimer"));
    proxytimer->setInterval(ProxyWaitMs);
    connect(proxytimer, &QTimer::timeout, this, &TQeLuForm::proxytimerTimer);

    buildTray();
    buildSideWindows();
    wireBinding();

    // ReadProxySettings: what cannot be used is said once the window is up.
    m_startupProblems += m_proxyFile->readInto(settings);

    applyLoginSize();
    if (m_arguments.hasArguments()) {
        cmbboxLogIn->setEditText(m_arguments.userName);
        editLogInPwd->setText(m_arguments.password);
    }
}

TQeLuForm::~TQeLuForm()
{
    // The binding outlives the window: its slots must not call into a destroyed one.
    m_binding.OnError = nullptr;
    m_binding.OnIMConflict = nullptr;
    m_binding.OnIMMessage = nullptr;
    m_binding.OnIMVersionUpdate = nullptr;
    m_binding.OnRCCommand = nullptr;
    m_binding.OnIMAutoRegister = nullptr;
    m_binding.OnIMStreamBegin = nullptr;
    m_binding.OnCompressed = nullptr;
    m_binding.OnIMAuthSet = nullptr;
    m_binding.OnIMRegister = nullptr;
    m_flow.reset();
    delete m_proxyForm;
    delete m_registerForm;
    delete m_changePwdForm;
}

void TQeLuForm::buildLoginPanel()
{
    pnlLogIn = new QWidget(this);
    pnlLogIn->setObjectName(QStringLiteral("pnlLogIn"));
    auto* layout = new QVBoxLayout(pnlLogIn);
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
    cmbLogInMode->hide();
    cmbboxLogIn = new QComboBox(pnlLogIn);
    cmbboxLogIn->setObjectName(QStringLiteral("cmbboxLogIn"));
    cmbboxLogIn->setEditable(true);
    cmbboxLogIn->setInsertPolicy(QComboBox::NoInsert);
    cmbboxLogIn->lineEdit()->setMaxLength(SignInFlow::MaxInputLength);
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
    StateProgressBar->setRange(0, 100);
    StateProgressBar->setTextVisible(false);
    StateProgressBar->setMaximumHeight(8);
    StateProgressBar->hide();
    layout->addWidget(StateProgressBar);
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
    connect(editLogInPwd, &QLineEdit::returnPressed, this, &TQeLuForm::btnLogInClick);
    connect(cmbboxLogIn, qOverload<int>(&QComboBox::activated), this, &TQeLuForm::cmbboxLogInSelect);
    connect(cmbboxLogIn, &QComboBox::editTextChanged, this, &TQeLuForm::cmbboxLogInChange);
    connect(cbAutoLogin, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            cbSavePwd->setChecked(true);
        }
    });
    connect(
        static_cast<LinkLabel*>(registerLabel), &LinkLabel::clicked, this, &TQeLuForm::registerLabelClick);
    connect(static_cast<LinkLabel*>(Label8), &LinkLabel::clicked, this, &TQeLuForm::Label8Click);
    connect(static_cast<LinkLabel*>(lblForget), &LinkLabel::clicked, this, [] {
        Prompter::instance().message(Caption,
            QStringLiteral(
                "您可以通过Qelu手机端取回用户名和密码。\r\n用户名和密码将以短信形式发送到您的手机。"),
            Prompter::Icon::Information);
    });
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

    m_presenceBar = new PresenceBar(*m_presence, pnlMain);
    layout->addWidget(m_presenceBar);

    auto* search = new QHBoxLayout;
    editSearch = new QLineEdit(pnlMain);
    editSearch->setObjectName(QStringLiteral("editSearch"));
    editSearch->setPlaceholderText(QStringLiteral("搜索通讯录"));
    auto* imgClose = new QToolButton(pnlMain);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setText(QStringLiteral("×"));
    imgClose->setAutoRaise(true);
    connect(imgClose, &QToolButton::clicked, editSearch, &QLineEdit::clear);
    search->addWidget(editSearch);
    search->addWidget(imgClose);
    layout->addLayout(search);

    TreeView1 = new QTreeWidget(pnlMain);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(TreeView1, 1);
    connect(m_presenceBar, &PresenceBar::focusTreeWanted, TreeView1, qOverload<>(&QWidget::setFocus));

    // The channel, history and favorites windows come with the feed reader and the
    // favorites; until then their buttons stand disabled.
    auto* buttons = new QHBoxLayout;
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
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    auto* links = new QHBoxLayout;
    auto* labelSetting = makeLink(QStringLiteral("LabelSetting"), QStringLiteral("个人设置"), pnlMain);
    auto* labelAction = makeLink(QStringLiteral("LabelAction"), QStringLiteral("导入导出"), pnlMain);
    auto* labelHelp = makeLink(QStringLiteral("LabelHelp"), QStringLiteral("帮助"), pnlMain);
    auto* lblAdd = makeLink(QStringLiteral("lblAdd"), QStringLiteral("添加好友"), pnlMain);
    labelAction->setEnabled(false);
    lblAdd->setEnabled(false);
    links->addWidget(labelSetting);
    links->addWidget(labelAction);
    links->addStretch(1);
    links->addWidget(lblAdd);
    links->addWidget(labelHelp);
    layout->addLayout(links);

    PopupSetting = new QMenu(this);
    PopupSetting->setObjectName(QStringLiteral("PopupSetting"));
    QAction* card = PopupSetting->addAction(QStringLiteral("我的名片"));
    card->setObjectName(QStringLiteral("N13"));
    card->setEnabled(false); // the personal card comes with the contacts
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
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("TrayMenu"));
    trayShow = m_trayMenu->addAction(QStringLiteral("打开(&O)"));
    trayShow->setObjectName(QStringLiteral("trayShow"));
    connect(trayShow, &QAction::triggered, this, &TQeLuForm::trayShowClick);

    trayPresence = m_trayMenu->addMenu(QStringLiteral("我的状态(&P)"));
    trayPresence->setObjectName(QStringLiteral("trayPresence"));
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
        connect(action, &QAction::triggered, this, [this, show = shows[int(i)]] { choosePresence(show); });
    }
    trayPresence->menuAction()->setVisible(false);

    QAction* send = m_trayMenu->addAction(QStringLiteral("发送消息(&M)"));
    send->setObjectName(QStringLiteral("traySend"));
    send->setVisible(false);
    send->setEnabled(false);
    m_trayMenu->addSeparator();
    trayLogout = m_trayMenu->addAction(QStringLiteral("注销(&N)"));
    trayLogout->setObjectName(QStringLiteral("trayLogout"));
    trayLogout->setVisible(false);
    connect(trayLogout, &QAction::triggered, this, &TQeLuForm::trayLogoutClick);
    trayExit = m_trayMenu->addAction(QStringLiteral("退出(&X)"));
    trayExit->setObjectName(QStringLiteral("trayExit"));
    connect(trayExit, &QAction::triggered, this, &TQeLuForm::trayExitClick);
    // A test entry for remote-control commands, which this client does not act on.
    QAction* rc = m_trayMenu->addAction(QStringLiteral("RC"));
    rc->setObjectName(QStringLiteral("RC"));
    rc->setVisible(false);

    // The desktop session ends: let the window close instead of hiding it in the tray.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_exiting = true; });

    // Without a tray the program goes on: closing the window then ends it, since nothing
    // would bring a hidden window back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        m_closeToTray = false;
        TLog::log(QStringLiteral("no system tray: closing the window ends the program"), 1);
        return;
    }
    m_tray = new QSystemTrayIcon(QeluStyle::appIcon(), this);
    m_tray->setToolTip(QStringLiteral("Qelu"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &TQeLuForm::trayIconActivated);
    m_tray->show();
}

void TQeLuForm::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        if (m_hidden) {
            trayShowClick();
        } else {
            m_hidden = true;
            showMinimized();
            hide();
        }
    } else if (reason == QSystemTrayIcon::Trigger && !m_hidden) {
        raise();
        activateWindow();
    }
}

void TQeLuForm::buildSideWindows()
{
    m_proxyForm = new TProxySettingForm(*m_proxyFile, *m_accounts);
    connect(m_proxyForm, &TProxySettingForm::loginOptionsChosen, this, [this](bool save, bool autoLogin) {
        cbSavePwd->setChecked(save);
        cbAutoLogin->setChecked(autoLogin);
    });
    connect(m_proxyForm, &TProxySettingForm::closeRequested, this, [this] {
        m_dock.slideOut(m_proxyForm);
        registerLabel->setEnabled(true);
    });

    m_registerForm = new TRegisterForm;
    connect(m_registerForm, &TRegisterForm::submitted, this,
        [this](const QString& userName, const QString& password) {
            registerLabel->setEnabled(false);
            m_flow->startRegistration(userName, password);
        });
    connect(m_registerForm, &TRegisterForm::closeRequested, this, [this] {
        m_dock.slideOut(m_registerForm);
        registerLabel->setEnabled(true);
    });

    m_changePwdForm = new TformChangePwd;
    m_changePwdForm->setObjectName(QStringLiteral("TformChangePwd"));
    connect(m_changePwdForm, &TformChangePwd::changeRequested, this,
        [this](const QString& password) { m_binding.changePassword(m_flow->currentUser(), password); });
    connect(m_changePwdForm, &TformChangePwd::newPasswordAccepted, this,
        [this](const QString& password) { editLogInPwd->setText(password); });
    connect(m_changePwdForm, &TformChangePwd::signInRequested, this, [this](bool saveAccount) {
        StateProgressBar->setValue(70);
        m_flow->signInRegistered(saveAccount);
    });
}

void TQeLuForm::wireBinding()
{
    m_binding.OnError = [this](int code, const QString& text) { notice(code, text); };
    m_binding.OnIMConflict = [this] { onConflict(); };
    m_binding.OnIMMessage = [this](const QString& from, const QString& body) { onSystemMessage(from, body); };
    m_binding.OnIMVersionUpdate = nullptr; // version notices are not shown
    m_binding.OnRCCommand = nullptr; // remote-control commands are not acted on
    m_binding.OnIMAutoRegister = [this](const QString& name, const QString& password) {
        m_registerForm->registrationSucceeded();
        m_dock.slideOut(m_registerForm);
        m_flow->setRegisteredAccount(name, password);
        m_changePwdForm->showAutoRegistered(name, password);
    };
    m_flow->attach();

    connect(m_flow.get(), &SignInFlow::progressChanged, this, [this](int progress) {
        StateProgressBar->setValue(progress);
        if (m_flow->stage() != SignInFlow::Stage::Idle && m_flow->stage() != SignInFlow::Stage::SignedIn
            && !m_flow->isRegistering()) {
            StateProgressBar->show();
        }
    });
    connect(m_flow.get(), &SignInFlow::panelEnabledChanged, this, &TQeLuForm::setLoginPanelEnabled);
    connect(m_flow.get(), &SignInFlow::aboutToRequest, this, [this] {
        // The first presence goes out before the card, book and feed requests.
        const QStringList problems = m_presence->signIn(UserFolders::current().presenceFile);
        for (const QString& problem : problems) {
            TLog::log(problem, 2);
        }
    });
    connect(m_flow.get(), &SignInFlow::signedIn, this, &TQeLuForm::onSignedIn);
    connect(m_flow.get(), &SignInFlow::connectionLost, this, &TQeLuForm::ShowLoginScreen);
    connect(m_flow.get(), &SignInFlow::failed, this, [this](int code, const QString& text) {
        StateProgressBar->hide();
        // Code 2 and the registration codes were shown by the notice operation already.
        if (code == 0 && !text.isEmpty()) {
            Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
        }
        if (m_flow->isRegistering() || (code >= 7 && code <= 10) || code == 0) {
            m_registerForm->registrationFailed();
            if (!m_registerForm->isVisible()) {
                registerLabel->setEnabled(true);
            }
        }
    });
    connect(m_flow.get(), &SignInFlow::registered, this, [this](const QString&) {
        // The registration no longer runs; the countdown window takes over.
        registerLabel->setEnabled(true);
        m_registerForm->registrationSucceeded();
        m_dock.slideOut(m_registerForm);
        m_changePwdForm->showRegistered();
    });
    connect(m_flow.get(), &SignInFlow::passwordChanged, m_changePwdForm, &TformChangePwd::passwordChanged);

    connect(&m_binding, &TSocketBase::proxyTimerArmed, this, [this](bool armed) {
        if (armed) {
            proxytimer->start();
        } else {
            proxytimer->stop();
        }
    });
    connect(&m_binding, &TSocketBase::proxyFailed, this, &TQeLuForm::onProxyFailure);
    connect(&m_binding, &TQeluInterface::loginStarted, this, [this] { registerLabel->setEnabled(false); });
}

void TQeLuForm::setHandOffServer(HandOffServer* server)
{
    m_handOff = server;
    if (!server) {
        return;
    }
    server->setSignedIn(m_signedIn);
    connect(server, &HandOffServer::feedHandedOver, this, &TQeLuForm::handOver);
    // A second start of the program, or the add-in: the window comes up, from the tray too.
    connect(server, &HandOffServer::raiseWanted, this, &TQeLuForm::trayShowClick);
}

void TQeLuForm::addStartupProblems(const QStringList& problems)
{
    m_startupProblems += problems;
}

void TQeLuForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        FormShow();
    }
}

void TQeLuForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { emit loginPanelPainted(); });
    }
}

void TQeLuForm::FormShow()
{
    if (!m_startupProblems.isEmpty()) {
        QTimer::singleShot(0, this, &TQeLuForm::showStartupProblems);
    }
    if (m_arguments.hasArguments()) {
        m_argumentsUsed = true;
        QTimer::singleShot(0, this, &TQeLuForm::btnLogInClick);
        return;
    }
    const LastLoginFile::Contents contents = m_accounts->read();
    if (!contents.problems.isEmpty()) {
        m_startupProblems += contents.problems;
        QTimer::singleShot(0, this, &TQeLuForm::showStartupProblems);
    }
    const LoginPrefill prefill = LoginPrefill::fromAccounts(contents);
    m_lastUsers = prefill.items;
    {
        const QSignalBlocker blocker(cmbboxLogIn);
        cmbboxLogIn->clear();
        for (const RLastLogin& item : std::as_const(m_lastUsers)) {
            cmbboxLogIn->addItem(item.userName);
        }
        cmbLogInMode->setCurrentIndex(prefill.loginMode);
        cmbboxLogIn->setEditText(prefill.userName);
    }
    editLogInPwd->setText(prefill.password);
    {
        const QSignalBlocker blocker(cbAutoLogin);
        cbAutoLogin->setChecked(prefill.autoLogin);
    }
    cbSavePwd->setChecked(prefill.rememberPassword);
    if (prefill.startSignIn) {
        QTimer::singleShot(0, this, &TQeLuForm::btnLogInClick);
        return;
    }
    cmbboxLogIn->setFocus();
}

void TQeLuForm::showStartupProblems()
{
    if (m_startupProblems.isEmpty()) {
        return;
    }
    const QString text = QStringLiteral("以下设置无法读取，已使用可读取的部分：\r\n")
        + m_startupProblems.join(QStringLiteral("\r\n"));
    m_startupProblems.clear();
    Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
}

void TQeLuForm::btnLogInClick()
{
    if (m_registerForm->isVisible()) {
        m_dock.slideOut(m_registerForm);
    }
    if (m_changePwdForm->isVisible()) {
        m_changePwdForm->close();
    }
    SignInFlow::Request request;
    request.userName = cmbboxLogIn->currentText();
    request.password = editLogInPwd->text();
    request.loginMode = cmbLogInMode->currentIndex();
    request.rememberPassword = cbSavePwd->isChecked();
    request.autoLogin = cbAutoLogin->isChecked();
    const SignInFlow::Refusal refusal = m_flow->start(request);
    switch (refusal) {
    case SignInFlow::Refusal::None:
        StateProgressBar->setValue(m_flow->progress());
        StateProgressBar->show();
        return;
    case SignInFlow::Refusal::EmptyUserName:
        cmbboxLogIn->setFocus();
        return;
    case SignInFlow::Refusal::NonAsciiUserName:
        cmbboxLogIn->setEditText(QString());
        editLogInPwd->clear();
        cmbboxLogIn->setFocus();
        return;
    case SignInFlow::Refusal::EmptyPassword:
        editLogInPwd->setFocus();
        return;
    case SignInFlow::Refusal::NonAsciiPassword:
        editLogInPwd->setText(m_flow->request().password);
        editLogInPwd->setFocus();
        return;
    }
}

void TQeLuForm::setLoginPanelEnabled(bool enabled)
{
    for (QWidget* widget : { static_cast<QWidget*>(cmbboxLogIn), static_cast<QWidget*>(editLogInPwd),
             static_cast<QWidget*>(cbSavePwd), static_cast<QWidget*>(cbAutoLogin),
             static_cast<QWidget*>(btnLogIn) }) {
        widget->setEnabled(enabled);
    }
    if (enabled && m_flow->stage() == SignInFlow::Stage::Idle) {
        StateProgressBar->setValue(0);
    }
}

void TQeLuForm::onSignedIn(const QString& user)
{
    m_signedIn = true;
    if (m_handOff) {
        m_handOff->setSignedIn(true);
    }
    for (const QString& warning : m_flow->warnings()) {
        Prompter::instance().message(Caption, warning, Prompter::Icon::Warning);
    }
    StateProgressBar->setValue(90);
    TimerPulse->start();

    TreeView1->clear();
    m_group = new QTreeWidgetItem(TreeView1, { QStringLiteral("通讯录好友( 0 )") });
    m_group->setData(0, Qt::UserRole, 1);

    m_presenceBar->setUserName(user);
    m_presenceBar->refresh();

    pnlLogIn->hide();
    StateProgressBar->hide();
    pnlMain->show();
    applyMainSize();

    trayPresence->menuAction()->setVisible(true);
    trayPresence->setEnabled(true);
    trayLogout->setVisible(true);
    ThistoryTimer->start();
    emit mainPanelShown();

    if (m_argumentsUsed && m_arguments.hasFeed()) {
        m_argumentsUsed = false;
        handOver(m_arguments.feedTitle, m_arguments.feedAddress);
    }
}

void TQeLuForm::handOver(const QString& title, const QString& address)
{
    m_handedTitle = title;
    m_handedAddress = address;
    trayShowClick();
    emit feedHandedOver(title, address);
}

void TQeLuForm::choosePresence(const QString& show)
{
    if (m_presence->choose(show)) {
        m_presenceBar->refresh();
    }
    for (const QString& problem : m_presence->problems()) {
        Prompter::instance().message(Caption, problem, Prompter::Icon::Warning);
    }
}

void TQeLuForm::notice(int code, const QString& text)
{
    switch (code) {
    case 2:
        setLoginPanelEnabled(true);
        StateProgressBar->hide();
        // The refused login no longer runs, so registering is possible again.
        registerLabel->setEnabled(true);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        m_registerForm->registrationFailed();
        if (!m_registerForm->isVisible()) {
            registerLabel->setEnabled(true);
        }
        break;
    default:
        break;
    }
    if (!text.isEmpty()) {
        Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
    }
}

void TQeLuForm::onConflict()
{
    auto* inform = new TOfflineForm;
    connect(inform, &TOfflineForm::signInAgain, this, &TQeLuForm::btnLogInClick);
    inform->showSliding();
}

void TQeLuForm::onSystemMessage(const QString& from, const QString& body)
{
    if (from != m_serviceDomain) {
        return;
    }
    Prompter::instance().message(
        Caption, QStringLiteral("系统消息：\r\n") + body, Prompter::Icon::Information);
}

void TQeLuForm::onProxyFailure(bool refused)
{
    proxytimer->stop();
    Prompter::instance().message(Caption,
        refused ? QStringLiteral("代理服务器拒绝服务") : QStringLiteral("连不上代理服务器"),
        Prompter::Icon::Warning);
    if (!registerLabel->isEnabled()) {
        m_registerForm->registrationFailed();
        if (!m_registerForm->isVisible()) {
            registerLabel->setEnabled(true);
        }
    }
    ConnectionSettings::current().proxyFailureReported = true;
    ResetLoginControls();
}

void TQeLuForm::proxytimerTimer()
{
    // The proxy took the whole wait without an answer; the connection's own failure report
    // may already have said so for this attempt.
    proxytimer->stop();
    if (ConnectionSettings::current().proxyFailureReported) {
        return;
    }
    // The connection gives up on the proxy by itself; this only tells the user in time.
    onProxyFailure(false);
}

void TQeLuForm::TimerPulseTimer()
{
    m_binding.SendPackage(nullptr, 0);
}

void TQeLuForm::ThistoryTimerTimer()
{
    // The browsing-history search starts from here once the feed reader has it.
    ThistoryTimer->stop();
}

void TQeLuForm::cmbboxLogInSelect(int index)
{
    if (index < 0 || index >= m_lastUsers.size()) {
        return;
    }
    const RLastLogin& user = m_lastUsers.at(index);
    cmbLogInMode->setCurrentIndex(user.loginMode);
    cmbboxLogIn->setEditText(user.userName);
    editLogInPwd->setText(user.password);
    const QSignalBlocker blocker(cbAutoLogin);
    cbAutoLogin->setChecked(user.autoLogin);
    cbSavePwd->setChecked(user.rememberPassword);
}

void TQeLuForm::cmbboxLogInChange(const QString& text)
{
    for (const RLastLogin& user : std::as_const(m_lastUsers)) {
        if (user.userName == text) {
            return;
        }
    }
    editLogInPwd->clear();
    const QSignalBlocker blocker(cbAutoLogin);
    cbSavePwd->setChecked(false);
    cbAutoLogin->setChecked(false);
}

bool TQeLuForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbboxLogIn->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnLogInClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TQeLuForm::applyLoginSize()
{
    setMinimumSize(LoginClientSize);
    setMaximumSize(LoginClientSize);
    resize(LoginClientSize);
}

void TQeLuForm::applyMainSize()
{
    setMinimumSize(MainMinimumSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TQeLuForm::ShowLoginScreen()
{
    trayPresence->setEnabled(false);
    TimerPulse->stop();
    ThistoryTimer->stop();
    CloseSideWindows();
    TreeView1->clear();
    m_group = nullptr;
    pnlMain->hide();
    pnlLogIn->show();
    trayLogout->setVisible(false);
    applyLoginSize();
    StateProgressBar->setValue(0);
    StateProgressBar->hide();
    setLoginPanelEnabled(true);
    registerLabel->setEnabled(true);
}

void TQeLuForm::ResetLoginControls()
{
    trayPresence->setEnabled(false);
    TimerPulse->stop();
    StateProgressBar->setValue(0);
    StateProgressBar->hide();
    setLoginPanelEnabled(true);
}

void TQeLuForm::CloseSideWindows()
{
    for (QWidget* side : { static_cast<QWidget*>(m_proxyForm) }) {
        if (side && side->isVisible()) {
            m_dock.slideOut(side);
        }
    }
}

void TQeLuForm::trayShowClick()
{
    m_hidden = false;
    showNormal();
    raise();
    activateWindow();
}

void TQeLuForm::trayLogoutClick()
{
    m_flow->signOut();
    ShowLoginScreen();
}

void TQeLuForm::trayExitClick()
{
    if (m_flow->stage() == SignInFlow::Stage::SignedIn) {
        m_flow->signOut();
    }
    TimerPulse->stop();
    ThistoryTimer->stop();
    proxytimer->stop();
    m_binding.Disconnect();
    m_exiting = true;
    trayExit->setEnabled(false);
    m_proxyForm->hide();
    m_registerForm->hide();
    m_changePwdForm->hide();
    close();
    if (m_tray) {
        m_tray->hide();
    }
    QApplication::quit();
}

void TQeLuForm::closeEvent(QCloseEvent* event)
{
    if (m_closeToTray && !m_exiting) {
        event->ignore();
        m_hidden = true;
        hide();
        CloseSideWindows();
        return;
    }
    if (!m_exiting) {
        // No tray to hide in: closing the window is leaving the program.
        trayExitClick();
        return;
    }
    QWidget::closeEvent(event);
}

void TQeLuForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_dock.follow();
}

void TQeLuForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_dock.follow();
}

void TQeLuForm::loadsettingClick()
{
    CloseSideWindows();
    m_proxyForm->openFrom(
        false, cbSavePwd->isChecked(), cbAutoLogin->isChecked(), cmbboxLogIn->currentText());
    m_dock.slideIn(m_proxyForm);
}

void TQeLuForm::Label8Click()
{
    CloseSideWindows();
    m_proxyForm->openFrom(true, cbSavePwd->isChecked(), cbAutoLogin->isChecked(), cmbboxLogIn->currentText());
    m_dock.slideIn(m_proxyForm);
}

void TQeLuForm::registerLabelClick()
{
    if (!registerLabel->isEnabled()) {
        return;
    }
    CloseSideWindows();
    m_registerForm->prepare();
    m_dock.slideIn(m_registerForm);
}

void TQeLuForm::N14Click()
{
    m_changePwdForm->showChangePassword(editLogInPwd->text());
}
