#pragma once
// The main window: the login panel (pnlLogIn) while signed out, the main panel (pnlMain)
// while signed in, the tray icon and its menu, the timers, the notice operation every
// other window reports through, and the side windows docked beside it.
//
// The window is thin: the sign-in is SignInFlow, the remembered accounts LastLoginFile and
// LoginPrefill, the own presence OwnPresence, the placement of side windows SideWindowDock.
// It renders what those say and forwards its controls to them.

#include "main/CommandLine.h"
#include "main/LastLoginFile.h"
#include "main/ProxySettingsFile.h"
#include "common/SideWindowDock.h"

#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

namespace feeds {
class FeedController;
}
class ContactController;
class ContactTreeView;
class FavoritesController;
class HandOffServer;
class ContactWindows;
class OwnPresence;
class PresenceBar;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class ReconnectBar;
class Reconnector;
class SignInFlow;
class TformChangePwd;
class TProxySettingForm;
class TQeluInterface;
class TRegisterForm;
class WakeSignals;

class TQeLuForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int KeepAliveMs = 90000;
    static constexpr int HistoryStartMs = 50000;
    static constexpr int ProxyWaitMs = 30000;
    static constexpr int SessionEndGraceMs = 30000;

    // binding: the engine binding (TQeluInterface::instance()); arguments: the command line.
    TQeLuForm(TQeluInterface& binding, const CommandLine& arguments, QWidget* parent = nullptr);
    ~TQeLuForm() override;

    // The hand-off server of the add-in (owned by the program): the window tells it when a
    // sign-in succeeded and opens what it hands over.
    void setHandOffServer(HandOffServer* server);

    // What could not be read at start (damaged settings or account files); shown once the
    // window is up.
    void addStartupProblems(const QStringList& problems);

    // Notice operation: a code and its text (the engine's errors, other windows' results).
    void notice(int code, const QString& text);

    // Tray and menu commands, also used by the tests.
    void btnLogInClick();
    void trayShowClick();
    // The tray icon's clicks: a double click hides the window into the tray or brings it back.
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    // Closing the window hides it in the tray (only where there is a tray).
    bool closesToTray() const { return m_closeToTray; }
    void trayLogoutClick();
    void trayExitClick();
    // The desktop session is ending: an unavailable presence goes out, the connection
    // closes, and closing the window then leaves the program. desktopSessionContinued()
    // (the logout was cancelled) clears that and signs the session in again.
    void desktopSessionEnding();
    void desktopSessionContinued();
    bool isDesktopSessionEnding() const { return m_desktopSessionEnding; }
    void ShowLoginScreen();
    void ResetLoginControls();
    void CloseSideWindows();
    void loadsettingClick(); // the main panel's "登陆设置"
    void Label8Click(); // the login panel's "登录设置"
    void registerLabelClick();
    void N14Click(); // "修改密码"

    bool isSignedIn() const { return m_signedIn; }
    bool isTrayHidden() const { return m_hidden; }
    bool hasTrayIcon() const { return m_tray != nullptr; }
    SignInFlow& signInFlow() { return *m_flow; }
    OwnPresence& ownPresence() { return *m_presence; }
    // Restores a lost connection; its strip (ReconnectBar) sits above the contact tree.
    Reconnector& reconnector() { return *m_reconnector; }
    WakeSignals& wakeSignals() { return *m_wake; }
    // The contact feature: address book, tree, and the entry points of the contact windows.
    ContactController& contacts() { return *m_contacts; }
    SideWindowDock& dock() { return m_dock; }
    // The last feed handed over (add-in or command line) once signed in.
    QString handedOverTitle() const { return m_handedTitle; }
    QString handedOverAddress() const { return m_handedAddress; }

    // The side windows, created once with the main window.
    TProxySettingForm* proxySettingForm() const { return m_proxyForm; }
    TRegisterForm* registerForm() const { return m_registerForm; }
    TformChangePwd* changePasswordForm() const { return m_changePwdForm; }
    FavoritesController* favorites() const { return m_favorites; }
    QMenu* trayMenu() const { return m_trayMenu; }
    // The feed reader: channel window, dialogs, scheduler.
    feeds::FeedController* feedController() const { return m_feeds.get(); }
    ContactWindows* contactWindows() const { return m_contactWindows; }

