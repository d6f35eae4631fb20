/*
 * Main window of the client: it stacks a login panel and a main panel in one zero-margin layout,
 * shows one at a time, and forwards its controls to SignInFlow, Reconnector, OwnPresence and the
 * feed, contact and favorites controllers it creates. The constructor creates the account and
 * proxy files first, because the flow, the reconnector and the proxy form hold references to them.
 * It then builds the panels, timers, tray and side windows, and only then calls wireBinding, which
 * hooks the engine callbacks and the flow's signals. A sign-in runs from btnLogInClick into
 * SignInFlow::start, and the flow's signals lead to onSignedIn, to a failure handler or to the
 * reconnector. ShowLoginScreen brings the login panel back, while close, tray exit and the desktop
 * session ending share the m_exiting and m_desktopSessionEnding flags to choose between hiding and
 * quitting.
 */
#include "main/TQeLuForm.h"

#include "common/AppPaths.h"
#include "common/Prompter.h"
#include "common/SecretStore.h"
#include "common/UserFolders.h"
#include "contacts/ContactController.h"
#include "contacts/ContactWindows.h"
#include "favorites/FavoritesController.h"
#include "feeds/FeedController.h"
#include "main/HandOffServer.h"
#include "main/LoginPrefill.h"
#include "main/OwnPresence.h"
#include "main/PresenceBar.h"
#include "main/QeluStyle.h"
#include "main/ReconnectBar.h"
#include "main/Reconnector.h"
#include "main/SignInFlow.h"
#include "main/TOfflineForm.h"
#include "main/TRegisterForm.h"
#include "main/TformChangePwd.h"
#include "main/WakeSignals.h"
#include "net/ConnectionSettings.h"
#include "net/TLog.h"
#include "net/TProxySettingForm.h"
#include "net/TQeluInterface.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Caption of every message box this window raises through Prompter.
const QString Caption = QStringLiteral("QeLu");
// The login panel keeps exactly this size: applyLoginSize sets it as minimum, maximum and current
// size, so the window cannot be resized while signed out.
const QSize LoginClientSize(236, 487);
// Only a lower bound while signed in; applyMainSize lifts the maximum so the main panel can grow.
const QSize MainMinimumSize(231, 460);

} // namespace

