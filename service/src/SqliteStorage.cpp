#include "SqliteStorage.h"

#include <QFile>

namespace qelu::service {

namespace {

void keepPrivate(const QString& filePath)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::exists(filePath)) {
        QFile file(filePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.setPermissions(ownerOnly);
        }
        return;
    }
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        if (QFile::exists(filePath + suffix)) {
            QFile::setPermissions(filePath + suffix, ownerOnly);
        }
    }
}

} // namespace

SqliteStorage::SqliteStorage(const QString& filePath)
    : SqlStorage(SqlDialect::Sqlite, QStringLiteral("QSQLITE"))
{
    // Password hashes and address books: only the owner reads them. SQLite gives its -wal and
    // -shm files the permissions of the database file, so that one is created first.
    keepPrivate(filePath);
    QSqlDatabase database = connection();
    database.setDatabaseName(filePath);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    open({ QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
        QStringLiteral("PRAGMA foreign_keys=ON") });
}

} // namespace qelu::service
