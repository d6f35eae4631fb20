/*
 * Reads and writes the [ProxyInformation] section of one ini file, picking the HTTP or SOCKS5 key
 * set by proxy type, and moves passwords to and from the SecretStore. readInto turns the file into
 * ConnectionSettings fields and lists each value it had to replace. stored returns one type's
 * entry for the dialog. The three save methods load the file, set their keys and save it, leaving
 * the other keys in place. The SecretStore is held by reference and must outlive the object.
 */
#include "main/ProxySettingsFile.h"

#include "common/IniFile.h"
#include "common/SecretStore.h"

#include <QFile>

namespace {

constexpr QByteArrayView Section("ProxyInformation");

struct Keys {
    QByteArrayView host;
    QByteArrayView port;
    QByteArrayView needsAuth;
    QByteArrayView userName;
    QByteArrayView password;
};

const Keys HttpKeys { "httpProxyHost", "httpProxyPort", "httpNeedAuth", "httpProxyUserName",
    "httpProxyPassWord" };
const Keys Socks5Keys { "Socks5ProxyHost", "Socks5ProxyPort", "Socks5NeedAuth", "Socks5ProxyUserName",
    "Socks5ProxyPassWord" };

const Keys& keysFor(int proxyType)
{
    // Every type except SOCKS5 uses the HTTP keys, 0 and 3 included.
    return proxyType == ConnectionSettings::Socks5Proxy ? Socks5Keys : HttpKeys;
}

QString secretKey(const Keys& keys)
{
    // For HTTP this gives "proxy.ini/httpProxyPassWord".
    return QStringLiteral("proxy.ini/") + QString::fromLatin1(keys.password);
}

} // namespace

bool ProxySettingsFile::isUsableHost(const QString& host)
{
    for (const QChar c : host) {
        // Control characters, the space (0x20), DEL and anything above are refused: "proxy
        // example" fails, "proxy.example" passes. An empty host passes.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) {
            return false;
        }
    }
    return true;
}

int ProxySettingsFile::portOf(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // "8080" gives 8080, while "70000" and "abc" both give 0.
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

ProxySettingsFile::ProxySettingsFile(QString folder, SecretStore& secrets)
    : m_folder(std::move(folder))
    , m_secrets(secrets)
{
    // The trailing slash lets path() append the file name. An empty folder gives the relative
    // "proxy.ini".
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/'))) {
        m_folder += QLatin1Char('/');
    }
}

QString ProxySettingsFile::path() const
{
    return m_folder + QStringLiteral("proxy.ini");
}

bool ProxySettingsFile::exists() const
{
    return QFile::exists(path());
}

ProxySettingsFile::Entry ProxySettingsFile::stored(int proxyType) const
{
    Entry entry;
    IniFile ini;
    // A missing or unreadable file gives an empty entry, and no error is reported.
    if (!ini.load(path())) {
        return entry;
    }
    const Keys& keys = keysFor(proxyType);
    entry.host = ini.value(Section, keys.host);
    entry.portText = ini.value(Section, keys.port);
    entry.needsAuth = ini.boolValue(Section, keys.needsAuth);
    entry.userName = ini.value(Section, keys.userName);
    entry.password = ini.value(Section, keys.password);
    // A password in the file wins; the keyring is asked only when the key is empty. If it has
    // none, the password stays empty.
    if (entry.password.isEmpty()) {
        entry.password = m_secrets.load(secretKey(keys)).value_or(QString());
    }
    return entry;
}

