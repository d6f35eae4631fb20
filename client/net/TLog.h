#pragma once
// The client's text log.
//
// File: <data root>/log/<name>, name "Qelu.log" as the program sets it (without a name:
// "yy-MM-dd hh-mm-ss.log" of the time the log was created). One line per message:
//
//     [hh:mm:ss.zzz]: message\r\n
//
// Text messages are written in the client's code page (GB18030, GBK-compatible); byte
// messages (packets) are written unchanged, except that secrets are masked in every line:
// the contents of <password>, <digest> elements and the credentials of a
// "Proxy-Authorization:" header become "***".
//
// Levels: 0 detail (packet lengths and contents), 1 progress, 2 notable. A line is written
// when its level is not below the minimum level. Setting level 3 switches logging off for
// the rest of the run (the program does so at start); no folder or file is created then.
// Each line is opened, appended and closed under a lock, so lines from the reader thread
// and the UI thread never mix and keep their order.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

class Clock;

class TLog {
public:
    static constexpr int kOff = 3;

    static void setLogFileName(const QString& name);
    // kOff switches logging off; any other value becomes the minimum level (and switches it
    // back on, which only tests do).
    static void setLogLevel(int level);
    static bool isEnabled();

    static void log(const QString& message, int level);
    static void logBytes(const char* data, qsizetype count, int level);
    static void logBytes(const QByteArray& data, int level)
    {
        logBytes(data.constData(), data.size(), level);
    }

    // The instance, created on first use; nullptr while logging is off.
    static TLog* instance();
    // Ends the instance, so that the next message creates a new one (with the current name).
    static void reset();
    // The clock the lines take their time from; nullptr for the system clock.
    static void setClock(const Clock* clock);

    static QByteArray maskSecrets(QByteArray line);

    const QString& filePath() const { return m_filePath; }
    int minimumLevel() const { return m_minimumLevel; }

private:
    TLog();
    void writeLine(QByteArray message, int level);

    QString m_filePath;
    std::atomic<int> m_minimumLevel { 0 };
    std::mutex m_lock;
};
