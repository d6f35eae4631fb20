// qelu-service: the service side of the Qelu protocol.
//
//   qelu-service --listen 127.0.0.1:5222 --data DIR [--seed-demo] [--feeds-http 127.0.0.1:8088]
//   qelu-service --data DIR --system-message TEXT [--to USER]
//   qelu-service --data DIR --presence-of USER
//   qelu-service --data DIR --migrate-from SQLITE_FILE

#include "AdminChannel.h"
#include "ClusterBus.h"
#include "DemoFeedServer.h"
#include "DemoSeeder.h"
#include "OpenStorage.h"
#include "ServiceServer.h"
#include "ServiceSettings.h"
#include "StorageCopy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLockFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qelu::service;

namespace {

bool splitHostPort(const QString& text, QHostAddress& host, quint16& port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return false;
    }
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // Port 0 passes this check; for a listening server it lets the system choose the port.
    if (!ok || p > 65535) {
        return false;
    }
    QString h = text.left(colon);
    if (h == QLatin1String("localhost")) {
        h = QStringLiteral("127.0.0.1");
    }
    if (!host.setAddress(h)) {
        return false;
    }
    port = static_cast<quint16>(p);
    return true;
}

// Self-pipe for signals: the handler only writes a byte to end 1, and the event loop watches end
// 0, because a signal handler must not call into Qt.
int g_signalPipe[2];

