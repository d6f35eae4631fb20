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

} // namespace qelu::service
