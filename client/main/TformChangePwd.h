#pragma once
// The password window. From the settings menu it changes the signed-in user's password
// (checks in PasswordChangeChecks); after a successful registration it turns into the
// success notice, whose panel counts ten seconds down (RegistrationCountdown) and then asks
// for the new account's sign-in.

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class RegistrationCountdown;

class TformChangePwd : public QWidget {
    Q_OBJECT
public:
    explicit TformChangePwd(QWidget* parent = nullptr);

    // "修改密码" from the settings menu: empty edits, "修改" enabled, no success panel.
    // signedInPassword: the password the user signed in with, which the old password must match.
    void showChangePassword(const QString& signedInPassword);
    // The service accepted the change: newPasswordAccepted(), "密码修改成功!", window closed.
    void passwordChanged();
    // The service accepted a registration: the success panel counts down to the sign-in.
    void showRegistered();
    // The service registered an account of its own choosing: the panel also shows its name
    // and password, so the user can write them down.
    void showAutoRegistered(const QString& name, const QString& password);

    RegistrationCountdown& countdown() { return *m_countdown; }

signals:
    // The checks passed; "修改" stays disabled until the window is shown again.
    void changeRequested(const QString& newPassword);
    // The changed password, for the sign-in panel's password box.
    void newPasswordAccepted(const QString& newPassword);
    // The countdown ended or "立即登录" was pressed, and the user answered whether to keep
    // the account (name and password) for the next start.
    void signInRequested(bool saveAccount);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
    void showSuccessPanel(bool withCredentials);
    void placePanelLines();
    void signIn();

    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_change;
    QFrame* m_panel;
    QLabel* m_welcome;
    QLabel* m_nameLine;
    QLabel* m_passwordLine;
    QLabel* m_countdownLine;
    QPushButton* m_signInNow;
    RegistrationCountdown* m_countdown;
    QString m_signedInPassword;
    QString m_requestedPassword;
    bool m_withCredentials = false;
};
