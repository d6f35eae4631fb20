/*
 * Writes timestamped lines to one log file per run under the data folder's log directory, masking
 * passwords, digests and proxy credentials first. All state lives in one function-local LogState.
 * The instance is made on first need by instance() or setLogLevel() and kept until reset(). The
 * enabled flag and the clock are atomics, so a disabled log costs one load per call. Each line
 * reopens the file in append mode and is written under the instance's own lock.
 */
#include "net/TLog.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/IMConvert.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>

namespace {

struct LogState {
    std::mutex lock; // guards instance creation, the name and the level
    std::unique_ptr<TLog> instance;
    QString fileName;
    int pendingLevel = 0;
    std::atomic<bool> enabled { true };
    std::atomic<const Clock*> clock { nullptr };
};

LogState& state()
{
    static LogState s;
    return s;
}

const Clock& logClock()
{
    const Clock* clock = state().clock.load();
    return clock ? *clock : Clock::system();
}

// Replaces what follows each opening marker, up to the closing marker, by "***".
void maskBetween(QByteArray& line, const QByteArray& open, const QByteArray& close)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = line.indexOf(open, from);
        if (start < 0) {
            return;
        }
        const qsizetype valueStart = start + open.size();
        qsizetype end = line.indexOf(close, valueStart);
        if (end < 0) {
            end = line.size();
        }
        line.replace(valueStart, end - valueStart, "***");
        // Searching resumes after the inserted stars, so two password elements on one line both
        // get masked; a missing close marker masks to the end of the line.
        from = valueStart + 3;
    }
}

} // namespace

TLog::TLog()
{
    const QString folder = AppPaths::dataRoot() + QStringLiteral("log");
    QDir().mkpath(folder);
    QString name = state().fileName;
    if (name.isEmpty()) {
        // Without a set name, the file is named after the time it is created, to the second.
        name = logClock().now().toString(QStringLiteral("yy-MM-dd hh-mm-ss")) + QStringLiteral(".log");
    }
    m_filePath = folder + QLatin1Char('/') + name;
    QFile file(m_filePath);
    // Opening in append mode creates the file at once; QFile closes it when it goes out of scope.
    file.open(QIODevice::Append);
}

void TLog::setLogFileName(const QString& name)
{
    std::lock_guard guard(state().lock);
    state().fileName = name;
}

void TLog::setLogLevel(int level)
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    // kOff only clears the flag: the instance and its file stay, and a later level turns them back
    // on.
    if (level == kOff) {
        s.enabled = false;
        return;
    }
    s.enabled = true;
    s.pendingLevel = level;
    if (!s.instance) {
        s.instance.reset(new TLog());
    }
    s.instance->m_minimumLevel = level;
}

bool TLog::isEnabled()
{
    return state().enabled;
}

TLog* TLog::instance()
{
    LogState& s = state();
    // The flag is read before the lock, so a disabled log never takes the mutex.
    if (!s.enabled) {
        return nullptr;
    }
    std::lock_guard guard(s.lock);
    if (!s.instance) {
        s.instance.reset(new TLog());
        s.instance->m_minimumLevel = s.pendingLevel;
    }
    return s.instance.get();
}

void TLog::reset()
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    s.instance.reset();
    // After reset the next call opens a new file at level 0, so only negative levels are dropped.
    s.pendingLevel = 0;
}

void TLog::setClock(const Clock* clock)
{
    state().clock = clock;
}

void TLog::log(const QString& message, int level)
{
    if (TLog* log = instance()) {
        log->writeLine(IMConvert::toGbk(message), level);
    }
}

void TLog::logBytes(const char* data, qsizetype count, int level)
{
    if (TLog* log = instance()) {
        // A negative count gives an empty line rather than a bad copy.
        log->writeLine(QByteArray(data, count > 0 ? count : 0), level);
    }
}

QByteArray TLog::maskSecrets(QByteArray line)
{
    maskBetween(line, "<password>", "</password>");
    maskBetween(line, "<digest>", "</digest>");
    // Proxy-Authorization is masked up to CR LF: "Proxy-Authorization: Basic dTpw\r\n" becomes
    // "Proxy-Authorization:***\r\n".
    maskBetween(line, "Proxy-Authorization:", "\r\n");
    return line;
}

void TLog::writeLine(QByteArray message, int level)
{
    // Lines below the level are dropped before the lock is taken.
    if (level < m_minimumLevel) {
        return;
    }
    QByteArray line;
    // The extra bytes cover the framing: 1 + 12 + 3 + 2 = 18 for the bracket, stamp, "]: " and CR
    // LF.
    line.reserve(message.size() + 20);
    std::lock_guard guard(m_lock);
    line += '[';
    line += logClock().now().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
    line += "]: ";
    line += maskSecrets(std::move(message));
    line += "\r\n";
    QFile file(m_filePath);
    // A file that cannot be opened drops the line with no report.
    if (file.open(QIODevice::Append)) {
        file.write(line);
    }
}
