/*
 * Runs a temporary or kept PostgreSQL server for tests, using the programs found under
 * /usr/lib/postgresql. start prepares the folder, runs initdb once with a random password for user
 * qelu, picks a free loopback port and calls restart, which runs pg_ctl start. stop and the
 * destructor shut the server down. As root, each server program runs through runuser as an
 * unprivileged system user that owns the folder. writeState and readState pass connection details
 * between processes through server.ini and a password file. createDatabase and dropDatabase use a
 * short-lived connection to the postgres database.
 */
#include "PostgresServer.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

namespace qelu::service::test {

namespace {

const QString kUnprivilegedUser = QStringLiteral("qelu-pg");

// Gets a free port from the system by listening on port 0 and returns it after the probe closes;
// it returns 0 if listen failed.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Returns the given number of random bytes from the system generator as hex text, so 16 bytes give
// 32 characters.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw) {
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return QString::fromLatin1(raw.toHex());
}

// Runs a program directly, without runuser or binDir. It succeeds only on a normal exit with code
// 0 within 60 seconds, and stdout and stderr are collected together.
bool runPlain(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) {
        *output = QString::fromLocal8Bit(p.readAll());
    }
    return ok;
}

// The unprivileged user the server runs as when we are root; created when missing.
bool ensureUnprivilegedUser(QString* error)
{
    // id -u succeeds only when the user exists, so an existing user is left as it is.
    if (runPlain(QStringLiteral("id"), { QStringLiteral("-u"), kUnprivilegedUser }, nullptr)) {
        return true;
    }
    QString output;
    // If useradd fails, a second id check accepts a user that exists after all. Only when both
    // fail is this an error.
    if (!runPlain(QStringLiteral("useradd"),
            { QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                QStringLiteral("/usr/sbin/nologin"), kUnprivilegedUser },
            &output)
        && !runPlain(QStringLiteral("id"), { QStringLiteral("-u"), kUnprivilegedUser }, nullptr)) {
        *error = QStringLiteral("cannot create the user %1 to run PostgreSQL as: %2")
                     .arg(kUnprivilegedUser, output);
        return false;
    }
    return true;
}

} // namespace

// Picks the highest version folder that holds both initdb and pg_ctl, or an empty string when none
// does. Numeric mode sorts "16" above "9", which plain text order would not.
QString PostgresServer::binDir()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
        [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb"))
            && QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
            return bin;
        }
    }
    return {};
}

PostgresServer::PostgresServer(const QString& folder)
{
    if (folder.isEmpty()) {
        // With no folder given, a QTemporaryDir is made and removed together with this object; a
        // folder that was given is kept.
        m_temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qelu-pg-XXXXXX"));
        m_folder = m_temporary->path();
    } else {
        m_folder = QDir(folder).absolutePath();
    }
}

PostgresServer::~PostgresServer()
{
    // A detached server is left running. Otherwise the immediate mode stops it without a clean
    // shutdown.
    if (m_running && !m_detached) {
        stop(QStringLiteral("immediate"));
    }
}

QString PostgresServer::logText() const
{
    QFile log(QDir(m_folder).filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

// Runs one program from binDir, through runuser -u when m_runAs is set. A timeout kills the
// process. Any failure reports the program's output followed by server.log.
bool PostgresServer::run(const QString& program, const QStringList& arguments, QString* error, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_folder);
    const QString path = QDir(binDir()).filePath(program);
    if (m_runAs.isEmpty()) {
        p.start(path, arguments);
    } else {
        p.start(QStringLiteral("runuser"),
            QStringList { QStringLiteral("-u"), m_runAs, QStringLiteral("--"), path } + arguments);
    }
    const bool finished = p.waitForFinished(timeoutMs);
    const QString output = QString::fromLocal8Bit(p.readAll());
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (!finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        if (error) {
            *error = QStringLiteral("%1 failed: %2\n%3").arg(program, output, logText());
        }
        return false;
    }
    return true;
}

bool PostgresServer::prepareFolder(QString* error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot create ") + m_folder;
        return false;
    }
    // The folder is made owner-only. As root it is then handed to the unprivileged user, because
    // the PostgreSQL server programs refuse to run as root.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0) {
        if (!ensureUnprivilegedUser(error)) {
            return false;
        }
        m_runAs = kUnprivilegedUser;
        QString output;
        if (!runPlain(
                QStringLiteral("chown"), { QStringLiteral("-R"), kUnprivilegedUser, m_folder }, &output)) {
            *error = QStringLiteral("cannot hand %1 to %2: %3").arg(m_folder, kUnprivilegedUser, output);
            return false;
        }
    }
    return true;
}

