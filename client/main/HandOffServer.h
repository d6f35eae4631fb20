#pragma once
// The client's side of the add-in hand-off, and the guard against a second running copy.
//
// The running client listens on a local socket of its user: "handoff" in the folder
// $QELU_HOME/run when QELU_HOME is set, else $XDG_RUNTIME_DIR/qelu (/tmp/qelu-<uid> without
// XDG_RUNTIME_DIR); the folder is made 0700, so only the user reaches it. "Qelu.lock" in
// the same folder (QLockFile) marks the running copy: a second start finds it taken.
//
// Exchange (all integers 32-bit little-endian), as the add-in's two window messages were:
//   add-in -> client, one record per message:
//     kind   0 for the title, 1 for the address, 2 for a user name, 3 for a password
//            (other kinds change nothing)
//     length text bytes + 1, at most 65536
//     text   `length` bytes: the text in the 8-bit code page with its terminating zero byte
//   client -> add-in, one answer per record, sent once the record is handled:
//     -1  taken, no "ResultSession" reply (the first of the two records)
//      0  "ResultSession" with 0: no sign-in has succeeded since start; nothing was kept
//      1  "ResultSession" with 1: both texts arrived and the add-channel window opens
//      2  not signed in, but the connection gave a user name and a password first: the
//         client signs in with them and opens the add-channel window once signed in
// A record with a length of 0 or above the limit ends the connection.
//
// The add-in's login panel, for a copy that runs signed out, sends the user name (2) and
// the password (3) before title and address; each is answered -1. They belong to their
// connection only and are forgotten with it; the password never goes on a command line.
//
// As the window did, the server counts records, not kinds: two records of the same kind
// also complete a hand-off, with the other text as it was.

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalSocket;

class HandOffServer : public QObject {
    Q_OBJECT
public:
    enum class Start { Listening, AlreadyRunning, Failed };
    static constexpr int MaxRecordLength = 65536;

    explicit HandOffServer(QObject* parent = nullptr);
    ~HandOffServer() override;

    static QString socketFolder();
    static QString socketPath();

    // Takes the lock and listens. AlreadyRunning: another copy holds the lock (the caller
    // hands its arguments over and ends).
    Start listen(QString* error = nullptr);

    // The logged-in flag: set when a sign-in succeeds; a return to the login panel does not
    // clear it.
    void setSignedIn(bool signedIn) { m_signedIn = signedIn; }
    // Whether the add-channel window is open once a hand-off was passed on: the answer 1
    // goes out only then (0 otherwise).
    void setWindowOpen(std::function<bool()> isOpen) { m_windowOpen = std::move(isOpen); }

signals:
    // Both texts arrived: open the add-channel window with them.
    void feedHandedOver(const QString& title, const QString& address);
    // Someone connected (a second start of the program, the add-in): bring the window up.
    void raiseWanted();
    // Not signed in, and the add-in gave an account with the feed: sign in with it, then
    // open the add-channel window with the feed.
    void signInWanted(
        const QString& userName, const QString& password, const QString& title, const QString& address);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    qint32 handleRecord(QLocalSocket* socket, quint32 kind, const QByteArray& text);

    struct Account {
        QString userName;
        QString password;
    };

    QLocalServer m_server;
    std::unique_ptr<QLockFile> m_lock;
    QHash<QLocalSocket*, QByteArray> m_buffers;
    QHash<QLocalSocket*, Account> m_accounts;
    bool m_signedIn = false;
    QString m_title;
    QString m_address;
    int m_counter = 0;
    std::function<bool()> m_windowOpen;
};
