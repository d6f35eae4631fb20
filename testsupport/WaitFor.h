#pragma once
// Runs the event loop until a condition holds or the time is up; tests wait on sockets,
// timers and animations with it instead of sleeping.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace qelutest {

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace qelutest
