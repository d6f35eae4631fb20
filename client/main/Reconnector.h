#pragma once
// Keeps a session going when its connection drops: the account signs in again on its own,
// with growing waits between the attempts, until it is back, the user cancels, or the
// service refuses the password.
//
//   Off --connection lost--> Waiting --wait over / network back / woke up--> Attempting
//   Attempting --signed in--> Off (reconnected)
//   Attempting --attempt failed--> Waiting (the next, longer wait)
//   Attempting --password refused--> Off (session ended)
//   Waiting or Attempting --cancel--> Off (session ended)
//
// A loss after a conflict (the account signed in elsewhere) or after a logout is not
// reconnected: the session ends at once. The waits double from one second up to a minute;
// each is shortened by a random part of up to a quarter, so that many clients that lost the
// same service do not all come back in the same second.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class SignInFlow;

class Reconnector : public QObject {
    Q_OBJECT
public:
    enum class State { Off, Waiting, Attempting };

    struct Backoff {
        int firstMs = 1000;
        int maxMs = 60000;
        double jitter = 0.25; // the share of a wait that may be cut off at random
    };

    explicit Reconnector(SignInFlow& flow, QObject* parent = nullptr);

    // The wait before attempt number attempt (0 for the first) with random in [0, 1).
    static int delayMs(const Backoff& backoff, int attempt, double random);

    void setBackoff(const Backoff& backoff) { m_backoff = backoff; }
    // Returns numbers in [0, 1); a thread-local generator unless set.
    void setRandom(std::function<double()> random) { m_random = std::move(random); }

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Off; }
    // Attempts made since the connection was lost.
    int attempts() const { return m_attempts; }
    // The wait now running, in milliseconds (0 while not waiting).
    int currentWaitMs() const { return m_state == State::Waiting ? m_waitMs : 0; }

    // The service said the account signed in elsewhere: the loss that follows ends the session.
    void conflictArrived() { m_conflict = true; }
    // The network came back or the machine woke up: a waiting reconnect tries at once.
    void tryNow();
    // The user gave up: no further attempt, the connection under way is dropped and the
    // session ends.
    void cancel();
    // As cancel(), without sessionEnded() (logout and exit end the session themselves).
    void stop();
    // Signs the last session in again now (the desktop's logout was cancelled), with the
    // usual waits should that fail. False when there is no session to sign in again.
    bool resumeNow();

signals:
    // Waiting before attempt number attempt (1 for the first) for waitMs milliseconds.
    void waiting(int attempt, int waitMs);
    void attemptStarted(int attempt);
    // Signed in again: the flow's signedIn() has run and the windows have reloaded.
    void reconnected();
    // The session is over and the login panel is to come back; text says why (empty after
    // a cancel or a conflict, whose window says so itself).
    void sessionEnded(const QString& text);

private:
    void onConnectionLost();
    void scheduleNext();
    void attempt();

    SignInFlow& m_flow;
    Backoff m_backoff;
    std::function<double()> m_random;
    QTimer m_timer;
    State m_state = State::Off;
    int m_attempts = 0;
    int m_waitMs = 0;
    bool m_conflict = false;
};