// The binding is held by reference, not owned; the dock gets this window so it can place side
// windows beside it.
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
    // Cleared so proxytimerTimer starts this run with no proxy failure announced.
    settings.proxyFailureReported = false;
    m_serviceDomain = settings.serverDomain;
    TLog::setLogFileName(QStringLiteral("Qelu.log"));
    TLog::setLogLevel(TLog::kOff);

    // Both files live under the data root and use the shared SecretStore; they must exist before
    // the flow and the proxy form, which borrow them by reference.
    m_accounts = std::make_unique<LastLoginFile>(AppPaths::dataRoot(), SecretStore::instance());
    m_proxyFile = std::make_unique<ProxySettingsFile>(AppPaths::dataRoot(), SecretStore::instance());
    m_flow = std::make_unique<SignInFlow>(m_binding, *m_accounts);
    // The reconnector drives the flow, so the flow is created first, and the destructor resets the
    // reconnector before the flow.
    m_reconnector = std::make_unique<Reconnector>(*m_flow);
    m_wake = new WakeSignals(this);
    // Network coming back only retries; waking from sleep, below, also probes a session that still
    // looks signed in.
    connect(m_wake, &WakeSignals::networkBack, m_reconnector.get(), &Reconnector::tryNow);
    connect(m_wake, &WakeSignals::wokeUp, this, [this] {
        // A connection that slept may be dead without having noticed: a keep-alive finds out.
        if (m_flow->stage() == SignInFlow::Stage::SignedIn) {
            // An empty package, the same keep-alive that TimerPulseTimer sends.
            m_binding.SendPackage(nullptr, 0);
        }
        m_reconnector->tryNow();
    });
    // OwnPresence never sees the binding: it gets this callback, which passes every presence field
    // unchanged to the engine.
    m_presence = std::make_unique<OwnPresence>(
        [this](bool available, const QString& status, const QString& priority, const QString& show,
            const QString& node, const QString& version) {
            m_binding.presence(available, status, priority, show, node, version);
        });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildLoginPanel();
    buildMainPanel();
    // Both panels share one layout; the login panel is the one shown first.
    layout->addWidget(pnlLogIn);
    layout->addWidget(pnlMain);
    pnlMain->hide();

    // Keep-alive every 90 s while signed in: started in onSignedIn, stopped on connection loss, on
    // the login screen, on exit and when the desktop session ends.
    TimerPulse = new QTimer(this);
    TimerPulse->setObjectName(QStringLiteral("TimerPulse"));
    TimerPulse->setInterval(KeepAliveMs);
    connect(TimerPulse, &QTimer::timeout, this, &TQeLuForm::TimerPulseTimer);
    // Fires once, 50 s after sign-in, because ThistoryTimerTimer stops it on its first timeout.
    ThistoryTimer = new QTimer(this);
    ThistoryTimer->setObjectName(QStringLiteral("ThistoryTimer"));
    ThistoryTimer->setInterval(HistoryStartMs);
    connect(ThistoryTimer, &QTimer::timeout, this, &TQeLuForm::ThistoryTimerTimer);
    // Bounds the wait for a proxy to 30 s; the binding's proxyTimerArmed signal starts and stops
    // it.
    proxytimer = new QTimer(this);
    proxytimer->setObjectName(QStringLiteral("proxytimer"));
    proxytimer->setInterval(ProxyWaitMs);
    connect(proxytimer, &QTimer::timeout, this, &TQeLuForm::proxytimerTimer);

    // buildSideWindows must run before wireBinding: the engine callbacks set there use the
    // register and change-password forms it creates.
    buildTray();
    buildSideWindows();
    wireBinding();
    // The favorites button is looked up by object name among the window's children, so the main
    // panel must already be built.
    m_favorites = new FavoritesController(
        m_binding, m_dock, *m_flow, findChild<QAbstractButton*>(QStringLiteral("SpeedButton6")), this);

    // ReadProxySettings: what cannot be used is said once the window is up.
    m_startupProblems += m_proxyFile->readInto(settings);

    applyLoginSize();
    // Command-line credentials fill the fields now; FormShow later starts the sign-in with them
    // instead of reading the remembered accounts.
    if (m_arguments.hasArguments()) {
        cmbboxLogIn->setEditText(m_arguments.userName);
        editLogInPwd->setText(m_arguments.password);
    }
}

// Teardown order: engine callbacks first, then the feed controller and contact windows, then the
// reconnector before the flow it drives, then the three side windows, which were created without a
// parent.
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
    m_feeds.reset();
    delete m_contactWindows;
    m_contactWindows = nullptr;
    m_reconnector.reset();
    m_flow.reset();
    delete m_proxyForm;
    delete m_registerForm;
    delete m_changePwdForm;
}

