/*
 * Reads and writes the [Service] host, port and domain of an INI file into ConnectionSettings.
 * readInto first resets the three fields to those of a default ConnectionSettings. It then
 * replaces each field with the file's value only when that value passes its check, collecting one
 * message per rejected value along with the INI parser's own problems, each prefixed with the
 * path. save loads the existing file first so its other sections survive, then overwrites the
 * three keys.
 */
#include "main/ServiceSettingsFile.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "net/ConnectionSettings.h"

namespace {

constexpr QByteArrayView Section("Service");

// Host names and domains go into the stream header and the socket; blanks, control
// characters or non-ASCII text there would make a stanza or a name the service never sent.
bool isPlainName(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        // Rejects space, control characters and everything from DEL upward; for example "my host"
        // fails on its 0x20 blank, while "qelu.local" passes.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

QString ServiceSettingsFile::defaultPath()
{
    return AppPaths::settingsFolder() + QStringLiteral("Qelu.ini");
}

ServiceSettingsFile::ServiceSettingsFile(QString path)
    : m_path(std::move(path))
{
}

QStringList ServiceSettingsFile::readInto(ConnectionSettings& settings) const
{
    const ConnectionSettings defaults;
    settings.serverHost = defaults.serverHost;
    settings.serverPort = defaults.serverPort;
    settings.serverDomain = defaults.serverDomain;

    IniFile ini;
    QString error;
    if (!ini.load(m_path, &error)) {
        // A load failure returns only the load error, with all three fields already back at their
        // defaults.
        return { error };
    }
    QStringList problems;
    for (const QString& line : ini.problems()) {
        problems.append(m_path + QStringLiteral(": ") + line);
    }
    if (const auto host = ini.rawValue(Section, "Host")) {
        const QString text = QString::fromLatin1(*host);
        if (isPlainName(text)) {
            settings.serverHost = text;
        } else {
            problems.append(QStringLiteral("%1: Host \"%2\" 不是有效的地址, 使用 %3")
                                .arg(m_path, ini.value(Section, "Host"), defaults.serverHost));
        }
    }
    if (const auto port = ini.rawValue(Section, "Port")) {
        bool ok = false;
        const int number = port->toInt(&ok);
        // A port with letters fails toInt and one outside 1..65535 fails the range check, so
        // "52a2" and "70000" both keep the default port.
        if (ok && number >= 1 && number <= 65535) {
            settings.serverPort = number;
        } else {
            problems.append(QStringLiteral("%1: Port \"%2\" 不是有效的端口号, 使用 %3")
                                .arg(m_path, ini.value(Section, "Port"))
                                .arg(defaults.serverPort));
        }
    }
    if (const auto domain = ini.rawValue(Section, "Domain")) {
        const QString text = QString::fromLatin1(*domain);
        if (isPlainName(text)) {
            settings.serverDomain = text;
        } else {
            problems.append(QStringLiteral("%1: Domain \"%2\" 不是有效的域名, 使用 %3")
                                .arg(m_path, ini.value(Section, "Domain"), defaults.serverDomain));
        }
    }
    return problems;
}

bool ServiceSettingsFile::save(const ConnectionSettings& settings, QString* error) const
{
    IniFile ini;
    // A load failure ends the save before anything is written.
    if (!ini.load(m_path, error)) {
        return false;
    }
    ini.setValue(Section, "Host", settings.serverHost);
    ini.setRawValue(Section, "Port", QByteArray::number(settings.serverPort));
    ini.setValue(Section, "Domain", settings.serverDomain);
    return ini.save(m_path, false, error);
}
