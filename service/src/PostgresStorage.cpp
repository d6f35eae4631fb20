/*
 * Builds and opens the QPSQL connection. readPassword takes the password from a file relative to
 * the data folder or from an environment variable. configure sets host, port, database, user,
 * password and connect options on the connection. The constructor runs these steps in order and
 * then opens the connection, passing the first failure to fail so that callers find it in
 * errorText.
 */
#include "PostgresStorage.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace qelu::service {

Q_LOGGING_CATEGORY(lcPostgres, "qelu.service.storage")

QString PostgresStorage::readPassword(const StorageSettings& settings, const QString& dataDir, QString* error)
{
    error->clear();
    // A password file takes precedence over passwordEnv when both are set. With neither set, the
    // password is empty and no error is raised.
    if (!settings.passwordFile.isEmpty()) {
        const QString path = QDir(dataDir).absoluteFilePath(settings.passwordFile);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the database password file %1: %2")
                         .arg(path, file.errorString());
            return {};
        }
        // A file readable by its group or by others only causes a warning; it is still used.
        if (file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)) {
            qCWarning(lcPostgres).noquote()
                << "the database password file" << path
                << "can be read by other users; make it the owner's only (chmod 600)";
        }
        // Only the first line is used, trimmed, so a trailing newline does not become part of the
        // password.
        return QString::fromUtf8(file.readLine()).trimmed();
    }
    if (!settings.passwordEnv.isEmpty()) {
        // An unset variable is an error, while one that is set but empty gives an empty password.
        if (!qEnvironmentVariableIsSet(settings.passwordEnv.toLocal8Bit().constData())) {
            *error = QStringLiteral("the environment variable %1 (Storage/passwordEnv) is not set")
                         .arg(settings.passwordEnv);
            return {};
        }
        return qEnvironmentVariable(settings.passwordEnv.toLocal8Bit().constData());
    }
    return {};
}

bool PostgresStorage::configure(
    QSqlDatabase& database, const StorageSettings& settings, const QString& dataDir, QString* error)
{
    const QString password = readPassword(settings, dataDir, error);
    // Failure is detected by a non-empty error rather than by the password, since an empty
    // password is valid.
    if (!error->isEmpty()) {
        return false;
    }
    database.setHostName(settings.host);
    database.setPort(settings.port);
    database.setDatabaseName(settings.database);
    database.setUserName(settings.user);
    database.setPassword(password);
    // An unreachable server fails a request within seconds instead of holding it.
    database.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=qelu-service"));
    return true;
}

PostgresStorage::PostgresStorage(const StorageSettings& settings, const QString& dataDir)
    : SqlStorage(SqlDialect::Postgresql, QStringLiteral("QPSQL"))
{
    QSqlDatabase database = connection();
    // An invalid connection means the QPSQL driver could not be loaded.
    if (!database.isValid()) {
        fail(QStringLiteral("the Qt SQL driver for PostgreSQL is not installed (Debian: libqt6sql6-psql)"));
        return;
    }
    QString error;
    if (!configure(database, settings, dataDir, &error)) {
        fail(error);
        return;
    }
    open({});
}

} // namespace qelu::service