// A double click toggles between tray and screen; a single click only raises a window that is
// already shown and does nothing while it is hidden.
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
    // The proxy form reports its save and auto-login choices back into the login panel's check
    // boxes.
    connect(m_proxyForm, &TProxySettingForm::loginOptionsChosen, this, [this](bool save, bool autoLogin) {
        cbSavePwd->setChecked(save);
        cbAutoLogin->setChecked(autoLogin);
    });
    connect(m_proxyForm, &TProxySettingForm::closeRequested, this, [this] {
        m_dock.slideOut(m_proxyForm);
        // The register link comes back only if no sign-in is on its way; see attemptRunning.
        if (!attemptRunning()) {
            registerLabel->setEnabled(true);
        }
    });

    m_registerForm = new TRegisterForm;
    connect(m_registerForm, &TRegisterForm::submitted, this,
        [this](const QString& userName, const QString& password) {
            // The link stays disabled while registering; endRegistrationAttempt, the registered
            // signal or closing the form turns it back on.
            registerLabel->setEnabled(false);
            m_flow->startRegistration(userName, password);
        });
    connect(m_registerForm, &TRegisterForm::closeRequested, this, [this] {
        m_dock.slideOut(m_registerForm);
        if (!attemptRunning()) {
            registerLabel->setEnabled(true);
        }
    });

    // The current user is read from the flow at each call, not captured here, so it follows later
    // sign-ins.
    m_contactWindows = new ContactWindows(
        m_binding, *m_contacts, this, [this] { return m_flow->currentUser(); }, this);
    // Connected to m_presenceBar, so the main panel must have created the bar before this runs.
    connect(m_contactWindows, &ContactWindows::userLabelChanged, m_presenceBar, &PresenceBar::setUserName);

    m_changePwdForm = new TformChangePwd;
    m_changePwdForm->setObjectName(QStringLiteral("TformChangePwd"));
    connect(m_changePwdForm, &TformChangePwd::changeRequested, this,
        [this](const QString& password) { m_flow->changePassword(password); });
    connect(m_changePwdForm, &TformChangePwd::newPasswordAccepted, this,
        [this](const QString& password) { editLogInPwd->setText(password); });
    // A sign-in from the change-password window bypasses btnLogInClick, so the progress bar is set
    // here directly.
    connect(m_changePwdForm, &TformChangePwd::signInRequested, this, [this](bool saveAccount) {
        m_flow->signInRegistered(saveAccount);
        StateProgressBar->setValue(m_flow->progress());
    });

    // Feed errors go through notice, the same path as engine errors.
    m_feeds = std::make_unique<feeds::FeedController>(
        m_binding, m_dock, [this](int code, const QString& text) { notice(code, text); });
    // The channel and history buttons are found by name in the main panel and are not wired if
    // absent; the channel button closes the other side windows first, the history button does not.
    if (auto* channels = pnlMain->findChild<QWidget*>(QStringLiteral("SpeedButton2"))) {
        channels->setEnabled(true);
        connect(static_cast<QToolButton*>(channels), &QToolButton::clicked, this, [this] {
            CloseSideWindows();
            m_feeds->showChannelWindow();
        });
    }
    if (auto* history = pnlMain->findChild<QToolButton*>(QStringLiteral("SpeedButton4"))) {
        history->setEnabled(true);
        connect(history, &QToolButton::clicked, this, [this] { m_feeds->showHistorySearch(); });
    }
}

