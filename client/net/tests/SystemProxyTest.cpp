// The system proxy: the proxy-list form, http_proxy values, the environment, GNOME's settings.

#include "net/SystemProxy.h"
#include "SystemProxyEnvironment.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using qelu::test::SystemProxyEnvironment;

// One row of a parameterised table: the gtest name, the text handed to the parser, and the host
// and port expected back; an empty host or a port of 0 means nothing usable was found.
struct ProxyRow {
    const char* name;
    QString input;
    QString host;
    int port;
};

// gtest prints a failing parameter through PrintTo; printing only the name keeps the QString
// members out of the output and still says which row failed.
void PrintTo(const ProxyRow& row, std::ostream* out)
{
    *out << row.name;
}

// Names each instantiated test after its row, so every row name must be unique and made only of
// letters, digits and underscores.
std::string rowName(const testing::TestParamInfo<ProxyRow>& info)
{
    return info.param.name;
}

// Runs parseProxyList over the rows below, asking each time for the http entry.
class ProxyListTest : public testing::TestWithParam<ProxyRow> { };

TEST_P(ProxyListTest, TakesTheHttpEntry)
{
    const ProxyRow& row = GetParam();
    // The second argument picks which protocol's entry is wanted; a list of protocol=host:port
    // entries split by semicolons may hold it anywhere, and a bare host:port applies to every
    // protocol.
    const SystemProxy::BrowserProxy proxy = SystemProxy::parseProxyList(row.input, QStringLiteral("http"));
    EXPECT_EQ(proxy.host, row.host);
    EXPECT_EQ(proxy.port, row.port);
}

// A port that is not a number or is above 65535 (70000 here) costs only the port and keeps the
// host, whereas a value without a colon loses both.
INSTANTIATE_TEST_SUITE_P(Rows, ProxyListTest,
    testing::Values(ProxyRow { "EntryPerProtocol", "http=a:8080;https=b:1", "a", 8080 },
        ProxyRow { "HttpEntryLast", "ftp=f:21;https=b:1;http=a:8080", "a", 8080 },
        ProxyRow { "OneHostForAll", "h:3128", "h", 3128 }, ProxyRow { "NoColon", "nocolon", "", 0 },
        ProxyRow { "PortNotANumber", "http=a:port;https=b:1", "a", 0 },
        ProxyRow { "PortOutOfRange", "h:70000", "h", 0 }, ProxyRow { "Empty", "", "", 0 }),
    rowName);

// Runs fromUrl, the reader of http_proxy style values, over its own rows.
class ProxyUrlTest : public testing::TestWithParam<ProxyRow> { };

TEST_P(ProxyUrlTest, HostAndPort)
{
    const ProxyRow& row = GetParam();
    // Unlike the list parser, fromUrl keeps a value without a colon as a host with port 0, but
    // clears the host too when the port is bad or out of range or the scheme is socks5.
    const SystemProxy::BrowserProxy proxy = SystemProxy::fromUrl(row.input);
    EXPECT_EQ(proxy.host, row.host);
    EXPECT_EQ(proxy.port, row.port);
}

// The rows show that user and password and a trailing path are stripped, IPv6 brackets are
// removed, the scheme's letter case is ignored and blank text gives nothing.
INSTANTIATE_TEST_SUITE_P(Rows, ProxyUrlTest,
    testing::Values(ProxyRow { "WithCredentials", "http://user:pw@host:3128/", "host", 3128 },
        ProxyRow { "HostAndPort", "host:3128", "host", 3128 }, ProxyRow { "Ipv6", "[::1]:8080", "::1", 8080 },
        ProxyRow { "NoPort", "http://host/", "host", 0 }, ProxyRow { "NoColon", "nocolon", "nocolon", 0 },
        ProxyRow { "PortNotANumber", "http://host:abc/", "", 0 },
        ProxyRow { "PortOutOfRange", "host:70000", "", 0 }, ProxyRow { "Blank", "  ", "", 0 },
        ProxyRow { "SocksProxy", "socks5://host:1080", "", 0 },
        ProxyRow { "UpperCaseScheme", "HTTP://host:3128", "host", 3128 },
        // A name the resolver is handed as it is: the ASCII form of an international name.
        ProxyRow { "InternationalName", "http://代理.example:8080", "xn--mnq481g.example", 8080 }),
    rowName);

// The key file names a manual GNOME proxy, yet the variables win; once both variables are set, the
// lower-case http_proxy value is the one read.
TEST(SystemProxyReadTest, EnvironmentVariablesComeFirst)
{
    SystemProxyEnvironment env;
    env.writeGnomeProxy("manual", "gnome.example", 3128);
    env.set("HTTP_PROXY", "http://upper.example:8000");
    SystemProxy::BrowserProxy proxy = SystemProxy::read();
    EXPECT_EQ(proxy.host, QStringLiteral("upper.example"));
    EXPECT_EQ(proxy.port, 8000);

    env.set("http_proxy", "http://u:p@lower.example:8080/");
    proxy = SystemProxy::read();
    EXPECT_EQ(proxy.host, QStringLiteral("lower.example"));
    EXPECT_EQ(proxy.port, 8080);
}

// True when gsettings and GNOME's proxy settings schema are installed.
bool gnomeSettingsAvailable()
{
    // gsettings is looked up on PATH; without it the GNOME tests below are skipped rather than
    // failed.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) {
        return false;
    }
    QProcess probe;
    // Reading the mode key fails with a nonzero exit when the schema is missing; a probe still
    // running after 5000 ms also counts as unavailable.
    probe.start(program, { "get", "org.gnome.system.proxy", "mode" });
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

TEST(SystemProxyReadTest, GnomeManualProxy)
{
    // The environment is set up before the probe, so gsettings already runs with the keyfile
    // backend and the temporary XDG_CONFIG_HOME.
    SystemProxyEnvironment env;
    if (!gnomeSettingsAvailable()) {
        GTEST_SKIP() << "gsettings or the org.gnome.system.proxy schema is not installed";
    }
    env.writeGnomeProxy("manual", "gnome.example", 3128);
    const SystemProxy::BrowserProxy proxy = SystemProxy::read();
    EXPECT_EQ(proxy.host, QStringLiteral("gnome.example"));
    EXPECT_EQ(proxy.port, 3128);
}

TEST(SystemProxyReadTest, GnomeWithoutManualModeIsNoProxy)
{
    SystemProxyEnvironment env;
    if (!gnomeSettingsAvailable()) {
        GTEST_SKIP() << "gsettings or the org.gnome.system.proxy schema is not installed";
    }
    // Mode none gives no proxy even though a host and port are written beside it.
    env.writeGnomeProxy("none", "gnome.example", 3128);
    EXPECT_EQ(SystemProxy::read().port, 0);
    // Manual mode with the port left at 0 is no proxy either.
    env.writeGnomeProxy("manual", "gnome.example", 0);
    EXPECT_EQ(SystemProxy::read().port, 0);
}

TEST(SystemProxyReadTest, WithoutGsettingsThereIsNoProxy)
{
    SystemProxyEnvironment env;
    QTemporaryDir emptyBin;
    // PATH is replaced by an empty folder so gsettings cannot be found; with the proxy variables
    // already emptied by env, read has no source left.
    env.set("PATH", QFile::encodeName(emptyBin.path()));
    const SystemProxy::BrowserProxy proxy = SystemProxy::read();
    EXPECT_TRUE(proxy.host.isEmpty());
    EXPECT_EQ(proxy.port, 0);
}

} // namespace
