#pragma once
// The ten seconds between a successful registration and the automatic sign-in. Each tick
// of the one-second timer lowers the count and renews the text ("9 秒钟后将自动为您登录" ...
// "1 秒钟后将自动为您登录"); the tick that finds 1, or signInNow() ("立即登录"), stops the
// timer and emits finished() once. Tests call tick() instead of waiting.

#include <QObject>
#include <QString>
#include <QTimer>

class RegistrationCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;
    static constexpr int Seconds = 10;

    explicit RegistrationCountdown(QObject* parent = nullptr);

    // Starts (or starts again) from the given count; textChanged() carries its text.
    void start(int seconds = Seconds);
    // One timer period.
    void tick();
    // Ends the countdown at once; nothing happens unless it is running.
    void signInNow();
    // Stops without finishing (the window was closed).
    void stop();

    bool isActive() const { return m_active; }
    int remaining() const { return m_remaining; }
    static QString textFor(int seconds);

signals:
    void textChanged(const QString& text);
    void finished();

private:
    void finish();

    QTimer m_timer;
    int m_remaining = 0;
    bool m_active = false;
};
