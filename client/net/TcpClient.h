#pragma once
// The connection's socket: one reader (the reader thread) and one writer (the UI thread) at
// a time, and an abort() that any thread may call to wake a blocked connect or read at once.
// Every wait also watches a wake pipe, so no thread is ever stuck in the kernel after abort().

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves and connects; blocks until connected, failed or aborted (no time limit of our
    // own: the system's connect time-out applies). errorText says why it failed.
    bool open(const QString& host, int port, QString& errorText);
    void setNoDelay(bool on);

    enum class Read { Data, Closed, TimedOut, Failed, Aborted };
    // Waits for bytes (timeoutMs < 0: no limit) and appends what is there, at most max bytes.
    Read readSome(QByteArray& into, qsizetype max, int timeoutMs = -1);

    // Writes everything; false when the connection is not up or the write failed.
    bool writeAll(const char* data, qsizetype length);
    bool writeAll(const QByteArray& bytes) { return writeAll(bytes.constData(), bytes.size()); }

    // Ends the connection from any thread and wakes every wait; idempotent.
    void abort();
    bool isConnected() const { return m_connected && !m_aborted; }
    bool isAborted() const { return m_aborted; }

private:
    enum class Wait { Ready, TimedOut, Aborted, Failed };
    Wait waitFor(short events, int timeoutMs);
    void closeSocket();

    std::atomic<int> m_fd { -1 };
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_aborted { false };
    std::mutex m_writeLock;
};
