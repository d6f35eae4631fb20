#pragma once
// A private PostgreSQL server for tests and benchmarks: Debian's initdb and pg_ctl (from
// /usr/lib/postgresql/<version>/bin) set up a cluster in a folder of its own, on a free
// loopback port, with its Unix socket in that folder too, and stop it again.
//
// PostgreSQL refuses to run as root. When this process is root (./test runs as root on a
// fresh machine), the server programs run as the system user "qelu-pg" through runuser; the
// user is created with useradd (no home, no shell) when it is missing, and owns the folder.
//
// The cluster's superuser is "qelu", signing in over TCP with a generated password
// (scram-sha-256); the password is in passwordFile() (readable by its owner only).
//
// A state file (server.ini in the folder) lets one process start the server and others use
// it: ./test starts one server for the whole run (qelu-test-postgres start/stop), and every
// test that uses it creates a database of its own.

#include <QString>

#include <memory>

class QTemporaryDir;

namespace qelu::service::test {

struct PostgresConnection {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString passwordFile;
};

class PostgresServer {
public:
    // The folder that holds initdb and pg_ctl (the newest version); empty when none does.
    static QString binDir();

    // folder empty: a temporary folder, removed when this object goes.
    explicit PostgresServer(const QString& folder = QString());
    ~PostgresServer();

    // initdb (once) and pg_ctl start. durable=false switches fsync off, for the many short
    // databases of the test suite; a server meant to be killed keeps it on.
    bool start(bool durable, QString* error);
    // pg_ctl stop; mode "fast" (clean) or "immediate" (as if the machine lost power: the
    // next start recovers from the write-ahead log).
    bool stop(const QString& mode = QStringLiteral("fast"));
    // Starts the stopped server again on the same port.
    bool restart(QString* error);
    bool isRunning() const { return m_running; }
    // Leave the server running when this object goes (qelu-test-postgres start).
    void detach() { m_detached = true; }

    PostgresConnection connection() const { return m_connection; }
    QString folder() const { return m_folder; }
    QString logText() const;

    // The state file: written after a start, read by the users of a shared server.
    bool writeState(QString* error) const;
    static bool readState(const QString& folder, PostgresConnection* connection, QString* error);

    // Creates an empty database (named after the caller, with a random suffix) and returns
    // its name; drops it again. Over a connection of their own to the "postgres" database.
    static QString createDatabase(const PostgresConnection& server, const QString& prefix, QString* error);
    static void dropDatabase(const PostgresConnection& server, const QString& name);

private:
    bool run(const QString& program, const QStringList& arguments, QString* error, int timeoutMs = 120000);
    bool prepareFolder(QString* error);

    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_folder;
    QString m_runAs; // empty: ourselves
    PostgresConnection m_connection;
    bool m_durable = true;
    bool m_running = false;
    bool m_detached = false;
};

} // namespace qelu::service::test