// Each callback set here is cleared again in the destructor.
void TQeLuForm::wireBinding()
{
    m_binding.OnError = [this](int code, const QString& text) { notice(code, text); };
    m_binding.OnIMConflict = [this] { onConflict(); };
    m_binding.OnIMMessage = [this](const QString& from, const QString& body) { onSystemMessage(from, body); };
    m_binding.OnIMVersionUpdate = nullptr; // version notices are not shown
    m_binding.OnRCCommand = nullptr; // remote-control commands are not acted on
    // Auto-registration finishes the register form as a normal registration does, stores the
    // account in the flow and shows name and password in the change-password window.
    m_binding.OnIMAutoRegister = [this](const QString& name, const QString& password) {
        m_registerForm->registrationSucceeded();
        m_dock.slideOut(m_registerForm);
        m_flow->setRegisteredAccount(name, password);
        m_changePwdForm->showAutoRegistered(name, password);
    };
    m_flow->attach();

    connect(m_flow.get(), &SignInFlow::progressChanged, this, [this](int progress) {
        StateProgressBar->setValue(progress);
        // The bar is shown only for a running sign-in; a registration also reports progress but
        // leaves the bar hidden.
        if (m_flow->stage() != SignInFlow::Stage::Idle && m_flow->stage() != SignInFlow::Stage::SignedIn
            && !m_flow->isRegistering()) {
            StateProgressBar->show();
        }
    });
    connect(m_flow.get(), &SignInFlow::panelEnabledChanged, this, &TQeLuForm::setLoginPanelEnabled);
    connect(m_flow.get(), &SignInFlow::aboutToRequest, this, [this](const QString& user) {
        // A fresh tree and the picture folder before the address book is asked for.
        m_contacts->startSession(user, UserFolders::current().userFolder);
        // The first presence goes out before the card, book and feed requests.
        const QStringList problems = m_presence->signIn(UserFolders::current().presenceFile);
        // Presence problems are only logged at level 2, never shown in a box.
        for (const QString& problem : problems) {
            TLog::log(problem, 2);
        }
    });
    connect(m_flow.get(), &SignInFlow::userNameReturned, this, [this](const QString& name) {
        // Not a new name typed by the user: the remembered options stay.
        const QSignalBlocker blocker(cmbboxLogIn);
        // Without the blocker, cmbboxLogInChange would clear the password and check boxes whenever
        // the returned name is not in m_lastUsers.
        cmbboxLogIn->setEditText(name);
    });
    connect(m_flow.get(), &SignInFlow::signedIn, this, &TQeLuForm::onSignedIn);
    // A lost connection is restored by the reconnecting; the main panel stays meanwhile and
    // the login panel comes back only when it gives up.
    connect(m_flow.get(), &SignInFlow::connectionLost, this, [this] {
        // Only the keep-alive and the presence menu stop; the main panel stays until
        // Reconnector::sessionEnded.
        TimerPulse->stop();
        trayPresence->setEnabled(false);
    });
    connect(m_reconnector.get(), &Reconnector::sessionEnded, this, [this](const QString& text) {
        ShowLoginScreen();
        // An empty text returns to the login panel without a message box.
        if (!text.isEmpty()) {
            Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
        }
    });
    connect(m_flow.get(), &SignInFlow::failed, this, [this](int code, const QString& text) {
        StateProgressBar->hide();
        // Code 2 and the registration codes were shown by the notice operation already.
        if (code == 0 && !text.isEmpty()) {
            Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
        }
        // Only code 0 ends the registration attempt here; codes 7 to 10 end it inside notice.
        if (code == 0) {
            endRegistrationAttempt();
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

    // The 30 s proxy wait follows the binding: armed starts it, disarmed stops it.
    connect(&m_binding, &TSocketBase::proxyTimerArmed, this, [this](bool armed) {
        if (armed) {
            proxytimer->start();
        } else {
            proxytimer->stop();
        }
    });
    connect(&m_binding, &TSocketBase::proxyFailed, this, &TQeLuForm::onProxyFailure);
    // Any login start blocks registering until the attempt ends.
    connect(&m_binding, &TQeluInterface::loginStarted, this, [this] { registerLabel->setEnabled(false); });
}

// Null detaches: nothing is connected and m_handOff becomes null; the QPointer also turns null if
// the server is destroyed later.
void TQeLuForm::setHandOffServer(HandOffServer* server)
{
    m_handOff = server;
    if (!server) {
        return;
    }
    // The server also learns of a sign-in that happened before it was attached.
    server->setSignedIn(m_signedIn);
    connect(server, &HandOffServer::feedHandedOver, this, &TQeLuForm::handOver);
    // The server asks the feed controller, at each call, whether the add-channel window is open.
    server->setWindowOpen([this] { return m_feeds->addChannelWindowOpen(); });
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
    // FormShow runs on the first show only, not when the window comes back from the tray.
    if (m_firstShow) {
        m_firstShow = false;
        FormShow();
    }
}

void TQeLuForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        // Only the first paint counts; later paints emit nothing.
        m_painted = true;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { emit loginPanelPainted(); });
    }
}

