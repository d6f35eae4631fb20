#pragma once
// The system's HTTP proxy, for the "使用浏览器设置" choice of the connection settings.
//
// Where it comes from, first found wins:
//   1. the http_proxy, then HTTP_PROXY environment variable ("http://user:pw@host:3128/",
//      "host:3128", "[::1]:8080"); credentials in it are not used;
//   2. GNOME: org.gnome.system.proxy "mode" is 'manual' → org.gnome.system.proxy.http "host"
//      and "port", asked through the gsettings program.
// A port of 0 means "no proxy": nothing found, or nothing usable.
//
// parseProxyList() reads a proxy given as a list, one entry per protocol or one for all
// ("http=a:8080;https=b:1" or "host:port").

#include <QString>

class SystemProxy {
public:
    struct BrowserProxy {
        QString host;
        int port = 0;
    };

    // The entry after protocol + "=" up to the next ';', else the whole list; host before the
    // first ':', port after it (0 when it is not a port number); without ':' no host, port 0.
    static BrowserProxy parseProxyList(const QString& list, const QString& protocol);
    // An http_proxy style value; port 0 when it has none or a bad one, or names a proxy of
    // another kind than HTTP ("socks5://", "https://").
    static BrowserProxy fromUrl(const QString& value);
    // The environment, then GNOME's settings, for the protocol ("http").
    static BrowserProxy read(const QString& protocol = QStringLiteral("http"));

    // How long gsettings may take to answer one question; a desktop that hangs counts as
    // having no proxy rather than freezing the settings window.
    static constexpr int GsettingsTimeoutMs = 2000;

private:
    static BrowserProxy fromGnome(const QString& protocol);
};
