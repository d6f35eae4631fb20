/*
 * Chooses the storage backend from the settings: PostgreSQL when isPostgresql says so, otherwise
 * the SQLite file qelu-service.db in the data folder. Also wraps that choice in a factory that
 * opens a new storage on each call.
 */
#include "OpenStorage.h"

#include "PostgresStorage.h"
#include "SqliteStorage.h"

#include <QDir>

namespace qelu::service {

QString sqliteFilePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("qelu-service.db"));
}

std::unique_ptr<SqlStorage> openStorage(const StorageSettings& settings, const QString& dataDir)
{
    if (settings.isPostgresql()) {
        return std::make_unique<PostgresStorage>(settings, dataDir);
    }
    return std::make_unique<SqliteStorage>(sqliteFilePath(dataDir));
}

StorageWorkers::Factory storageFactory(const StorageSettings& settings, const QString& dataDir)
{
    return [settings, dataDir](QString* error) -> std::unique_ptr<Storage> {
        std::unique_ptr<SqlStorage> opened = openStorage(settings, dataDir);
        // A storage that failed to open is dropped; nullptr is returned and its errorText is put
        // in *error.
        if (!opened->isOpen()) {
            *error = opened->errorText();
            return nullptr;
        }
        return opened;
    };
}

} // namespace qelu::service
