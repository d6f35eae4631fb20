#pragma once
// What the add-feed window TForm1 shows and does, without widgets.
//
//   showAddRssForm ──► checking ("验证地址合法性，请稍候.....")
//        │ UintConn: check, then hand-off
//        ├─ not a feed / time-out / unreachable ──► the wait line says so
//        ├─ handed over ("ResultSession" 1) ──────► closed
//        ├─ client signed out or not running ─────► login panel
//        └─ the client answered otherwise ────────► the wait line says so
//   login panel ── logIn(user, password) ──► checks (Label1) ──► sign-in worker
//        ├─ the running client signs in, or the client was started ──► closed
//        └─ the client could not be started ──► Label1 "启动Qelu客户端失败", panel stays
//
// Unlike the window it replaces, a failed start keeps the window open, so the message
// can be read, and an address that cannot be reached says so instead of waiting forever.

#include "UintConn.h"

#include <QObject>
#include <QString>

namespace addin {

class AddFeedSession : public QObject {
    Q_OBJECT
public:
    enum class Focus { None, UserName, Password };

    struct View {
        bool shown = false;
        QString waitText; // lblWait
        bool waitShown = false;
        bool loginShown = false; // pnlLogin
        QString loginMessage; // Label1
        bool busy = false; // a sign-in is on its way: the button waits for it
    };

    explicit AddFeedSession(QObject* parent = nullptr);

    void setReadTimeoutMs(int milliseconds) { m_readTimeoutMs = milliseconds; }

    // ShowAddRssForm: shows the window with the wait text and starts the check. The proxy
    // is read from the client's settings now, on this thread.
    void showAddRssForm(const QString& title, const QString& address);
    // btnLogInClick. Returns which box should take the focus.
    Focus logIn(const QString& userName, const QString& password);
    // The close box: the window hides; a running check goes on but shows nothing more.
    void close();

    const View& view() const { return m_view; }
    const QString& title() const { return m_title; }
    const QString& address() const { return m_address; }

signals:
    void viewChanged();

private:
    void onDone(const UintConn::Outcome& outcome);
    void update(const View& view);

    UintConn m_worker;
    View m_view;
    QString m_title;
    QString m_address;
    bool m_signingIn = false;
    int m_readTimeoutMs = FeedCheck::ReadTimeoutMs;
};

} // namespace addin