void onSignal(int)
{
    const char c = 1;
    // The result of write is ignored: one byte is enough to wake the notifier, and a failed write
    // leaves nothing to do inside a handler.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// Every connection holds a descriptor: the soft limit (often 1,024) goes up to the hard one.
void raiseFileLimit()
{
    rlimit files {};
    // Only the soft limit is raised, up to the hard one. If getrlimit or setrlimit fails, the
    // limits stay as they were and startup continues.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Prints the message to stderr after the program name and returns exit status 1, so callers can
// write return fail(...).
int fail(const QString& message)
{
    std::fprintf(stderr, "qelu-service: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qelu-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Qelu service: accounts, address books, feed lists, "
                                                    "personal cards and favorites for Qelu clients."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on."), QStringLiteral("host:port"),
        QStringLiteral("127.0.0.1:5222"));
    const QCommandLineOption data(QStringLiteral("data"),
        QStringLiteral("Data folder (database, settings qelu-service.ini, admin socket)."),
        QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed-demo"),
        QStringLiteral(
            "Create the demo account (once) with contacts, feeds and favorites; prints its password."));
    const QCommandLineOption feedsHttp(QStringLiteral("feeds-http"),
        QStringLiteral("Serve the demo feeds over HTTP on this address (off unless given)."),
        QStringLiteral("host:port"));
    const QCommandLineOption message(QStringLiteral("system-message"),
        QStringLiteral("Send a system message through the service running on --data, then exit."),
        QStringLiteral("text"));
    const QCommandLineOption to(QStringLiteral("to"),
        QStringLiteral("With --system-message: only this user's sessions."), QStringLiteral("user"));
    const QCommandLineOption presenceOf(QStringLiteral("presence-of"),
        QStringLiteral(
            "Print the latest presence of this user from the service running on --data, then exit."),
        QStringLiteral("user"));
    const QCommandLineOption migrateFrom(QStringLiteral("migrate-from"),
        QStringLiteral("Copy a service kept in this SQLite file into the PostgreSQL database named in "
                       "--data's qelu-service.ini ([Storage] backend=postgresql), then exit."),
        QStringLiteral("file"));
    parser.addOptions({ listen, data, seed, feedsHttp, message, to, presenceOf, migrateFrom });
    parser.process(app);

    // Every mode needs --data, the admin commands included, because the admin socket, lock file,
    // settings and database all live there.
    if (!parser.isSet(data)) {
        return fail(QStringLiteral("--data DIR is required (see --help)"));
    }
    const QString dataDir = QDir(parser.value(data)).absolutePath();
    if (!QDir().mkpath(dataDir)) {
        return fail(QStringLiteral("cannot create the data folder ") + dataDir);
    }
    // The folder is made owner-only; the result is not checked, so startup goes on even when the
    // permissions cannot be changed.
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // --system-message and --presence-of talk to a running service through its admin socket. They
    // return before the folder lock is taken, so they work while that service holds it.
    if (parser.isSet(message)) {
        QString error;
        const int reached
            = AdminChannel::sendSystemMessage(dataDir, parser.value(message), parser.value(to), &error);
        // A negative count means the service was not reached; zero sessions still counts as
        // success.
        if (reached < 0) {
            return fail(error);
        }
        std::printf("system message sent to %d session(s)\n", reached);
        return 0;
    }
    if (parser.isSet(presenceOf)) {
        QString error;
        const auto presence = AdminChannel::queryPresence(dataDir, parser.value(presenceOf), &error);
        // Only a non-empty error fails. An empty optional with no error prints "no presence" and
        // exits with status 0.
        if (!error.isEmpty()) {
            return fail(error);
        }
        if (!presence) {
            std::printf("no presence\n");
            return 0;
        }
        std::printf("show=%s type=%s priority=%d status=%s\n", presence->show.toUtf8().constData(),
            qPrintable(presence->typeName()), presence->priority, presence->status.toUtf8().constData());
        return 0;
    }

    // One service per data folder: a second one would take the admin socket over.
    QLockFile folderLock(QDir(dataDir).filePath(QStringLiteral("qelu-service.lock")));
    // A stale lock time of 0 turns off staleness by age, so a lock held by a long-running service
    // is not taken over for being old. tryLock(0) returns at once instead of waiting.
    folderLock.setStaleLockTime(0);
    if (!folderLock.tryLock(0)) {
        qint64 pid = 0;
        QString hostName;
        QString appName;
        // The holder's process id is read only to name it in the message.
        folderLock.getLockInfo(&pid, &hostName, &appName);
        return fail(QStringLiteral("another qelu-service (process %1) is using the data folder %2")
                        .arg(pid)
                        .arg(dataDir));
    }
    raiseFileLimit();

    ServiceSettings settings = ServiceSettings::load(dataDir);
    if (!settings.storage.isKnownBackend()) {
        return fail(QStringLiteral("unknown [Storage] backend \"%1\" in %2 (sqlite or postgresql)")
                        .arg(settings.storage.backend, ServiceSettings::filePath(dataDir)));
    }
    // The main thread uses this connection as the migration target and for demo seeding; requests
    // run on the workers' own connections.
    const std::unique_ptr<SqlStorage> openedStorage = openStorage(settings.storage, dataDir);
    if (!openedStorage->isOpen()) {
        return fail(QStringLiteral("cannot open the database: ") + openedStorage->errorText());
    }
    SqlStorage& storage = *openedStorage;
    if (parser.isSet(migrateFrom)) {
        QList<TableCount> counts;
        QString error;
        // The migration runs before any listening address is checked, and on failure only the
        // error is printed, with exit status 1.
        if (!StorageCopy::copySqliteInto(parser.value(migrateFrom), storage, &counts, &error)) {
            return fail(error);
        }
        for (const TableCount& c : counts) {
            // %-16s left-aligns the table name in 16 columns so that the counts line up.
            std::printf("%-16s %lld in the file, %lld copied\n", qPrintable(c.table), c.source, c.target);
        }
        std::printf("copied %s into the PostgreSQL database %s\n", qPrintable(parser.value(migrateFrom)),
            qPrintable(settings.storage.database));
        return 0;
    }

    QHostAddress host;
    quint16 port = 0;
    // The listen address is checked only after the database has opened, so a database error is
    // reported before a bad --listen.
    if (!splitHostPort(parser.value(listen), host, port)) {
        return fail(QStringLiteral("--listen wants host:port, e.g. 127.0.0.1:5222"));
    }

    QHostAddress feedsHost;
    quint16 feedsPort = 0;
    // --feeds-http is optional; its address is parsed only when given.
    if (parser.isSet(feedsHttp) && !splitHostPort(parser.value(feedsHttp), feedsHost, feedsPort)) {
        return fail(QStringLiteral("--feeds-http wants host:port, e.g. 127.0.0.1:8088"));
    }

    // The requests' storage work runs on threads of its own, each with its own connection.
    ServiceServer server(settings, storageFactory(settings.storage, dataDir));
    // The connections made by storageFactory are opened by the workers. If any of them failed, the
    // service exits before it listens.
    if (!server.storageWorkers().isOpen()) {
        return fail(QStringLiteral("cannot open the database: ") + server.storageWorkers().errorText());
    }
    // Nodes on one PostgreSQL database tell each other of sign-ins, pushes and system messages.
    std::unique_ptr<ClusterBus> cluster;
    // Only a PostgreSQL backend gets a cluster bus; with SQLite the server runs without one.
    if (settings.storage.isPostgresql()) {
        cluster = std::make_unique<ClusterBus>(settings.storage, dataDir);
        QString clusterError;
        if (!cluster->start(&clusterError)) {
            return fail(QStringLiteral("cannot listen to the other nodes: ") + clusterError);
        }
        server.setClusterBus(cluster.get());
    }
    DemoFeedServer feedServer;
    if (parser.isSet(feedsHttp)) {
        if (!feedServer.listen(feedsHost, feedsPort)) {
            return fail(QStringLiteral("cannot serve the demo feeds on ") + parser.value(feedsHttp));
        }
        std::printf(
            "demo feeds on http://%s:%u/feeds/\n", qPrintable(feedsHost.toString()), feedServer.port());
    }
    if (parser.isSet(seed)) {
        const QString base = parser.isSet(feedsHttp)
            ? QStringLiteral("http://%1:%2").arg(feedsHost.toString()).arg(feedServer.port())
            : (settings.demoFeedsBase.isEmpty() ? QStringLiteral("http://127.0.0.1:8088")
                                                : settings.demoFeedsBase);
        // Seeding runs before listen, on the main-thread storage, with the server's password
        // hasher.
        const DemoSeedResult demo = DemoSeeder::seed(storage, server.hasher(), settings, dataDir, base);
        if (!demo.error.isEmpty()) {
            return fail(demo.error);
        }
        std::printf("demo account %s: user %s, password %s (kept in %s)\n",
            demo.created ? "created" : "exists", qPrintable(demo.user), qPrintable(demo.password),
            qPrintable(ServiceSettings::filePath(dataDir)));
    }
    // Clients are accepted only after the storage, cluster bus and feed server have all started.
    if (!server.listen(host, port)) {
        return fail(QStringLiteral("cannot listen on ") + parser.value(listen) + QStringLiteral(": ")
            + server.errorString());
    }
    AdminChannel admin(server);
    QString adminError;
    // A missing admin socket is only a warning: the service runs on, but --system-message and
    // --presence-of cannot reach it.
    if (!admin.listen(dataDir, &adminError)) {
        std::fprintf(stderr, "qelu-service: no admin socket: %s\n", qPrintable(adminError));
    }
    std::printf("qelu-service listening on %s:%u, data in %s\n", qPrintable(host.toString()), server.port(),
        qPrintable(dataDir));
    // Flushes so that the listening line reaches a pipe or log at once, since stdout may be fully
    // buffered when it is not a terminal.
    std::fflush(stdout);

    // SIGTERM and SIGINT end the event loop, so the database closes cleanly.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    // Without this, writing to a peer that has gone would end the process with SIGPIPE; ignored,
    // such writes fail with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    return app.exec();
}
