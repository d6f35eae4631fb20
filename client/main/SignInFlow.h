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
// with none left the panel stays disabled, and an empty list says "连接不上服务器".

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
    // 70). saveAccount: the registered account is remembered with its password.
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
    void nextServer();

    // Logout (trayLogoutClick): sets the logging-out flag, sends the unavailable presence and
    // returns to Idle; the connection stays open until the next sign-in. The flag keeps a
    // later drop of the connection from reporting connectionLost().
    void signOut();
    bool isLoggingOut() const { return m_loggingOut; }

    // Leaves the signed-in state without a message (logout, lost connection handled by the
    // window).
    void reset();

signals:
    void progressChanged(int progress);
    void panelEnabledChanged(bool enabled);
    void stageChanged(SignInFlow::Stage stage);
    // The sign-in succeeded and the user's folders stand; the card, book and feed requests
    // follow right after (the first presence goes out here).
    void aboutToRequest(const QString& user);
    void signedIn(const QString& user);
    // IMRegister while not registering: the password change was accepted.
    void passwordChanged();
    void registered(const QString& userName);
    // The connection ended while signed in and not logging out: ShowLoginScreen.
    void connectionLost();
    // Back to Idle before the sign-in finished; code 2 for wrong credentials, 0 otherwise.
    void failed(int code, const QString& text);

private:
    void setStage(Stage stage, int progress);
    // Ends the current connection before a new connect, without that counting as a loss.
    void dropConnection();
    void fail(int code, const QString& text);
    void onStreamBegin();
    void onAuthSet(const QString& name);

    TQeluInterface& m_binding;
    LastLoginFile& m_accounts;
    Stage m_stage = Stage::Idle;
    int m_progress = 0;
    Request m_request;
    QString m_currentUser;
    bool m_registering = false;
    bool m_loggingOut = false;
    bool m_droppingConnection = false;
    QString m_registeredName;
    QString m_registeredPassword;
    bool m_saveRegisteredAccount = false;
    bool m_openCardAfterSignIn = false;
    QStringList m_warnings;
    std::function<void(int, const QString&)> m_notice;
    QList<QMetaObject::Connection> m_connections;
};
