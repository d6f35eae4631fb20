/*
 * Copies every row of a SQLite service database into an empty PostgreSQL one through Qt SQL, as a
 * single all-or-nothing transaction on the target. A fixed list of tables and typed columns drives
 * copyTable(). For each source row it converts every value with converted() and binds it to a
 * prepared INSERT; afterwards it moves the target's id sequence past any id the file gave out.
 * copySqliteInto() checks the target and opens its own read-only connection to the file. It then
 * copies the tables in list order, compares row counts table by table and commits only when every
 * count matches.
 */
#include "StorageCopy.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace qelu::service {

namespace {

enum class Kind { Integer, Text, Bytes };

struct Column {
    const char* name;
    Kind kind;
    bool nullable = false;
};

struct Table {
    const char* name;
    bool hasIdSequence;
    QList<Column> columns;
};

// Parents before children, so that every reference finds its row.
const QList<Table>& tables()
{
    // Names are written into the SQL as they stand and must exist in both schemas; a table or
    // column absent from this list is not copied.
    static const QList<Table> all {
        { "accounts", true,
            { { "id", Kind::Integer }, { "name", Kind::Text }, { "mobile", Kind::Text, true },
                { "password_hash", Kind::Bytes } } },
        { "contacts", true,
            { { "id", Kind::Integer }, { "account_id", Kind::Integer }, { "fields", Kind::Bytes },
                { "photo", Kind::Bytes, true } } },
        { "feed_groups", true,
            { { "id", Kind::Integer }, { "account_id", Kind::Integer }, { "name", Kind::Bytes } } },
        { "feed_channels", true,
            { { "id", Kind::Integer }, { "account_id", Kind::Integer }, { "group_id", Kind::Integer },
                { "name", Kind::Bytes }, { "url", Kind::Bytes }, { "attribute", Kind::Bytes } } },
        { "cards", false,
            { { "account_id", Kind::Integer }, { "fields", Kind::Bytes }, { "photo", Kind::Bytes } } },
        { "favorite_groups", false,
            { { "account_id", Kind::Integer }, { "position", Kind::Integer }, { "path", Kind::Bytes } } },
        { "favorite_items", false,
            { { "account_id", Kind::Integer }, { "position", Kind::Integer }, { "group_path", Kind::Bytes },
                { "name", Kind::Bytes }, { "url", Kind::Bytes } } },
    };
    return all;
}

// The value as the target column takes it. NULL stays NULL where the column allows it;
// SQLite hands an empty BLOB back as NULL, which goes in as empty.
QVariant converted(const QVariant& value, const Column& column)
{
    const Kind kind = column.kind;
    // A null QVariant of the column's type is returned, so the bound NULL still carries that type.
    if (value.isNull() && column.nullable) {
        switch (kind) {
        case Kind::Integer:
            return QVariant(QMetaType::fromType<qlonglong>());
        case Kind::Text:
            return QVariant(QMetaType::fromType<QString>());
        case Kind::Bytes:
            return QVariant(QMetaType::fromType<QByteArray>());
        }
    }
    switch (kind) {
    case Kind::Integer:
        return value.toLongLong();
    case Kind::Text:
        return value.toString();
    case Kind::Bytes: {
        const QByteArray bytes = value.toByteArray();
        // A null array is swapped for a non-null empty one so it binds as zero bytes rather than
        // NULL, keeping non-nullable columns filled.
        return bytes.isNull() ? QByteArray("") : bytes;
    }
    }
    return value;
}

std::optional<qint64> count(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next()) {
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

// The highest id the file ever gave in the table (AUTOINCREMENT remembers deleted ones).
qint64 highestIdEverGiven(QSqlDatabase& source, const QString& table)
{
    // A failed query or a missing sqlite_sequence row leaves the other query's value, and 0 if
    // both give nothing.
    qint64 highest = 0;
    QSqlQuery q(source);
    q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    q.addBindValue(table);
    if (q.exec() && q.next()) {
        highest = q.value(0).toLongLong();
    }
    QSqlQuery max(source);
    // With ids 1 to 10 once given and 9 and 10 deleted, seq is 10 and MAX(id) is 8, so 10 is
    // returned.
    if (max.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + table) && max.next()) {
        highest = std::max(highest, max.value(0).toLongLong());
    }
    return highest;
}

bool copyTable(QSqlDatabase& source, QSqlDatabase& target, const Table& table, QString* error)
{
    QStringList names;
    QStringList marks;
    // names and marks stay aligned, so the i-th placeholder takes the i-th column of the SELECT.
    for (const Column& c : table.columns) {
        names.append(QLatin1String(c.name));
        marks.append(QStringLiteral("?"));
    }
    const QString tableName = QLatin1String(table.name);
    QSqlQuery read(source);
    // Forward-only reading lets the driver step through rows without keeping earlier ones for
    // moving back.
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), tableName))) {
        *error = QStringLiteral("reading %1: %2").arg(tableName, read.lastError().text());
        return false;
    }
    QSqlQuery write(target);
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(tableName, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))) {
        *error = QStringLiteral("writing %1: %2").arg(tableName, write.lastError().text());
        return false;
    }
    // Each row is bound by position and executed alone; the first failing insert stops this table,
    // and the caller then rolls back the whole copy.
    while (read.next()) {
        for (int i = 0; i < table.columns.size(); ++i) {
            write.bindValue(i, converted(read.value(i), table.columns[i]));
        }
        if (!write.exec()) {
            *error = QStringLiteral("writing %1: %2").arg(tableName, write.lastError().text());
            return false;
        }
    }
    if (table.hasIdSequence) {
        QSqlQuery sequence(target);
        // With false as the third argument, setval makes the next nextval() return exactly the
        // bound value: with 10 as the highest id, the next new row gets 11, so no id the file
        // handed out, deleted ones included, is given again.
        sequence.prepare(
            QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), ?, false)").arg(tableName));
        sequence.addBindValue(highestIdEverGiven(source, tableName) + 1);
        if (!sequence.exec()) {
            *error = QStringLiteral("setting the ids of %1: %2").arg(tableName, sequence.lastError().text());
            return false;
        }
    }
    return true;
}

} // namespace

