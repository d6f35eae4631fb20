#pragma once
// The sign-in of the login panel as a plain class: the checks of the typed name and
// password, the connect, the two stream openings (plain, then compressed), the login
// request, and what follows a good answer (the account saved in LastLogin.dat, the user's
// folders, presence.ini, the first requests). The login panel forwards its button to
// start() and renders progressChanged(), panelEnabledChanged() and the refusals.
//
//   Idle --start--> Connecting (20) --stream--> StreamOpen (50) --compressed stream-->
//   LoginSent (70) --IMAuthSet--> SignedIn (90)
//
// Back to Idle: error code 2 ("登陆认证失败"), a failed proxy connect or refused CONNECT,
// or the connection ending before the sign-in finished. A failed direct connect (and a
// server list from the service) moves to the first untried server of the binding's list;
// with none left "连接不上服务器" is said and the panel comes back. A server list that
// arrives while signed in moves the session: SignedIn goes back to Connecting and the same
// account signs in on the new server; if that fails, connectionLost() follows failed().
// resume() signs the same account in again after a lost connection (Reconnector): the same
// steps from Connecting, on the server the session was on, with no message and the panel
// left alone; a failure emits resumeFailed() instead of failed().

#include "main/LastLoginFile.h"

#include <QObject>
#include <QString>

#include <utility>

class TQeluInterface;

class SignInFlow : public QObject {
    Q_OBJECT
public:
    enum class Stage { Idle, Connecting, StreamOpen, LoginSent, SignedIn };
    // Why start() sent nothing; the window puts the corrected texts back and focuses the box.
    enum class Refusal { None, EmptyUserName, NonAsciiUserName, EmptyPassword, NonAsciiPassword };

    struct Request {
        QString userName;
        QString password;
        int loginMode = 0; // index into "用户名", "手机号", "电邮地址"
        bool rememberPassword = false;
        bool autoLogin = false;
        // The caption of the box's label (labLogInMode): an empty name is refused as it + "不能为空".
        QString modeCaption = QStringLiteral("用户名/手机号");
    };

    static constexpr int MaxInputLength = 32; // the boxes' limit

    SignInFlow(TQeluInterface& binding, LastLoginFile& accounts, QObject* parent = nullptr);
    ~SignInFlow() override;

    // Fills the binding's OnIMStreamBegin, OnCompressed and OnIMAuthSet slots and wraps its
    // OnError slot (the notice operation still runs). Call after the notice operation is set.
    void attach();

    // btnLogInClick: checks the input (messages through the Prompter) and connects. The
    // checked texts (trimmed, cut to the boxes' limit, cut before a non-ASCII character)
    // are in request() afterwards.
    Refusal start(const Request& request);

    // The registration window's submit: the same connection and streams, then the
    // registration (an in-band registration request) instead of the login. The service's
    // IMRegister answer emits registered(); an error code 7-10 emits failed().
    void startRegistration(const QString& userName, const QString& password);
    // After the countdown: signs the registered account in on the open connection (progress
    // 70). saveAccount: the registered account is remembered with its password. Nothing
    // happens once the connection has ended (that loss was reported already).
    void signInRegistered(bool saveAccount);
    bool isRegistering() const { return m_registering; }
    // Whether the personal card is to open after this sign-in (a new account's first);
    // true once, then cleared.
    bool takeOpenCardFollowUp() { return std::exchange(m_openCardAfterSignIn, false); }
    // The service registered an account by itself (IMAutoRegister): its name and password are
    // the ones the countdown signs in with.
    void setRegisteredAccount(const QString& userName, const QString& password);

    Stage stage() const { return m_stage; }
    int progress() const { return m_progress; }
    const Request& request() const { return m_request; }
    // The signed-in user in lower case; empty before the first sign-in.
    const QString& currentUser() const { return m_currentUser; }
    // What went wrong after the sign-in succeeded (the account file or a folder could not
    // be written): the session goes on, the window shows these.
    const QStringList& warnings() const { return m_warnings; }

    // WM_NEXTSERVER: connects to the first untried server of the list (its domain becomes
    // the service domain) and marks it tried; attach() connects it to nextServerWanted.
    // Signed in, the account then signs in again there.
    void nextServer();

    // Logout (trayLogoutClick): sets the logging-out flag, sends the unavailable presence
    // (priority "1", nothing else) and returns to Idle; the connection stays open until the
    // next sign-in. The flag keeps a later drop of the connection from reporting
    // connectionLost().
    void signOut();

    // The password window's change for the signed-in account. Once the service accepts it,
    // passwordChanged() follows and a remembered password of the account is replaced, so the
    // next automatic sign-in uses the new one.
    void changePassword(const QString& newPassword);
    bool isLoggingOut() const { return m_loggingOut; }

    // Leaves the signed-in state without a message (logout, lost connection handled by the
    // window).
    void reset();

    // After connectionLost(): connects to the server the session was signed in on and signs
    // the same account in again. False when there is nothing to resume (no sign-in yet, or
    // an attempt under way).
    bool resume();
    // Drops a resume under way and returns to Idle, without a message.
    void cancelResume();
    bool isResuming() const { return m_resuming; }

signals:
    void progressChanged(int progress);
    void panelEnabledChanged(bool enabled);
    void stageChanged(SignInFlow::Stage stage);
    // The sign-in succeeded and the user's folders stand; the card, book and feed requests
    // follow right after (the first presence goes out here).
    void aboutToRequest(const QString& user);
    void signedIn(const QString& user);
    // The service answered the sign-in with the account's name (a sign-in by mobile number):
    // the window puts it into the user-name box. Comes before aboutToRequest().
    void userNameReturned(const QString& name);
    // IMRegister while not registering: the password change was accepted.
    void passwordChanged();
    void registered(const QString& userName);
    // The connection ended while signed in and not logging out: ShowLoginScreen.
    void connectionLost();
    // Back to Idle before the sign-in finished; code 2 for wrong credentials, 0 otherwise.
    void failed(int code, const QString& text);
    // A resume() ended before the sign-in; code 2 when the password was refused.
    void resumeFailed(int code, const QString& text);

private:
    void setStage(Stage stage, int progress);
    // Ends the current connection before a new connect, without that counting as a loss.
    void dropConnection();
    void fail(int code, const QString& text);
    void onStreamBegin();
    void onAuthSet(const QString& name);
    void rememberNewPassword();
    void storeDeferredSecrets();
    void connectTo(const QString& host, int port);

    TQeluInterface& m_binding;
    LastLoginFile& m_accounts;
    Stage m_stage = Stage::Idle;
    int m_progress = 0;
    Request m_request;
    QString m_currentUser;
    bool m_registering = false;
    bool m_loggingOut = false;
    bool m_droppingConnection = false;
    bool m_rejoining = false; // signed in, moved to another server, signing in there
    bool m_resuming = false; // signing in again after a lost connection
    QString m_attemptHost; // where the attempt under way connected
    int m_attemptPort = 0;
    QString m_sessionHost; // where the last sign-in succeeded
    int m_sessionPort = 0;
    QString m_registeredName;
    QString m_registeredPassword;
    QString m_newPassword; // a password change sent and not yet answered
    bool m_saveRegisteredAccount = false;
    bool m_openCardAfterSignIn = false;
    QStringList m_warnings;
    std::function<void(int, const QString&)> m_notice;
    QList<QMetaObject::Connection> m_connections;
};
