/*
 * Brings a SQLite or PostgreSQL database up to the newest schema by running numbered steps, each
 * holding a SQLite and a PostgreSQL list of statements for the same version. migrate first makes
 * sure schema_version exists, then opens one transaction, takes a write lock and reads the highest
 * recorded version through currentVersion. It then runs every later step in list order, inserting
 * one schema_version row per step. Any failing statement rolls back the whole transaction, so no
 * step is left half applied or applied without its row.
 */
#include "SchemaMigrations.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace qelu::service {

namespace {

// One schema version: the statements that take a database from the previous version to this one,
// kept per dialect; migrate runs only the list for its dialect, in order.
struct Step {
    int version;
    QStringList sqlite;
    QStringList postgresql;
};

// Names, addresses and values are stored byte for byte as the client sent them (BLOB,
// BYTEA). Ids are never reused. On PostgreSQL, names and addresses are unique through a
// digest of their bytes: an index entry of a long address would not fit a B-tree page.
const QList<Step>& steps()
{
    // Built on the first call and kept for the process. Entries must stay in ascending version
    // order with the newest last, because latestVersion reads last() and migrate runs them in list
    // order. The SQLite statements use IF NOT EXISTS, so a file that already holds these tables
    // passes step 1 without error.
    static const QList<Step> all {
        { 1,
            {
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " name TEXT NOT NULL UNIQUE, mobile TEXT UNIQUE, password_hash BLOB NOT NULL)"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS contacts (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                               " fields BLOB NOT NULL, photo BLOB)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS contacts_account ON contacts(account_id)"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS feed_groups (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                               " name BLOB NOT NULL, UNIQUE(account_id, name))"),
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS feed_channels (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                    " group_id INTEGER NOT NULL, name BLOB NOT NULL, url BLOB NOT NULL,"
                    " attribute BLOB NOT NULL, UNIQUE(account_id, url))"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS cards (account_id INTEGER PRIMARY KEY"
                               " REFERENCES accounts(id) ON DELETE CASCADE, fields BLOB NOT NULL,"
                               " photo BLOB NOT NULL)"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS favorite_groups (account_id INTEGER NOT NULL"
                               " REFERENCES accounts(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
                               " path BLOB NOT NULL)"),
                QStringLiteral(
                    "CREATE INDEX IF NOT EXISTS favorite_groups_account ON favorite_groups(account_id)"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS favorite_items (account_id INTEGER NOT NULL"
                               " REFERENCES accounts(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
                               " group_path BLOB NOT NULL, name BLOB NOT NULL, url BLOB NOT NULL)"),
                QStringLiteral(
                    "CREATE INDEX IF NOT EXISTS favorite_items_account ON favorite_items(account_id)"),
            },
            {
                QStringLiteral("CREATE TABLE accounts (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
                               " mobile TEXT UNIQUE, password_hash BYTEA NOT NULL)"),
                QStringLiteral("CREATE TABLE contacts (id BIGSERIAL PRIMARY KEY,"
                               " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                               " fields BYTEA NOT NULL, photo BYTEA)"),
                QStringLiteral("CREATE INDEX contacts_account ON contacts(account_id)"),
                QStringLiteral("CREATE TABLE feed_groups (id BIGSERIAL PRIMARY KEY,"
                               " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                               " name BYTEA NOT NULL)"),
                QStringLiteral(
                    "CREATE UNIQUE INDEX feed_groups_name ON feed_groups(account_id, sha256(name))"),
                QStringLiteral("CREATE TABLE feed_channels (id BIGSERIAL PRIMARY KEY,"
                               " account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                               " group_id BIGINT NOT NULL, name BYTEA NOT NULL, url BYTEA NOT NULL,"
                               " attribute BYTEA NOT NULL)"),
                QStringLiteral(
                    "CREATE UNIQUE INDEX feed_channels_url ON feed_channels(account_id, sha256(url))"),
                QStringLiteral("CREATE TABLE cards (account_id BIGINT PRIMARY KEY"
                               " REFERENCES accounts(id) ON DELETE CASCADE, fields BYTEA NOT NULL,"
                               " photo BYTEA NOT NULL)"),
                QStringLiteral("CREATE TABLE favorite_groups (account_id BIGINT NOT NULL"
                               " REFERENCES accounts(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
                               " path BYTEA NOT NULL)"),
                QStringLiteral("CREATE INDEX favorite_groups_account ON favorite_groups(account_id)"),
                QStringLiteral("CREATE TABLE favorite_items (account_id BIGINT NOT NULL"
                               " REFERENCES accounts(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
                               " group_path BYTEA NOT NULL, name BYTEA NOT NULL, url BYTEA NOT NULL)"),
                QStringLiteral("CREATE INDEX favorite_items_account ON favorite_items(account_id)"),
            } },
        // Notes too long for a notification, between the nodes on one database (ClusterBus);
        // kept on SQLite too, so both schemas stay the same.
        { 2,
            { QStringLiteral("CREATE TABLE IF NOT EXISTS cluster_notes (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, note BLOB NOT NULL)") },
            { QStringLiteral("CREATE TABLE cluster_notes (id BIGSERIAL PRIMARY KEY,"
                             " created_at TIMESTAMPTZ NOT NULL DEFAULT now(), note BYTEA NOT NULL)"),
                QStringLiteral("CREATE INDEX cluster_notes_created ON cluster_notes(created_at)") } },
    };
    return all;
}

// Runs one statement on db. On failure it writes the driver's error text and the first 80
// characters of the statement into *error, which must not be null, and returns false; the caller
// rolls back.
bool exec(QSqlDatabase& db, const QString& statement, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(statement)) {
        *error = QStringLiteral("%1 (%2)").arg(q.lastError().text(), statement.left(80));
        return false;
    }
    return true;
}

} // namespace

int SchemaMigrations::latestVersion()
{
    // The version of the last entry, which is the highest only while steps() stays sorted.
    return steps().last().version;
}

int SchemaMigrations::currentVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // MAX over an empty table gives NULL, which COALESCE turns into 0; a missing table or a failed
    // query also reports 0, as if no step had run.
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version")) || !q.next()) {
        return 0;
    }
    return q.value(0).toInt();
}

bool SchemaMigrations::migrate(QSqlDatabase& db, SqlDialect dialect, QString* error)
{
    const bool postgres = dialect == SqlDialect::Postgresql;
    // Created outside the transaction and with IF NOT EXISTS, so it does nothing on every open
    // after the first.
    if (!exec(db,
            postgres
                ? QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY,"
                                 " applied_at TIMESTAMPTZ NOT NULL DEFAULT now())")
                : QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY,"
                                 " applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"),
            error)) {
        return false;
    }
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    // SQLite: the write lock from the start, so the version read below stays true.
    if (!exec(db,
            postgres ? QStringLiteral("LOCK TABLE schema_version IN EXCLUSIVE MODE")
                     : QStringLiteral("DELETE FROM schema_version WHERE version < 0"),
            error)) {
        // The DELETE matches no row, because recorded versions come from steps and steps start at
        // 1; only the write lock it takes matters.
        db.rollback();
        return false;
    }
    // Read only after the lock, so two processes opening the same database together cannot both
    // act on the same old version.
    const int current = currentVersion(db);
    // Example: a database at version 3 while the last step here is 2 is refused, and nothing is
    // changed.
    if (current > latestVersion()) {
        db.rollback();
        *error
            = QStringLiteral("the database is at schema version %1, newer than this qelu-service knows (%2)")
                  .arg(current)
                  .arg(latestVersion());
        return false;
    }
    for (const Step& step : steps()) {
        // Example: current 1 skips step 1 and runs only step 2; a new database at 0 runs both;
        // current 2 runs nothing and commits an empty transaction.
        if (step.version <= current) {
            continue;
        }
        for (const QString& statement : postgres ? step.postgresql : step.sqlite) {
            if (!exec(db, statement, error)) {
                db.rollback();
                return false;
            }
        }
        // Each applied step records its own row, so MAX(version) on the next open is the last step
        // applied.
        QSqlQuery record(db);
        record.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        record.addBindValue(step.version);
        if (!record.exec()) {
            *error = record.lastError().text();
            db.rollback();
            return false;
        }
    }
    // The steps become visible only with this commit; a failed commit is rolled back and reported
    // with the driver's text.
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

} // namespace qelu::service
