/*
 * Builds the fixed-size add-feed dialog and keeps it in step with AddFeedSession. ShowAddRssForm
 * clears the password, hands the title and address to the session and centres the window. Each
 * viewChanged signal then runs render, which copies the session's view onto the wait line, the
 * login panel, its message and the button. The login button and Enter in either box both go
 * through btnLogInClick, which asks the session to sign in and moves focus to the box it names.
 * Closing reaches the session only while its view says the window is shown.
 */
#include "TForm1.h"

#include "AddFeedTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace addin {

namespace {

// Size of the client area; the login panel gets the same size, so once shown it covers the wait
// line beneath it.
constexpr QSize ClientSize(201, 199);

// Makes a label owned by parent with an object name, which is how findChild looks the controls up.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& where)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setGeometry(where);
    return made;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(texts::caption());
    setFixedSize(ClientSize);

    lblWait = label(this, "lblWait", texts::checking(), QRect(8, 80, 185, 40));
    lblWait->setStyleSheet(QStringLiteral("color: red;"));
    lblWait->setWordWrap(true);
    lblWait->setAlignment(Qt::AlignCenter);

    pnlLogin = new QWidget(this);
    pnlLogin->setObjectName(QStringLiteral("pnlLogin"));
    pnlLogin->setGeometry(QRect(QPoint(0, 0), ClientSize));
    // Fills its background so the wait line under it does not show through.
    pnlLogin->setAutoFillBackground(true);
    labLogInMode = label(pnlLogin, "labLogInMode", QStringLiteral("用户名"), QRect(16, 24, 60, 20));
    editLoginUser = new QLineEdit(pnlLogin);
    editLoginUser->setObjectName(QStringLiteral("editLoginUser"));
    editLoginUser->setGeometry(16, 46, 169, 24);
    Label5 = label(pnlLogin, "Label5", QStringLiteral("密码"), QRect(16, 78, 60, 20));
    editLogInPwd = new QLineEdit(pnlLogin);
    editLogInPwd->setObjectName(QStringLiteral("editLogInPwd"));
    editLogInPwd->setGeometry(16, 100, 169, 24);
    editLogInPwd->setEchoMode(QLineEdit::Password);
    Label1 = label(pnlLogin, "Label1", QString(), QRect(16, 128, 169, 20));
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    btnLogIn = new QPushButton(QStringLiteral("登录Qelu"), pnlLogin);
    btnLogIn->setObjectName(QStringLiteral("btnLogIn"));
    btnLogIn->setGeometry(56, 156, 89, 28);
    setTabOrder(editLoginUser, editLogInPwd);
    setTabOrder(editLogInPwd, btnLogIn);
    // The panel starts hidden; render shows it when the session's view asks for the login.
    pnlLogin->hide();

    editLoginUser->installEventFilter(this);
    editLogInPwd->installEventFilter(this);
    connect(btnLogIn, &QPushButton::clicked, this, &TForm1::btnLogInClick);
    // Every change of the session's view redraws the window, including whether it is shown at all.
    connect(&m_session, &AddFeedSession::viewChanged, this, &TForm1::render);
}

void TForm1::ShowAddRssForm(const QString& title, const QString& address)
{
    // A hidden window keeps no password from an earlier feed.
    editLogInPwd->clear();
    // The session decides what shows next and reports it through viewChanged, which can make the
    // window visible before it is centred below.
    m_session.showAddRssForm(title, address);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window on the primary screen's free area; with no primary screen it stays
        // where it was.
        move(screen->availableGeometry().center() - rect().center());
    }
    raise();
    activateWindow();
}

void TForm1::render()
{
    const AddFeedSession::View& view = m_session.view();
    lblWait->setText(view.waitText);
    lblWait->setVisible(view.waitShown);
    // Focus moves to the user name box only when the panel goes from hidden to shown, so a later
    // render with the panel already up leaves focus where the user put it.
    if (view.loginShown && !pnlLogin->isVisible()) {
        pnlLogin->show();
        editLoginUser->setFocus();
    }
    pnlLogin->setVisible(view.loginShown);
    Label1->setText(view.loginMessage);
    btnLogIn->setEnabled(!view.busy);
    // setVisible is called only on a change, so a render with an unchanged view neither re-shows
    // nor re-hides the window.
    if (view.shown != isVisible()) {
        setVisible(view.shown);
    }
}

void TForm1::btnLogInClick()
{
    // The session checks the two boxes and starts the sign-in; its answer names the box that
    // should get focus, if any.
    switch (m_session.logIn(editLoginUser->text(), editLogInPwd->text())) {
    case AddFeedSession::Focus::UserName:
        editLoginUser->setFocus();
        break;
    case AddFeedSession::Focus::Password:
        editLogInPwd->setFocus();
        break;
    case AddFeedSession::Focus::None:
        break;
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window: it lives as long as the library stays loaded.
    if (m_session.view().shown) {
        // A close while the view is already hidden does not reach the session.
        m_session.close();
    }
    event->accept();
}

// editLoginUserKeyPress / editLogInPwdKeyPress: Enter signs in from either box.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == editLoginUser || watched == editLogInPwd) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnLogInClick();
            // Returning true consumes the key, so the box itself never sees Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace addin