bool PostgresServer::start(bool durable, QString* error)
{
    QString ignored;
    QString* err = error ? error : &ignored;
    if (binDir().isEmpty()) {
        *err = QStringLiteral("no PostgreSQL server programs (initdb, pg_ctl) under /usr/lib/postgresql");
        return false;
    }
    m_durable = durable;
    if (!prepareFolder(err)) {
        return false;
    }
    const QDir dir(m_folder);
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString passwordFile = dir.filePath(QStringLiteral("password"));
    // initdb runs only when the data folder has no PG_VERSION yet. A folder that already holds a
    // cluster is started as it is, without a new password.
    if (!QFile::exists(data + QStringLiteral("/PG_VERSION"))) {
        m_connection.password = randomHex(16);
        QFile file(passwordFile);
        // The password is written to a file for initdb --pwfile and for readState. The file is
        // made owner-only and, as root, handed to the server's user.
        if (!file.open(QIODevice::WriteOnly) || file.write(m_connection.password.toLatin1() + '\n') < 0) {
            *err = QStringLiteral("cannot write ") + passwordFile;
            return false;
        }
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!m_runAs.isEmpty()) {
            runPlain(QStringLiteral("chown"), { m_runAs, passwordFile }, nullptr);
        }
        // Local socket logins need no password (trust), while TCP logins need scram-sha-256.
        // --no-sync skips flushing the new cluster to disk.
        if (!run(QStringLiteral("initdb"),
                { QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("qelu"),
                    QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth-local=trust"),
                    QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                    QStringLiteral("--locale=C"), QStringLiteral("--no-sync") },
                err)) {
            return false;
        }
    }
    m_connection.host = QStringLiteral("127.0.0.1");
    m_connection.user = QStringLiteral("qelu");
    m_connection.passwordFile = passwordFile;
    // A port set earlier is kept, so a started-again server stays where clients expect it.
    if (m_connection.port == 0) {
        m_connection.port = freeLoopbackPort();
    }
    return restart(err);
}

bool PostgresServer::restart(QString* error)
{
    const QDir dir(m_folder);
    QStringList options { QStringLiteral("-c port=%1").arg(m_connection.port),
        QStringLiteral("-c listen_addresses=127.0.0.1"),
        QStringLiteral("-c unix_socket_directories=") + m_folder, QStringLiteral("-c max_connections=300"),
        QStringLiteral("-c shared_buffers=32MB") };
    // A non-durable server trades crash safety for speed: with fsync, synchronous commit and full
    // page writes off, a machine crash can lose or corrupt data.
    if (!m_durable) {
        options << QStringLiteral("-c fsync=off") << QStringLiteral("-c synchronous_commit=off")
                << QStringLiteral("-c full_page_writes=off");
    }
    // -w waits up to 120 seconds until the server accepts connections, so a true result means it
    // is ready.
    if (!run(QStringLiteral("pg_ctl"),
            { QStringLiteral("-D"), dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                QStringLiteral("120"), QStringLiteral("-o"), options.join(QLatin1Char(' ')),
                QStringLiteral("start") },
            error)) {
        return false;
    }
    m_running = true;
    return true;
}

