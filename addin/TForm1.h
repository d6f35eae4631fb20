#pragma once
// The add-feed window: the wait line while the address is checked, and the login panel
// (pnlLogin, covering the window) when the client is signed out or not running. It renders
// AddFeedSession's view and hands the login panel's boxes back to it.

#include "AddFeedSession.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace addin {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    AddFeedSession& session() { return m_session; }
    void ShowAddRssForm(const QString& title, const QString& address);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void btnLogInClick();

    AddFeedSession m_session;
    QLabel* lblWait = nullptr;
    QWidget* pnlLogin = nullptr;
    QLabel* labLogInMode = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* editLoginUser = nullptr;
    QLineEdit* editLogInPwd = nullptr;
    QPushButton* btnLogIn = nullptr;
};

} // namespace addin
