#pragma once
// Which database the service tests run on. SQLite unless QELU_TEST_POSTGRES names the folder
// of the run's PostgreSQL server (see qelu-test-postgres); then that server gives every data folder a
// database of its own, named in that folder's qelu-service.ini, and the databases are dropped when the test
// program ends. When the server programs are not installed, every test of the program is skipped with the
// reason.
//
// ./test registers the service's protocol, hostile-input and process tests twice: as they
// are (SQLite) and with the prefix "postgresql." (PostgreSQL).

#include "PostgresServer.h"

#include <QString>

#include <optional>

namespace qelu::service::test {

bool testsUsePostgresql();
// The run's server; nullopt with error set when there is none.
std::optional<PostgresConnection> sharedPostgres(QString* error);
// Points the data folder's qelu-service.ini at the run's storage: nothing to do for SQLite;
// for PostgreSQL a new database, unless the folder has one already. False with error set
// when that failed.
bool prepareTestStorage(const QString& dataDir, QString* error);

} // namespace qelu::service::test