bool PostgresServer::stop(const QString& mode)
{
    // Without postmaster.pid no server runs in this folder, so there is nothing to stop.
    if (!QFile::exists(QDir(m_folder).filePath(QStringLiteral("data/postmaster.pid")))) {
        m_running = false;
        return true;
    }
    // m_runAs is still empty when this object did not prepare the folder itself. As root, pg_ctl
    // must still run as the unprivileged user.
    if (m_runAs.isEmpty() && ::geteuid() == 0) {
        m_runAs = kUnprivilegedUser;
    }
    const bool ok = run(QStringLiteral("pg_ctl"),
        { QStringLiteral("-D"), QDir(m_folder).filePath(QStringLiteral("data")), QStringLiteral("-m"), mode,
            QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop") },
        nullptr);
    // A failed stop leaves m_running true, so the destructor tries again.
    m_running = !ok;
    return ok;
}

bool PostgresServer::writeState(QString* error) const
{
    // server.ini records the path of the password file, not the password; readState reads the
    // password from that file.
    QSettings state(QDir(m_folder).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
    state.setValue(QStringLiteral("host"), m_connection.host);
    state.setValue(QStringLiteral("port"), m_connection.port);
    state.setValue(QStringLiteral("user"), m_connection.user);
    state.setValue(QStringLiteral("passwordFile"), m_connection.passwordFile);
    state.sync();
    if (state.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot write the server state in ") + m_folder;
        return false;
    }
    return true;
}

bool PostgresServer::readState(const QString& folder, PostgresConnection* connection, QString* error)
{
    const QString path = QDir(folder).filePath(QStringLiteral("server.ini"));
    if (!QFile::exists(path)) {
        *error = QStringLiteral("no PostgreSQL server was started for this run (%1 is missing)").arg(path);
        return false;
    }
    QSettings state(path, QSettings::IniFormat);
    // When the key "unavailable" is present, its text is returned as the error instead of
    // connection details.
    if (state.contains(QStringLiteral("unavailable"))) {
        *error = state.value(QStringLiteral("unavailable")).toString();
        return false;
    }
    connection->host = state.value(QStringLiteral("host")).toString();
    // A missing or non-numeric port reads as 0.
    connection->port = state.value(QStringLiteral("port")).toInt();
    connection->user = state.value(QStringLiteral("user")).toString();
    connection->passwordFile = state.value(QStringLiteral("passwordFile")).toString();
    QFile file(connection->passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + connection->passwordFile;
        return false;
    }
    // trimmed drops the newline that start wrote after the password.
    connection->password = QString::fromLatin1(file.readAll().trimmed());
    return true;
}

namespace {

template <typename Work>
bool withMaintenanceConnection(const PostgresConnection& server, QString* error, Work work)
{
    // Each call registers a uniquely named connection, so calls never clash over a connection
    // name.
    const QString name
        = QStringLiteral("qelu-test-maintenance-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            if (error) {
                *error = db.lastError().text();
            }
        } else {
            ok = work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QString PostgresServer::createDatabase(
    const PostgresConnection& server, const QString& prefix, QString* error)
{
    QString base;
    // The name is built only from lower-case ASCII letters and digits, with '_' for anything else,
    // because it goes into SQL unquoted. Example: the prefix "Store-Test" gives "store_test", then
    // '_' and 10 hex characters.
    for (const QChar c : prefix.toLower()) {
        base.append(c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_'));
    }
    const QString name = base.left(40) + QLatin1Char('_') + randomHex(5);
    const bool ok = withMaintenanceConnection(server, error, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + name)) {
            if (error) {
                *error = q.lastError().text();
            }
            return false;
        }
        return true;
    });
    // An empty string means the database was not created, and error says why.
    return ok ? name : QString();
}

void PostgresServer::dropDatabase(const PostgresConnection& server, const QString& name)
{
    withMaintenanceConnection(server, nullptr, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // WITH (FORCE) ends other sessions on the database before dropping it. IF EXISTS makes a
        // repeated drop harmless, and a failure is ignored.
        return q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    });
}

} // namespace qelu::service::test
