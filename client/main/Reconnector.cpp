/*
 * The timer fires attempt(), which asks SignInFlow::resume to sign in again; the flow's signedIn
 * and resumeFailed signals then end the attempt or schedule the next wait. m_attempts counts
 * attempts since the loss, and waiting() numbers the coming attempt as m_attempts + 1.
 */
#include "main/Reconnector.h"

#include "main/SignInFlow.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

Reconnector::Reconnector(SignInFlow& flow, QObject* parent)
    : QObject(parent)
    , m_flow(flow)
    , m_random([] { return QRandomGenerator::global()->generateDouble(); })
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Reconnector::attempt);
    connect(&m_flow, &SignInFlow::connectionLost, this, &Reconnector::onConnectionLost);
    // The conflict flag is cleared on any sign-in, so a conflict from an earlier session cannot
    // end this one; reconnected() is emitted only when an attempt was running.
    connect(&m_flow, &SignInFlow::signedIn, this, [this] {
        m_conflict = false;
        if (m_state == State::Attempting) {
            m_state = State::Off;
            emit reconnected();
        }
    });
    connect(&m_flow, &SignInFlow::resumeFailed, this, [this](int code) {
        // Failures reported while no attempt runs are ignored.
        if (m_state != State::Attempting) {
            return;
        }
        if (code == 2) {
            // The password no longer holds (changed elsewhere): trying again cannot help,
            // and the refusal has been shown already.
            m_state = State::Off;
            emit sessionEnded(QString());
            return;
        }
        scheduleNext();
    });
}

int Reconnector::delayMs(const Backoff& backoff, int attempt, double random)
{
    // With the defaults, attempt 3 waits 1000·2³ = 8000 ms; attempt 6 gives 64000, capped to
    // 60000, and random 0.5 cuts 60000·0.25·0.5 = 7500, leaving 52500.
    const double full = std::min(
        double(backoff.maxMs), double(backoff.firstMs) * std::pow(2.0, std::clamp(attempt, 0, 30)));
    const double cut = full * backoff.jitter * std::clamp(random, 0.0, 1.0);
    return std::max(1, int(std::lround(full - cut)));
}

void Reconnector::onConnectionLost()
{
    // Reads and clears the flag in one step, so it affects only this one loss.
    if (std::exchange(m_conflict, false)) {
        m_state = State::Off;
        emit sessionEnded(QString());
        return;
    }
    m_attempts = 0;
    scheduleNext();
}

void Reconnector::scheduleNext()
{
    m_state = State::Waiting;
    m_waitMs = delayMs(m_backoff, m_attempts, m_random());
    m_timer.start(m_waitMs);
    emit waiting(m_attempts + 1, m_waitMs);
}

void Reconnector::attempt()
{
    // A timeout arriving after stop() or cancel() does nothing; tryNow() also enters here.
    if (m_state != State::Waiting) {
        return;
    }
    m_timer.stop();
    m_state = State::Attempting;
    ++m_attempts;
    emit attemptStarted(m_attempts);
    if (!m_flow.resume()) {
        // Nothing to sign in with (no account signed in before): the login panel it is.
        m_state = State::Off;
        emit sessionEnded(QString());
    }
}

void Reconnector::tryNow()
{
    if (m_state == State::Waiting) {
        attempt();
    }
}

bool Reconnector::resumeNow()
{
    if (m_state != State::Off) {
        return true;
    }
    m_attempts = 0;
    // attempt() proceeds only from Waiting, so the state is set to Waiting first.
    m_state = State::Waiting;
    attempt();
    // attempt() sets Off when the flow has nothing to resume.
    return m_state != State::Off;
}

void Reconnector::stop()
{
    if (m_state == State::Off) {
        return;
    }
    m_timer.stop();
    m_state = State::Off;
    m_flow.cancelResume();
}

void Reconnector::cancel()
{
    if (m_state == State::Off) {
        return;
    }
    stop();
    emit sessionEnded(QString());
}
