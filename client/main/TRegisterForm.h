#pragma once
// The registration window: a borderless side window where a new user chooses a user name
// and password. The checks live in RegistrationChecks; this window runs them when the user
// moves into the password or confirmation edit and on "下一步", and reports the checked
// credentials through submitted(). The main window docks it, sends the registration
// (SignInFlow::startRegistration) and tells it how that went.

#include "main/RegistrationChecks.h"

#include <QWidget>

class LinkLabel;
class QLabel;
class QLineEdit;
class QPushButton;

class TRegisterForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxInputLength = 32;

    explicit TRegisterForm(QWidget* parent = nullptr);

    // Before each showing: empties the user name and password (the confirmation keeps its
    // text), hides the "please wait" notice and enables "下一步".
    void prepare();
    // The service refused the registration (codes 7-10) or the connection failed.
    void registrationFailed();
    // The service accepted it; the main window closes this window.
    void registrationSucceeded();

signals:
    // Every check passed: trimmed user name and password. "下一步" stays disabled and the
    // notice shows until registrationFailed() or registrationSucceeded().
    void submitted(const QString& userName, const QString& password);
    // The close picture was clicked.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Button1Click();
    void passwordEntered();
    void confirmationEntered();
    void apply(const RegistrationChecks::Outcome& outcome);

    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
    QPushButton* m_next;
    QLabel* m_busy;
    LinkLabel* m_close;
};
