#pragma once
// Real proxies for the connection tests: tinyproxy (HTTP CONNECT) and dante (SOCKS5),
// started with configuration files of their own on a free loopback port and stopped when
// the object goes. Never the system services.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ProxyProcess {
public:
    ~ProxyProcess();

    // Empty on success, else why the proxy could not be started (for GTEST_SKIP or FAIL).
    QString startTinyproxy(const QString& user = {}, const QString& password = {});
    QString startDante(bool withAuth);

    int port() const { return m_port; }

    // Stops the proxy (every connection through it ends) and starts it again on the same
    // port with the same configuration: a network that went away and came back.
    void stop();
    QString restart();

    // dante's user-name method checks system accounts; as root the test makes one.
    static QString ensureSystemUser(const QString& user, const QString& password);

private:
    QString startAndWait(const QString& program, const QStringList& arguments);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    int m_port = 0;
};
