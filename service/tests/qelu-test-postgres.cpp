// qelu-test-postgres: the PostgreSQL server of one test run.
//
//   qelu-test-postgres start FOLDER   sets up and starts a private server in FOLDER (see
//                                     PostgresServer.h) and leaves it running; when the
//                                     server programs are missing it records why in
//                                     FOLDER/server.ini, so the tests that need it skip
//   qelu-test-postgres stop FOLDER    stops that server and removes FOLDER
//
// ./test runs the first before and the second after the tests that use the server.

#include "PostgresServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>

using qelu::service::test::PostgresServer;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != QLatin1String("start") && args[1] != QLatin1String("stop"))) {
        std::fprintf(stderr, "usage: qelu-test-postgres start|stop FOLDER\n");
        return 2;
    }
    const QString folder = QDir(args[2]).absolutePath();
    {
        // Whatever an interrupted run left behind goes first.
        PostgresServer old(folder);
        old.stop(QStringLiteral("immediate"));
    }
    QDir(folder).removeRecursively();
    if (args[1] == QLatin1String("stop")) {
        std::printf("stopped the PostgreSQL server in %s\n", qPrintable(folder));
        return 0;
    }
    if (PostgresServer::binDir().isEmpty()) {
        QDir().mkpath(folder);
        QSettings state(QDir(folder).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        state.setValue(QStringLiteral("unavailable"),
            QStringLiteral("the PostgreSQL server programs (initdb, pg_ctl) are not installed under "
                           "/usr/lib/postgresql: install the package postgresql (scripts/deps.sh)"));
        std::printf("no PostgreSQL server programs: the tests on PostgreSQL will be skipped\n");
        return 0;
    }
    PostgresServer server(folder);
    QString error;
    if (!server.start(false, &error) || !server.writeState(&error)) {
        std::fprintf(stderr, "qelu-test-postgres: %s\n", qPrintable(error));
        return 1;
    }
    server.detach();
    std::printf("PostgreSQL on 127.0.0.1:%d, cluster in %s\n", server.connection().port, qPrintable(folder));
    return 0;
}
