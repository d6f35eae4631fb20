#include "ProxyProcess.h"

#include "NetTestSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {

QString findProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            name, { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin") });
    }
    return path;
}

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

ProxyProcess::~ProxyProcess()
{
    stop();
}

void ProxyProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString ProxyProcess::restart()
{
    stop();
    return startAndWait(m_program, m_arguments);
}

QString ProxyProcess::startAndWait(const QString& program, const QStringList& arguments)
{
    m_program = program;
    m_arguments = arguments;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000)) {
        return program + QStringLiteral(" did not start: ") + m_process.errorString();
    }
    // Ready once it accepts connections on its port.
    const bool ready = waitUntil(
        [this] {
            if (m_process.state() == QProcess::NotRunning) {
                return true;
            }
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
            return probe.waitForConnected(100);
        },
        10000);
    if (!ready || m_process.state() == QProcess::NotRunning) {
        return program + QStringLiteral(" is not listening: ") + QString::fromLocal8Bit(m_process.readAll());
    }
    return {};
}

QString ProxyProcess::startTinyproxy(const QString& user, const QString& password)
{
    const QString program = findProgram(QStringLiteral("tinyproxy"));
    if (program.isEmpty()) {
        return QStringLiteral("tinyproxy is not installed");
    }
    m_port = freeLoopbackPort();
    QByteArray config = "Port " + QByteArray::number(m_port)
        + "\n"
          "Listen 127.0.0.1\n"
          "Timeout 60\n"
          "MaxClients 20\n"
          "LogLevel Info\n"
          "Allow 127.0.0.1\n"
          "DisableViaHeader Yes\n";
    if (::geteuid() == 0) {
        config += "User nobody\nGroup nogroup\n";
    }
    if (!user.isEmpty()) {
        config += "BasicAuth " + user.toUtf8() + " " + password.toUtf8() + "\n";
    }
    const QString path = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    if (!writeFile(path, config)) {
        return QStringLiteral("cannot write ") + path;
    }
    return startAndWait(program, { QStringLiteral("-d"), QStringLiteral("-c"), path });
}

QString ProxyProcess::startDante(bool withAuth)
{
    const QString program = findProgram(QStringLiteral("danted"));
    if (program.isEmpty()) {
        return QStringLiteral("dante-server (danted) is not installed");
    }
    m_port = freeLoopbackPort();
    const QByteArray method = withAuth ? "username" : "none";
    QByteArray config = "logoutput: stderr\n"
                        "internal: 127.0.0.1 port = "
        + QByteArray::number(m_port)
        + "\n"
          "external: 127.0.0.1\n"
          "clientmethod: none\n"
          "socksmethod: "
        + method + "\n";
    if (::geteuid() == 0) {
        config += "user.privileged: root\nuser.unprivileged: nobody\n";
    }
    config += "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
              "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  socksmethod: "
        + method + "\n}\n";
    const QString path = m_dir.filePath(QStringLiteral("sockd.conf"));
    if (!writeFile(path, config)) {
        return QStringLiteral("cannot write ") + path;
    }
    return startAndWait(program,
        { QStringLiteral("-f"), path, QStringLiteral("-N"), QStringLiteral("1"), QStringLiteral("-p"),
            m_dir.filePath(QStringLiteral("sockd.pid")) });
}

QString ProxyProcess::ensureSystemUser(const QString& user, const QString& password)
{
    if (::geteuid() != 0) {
        return QStringLiteral("dante's username method checks system accounts, and creating one needs root");
    }
    // Test processes may run side by side and race for /etc/passwd and /etc/shadow, so each
    // step is retried a few times before giving up.
    auto run
        = [](const QString& program, const QStringList& arguments, const QByteArray& input, QString& output) {
              QProcess process;
              process.setProcessChannelMode(QProcess::MergedChannels);
              process.start(program, arguments);
              if (!process.waitForStarted(5000)) {
                  output = program + QStringLiteral(" did not start");
                  return false;
              }
              process.write(input);
              process.closeWriteChannel();
              process.waitForFinished(10000);
              output = QString::fromLocal8Bit(process.readAll());
              return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
          };
    QString output;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!run(QStringLiteral("id"), { user }, {}, output)) {
            run(QStringLiteral("useradd"),
                { QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                    QStringLiteral("/usr/sbin/nologin"), user },
                {}, output);
            QThread::msleep(100);
            continue;
        }
        if (run(QStringLiteral("chpasswd"), {},
                (user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8(), output)) {
            return {};
        }
        QThread::msleep(100);
    }
    return QStringLiteral("cannot set up the system user ") + user + QStringLiteral(": ") + output;
}
