#pragma once
// The storage qelu-service.ini's [Storage] section chooses: the SQLite file in the data
// folder, or a PostgreSQL database. Check isOpen() and errorText() of what comes back.

#include "ServiceSettings.h"
#include "SqlStorage.h"

#include <memory>

namespace qelu::service {

std::unique_ptr<SqlStorage> openStorage(const StorageSettings& settings, const QString& dataDir);
QString sqliteFilePath(const QString& dataDir);

} // namespace qelu::service
