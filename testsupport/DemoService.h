#pragma once
// A real qelu-service with the demo account, for tests: its own data folder, its own free
// port on 127.0.0.1, killed when the object goes. Header-only; the test target passes the
// service's path (QELU_SERVICE_PATH) and links Qt Network.

#include "WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

namespace qelutest {

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class DemoService {
public:
    // feedsHttp: the demo feeds are served too (--feeds-http on a free port of its own), and
    // the demo account's channels point at them.
    DemoService(const QString& program, const QString& dataDir, bool feedsHttp = false)
        : m_program(program)
        , m_dataDir(dataDir)
        , m_port(freePort())
    {
        m_process.setProgram(program);
        QStringList arguments { QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port),
            QStringLiteral("--data"), dataDir, QStringLiteral("--seed-demo") };
        if (feedsHttp) {
            m_feedsPort = freePort();
            arguments << QStringLiteral("--feeds-http") << QStringLiteral("127.0.0.1:%1").arg(m_feedsPort);
        }
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        m_ready = m_process.waitForStarted(5000)
            && waitFor(
                [&] {
                    m_output += m_process.readAll();
                    return m_output.contains("listening") || m_process.state() == QProcess::NotRunning;
                },
                15000)
            && m_process.state() == QProcess::Running;
        const auto match
            = QRegularExpression(QStringLiteral("password (\\S+)")).match(QString::fromUtf8(m_output));
        m_password = match.captured(1);
    }
    ~DemoService() { killHard(); }

    // Starts the service again after killHard(), on the same port and data folder (as after
    // a crash or an update). The demo account stands already, so the password stays.
    bool restart()
    {
        killHard();
        m_output.clear();
        m_process.start();
        m_ready = m_process.waitForStarted(5000)
            && waitFor(
                [&] {
                    m_output += m_process.readAll();
                    return m_output.contains("listening") || m_process.state() == QProcess::NotRunning;
                },
                15000)
            && m_process.state() == QProcess::Running;
        return m_ready;
    }
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    bool ready() const { return m_ready && !m_password.isEmpty(); }
    void killHard()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    // The demo feeds' address ("http://127.0.0.1:PORT"); empty without feedsHttp.
    QString feedsBase() const
    {
        return m_feedsPort ? QStringLiteral("http://127.0.0.1:%1").arg(m_feedsPort) : QString();
    }
    const QString& password() const { return m_password; }
    const QString& dataDir() const { return m_dataDir; }
    const QByteArray& output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

    // Runs the service's command side (--system-message, --presence-of, ...) against this
    // service's data folder; returns what it printed, or an empty text when it failed.
    QString admin(const QStringList& arguments, int* exitCode = nullptr) const
    {
        QProcess command;
        command.setProgram(m_program);
        command.setArguments(QStringList { QStringLiteral("--data"), m_dataDir } + arguments);
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start();
        command.waitForFinished(15000);
        if (exitCode) {
            *exitCode = command.exitCode();
        }
        return QString::fromUtf8(command.readAll());
    }

private:
    QString m_program;
    QString m_dataDir;
    quint16 m_port;
    quint16 m_feedsPort = 0;
    QProcess m_process;
    QByteArray m_output;
    QString m_password;
    bool m_ready = false;
};

// Makes process a separate copy of the Qelu program in home, pointed at port through its
// Qelu.ini: offscreen, without the keyring, reporting its start-up on standard output and
// ending once signed in (QELU_STARTUP_PROBE). False when the settings file cannot be written.
inline bool prepareQeluProbe(QProcess& process, const QString& home, quint16 port)
{
    QFile ini(home + QStringLiteral("/Qelu.ini"));
    if (!ini.open(QIODevice::WriteOnly)) {
        return false;
    }
    ini.write(QStringLiteral("[Service]\nHost=127.0.0.1\nPort=%1\n").arg(port).toLatin1());
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QELU_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QELU_NO_KEYRING"), QStringLiteral("1"));
    env.insert(QStringLiteral("QELU_STARTUP_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    return true;
}

} // namespace qelutest
