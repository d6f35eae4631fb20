#pragma once
// The connection settings of the process: where the service is and how to reach it. The
// sign-in and the proxy settings write them on the UI thread; Connect copies them, so a
// connection keeps the values it started with.

#include <QString>

#include <cstdint>

struct ConnectionSettings {
    enum ProxyType {
        NoProxy = 0,
        HttpProxy = 1,
        Socks5Proxy = 2,
        BrowserHttpProxy = 3, // an HTTP proxy taken from the system settings
    };

    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 5222;
    QString serverDomain = QStringLiteral("qelu.local");

    int proxyType = NoProxy;
    QString proxyHost;
    int proxyPort = 0;
    bool proxyNeedsAuth = false;
    QString proxyUserName;
    QString proxyPassword;

    // Set by the first proxy failure message of a login attempt, cleared when a login starts,
    // so that one attempt shows the message once.
    bool proxyFailureReported = false;

    // Largest packet the service may announce or inflate to; above it the connection is
    // closed as broken.
    std::uint32_t maxPacketLength = 16u * 1024u * 1024u;
    // How long a proxy may take to answer its handshake once the TCP connection to it is up.
    int proxyHandshakeTimeoutMs = 30000;

    bool usesHttpProxy() const { return proxyType == HttpProxy || proxyType == BrowserHttpProxy; }
    bool usesSocks5() const { return proxyType == Socks5Proxy; }
    bool usesProxy() const { return usesHttpProxy() || usesSocks5(); }

    // The process-wide settings; UI thread only.
    static ConnectionSettings& current();
};
