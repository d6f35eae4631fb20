#pragma once
// Storage in one SQLite file, "qelu-service.db" in the data folder, in WAL mode with
// synchronous=FULL: a change is on disk when its transaction has committed. The file and its
// -wal and -shm files are readable by their owner only. The default: no set-up, one service.

#include "SqlStorage.h"

namespace qelu::service {

class SqliteStorage final : public SqlStorage {
public:
    // Opens (and creates) the database; check isOpen() and errorText().
    explicit SqliteStorage(const QString& filePath);
};

} // namespace qelu::service