// Each action is posted on a zero-delay timer so it runs after the show event returns.
// Command-line arguments win: the remembered accounts are not read at all and the sign-in starts
// at once.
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
    // Damaged account data adds to the problems; if both kinds exist, two showStartupProblems
    // calls are posted, the first shows everything and clears the list, and the second finds it
    // empty and returns.
    const LastLoginFile::Contents contents = m_accounts->read();
    if (!contents.problems.isEmpty()) {
        m_startupProblems += contents.problems;
        QTimer::singleShot(0, this, &TQeLuForm::showStartupProblems);
    }
    const LoginPrefill prefill = LoginPrefill::fromAccounts(contents);
    m_lastUsers = prefill.items;
    {
        // Filling the combo box with its signals blocked keeps its change handlers from
        // overwriting the prefill while items are added.
        const QSignalBlocker blocker(cmbboxLogIn);
        cmbboxLogIn->clear();
        // m_lastUsers and the combo items share indexes, which cmbboxLogInSelect relies on.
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
    // When the prefill asks to start the sign-in, it is posted and the focus is left as it is.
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
    // All problems go into one box under a single heading line, joined with CR LF; clearing first
    // means each one is shown once.
    const QString text = QStringLiteral("以下设置无法读取，已使用可读取的部分：\r\n")
        + m_startupProblems.join(QStringLiteral("\r\n"));
    m_startupProblems.clear();
    Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
}

// Open register and change-password windows are closed before the request is built. The flow
// validates the request; on a refusal nothing starts and only the fields and focus change.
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
    request.modeCaption = labLogInMode->text();
    const SignInFlow::Refusal refusal = m_flow->start(request);
    switch (refusal) {
    case SignInFlow::Refusal::None:
        StateProgressBar->setValue(m_flow->progress());
        StateProgressBar->show();
        return;
    case SignInFlow::Refusal::EmptyUserName:
        cmbboxLogIn->setFocus();
        return;
    // A non-ASCII name clears both fields; a non-ASCII password is replaced by the password the
    // flow kept in its request.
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

// The mode combo and the links are not touched. The bar resets to 0 only when the flow is idle, so
// enabling the panel during a running or signed-in stage keeps its value.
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
    // Never cleared on sign-out: it records that some sign-in succeeded since start.
    m_signedIn = true;
    if (m_handOff) {
        m_handOff->setSignedIn(true);
    }
    for (const QString& warning : m_flow->warnings()) {
        Prompter::instance().message(Caption, warning, Prompter::Icon::Warning);
    }
    StateProgressBar->setValue(90);
    TimerPulse->start();
    m_feeds->signedIn();

    m_presenceBar->setUserName(user);
    m_presenceBar->refresh();

    pnlLogIn->hide();
    StateProgressBar->hide();
    pnlMain->show();
    applyMainSize();
    if (m_flow->takeOpenCardFollowUp()) {
        m_contactWindows->N10Click(); // a new account fills in its card first
    }

    trayPresence->menuAction()->setVisible(true);
    trayPresence->setEnabled(true);
    trayLogout->setVisible(true);
    ThistoryTimer->start();
    emit mainPanelShown();

    // A command-line feed is handed over only after the sign-in the arguments started; clearing
    // m_argumentsUsed keeps later sign-ins from repeating it.
    if (m_argumentsUsed && m_arguments.hasFeed()) {
        m_argumentsUsed = false;
        handOver(m_arguments.feedTitle, m_arguments.feedAddress);
    }
}

// Stores the feed for handedOverTitle and handedOverAddress, brings the window up and passes the
// feed to the feed controller before announcing it.
void TQeLuForm::handOver(const QString& title, const QString& address)
{
    m_handedTitle = title;
    m_handedAddress = address;
    trayShowClick();
    m_feeds->handOver(title, address);
    emit feedHandedOver(title, address);
}

// The bar refreshes only when choose reports a change; problems are shown either way.
void TQeLuForm::choosePresence(const QString& show)
{
    if (m_presence->choose(show)) {
        m_presenceBar->refresh();
    }
    for (const QString& problem : m_presence->problems()) {
        Prompter::instance().message(Caption, problem, Prompter::Icon::Warning);
    }
}

// Code 2 is a refused login and makes the panel editable again; codes 7 to 10 end a registration
// attempt. Any non-empty text is shown for every code, unknown ones included.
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
        endRegistrationAttempt();
        break;
    default:
        break;
    }
    if (!text.isEmpty()) {
        Prompter::instance().message(Caption, text, Prompter::Icon::Warning);
    }
}