QStringList ProxySettingsFile::readInto(ConnectionSettings& settings) const
{
    // Without the file, settings is left wholly as it was, proxyType included.
    if (!exists()) {
        return {};
    }
    IniFile ini;
    QString error;
    if (!ini.load(path(), &error)) {
        return { error };
    }
    QStringList problems;
    for (const QString& line : ini.problems()) {
        problems.append(QStringLiteral("proxy.ini: ") + line);
    }
    int type = ConnectionSettings::NoProxy;
    // A missing key means no proxy, silently. A present but bad value is reported: "5" or "x" is
    // listed and read as no proxy.
    if (const auto raw = ini.rawValue(Section, "ProxyType")) {
        bool ok = false;
        type = raw->toInt(&ok);
        if (!ok || type < ConnectionSettings::NoProxy || type > ConnectionSettings::BrowserHttpProxy) {
            problems.append(QStringLiteral("proxy.ini: ProxyType \"%1\" 无效, 按不使用代理处理")
                                .arg(ini.value(Section, "ProxyType")));
            type = ConnectionSettings::NoProxy;
        }
    }
    settings.proxyType = type;
    // With no proxy, the other proxy fields of settings keep their earlier values.
    if (type == ConnectionSettings::NoProxy) {
        return problems;
    }
    const Entry entry = stored(type);
    const Keys& keys = keysFor(type);
    settings.proxyHost = entry.host;
    if (!isUsableHost(entry.host)) {
        // The connection would send this name to a resolver or a SOCKS5 proxy as it is.
        settings.proxyHost.clear();
        problems.append(QStringLiteral("proxy.ini: %1 \"%2\" 不是有效的地址")
                            .arg(QString::fromLatin1(keys.host), entry.host));
    }
    settings.proxyNeedsAuth = entry.needsAuth;
    // An empty port text leaves proxyPort as it was. A bad one sets it to 0 and is reported;
    // portOf's 0 doubles as the failure test.
    if (!entry.portText.isEmpty()) {
        if (const int port = portOf(entry.portText)) {
            settings.proxyPort = port;
        } else {
            settings.proxyPort = 0;
            problems.append(QStringLiteral("proxy.ini: %1 \"%2\" 不是有效的端口号")
                                .arg(QString::fromLatin1(keys.port), entry.portText));
        }
    }
    // Without authentication, the user name and password in settings are left untouched.
    if (entry.needsAuth) {
        settings.proxyUserName = entry.userName;
        settings.proxyPassword = entry.password;
    }
    return problems;
}

bool ProxySettingsFile::saveProxy(int proxyType, const Entry& entry, QString* error)
{
    IniFile ini;
    if (!ini.load(path(), error)) {
        return false;
    }
    const Keys& keys = keysFor(proxyType);
    // Only the chosen type's key set is written. The other set stays, so switching types later
    // shows its values.
    ini.setRawValue(Section, "ProxyType", QByteArray::number(proxyType));
    ini.setValue(Section, keys.host, entry.host);
    ini.setValue(Section, keys.port, entry.portText);
    ini.setBoolValue(Section, keys.needsAuth, entry.needsAuth);
    // When authentication is off, the stored user name and password keys are not touched.
    if (entry.needsAuth) {
        ini.setValue(Section, keys.userName, entry.userName);
        // An empty password removes the keyring entry and leaves the key empty. A password the
        // keyring takes is kept out of the file. If the keyring keeps secrets only in files, or
        // its store fails, the password goes into the key.
        QString fieldValue = entry.password;
        if (entry.password.isEmpty()) {
            m_secrets.remove(secretKey(keys));
        } else if (m_secrets.keepsSecretsOutsideFiles() && m_secrets.store(secretKey(keys), entry.password)) {
            fieldValue.clear();
        }
        ini.setValue(Section, keys.password, fieldValue);
    }
    return ini.save(path(), true, error);
}

bool ProxySettingsFile::saveSystemProxy(const QString& host, int port, QString* error)
{
    IniFile ini;
    if (!ini.load(path(), error)) {
        return false;
    }
    ini.setRawValue(Section, "ProxyType", QByteArray::number(ConnectionSettings::BrowserHttpProxy));
    // The HTTP user name and password keys are left as they were.
    ini.setBoolValue(Section, HttpKeys.needsAuth, false);
    ini.setValue(Section, HttpKeys.host, host);
    ini.setRawValue(Section, HttpKeys.port, QByteArray::number(port));
    return ini.save(path(), true, error);
}

bool ProxySettingsFile::saveNoProxy(QString* error)
{
    IniFile ini;
    if (!ini.load(path(), error)) {
        return false;
    }
    // Only the type changes; both key sets stay for a later switch back.
    ini.setRawValue(Section, "ProxyType", QByteArray::number(ConnectionSettings::NoProxy));
    return ini.save(path(), true, error);
}
