#pragma once
// Tests that read the system proxy run in an environment of their own: no proxy variables,
// and GNOME's settings in a key file below a temporary folder (GSETTINGS_BACKEND=keyfile), so
// the machine's own proxy never leaks in and a test can write the desktop's proxy settings.

#include "ScopedEnv.h"
#include "main/tests/FileBytes.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qelu::test {

using qelutest::ScopedEnv;

class SystemProxyEnvironment {
public:
    SystemProxyEnvironment()
    {
        set("http_proxy", QByteArray());
        set("HTTP_PROXY", QByteArray());
        set("GSETTINGS_BACKEND", "keyfile");
        set("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void set(const char* name, const QByteArray& value)
    {
        m_env.push_back(std::make_unique<ScopedEnv>(name, value));
    }

    // GNOME's proxy settings as the desktop's settings tool stores them.
    void writeGnomeProxy(const QByteArray& mode, const QByteArray& host, int port)
    {
        const QString folder = m_config.filePath(QStringLiteral("glib-2.0/settings"));
        ASSERT_TRUE(QDir().mkpath(folder));
        writeBytes(folder + QStringLiteral("/keyfile"),
            "[system/proxy]\nmode='" + mode + "'\n\n[system/proxy/http]\nhost='" + host
                + "'\nport=" + QByteArray::number(port) + "\n");
    }

private:
    QTemporaryDir m_config;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

} // namespace qelu::test