bool TQeLuForm::attemptRunning() const
{
    // A registration started from the window is an attempt too, but closing that window is
    // what gives up on it; a sign-in on its way must not be dropped by a new registration.
    const SignInFlow::Stage stage = m_flow->stage();
    // Example: a sign-in that is connecting gives true; a registration at the same stage gives
    // false; idle or signed in gives false.
    return !m_flow->isRegistering() && stage != SignInFlow::Stage::Idle
        && stage != SignInFlow::Stage::SignedIn;
}

void TQeLuForm::endRegistrationAttempt()
{
    // "下一步" may be pressed again; the link waits while the registration window is open.
    m_registerForm->registrationFailed();
    // While the register form is open the link stays disabled; closing the form re-enables it
    // through its closeRequested handler.
    if (!m_registerForm->isVisible()) {
        registerLabel->setEnabled(true);
    }
}

void TQeLuForm::onConflict()
{
    // The reconnector is told first; the offline window then offers a new sign-in through
    // btnLogInClick.
    m_reconnector->conflictArrived();
    auto* inform = new TOfflineForm;
    connect(inform, &TOfflineForm::signInAgain, this, &TQeLuForm::btnLogInClick);
    inform->showSliding();
}

void TQeLuForm::onSystemMessage(const QString& from, const QString& body)
{
    // Messages from any sender other than the configured service domain are dropped.
    if (from != m_serviceDomain) {
        return;
    }
    Prompter::instance().message(
        Caption, QStringLiteral("系统消息：\r\n") + body, Prompter::Icon::Information);
}

void TQeLuForm::onProxyFailure(bool refused)
{
    // During reconnection only the timer stops. Otherwise the user is told, a registration in
    // progress, shown by the disabled register link, ends, and the login controls come back.
    if (m_reconnector->isActive()) {
        // Each failed attempt of the reconnecting is shown in its strip, not in a box.
        proxytimer->stop();
        return;
    }
    proxytimer->stop();
    Prompter::instance().message(Caption,
        refused ? QStringLiteral("代理服务器拒绝服务") : QStringLiteral("连不上代理服务器"),
        Prompter::Icon::Warning);
    if (!registerLabel->isEnabled()) {
        endRegistrationAttempt();
    }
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
    // The connection gives up on the proxy by itself; this only tells the user in time. The
    // attempt still runs, so the panel stays disabled until it ends (a slow proxy may yet
    // answer, and the sign-in must not go on behind an editable panel).
    ConnectionSettings::current().proxyFailureReported = true;
    // The flag is set before this check, so the reconnecting case is marked as reported too.
    if (m_reconnector->isActive()) {
        return;
    }
    Prompter::instance().message(Caption, QStringLiteral("连不上代理服务器"), Prompter::Icon::Warning);
}

void TQeLuForm::TimerPulseTimer()
{
    // Empty package sent as keep-alive on each 90 s timeout.
    m_binding.SendPackage(nullptr, 0);
}

void TQeLuForm::ThistoryTimerTimer()
{
    // Stopping first makes the history start fire once per start of the timer.
    ThistoryTimer->stop();
    m_feeds->historyTimerFired();
}

