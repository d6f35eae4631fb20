#pragma once
// Schema creation and upgrades, as numbered steps that both databases run.
//
// The table schema_version(version, applied_at) holds one row per step applied. On opening,
// the steps above the highest recorded version run in order, in one transaction together
// with their rows, so that a step is either applied and recorded or neither. On
// PostgreSQL the table is locked for the whole upgrade: nodes starting together wait for the
// first one instead of running a step twice. A database whose version is above the last step
// known here (written by a newer qelu-service) is refused.
//
// Steps (see SchemaMigrations.cpp for their SQL):
//   1  accounts, contacts, feed groups and channels, cards, favorites (a SQLite file from
//      before the steps, PRAGMA user_version 1, already holds them and is adopted as is)
//   2  cluster_notes: notes between service nodes too long for a notification (ClusterBus)

#include "SqlDialect.h"

#include <QString>

class QSqlDatabase;

namespace qelu::service {

class SchemaMigrations {
public:
    static int latestVersion();
    // Brings the schema up to the latest version; false with error set when that failed.
    static bool migrate(QSqlDatabase& db, SqlDialect dialect, QString* error);
    // The version the database is at (0: no steps applied).
    static int currentVersion(QSqlDatabase& db);
};

} // namespace qelu::service
