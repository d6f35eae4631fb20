#pragma once
// Storage in a PostgreSQL database through Qt SQL's QPSQL driver, for several service nodes
// on one database ([Storage] backend=postgresql in qelu-service.ini). The password comes from
// a file or an environment variable named in the settings, never from the command line.
//
// A connection the server dropped (a restart, a network fault) is opened again on the next
// request; what failed meanwhile was answered as failed, so no acknowledged change is lost.

#include "ServiceSettings.h"
#include "SqlStorage.h"

namespace qelu::service {

class PostgresStorage final : public SqlStorage {
public:
    // dataDir: where a relative passwordFile is found. Check isOpen() and errorText().
    PostgresStorage(const StorageSettings& settings, const QString& dataDir);

    // The password the settings point at; empty with error set when it cannot be read (an
    // empty password is allowed: the server may trust the address).
    static QString readPassword(const StorageSettings& settings, const QString& dataDir, QString* error);
    // Sets up a QPSQL connection from the settings (not opened yet).
    static bool configure(
        QSqlDatabase& database, const StorageSettings& settings, const QString& dataDir, QString* error);
};

} // namespace qelu::service
