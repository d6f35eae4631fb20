#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the fetch tests and the benchmark: real sockets,
// one thread per connection, endpoints registered per test (path -> answer), hits counted.
// Every answer closes its connection.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace feeds::testing {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: a path, or an absolute address when sent to a proxy
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/xml";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool gzip = false; // compress the body and say so
    // Send the headers and this many body bytes, then go silent until the server stops.
    qsizetype stallAfter = -1;
};

inline HttpAnswer answer(int status, QByteArray body, QByteArray contentType = "application/xml")
{
    HttpAnswer made;
    made.status = status;
    made.body = std::move(body);
    made.contentType = std::move(contentType);
    return made;
}

inline HttpAnswer redirect(int status, QByteArray location)
{
    HttpAnswer made = answer(status, {}, "text/plain");
    made.headers.append({ "Location", std::move(location) });
    return made;
}

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    bool start(); // binds a free port on 127.0.0.1
    int port() const { return m_port; }
    QString url(const QByteArray& path) const;

    void route(const QByteArray& path, HttpAnswer answer);
    void route(const QByteArray& path, Handler handler);

    int hits(const QByteArray& path) const;
    QList<HttpRequest> requests() const;

private:
    void acceptLoop();
    void serve(int socket);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    QHash<QByteArray, Handler> m_routes;
    QHash<QByteArray, int> m_hits;
    QList<HttpRequest> m_requests;
    std::list<int> m_open;
    std::list<std::thread> m_threads;
    std::thread m_acceptor;
};

QByteArray gzipped(const QByteArray& data);

} // namespace feeds::testing
