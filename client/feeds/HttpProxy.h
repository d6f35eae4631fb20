#pragma once

#include <QString>

namespace feeds {

// The proxy part of the connection settings, as the feed reader's HTTP clients use it.
// Types follow the settings file: 0 none, 1 HTTP proxy, 2 SOCKS5 proxy, 3 the browser's
// (the system's) HTTP proxy, whose host and port the settings have already filled in.
struct HttpProxy {
    int type = 0;
    QString host;
    int port = 0;
    bool needsAuthentication = false;
    QString user;
    QString password;
};

} // namespace feeds