signals:
    // The window is shown and the login panel painted once (start-up measurements).
    void loginPanelPainted();
    void mainPanelShown();
    // A feed was handed over after a sign-in (the add-channel window's entry point).
    void feedHandedOver(const QString& title, const QString& address);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLoginPanel();
    void buildMainPanel();
    void buildTray();
    void buildSideWindows();
    void wireBinding();
    void FormShow();
    void applyLoginSize();
    void applyMainSize();
    void setLoginPanelEnabled(bool enabled);
    void onSignedIn(const QString& user);
    // A registration or login attempt ended without success.
    void endRegistrationAttempt();
    // A sign-in is connecting or waiting for its answer.
    bool attemptRunning() const;
    void onConflict();
    void onSystemMessage(const QString& from, const QString& body);
    void onProxyFailure(bool refused);
    void proxytimerTimer();
    void TimerPulseTimer();
    void ThistoryTimerTimer();
    void cmbboxLogInSelect(int index);
    void cmbboxLogInChange(const QString& text);
    void handOver(const QString& title, const QString& address);
    void choosePresence(const QString& show);
    void showStartupProblems();

    TQeluInterface& m_binding;
    CommandLine m_arguments;
    std::unique_ptr<LastLoginFile> m_accounts;
    std::unique_ptr<ProxySettingsFile> m_proxyFile;
    std::unique_ptr<SignInFlow> m_flow;
    std::unique_ptr<Reconnector> m_reconnector;
    WakeSignals* m_wake = nullptr;
    std::unique_ptr<OwnPresence> m_presence;
    std::unique_ptr<feeds::FeedController> m_feeds;
    ContactController* m_contacts = nullptr; // a child of the window
    SideWindowDock m_dock;
    QPointer<HandOffServer> m_handOff;

    // Login panel.
    QWidget* pnlLogIn = nullptr;
    QComboBox* cmbboxLogIn = nullptr;
    QLineEdit* editLogInPwd = nullptr;
    QCheckBox* cbSavePwd = nullptr;
    QCheckBox* cbAutoLogin = nullptr;
    QPushButton* btnLogIn = nullptr;
    QLabel* labLogInMode = nullptr;
    QComboBox* cmbLogInMode = nullptr;
    QProgressBar* StateProgressBar = nullptr;
    QLabel* registerLabel = nullptr;
    QLabel* lblForget = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* lblStatus = nullptr;
    QList<RLastLogin> m_lastUsers; // the TLastUser of each item of cmbboxLogIn

    // Main panel.
    QWidget* pnlMain = nullptr;
    PresenceBar* m_presenceBar = nullptr;
    ReconnectBar* m_reconnectBar = nullptr;
    QLineEdit* editSearch = nullptr;
    ContactTreeView* TreeView1 = nullptr;
    QMenu* PopupSetting = nullptr;

    // Side windows.
    TProxySettingForm* m_proxyForm = nullptr;
    TRegisterForm* m_registerForm = nullptr;
    TformChangePwd* m_changePwdForm = nullptr;
    FavoritesController* m_favorites = nullptr;
    ContactWindows* m_contactWindows = nullptr;

    // Tray.
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* trayShow = nullptr;
    QMenu* trayPresence = nullptr;
    QAction* trayLogout = nullptr;
    QAction* trayExit = nullptr;

    QTimer* TimerPulse = nullptr;
    QTimer* ThistoryTimer = nullptr;
    QTimer* proxytimer = nullptr;

    bool m_signedIn = false; // a sign-in succeeded since start (the hand-off's flag)
    bool m_hidden = false;
    bool m_exiting = false;
    bool m_desktopSessionEnding = false;
    bool m_resumeAfterSessionEnd = false; // signed in when the desktop session began to end
    bool m_closeToTray = true;
    bool m_firstShow = true;
    bool m_painted = false;
    bool m_argumentsUsed = false;
    QString m_serviceDomain; // the configured domain: system messages come from it
    QString m_handedTitle;
    QString m_handedAddress;
    QStringList m_startupProblems;
};