void TQeLuForm::cmbboxLogInSelect(int index)
{
    // An out-of-range index, such as -1 when nothing is selected, is ignored; otherwise the
    // remembered mode, name, password and both check boxes are restored.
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
    // A remembered name keeps the fields; any other text clears the password and both check boxes,
    // with the auto-login box's signals blocked.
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
    // Return or Enter in the combo's line edit starts the sign-in and is consumed; this needs the
    // filter to be installed on that line edit.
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

// Full return to the signed-out state: timers, side windows, feed and contact sessions end, then
// the login panel, its fixed size and the register link come back. It does not sign the flow out;
// trayLogoutClick does that first.
void TQeLuForm::ShowLoginScreen()
{
    trayPresence->setEnabled(false);
    TimerPulse->stop();
    ThistoryTimer->stop();
    CloseSideWindows();
    m_feeds->signedOut();
    m_contacts->endSession();
    pnlMain->hide();
    pnlLogIn->show();
    trayLogout->setVisible(false);
    applyLoginSize();
    StateProgressBar->setValue(0);
    StateProgressBar->hide();
    setLoginPanelEnabled(true);
    registerLabel->setEnabled(true);
}

// Lighter than ShowLoginScreen: panels and sessions stay, only the keep-alive stops and the login
// controls become usable.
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
    m_favorites->close();
    // Only the proxy form is slid out through the dock here; the register and change-password
    // forms are left as they are.
    for (QWidget* side : { static_cast<QWidget*>(m_proxyForm) }) {
        if (side && side->isVisible()) {
            m_dock.slideOut(side);
        }
    }
    if (m_feeds) {
        m_feeds->closeWindows();
    }
    if (m_contactWindows) {
        m_contactWindows->closeWindows();
    }
}

void TQeLuForm::trayShowClick()
{
    m_hidden = false;
    // showNormal also undoes the minimize done when hiding into the tray.
    showNormal();
    raise();
    activateWindow();
}

void TQeLuForm::trayLogoutClick()
{
    // The reconnector stops first so it cannot bring the session back after the sign-out.
    m_reconnector->stop();
    m_flow->signOut();
    ShowLoginScreen();
}

void TQeLuForm::trayExitClick()
{
    m_reconnector->stop();
    if (m_flow->stage() == SignInFlow::Stage::SignedIn) {
        m_flow->signOut();
    }
    TimerPulse->stop();
    ThistoryTimer->stop();
    proxytimer->stop();
    m_binding.Disconnect();
    // Set before close() so closeEvent lets the window close instead of hiding it or calling back
    // into this method.
    m_exiting = true;
    trayExit->setEnabled(false);
    m_proxyForm->hide();
    m_registerForm->hide();
    m_changePwdForm->hide();
    m_feeds->closeWindows();
    close();
    if (m_tray) {
        m_tray->hide();
    }
    QApplication::quit();
}

void TQeLuForm::desktopSessionEnding()
{
    // Repeated calls while the end is pending do nothing; whether the user was signed in is kept
    // for desktopSessionContinued.
    if (m_desktopSessionEnding) {
        return;
    }
    m_desktopSessionEnding = true;
    m_reconnector->stop();
    m_resumeAfterSessionEnd = m_flow->stage() == SignInFlow::Stage::SignedIn;
    if (m_resumeAfterSessionEnd) {
        m_flow->signOut();
    }
    TimerPulse->stop();
    proxytimer->stop();
    m_binding.Disconnect();
}

void TQeLuForm::desktopSessionContinued()
{
    // std::exchange clears the pending flag on every call; the resume flag is cleared only once
    // that check passes.
    if (!std::exchange(m_desktopSessionEnding, false) || m_exiting) {
        return;
    }
    if (std::exchange(m_resumeAfterSessionEnd, false)) {
        // Without a session to resume the reconnecting ends it, and the login panel shows.
        m_reconnector->resumeNow();
    }
}

void TQeLuForm::closeEvent(QCloseEvent* event)
{
    // With close-to-tray and neither exit nor session end, the window hides and its side windows
    // close. In every other case that is not yet exiting, including a session end, it becomes a
    // full trayExitClick; while exiting it closes normally.
    if (m_closeToTray && !m_exiting && !m_desktopSessionEnding) {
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
    // Side windows follow the window on every move and resize.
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
    // Same as Label8Click except for the first argument, false here and true there.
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
    // The disabled link ignores clicks, so no registration starts while another attempt runs.
    if (!registerLabel->isEnabled()) {
        return;
    }
    CloseSideWindows();
    m_registerForm->prepare();
    m_dock.slideIn(m_registerForm);
}

void TQeLuForm::N14Click()
{
    // The change-password window starts from the password now in the login field.
    m_changePwdForm->showChangePassword(editLogInPwd->text());
}
