/*
 * Finds the system's HTTP proxy for the settings window, reading the environment first and GNOME's
 * proxy settings through the gsettings program only when no variable is set. Each source yields a
 * host and a port, with port 0 meaning none; the caller then tests the host itself. gsettingsValue
 * asks one question per call, so the GNOME path starts up to three processes, each bounded by
 * GsettingsTimeoutMs.
 */
#include "net/SystemProxy.h"

#include "main/ProxySettingsFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace {

// One value printed by "gsettings get": strings come quoted ('proxy.example'), numbers plain.
std::optional<QString> gsettingsValue(const QString& program, const QString& schema, const QString& key)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({ QStringLiteral("get"), schema, key });
    // Standard input comes from the null device, so gsettings can never wait for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(SystemProxy::GsettingsTimeoutMs)) {
        // On timeout the process is killed and then waited for, so it is not left running.
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Only a value quoted at both ends is unquoted: 'manual' becomes manual, while 3128 stays as
    // printed.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

SystemProxy::BrowserProxy SystemProxy::parseProxyList(const QString& list, const QString& protocol)
{
    QString entry = list;
    const QString prefix = protocol + QLatin1Char('=');
    // E.g. "http=a:8080;https=b:1" with http gives "a:8080", so host a and port 8080; a list with
    // no "http=" is taken whole.
    if (const qsizetype at = list.indexOf(prefix); at >= 0) {
        entry = list.mid(at + prefix.size());
        if (const qsizetype end = entry.indexOf(QLatin1Char(';')); end >= 0) {
            entry.truncate(end);
        }
    }
    BrowserProxy proxy;
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return proxy;
    }
    proxy.host = entry.left(colon);
    proxy.port = ProxySettingsFile::portOf(entry.mid(colon + 1).trimmed());
    return proxy;
}

SystemProxy::BrowserProxy SystemProxy::fromUrl(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // "host:3128" has no scheme; without one QUrl would take "host" for the scheme.
    const QUrl url(
        text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text, QUrl::StrictMode);
    // The connection speaks plain HTTP to its proxy: a SOCKS or TLS proxy named here is not
    // one it can use.
    if (!url.isValid() || url.host().isEmpty()
        || url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0) {
        return {};
    }
    BrowserProxy proxy;
    // EncodeUnicode gives an international host name in its ASCII form; "[::1]:8080" yields host
    // ::1 and port 8080.
    proxy.host = url.host(QUrl::EncodeUnicode);
    // QUrl refuses ports above 65535; no port at all stays 0.
    proxy.port = url.port(0);
    return proxy;
}

SystemProxy::BrowserProxy SystemProxy::read(const QString& protocol)
{
    for (const QString& name :
        { protocol.toLower() + QStringLiteral("_proxy"), protocol.toUpper() + QStringLiteral("_PROXY") }) {
        const QString value = qEnvironmentVariable(name.toLatin1().constData());
        if (!value.trimmed().isEmpty()) {
            return fromUrl(value);
        }
    }
    return fromGnome(protocol);
}

SystemProxy::BrowserProxy SystemProxy::fromGnome(const QString& protocol)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) {
        return {};
    }
    const QString base = QStringLiteral("org.gnome.system.proxy");
    // A missing answer also differs from "manual", so any gsettings failure ends the search here.
    if (gsettingsValue(program, base, QStringLiteral("mode")) != QStringLiteral("manual")) {
        return {};
    }
    const QString schema = base + QLatin1Char('.') + protocol.toLower();
    const auto host = gsettingsValue(program, schema, QStringLiteral("host"));
    const auto port = gsettingsValue(program, schema, QStringLiteral("port"));
    if (!host || host->isEmpty() || !port) {
        return {};
    }
    return { *host, ProxySettingsFile::portOf(*port) };
}
