#include "main/RegistrationCountdown.h"

RegistrationCountdown::RegistrationCountdown(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RegistrationCountdown::tick);
}

QString RegistrationCountdown::textFor(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" 秒钟后将自动为您登录");
}

void RegistrationCountdown::start(int seconds)
{
    m_remaining = seconds;
    m_active = true;
    m_timer.start();
    emit textChanged(textFor(m_remaining));
}

void RegistrationCountdown::tick()
{
    if (!m_active) {
        return;
    }
    if (m_remaining >= 2) {
        --m_remaining;
        emit textChanged(textFor(m_remaining));
        return;
    }
    finish();
}

void RegistrationCountdown::signInNow()
{
    if (m_active) {
        finish();
    }
}

void RegistrationCountdown::stop()
{
    m_active = false;
    m_timer.stop();
}

void RegistrationCountdown::finish()
{
    // Cleared before the signal: a handler that asks a (modal) question must not see a
    // second tick finish the countdown again.
    stop();
    emit finished();
}
