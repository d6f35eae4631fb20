#pragma once

#include "net/ConnectionSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>

#include <stop_token>

namespace feeds {

// One HTTP GET with libcurl, as the feed reader makes it: header User-Agent "Qelu",
// redirects followed, gzip and deflate answers accepted, a read time-out (no byte for that
// long ends the transfer) and the proxy of the connection settings. Only http and https
// addresses are fetched, also when redirected. Proxy types 1 and 3 are an HTTP proxy with
// optional Basic credentials, 2 a SOCKS5 proxy with optional user name and password, 0 none
// (the environment's http_proxy is not used either).
class HttpFetch {
public:
    struct Options {
        ConnectionSettings proxy; // only the proxy fields are read
        int readTimeoutMs = 20000;
        // Feeds are small; a body beyond this is refused rather than held in memory.
        qint64 maxBodyBytes = 64 * 1024 * 1024;
        int maxRedirects = 15;
        // A conditional request: the validators of the copy already held (empty: none).
        QByteArray ifNoneMatch; // the ETag the server gave last time
        QByteArray ifModifiedSince; // its Last-Modified
        // When set and no proxy is used: asked for every address a connection is about to be
        // opened to (after name resolution, also for redirects); false refuses it.
        std::function<bool(const QHostAddress&)> addressAllowed;
    };

    struct Result {
        bool ok = false;
        long httpStatus = 0; // of the last answer; 0 when none came
        QByteArray body;
        QString error; // why it failed, for logs and the qelu-feed command
        // A conditional request answered 304: ok, no body, the held copy is current.
        bool notModified = false;
        // The last answer's validators, for the next conditional request.
        QByteArray etag;
        QByteArray lastModified;
    };

    // Blocks until the transfer ends; a stop request ends it early (as a failure).
    static Result get(const QString& url, const Options& options, std::stop_token stop = {});
};

} // namespace feeds
