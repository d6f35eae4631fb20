#include "LoopbackHttpServer.h"

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace feeds::testing {

namespace {

// The reason phrase is informational only; unlisted codes get the generic "Status".
const char* reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// send may write less than asked, so it loops. MSG_NOSIGNAL turns a write to a client that has
// already gone into an error instead of SIGPIPE, which would kill the test process.
bool sendAll(int socket, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

bool parseRequest(const QByteArray& head, HttpRequest* request)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // A request line needs method, target and version; without them serve sends no answer and
    // simply closes.
    if (first.size() < 3) {
        return false;
    }
    request->method = first[0];
    request->target = first[1];
    request->path = first[1];
    if (request->path.startsWith("http://")) {
        const qsizetype slash = request->path.indexOf('/', 7);
        request->path = slash < 0 ? QByteArray("/") : request->path.mid(slash);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped; a repeated header keeps only its last
        // value, since insert replaces.
        if (colon > 0) {
            request->headers.insert(
                lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
    }
    return true;
}

} // namespace

QByteArray gzipped(const QByteArray& data)
{
    z_stream stream {};
    // 16 + MAX_WBITS asks zlib for a gzip wrapper; deflateBound sizes the output so that one
    // Z_FINISH call can finish the stream.
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(
        static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Set before any socket is shut down, so a failing accept in acceptLoop is read as a stop and
    // not retried.
    m_stopping = true;
    if (m_listen >= 0) {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Shut down rather than closed, so a blocked recv or send returns; each serve thread still
        // closes its own socket.
        for (int socket : m_open) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    // Wakes serve threads parked after a stalled answer.
    m_stopped.notify_all();
    if (m_acceptor.joinable()) {
        m_acceptor.join();
    }
    // Threads are moved out under the lock and joined outside it, because each serve thread takes
    // m_mutex on its way out and would deadlock against a join made while holding it.
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

bool LoopbackHttpServer::start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        return false;
    }
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    address.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 128) != 0) {
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

QString LoopbackHttpServer::url(const QByteArray& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QString::fromLatin1(path));
}

void LoopbackHttpServer::route(const QByteArray& path, HttpAnswer answer)
{
    // Wraps the fixed answer in a handler that returns a copy of it for every request.
    route(path, [answer](const HttpRequest&) { return answer; });
}

void LoopbackHttpServer::route(const QByteArray& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second route for the same path replaces the first.
    m_routes.insert(path, std::move(handler));
}

int LoopbackHttpServer::hits(const QByteArray& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hits.value(path);
}

QList<HttpRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers can inspect it without holding the lock.
    return m_requests;
}

void LoopbackHttpServer::acceptLoop()
{
    while (!m_stopping) {
        const int socket = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            if (m_stopping) {
                return;
            }
            continue;
        }
        // m_stopping is checked under the lock: either the destructor's shutdown loop sees this
        // socket, or this loop sees the stop and closes the socket itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            ::close(socket);
            return;
        }
        m_open.push_back(socket);
        m_threads.emplace_back([this, socket] { serve(socket); });
    }
}

void LoopbackHttpServer::serve(int socket)
{
    QByteArray head;
    char buffer[8192];
    // Reads until the blank line that ends the head, or up to 64 KiB; any request body is ignored.
    while (!head.contains("\r\n\r\n") && head.size() < 65536) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        head.append(buffer, got);
    }
    HttpRequest request;
    if (parseRequest(head, &request)) {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(request);
            // Hits are keyed by the reduced path and counted even when no route exists.
            ++m_hits[request.path];
            // The handler is copied out so it runs without the lock held.
            handler = m_routes.value(request.path);
        }
        HttpAnswer answer;
        if (handler) {
            answer = handler(request);
        } else {
            answer.status = 404;
            answer.body = "no such path";
            answer.contentType = "text/plain";
        }
        QByteArray body = answer.gzip ? gzipped(answer.body) : answer.body;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonOf(answer.status)
            + "\r\nContent-Type: " + answer.contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
        if (answer.gzip) {
            response += "Content-Encoding: gzip\r\n";
        }
        for (const auto& [name, value] : answer.headers) {
            response += name + ": " + value + "\r\n";
        }
        response += "\r\n";
        // A stalled answer sends the head and at most stallAfter body bytes, then holds the
        // connection open until the server is destroyed.
        if (answer.stallAfter >= 0) {
            sendAll(socket, response.constData(), response.size());
            sendAll(socket, body.constData(), std::min(answer.stallAfter, body.size()));
            std::unique_lock<std::mutex> lock(m_mutex);
            m_stopped.wait(lock, [this] { return m_stopping.load(); });
        } else {
            sendAll(socket, response.constData(), response.size());
            sendAll(socket, body.constData(), body.size());
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removed from the list before closing, so the destructor never shuts down a descriptor
        // number that has already been reused.
        m_open.remove(socket);
    }
    ::shutdown(socket, SHUT_WR);
    ::close(socket);
}

} // namespace feeds::testing
