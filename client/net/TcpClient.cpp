/*
 * Implements a blocking TCP client on top of non-blocking POSIX sockets, so that any thread can
 * interrupt it. Each wait in waitFor polls the socket together with the read end of a wake pipe.
 * abort() sets a flag, shuts the socket down and writes one byte into the pipe, so a poll that is
 * already running returns at once with Aborted. open() resolves the host and tries each address in
 * turn. readSome() and writeAll() retry on EAGAIN or EINTR by waiting again. The descriptor is
 * closed only in closeSocket(), which runs after a failed attempt and in the destructor; abort()
 * only shuts it down.
 */
#include "net/TcpClient.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpClient::TcpClient()
{
    // The pipe is the wake channel for abort(). It is non-blocking so the wake write can never
    // block. If pipe2 fails, both ends stay -1 and open() refuses to connect.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

TcpClient::~TcpClient()
{
    closeSocket();
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
    }
    if (m_wakeWrite >= 0) {
        ::close(m_wakeWrite);
    }
}

void TcpClient::closeSocket()
{
    // exchange takes the descriptor and leaves -1 in one atomic step, so a second call closes
    // nothing.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        ::close(fd);
    }
    m_connected = false;
}

TcpClient::Wait TcpClient::waitFor(short events, int timeoutMs)
{
    // A negative timeout means no limit. Otherwise the deadline is fixed once, so a poll retried
    // after EINTR gets only the time that is left. For example, with 1000 ms and an interruption
    // after 400 ms, the retry waits about 600 ms.
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    for (;;) {
        if (m_aborted) {
            return Wait::Aborted;
        }
        // Slot 1 is the wake pipe. The byte written by abort() is never read back, so once
        // aborted, every later poll sees the pipe readable and returns at once.
        pollfd fds[2] = { { m_fd, events, 0 }, { m_wakeRead, POLLIN, 0 } };
        const int remaining = deadline.isForever() ? -1 : int(deadline.remainingTime());
        const int result = ::poll(fds, 2, remaining);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Wait::Failed;
        }
        // The abort check comes before the result count, so a socket that becomes ready at the
        // same moment as the wake still reports Aborted.
        if (m_aborted || (fds[1].revents & POLLIN)) {
            return Wait::Aborted;
        }
        // poll returns 0 only when the time ran out, which never happens with -1.
        if (result == 0) {
            return Wait::TimedOut;
        }
        return Wait::Ready;
    }
}

bool TcpClient::open(const QString& host, int port, QString& errorText)
{
    if (m_wakeRead < 0) {
        errorText = QStringLiteral("no wake pipe");
        return false;
    }
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int resolved = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        errorText = QString::fromUtf8(::gai_strerror(resolved));
        return false;
    }
    errorText = QStringLiteral("no address");
    // errorText ends up holding the last attempt's reason; "no address" survives only if every
    // socket() call fails or the list is empty. The loop also stops between attempts once abort()
    // is called.
    for (addrinfo* a = found; a && !m_aborted; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            errorText = QString::fromUtf8(std::strerror(errno));
            continue;
        }
        // The descriptor is stored before connect so that abort() can shut down an attempt that is
        // still in progress, and so that waitFor polls this socket.
        m_fd = fd;
        int result = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect reports EINPROGRESS. After the socket turns writable, SO_ERROR
        // holds the real outcome, which is copied into errno so the strerror below reports it. Any
        // wait result other than Ready becomes ECANCELED.
        if (result != 0 && errno == EINPROGRESS) {
            if (waitFor(POLLOUT, -1) == Wait::Ready) {
                int error = 0;
                socklen_t size = sizeof(error);
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                errno = error;
                result = error == 0 ? 0 : -1;
            } else {
                errno = ECANCELED;
                result = -1;
            }
        }
        // A connect that succeeds while abort() races with it still counts as a failure.
        if (result == 0 && !m_aborted) {
            m_connected = true;
            ::freeaddrinfo(found);
            return true;
        }
        errorText = QString::fromUtf8(std::strerror(errno));
        closeSocket();
    }
    ::freeaddrinfo(found);
    if (m_aborted) {
        errorText = QStringLiteral("aborted");
    }
    return false;
}

void TcpClient::setNoDelay(bool on)
{
    const int value = on ? 1 : 0;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value));
}

TcpClient::Read TcpClient::readSome(QByteArray& into, qsizetype max, int timeoutMs)
{
    for (;;) {
        switch (waitFor(POLLIN, timeoutMs)) {
        case Wait::Aborted:
            return Read::Aborted;
        case Wait::TimedOut:
            return Read::TimedOut;
        case Wait::Failed:
            m_connected = false;
            return Read::Failed;
        case Wait::Ready:
            break;
        }
        const qsizetype old = into.size();
        // The buffer grows by max before recv and is trimmed to what arrived. For example, 10
        // bytes held, max 4096, and 100 received leave 110 bytes.
        into.resize(old + max);
        const ssize_t n = ::recv(m_fd, into.data() + old, static_cast<size_t>(max), 0);
        if (n > 0) {
            into.resize(old + n);
            return Read::Data;
        }
        into.resize(old);
        if (n == 0) {
            m_connected = false;
            return Read::Closed;
        }
        // After a spurious wake-up the wait starts again with the full timeoutMs, not with what
        // was left of it.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            continue;
        }
        m_connected = false;
        return Read::Failed;
    }
}

bool TcpClient::writeAll(const char* data, qsizetype length)
{
    // Holding the lock for the whole loop keeps two callers' bytes from interleaving on the
    // stream.
    std::lock_guard guard(m_writeLock);
    qsizetype written = 0;
    while (written < length) {
        if (!isConnected()) {
            return false;
        }
        // With MSG_NOSIGNAL a reset peer yields an error instead of raising SIGPIPE.
        const ssize_t n = ::send(m_fd, data + written, static_cast<size_t>(length - written), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // When the send buffer is full, this waits with no limit until the socket is writable
            // or abort() wakes it.
            if (waitFor(POLLOUT, -1) != Wait::Ready) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

void TcpClient::abort()
{
    // exchange makes a second call return before doing anything.
    if (m_aborted.exchange(true)) {
        return;
    }
    m_connected = false;
    const int fd = m_fd;
    if (fd >= 0) {
        // Tells the peer at once; the descriptor itself is closed by the destructor, after
        // both threads have let go of it.
        ::shutdown(fd, SHUT_RDWR);
    }
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        // The result is ignored, since a full pipe is already readable and still wakes the poll.
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}
