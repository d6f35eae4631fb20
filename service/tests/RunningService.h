#pragma once
// The qelu-service program run by a test: started on a data folder and a loopback port
// (its storage is the run's, see TestStorage.h, unless the test asks for SQLite), read until
// it says it listens, killed when the object goes. The test target defines
// QELU_SERVICE_PATH.

#include "ServiceTestSupport.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace qelu::service::test {

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the program to its end (for commands that exit); exit code and everything printed.
inline std::pair<int, QByteArray> runServiceCommand(const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QELU_SERVICE_PATH), arguments);
    EXPECT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs));
    return { p.exitCode(), p.readAll() };
}

class RunningService {
public:
    enum class Storage { OfTheRun, Sqlite };

    RunningService(const QString& dataDir, quint16 port, const QStringList& extra = {},
        Storage storage = Storage::OfTheRun)
    {
        if (storage == Storage::OfTheRun) {
            QString error;
            EXPECT_TRUE(prepareTestStorage(dataDir, &error)) << error.toStdString();
        }
        m_process.setProgram(QStringLiteral(QELU_SERVICE_PATH));
        m_process.setArguments(
            QStringList { QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                QStringLiteral("--data"), dataDir }
            + extra);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        m_ready = m_process.waitForStarted(5000)
            && waitFor(
                [&] {
                    m_output += m_process.readAll();
                    return m_output.contains("listening") || m_process.state() == QProcess::NotRunning;
                },
                20000)
            && m_process.state() == QProcess::Running;
    }
    ~RunningService()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ready() const { return m_ready; }
    const QByteArray& output() const { return m_output; }
    // What it printed since it started (reads what has arrived).
    const QByteArray& outputNow()
    {
        m_output += m_process.readAll();
        return m_output;
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    void killHard()
    {
        m_process.kill(); // SIGKILL: no chance to flush anything
        m_process.waitForFinished(5000);
    }
    // SIGTERM: the service closes its database and exits.
    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(20000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

} // namespace qelu::service::test
