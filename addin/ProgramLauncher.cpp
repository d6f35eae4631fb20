#include "ProgramLauncher.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace addin {

namespace {

void closeBoth(int fds[2])
{
    ::close(fds[0]);
    ::close(fds[1]);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

pid_t ProgramLauncher::start(
    const QString& program, const QStringList& arguments, const QByteArray& input, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        return pid_t(-1);
    };
    if (program.isEmpty()) {
        return fail(QStringLiteral("no program path"));
    }
    // Everything the child needs is prepared before fork: between fork and exec only
    // async-signal-safe calls are made (the caller may have other threads).
    std::vector<std::string> strings;
    strings.push_back(QFile::encodeName(program).toStdString());
    for (const QString& argument : arguments) {
        strings.push_back(argument.toUtf8().toStdString());
    }
    std::vector<char*> argv;
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    int inputPipe[2];
    int statusPipe[2]; // the grandchild's pid, then errno when exec fails; closed by exec
    if (::pipe2(inputPipe, O_CLOEXEC) != 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
        closeBoth(inputPipe);
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        closeBoth(inputPipe);
        closeBoth(statusPipe);
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }

    const pid_t child = ::fork();
    if (child < 0) {
        const int saved = errno;
        closeBoth(inputPipe);
        closeBoth(statusPipe);
        ::close(devNull);
        return fail(QString::fromLocal8Bit(std::strerror(saved)));
    }
    if (child == 0) {
        // The child only forks the program and ends, so the program is not ours to reap and
        // outlives us; setsid detaches it from our terminal and process group.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(inputPipe[0], STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        // Whatever else the caller had open (a browser's pipes, sockets) stays with it.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        const pid_t self = ::getpid();
        (void)!::write(statusPipe[1], &self, sizeof self);
        ::execv(argv[0], argv.data());
        const int failure = errno;
        (void)!::write(statusPipe[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(inputPipe[0]);
    ::close(statusPipe[1]);
    ::close(devNull);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }

    pid_t started = -1;
    int execError = 0;
    const bool gotPid = readAll(statusPipe[0], &started, sizeof started);
    const bool execFailed = gotPid && readAll(statusPipe[0], &execError, sizeof execError);
    ::close(statusPipe[0]);
    if (!gotPid || execFailed) {
        ::close(inputPipe[1]);
        return fail(QStringLiteral("%1: %2").arg(
            program, QString::fromLocal8Bit(std::strerror(execFailed ? execError : ECHILD))));
    }
    // The pipe holds far more than a password, so nothing waits for the program to read:
    // what does not fit at once is dropped. A program that ended already must not end us
    // with SIGPIPE.
    ::fcntl(inputPipe[1], F_SETFL, ::fcntl(inputPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction ignore { };
    struct sigaction previous { };
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    writeAll(inputPipe[1], input.constData(), static_cast<size_t>(input.size()));
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(inputPipe[1]);
    return started;
}

} // namespace addin
