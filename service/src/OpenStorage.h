#pragma once
// The storage qelu-service.ini's [Storage] section chooses: the SQLite file in the data
// folder, or a PostgreSQL database. Check isOpen() and errorText() of what comes back.

#include "ServiceSettings.h"
#include "SqlStorage.h"
#include "StorageWorkers.h"

#include <memory>

namespace qelu::service {

std::unique_ptr<SqlStorage> openStorage(const StorageSettings& settings, const QString& dataDir);
QString sqliteFilePath(const QString& dataDir);
// Opens that storage again on whichever thread calls it (one per storage thread).
StorageWorkers::Factory storageFactory(const StorageSettings& settings, const QString& dataDir);

} // namespace qelu::service
