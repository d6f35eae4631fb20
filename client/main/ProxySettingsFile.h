#pragma once
// "proxy.ini" in the data root: how the connection reaches the service.
//
//   [ProxyInformation]
//   ProxyType=0             0 no proxy, 1 HTTP proxy, 2 SOCKS5 proxy, 3 the system's HTTP proxy
//   httpProxyHost=          HTTP proxy host (types 1 and 3)
//   httpProxyPort=          HTTP proxy port in decimal
//   httpNeedAuth=0          1 when the HTTP proxy needs a user name and password
//   httpProxyUserName=
//   httpProxyPassWord=      empty while the keyring holds the password
//   Socks5ProxyHost=        SOCKS5 proxy host (type 2)
//   Socks5ProxyPort=
//   Socks5NeedAuth=0
//   Socks5ProxyUserName=
//   Socks5ProxyPassWord=    empty while the keyring holds the password
//
// Booleans are "1"/"0"; texts are in the 8-bit code page. The passwords are kept in the
// keyring (SecretStore, keys "proxy.ini/httpProxyPassWord" and "proxy.ini/Socks5ProxyPassWord")
// when one answers, else in their keys; the file is written 0600 either way. Each type
// keeps its own values, so switching between HTTP and SOCKS5 shows what was stored for that
// type, and unticking "needs authentication" keeps the stored user name and password.
//
// Reading a damaged file keeps what can be used: an unknown type counts as no proxy, a
// port that is not a number in 1..65535 counts as no port (0), a host with blanks or
// non-ASCII characters as no host; each is named in the result.

#include "net/ConnectionSettings.h"

#include <QString>
#include <QStringList>

class SecretStore;

class ProxySettingsFile {
public:
    // What the file holds for one proxy type.
    struct Entry {
        QString host;
        QString portText;
        bool needsAuth = false;
        QString userName;
        QString password;
    };

    ProxySettingsFile(QString folder, SecretStore& secrets);

    // A host the connection can hand to a resolver or a SOCKS5 proxy as it is: printable
    // ASCII without blanks.
    static bool isUsableHost(const QString& host);
    // The port of a port text, or 0 when it is not a number in 1..65535.
    static int portOf(const QString& text);

    QString path() const;
    bool exists() const;

    // ReadProxySettings: the proxy fields of the settings from the file; without the file
    // nothing changes. Returns what could not be used.
    QStringList readInto(ConnectionSettings& settings) const;
    // The values stored for a type (1 and 3 share the HTTP keys, 2 has the SOCKS5 keys).
    Entry stored(int proxyType) const;

    // The OK button for an HTTP (1) or SOCKS5 (2) proxy: type, host, port and the
    // need-authentication key; user name and password only when it is needed.
    bool saveProxy(int proxyType, const Entry& entry, QString* error = nullptr);
    // The OK button for the system's HTTP proxy: type 3, its host and port, no authentication.
    bool saveSystemProxy(const QString& host, int port, QString* error = nullptr);
    // The OK button for no proxy.
    bool saveNoProxy(QString* error = nullptr);

private:
    QString m_folder;
    SecretStore& m_secrets;
};