bool StorageCopy::copySqliteInto(
    const QString& sqliteFile, SqlStorage& target, QList<TableCount>* counts, QString* error)
{
    // setval and pg_get_serial_sequence, used by copyTable(), are PostgreSQL functions.
    if (target.dialect() != SqlDialect::Postgresql) {
        *error = QStringLiteral("the data folder's [Storage] backend must be postgresql to copy into");
        return false;
    }
    if (!QFile::exists(sqliteFile)) {
        *error = QStringLiteral("no such file: ") + sqliteFile;
        return false;
    }
    QSqlDatabase to = target.db();
    // The target counts as empty when its accounts table has no rows; a count that fails is
    // reported, not read as empty.
    const auto existing = count(to, QStringLiteral("accounts"));
    if (!existing) {
        *error = QStringLiteral("cannot read the target database: ") + to.lastError().text();
        return false;
    }
    if (*existing > 0) {
        *error = QStringLiteral(
            "the PostgreSQL database already holds %1 account(s); copy only into an empty one")
                     .arg(*existing);
        return false;
    }
    // A fresh UUID name gives the source a connection of its own, so it neither replaces nor
    // reuses any connection registered under another name.
    const QString connectionName
        = QStringLiteral("qelu-copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // from lives in this block so that no handle to the connection remains when
        // removeDatabase() runs after it.
        QSqlDatabase from = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        from.setDatabaseName(sqliteFile);
        // The file is opened read-only, and the busy timeout waits up to 5000 ms on locks held by
        // another connection.
        from.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!from.open()) {
            *error = QStringLiteral("cannot open %1: %2").arg(sqliteFile, from.lastError().text());
        } else if (!from.transaction() || !to.transaction()) {
            *error = QStringLiteral("cannot start the copy: ") + to.lastError().text();
        } else {
            ok = true;
            // One snapshot of the source: a service still running on it cannot tear the copy.
            for (const Table& table : tables()) {
                if (!copyTable(from, to, table, error)) {
                    ok = false;
                    break;
                }
            }
            // Counts run after every table is copied and inside both transactions, so they see the
            // same source snapshot and the uncommitted target rows.
            for (const Table& table : tables()) {
                if (!ok) {
                    break;
                }
                const QString name = QLatin1String(table.name);
                const auto inSource = count(from, name);
                const auto inTarget = count(to, name);
                if (!inSource || !inTarget || *inSource != *inTarget) {
                    *error = QStringLiteral("%1: %2 rows in the file but %3 copied; nothing was kept")
                                 .arg(name)
                                 .arg(inSource.value_or(-1))
                                 .arg(inTarget.value_or(-1));
                    ok = false;
                    break;
                }
                // counts gets one entry per matching table, in copy order, and is emptied again
                // when anything later fails.
                counts->append({ name, *inSource, *inTarget });
            }
            if (ok && !to.commit()) {
                *error = QStringLiteral("the copy did not commit: ") + to.lastError().text();
                ok = false;
            }
            if (!ok) {
                to.rollback();
                counts->clear();
            }
            // The source transaction only held the snapshot, so it is rolled back on success too.
            from.rollback();
        }
        from.close();
    }
    // Unregisters the temporary connection whether or not it opened.
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

} // namespace qelu::service
