/*
 * Implements account, address book, feed, card and favorites storage on one named Qt SQL
 * connection owned by each SqlStorage. open runs the session statements and then the schema
 * migrations, and db() hands out the connection, reopening a dropped PostgreSQL one. Every
 * contact, feed, card and favorites query filters on or inserts account_id. Single statements
 * report Failed on errors, NotFound when no row matched and, where checked, Duplicate on unique
 * violations; multi-statement work runs inside a Transaction that rolls back on any early return.
 */
#include "SqlStorage.h"

#include "SchemaMigrations.h"

#include <QDataStream>
#include <QIODevice>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace qelu::service {

namespace {

// Only keys above skipBelow are kept: with skipBelow 2, keys 1, 2 and 5 store only 5. The map is
// written as qint32 keys at the fixed stream version Qt_6_0, so the bytes do not depend on the
// width of int or the running Qt version. unpackFields must read with the same version.
QByteArray packFields(const QMap<int, QByteArray>& fields, int skipBelow)
{
    QMap<qint32, QByteArray> kept;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.key() > skipBelow) {
            kept.insert(it.key(), it.value());
        }
    }
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << kept;
    return out;
}

// The stream status is not checked, so empty or unreadable bytes give no error and return whatever
// the stream produced.
QMap<int, QByteArray> unpackFields(const QByteArray& packed)
{
    QMap<qint32, QByteArray> kept;
    QDataStream stream(packed);
    stream.setVersion(QDataStream::Qt_6_0);
    stream >> kept;
    QMap<int, QByteArray> out;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        out.insert(it.key(), it.value());
    }
    return out;
}

// A bound BLOB; a null QByteArray would be stored as NULL, which NOT NULL columns refuse.
QVariant blob(const QByteArray& bytes)
{
    // QByteArray("") is empty but not null, so it binds as an empty BLOB.
    return QVariant(bytes.isNull() ? QByteArray("") : bytes);
}

// On SQLite it takes the write lock at its start: several connections write to the file (one
// per storage thread), and a transaction that read first and wanted to write later could fail
// when another wrote in between. Waiting for the lock is left to the busy time-out.
class Transaction {
public:
    // m_db is declared before m_active, so the connection is already set when the BEGIN runs.
    // m_active records whether the transaction actually started.
    Transaction(QSqlDatabase db, SqlDialect dialect)
        : m_db(std::move(db))
        , m_active(dialect == SqlDialect::Sqlite ? QSqlQuery(m_db).exec(QStringLiteral("BEGIN IMMEDIATE"))
                                                 : m_db.transaction())
    {
    }
    // Any transaction not committed is rolled back here, which undoes partial work on every early
    // return in the callers.
    ~Transaction()
    {
        if (m_active) {
            m_db.rollback();
        }
    }
    bool ok() const { return m_active; }
    // The transaction is marked inactive before committing so the destructor never rolls back a
    // finished one; a failed commit is rolled back here instead.
    bool commit()
    {
        if (!m_active) {
            return false;
        }
        m_active = false;
        if (!m_db.commit()) {
            m_db.rollback();
            return false;
        }
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_active;
};

} // namespace

Q_LOGGING_CATEGORY(lcStorage, "qelu.service.storage")

SqlStorage::SqlStorage(SqlDialect dialect, const QString& driver)
    : m_dialect(dialect)
    , m_connectionName(QStringLiteral("qelu-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // A UUID makes each object's connection name unique, so several storages each get a connection
    // of their own. It is only registered here and is opened by open.
    QSqlDatabase::addDatabase(driver, m_connectionName);
}

SqlStorage::~SqlStorage()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (database.isOpen()) {
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase SqlStorage::connection() const
{
    // false: looking up the connection never opens it.
    return QSqlDatabase::database(m_connectionName, false);
}

// The session statements run in order and the first failure stops with its message in m_error.
// m_open is set only from the migration result, so any earlier failure leaves the storage
// unopened.
void SqlStorage::open(const QStringList& sessionStatements)
{
    QSqlDatabase database = connection();
    if (!database.isValid()) {
        m_error = QStringLiteral("the Qt SQL driver for this database is not installed");
        return;
    }
    if (!database.open()) {
        m_error = database.lastError().text();
        return;
    }
    QSqlQuery q(database);
    for (const QString& statement : sessionStatements) {
        if (!q.exec(statement)) {
            m_error = q.lastError().text();
            return;
        }
    }
    m_open = SchemaMigrations::migrate(database, m_dialect, &m_error);
}

QSqlDatabase SqlStorage::db() const
{
    QSqlDatabase database = connection();
    // A PostgreSQL server that restarted or dropped us: the next request opens a new
    // connection (what failed meanwhile was answered as failed, never acknowledged).
    if (m_open && m_dialect == SqlDialect::Postgresql && !database.isOpen()) {
        database.close();
        if (database.open()) {
            qCInfo(lcStorage) << "reconnected to the database";
        } else {
            qCWarning(lcStorage).noquote() << "the database is unreachable:" << database.lastError().text();
        }
    }
    return database;
}

bool SqlStorage::isUniqueViolation(const QSqlQuery& q) const
{
    // These are the drivers' native error codes for a unique constraint. On SQLite, the message
    // text containing "UNIQUE" is also accepted.
    const QString code = q.lastError().nativeErrorCode();
    if (m_dialect == SqlDialect::Postgresql) {
        return code == QLatin1String("23505");
    }
    return code == QLatin1String("2067") || code == QLatin1String("1555")
        || q.lastError().databaseText().contains(QLatin1String("UNIQUE"));
}

// Accounts ---------------------------------------------------------------------------

namespace {
// A failed exec and a missing row both give nullopt, so callers cannot tell a database error from
// an unknown account. The column order must match both SELECTs.
std::optional<Account> readAccount(QSqlQuery& q)
{
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    Account a;
    a.id = q.value(0).toLongLong();
    a.name = q.value(1).toString();
    a.mobile = q.value(2).toString();
    a.passwordHash = q.value(3).toByteArray();
    return a;
}
} // namespace

std::optional<Account> SqlStorage::accountByName(const QString& name)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, name, mobile, password_hash FROM accounts WHERE name = ?"));
    q.addBindValue(name);
    return readAccount(q);
}

std::optional<Account> SqlStorage::accountByMobile(const QString& mobile)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, name, mobile, password_hash FROM accounts WHERE mobile = ?"));
    q.addBindValue(mobile);
    return readAccount(q);
}

StoreResult SqlStorage::createAccount(Account& account)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO accounts (name, mobile, password_hash) VALUES (?, ?, ?)"));
    q.addBindValue(account.name);
    // An empty mobile is bound as a typed null, so the row holds NULL rather than an empty string.
    q.addBindValue(
        account.mobile.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(account.mobile));
    q.addBindValue(blob(account.passwordHash));
    if (!q.exec()) {
        return isUniqueViolation(q) ? StoreResult::Duplicate : StoreResult::Failed;
    }
    // The new id is written back only on Ok.
    account.id = q.lastInsertId().toLongLong();
    return StoreResult::Ok;
}

StoreResult SqlStorage::setPasswordHash(qint64 accountId, const QByteArray& hash)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"));
    q.addBindValue(blob(hash));
    q.addBindValue(accountId);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    // NotFound means no account has this id.
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

// Address book -------------------------------------------------------------------------

QList<Contact> SqlStorage::contacts(qint64 accountId)
{
    QList<Contact> out;
    QSqlQuery q(db());
    // Forward-only reading does not keep every row cached while the whole book is read.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, fields FROM contacts WHERE account_id = ? ORDER BY id"));
    q.addBindValue(accountId);
    if (!q.exec()) {
        return out;
    }
    while (q.next()) {
        Contact c;
        c.id = q.value(0).toLongLong();
        c.fields = unpackFields(q.value(1).toByteArray());
        out.append(std::move(c));
    }
    return out;
}

std::optional<Contact> SqlStorage::contact(qint64 accountId, qint64 contactId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, fields FROM contacts WHERE account_id = ? AND id = ?"));
    q.addBindValue(accountId);
    q.addBindValue(contactId);
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    Contact c;
    c.id = q.value(0).toLongLong();
    c.fields = unpackFields(q.value(1).toByteArray());
    return c;
}

int SqlStorage::contactCount(qint64 accountId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM contacts WHERE account_id = ?"));
    q.addBindValue(accountId);
    if (!q.exec() || !q.next()) {
        return 0;
    }
    return q.value(0).toInt();
}

qint64 SqlStorage::contactBytes(qint64 accountId)
{
    QSqlQuery q(db());
    // COALESCE gives 0 for an account with no contacts. Only the packed fields are measured;
    // photos are in their own column.
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(LENGTH(fields)), 0) FROM contacts WHERE account_id = ?"));
    q.addBindValue(accountId);
    if (!q.exec() || !q.next()) {
        return 0;
    }
    return q.value(0).toLongLong();
}

StoreResult SqlStorage::addContact(qint64 accountId, Contact& contact)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO contacts (account_id, fields) VALUES (?, ?)"));
    q.addBindValue(accountId);
    // Contact fields are packed with skipBelow 2, so keys 2 and below are not stored.
    q.addBindValue(packFields(contact.fields, 2));
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    contact.id = q.lastInsertId().toLongLong();
    return StoreResult::Ok;
}

std::optional<QList<qint64>> SqlStorage::addContacts(qint64 accountId, const QList<ContactFields>& batch)
{
    // The transaction and the queries use the same named connection, so the inserts run inside it.
    // If any insert fails, nullopt is returned and the destructor rolls back the whole batch. Ids
    // come back in batch order.
    Transaction t(db(), m_dialect);
    if (!t.ok()) {
        return std::nullopt;
    }
    QList<qint64> ids;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO contacts (account_id, fields) VALUES (?, ?)"));
    for (const ContactFields& fields : batch) {
        // Each pass rebinds both positions of the one prepared statement.
        q.bindValue(0, accountId);
        q.bindValue(1, packFields(fields, 2));
        if (!q.exec()) {
            return std::nullopt;
        }
        ids.append(q.lastInsertId().toLongLong());
    }
    if (!t.commit()) {
        return std::nullopt;
    }
    return ids;
}

StoreResult SqlStorage::updateContact(qint64 accountId, const Contact& contact)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE contacts SET fields = ? WHERE account_id = ? AND id = ?"));
    q.addBindValue(packFields(contact.fields, 2));
    q.addBindValue(accountId);
    q.addBindValue(contact.id);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

StoreResult SqlStorage::deleteContact(qint64 accountId, qint64 contactId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM contacts WHERE account_id = ? AND id = ?"));
    q.addBindValue(accountId);
    q.addBindValue(contactId);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

std::optional<QList<qint64>> SqlStorage::deleteContacts(qint64 accountId, const QList<qint64>& ids)
{
    Transaction t(db(), m_dialect);
    if (!t.ok()) {
        return std::nullopt;
    }
    QList<qint64> deleted;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM contacts WHERE account_id = ? AND id = ?"));
    for (const qint64 id : ids) {
        q.bindValue(0, accountId);
        q.bindValue(1, id);
        if (!q.exec()) {
            return std::nullopt;
        }
        // Ids that matched no row, whether unknown, another account's or repeated in the list, are
        // left out rather than failing the batch.
        if (q.numRowsAffected() == 1) {
            deleted.append(id);
        }
    }
    if (!t.commit()) {
        return std::nullopt;
    }
    return deleted;
}

StoreResult SqlStorage::setContactPhoto(qint64 accountId, qint64 contactId, const QByteArray& photo)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE contacts SET photo = ? WHERE account_id = ? AND id = ?"));
    // An empty photo clears the column to NULL, which contactPhotos then skips.
    q.addBindValue(photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(photo));
    q.addBindValue(accountId);
    q.addBindValue(contactId);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

std::optional<QByteArray> SqlStorage::contactPhoto(qint64 accountId, qint64 contactId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT photo FROM contacts WHERE account_id = ? AND id = ?"));
    q.addBindValue(accountId);
    q.addBindValue(contactId);
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    // nullopt means no such contact; a contact without a photo gives an empty array.
    return q.value(0).toByteArray();
}

QList<std::pair<qint64, QByteArray>> SqlStorage::contactPhotos(qint64 accountId)
{
    QList<std::pair<qint64, QByteArray>> out;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, photo FROM contacts WHERE account_id = ? AND photo IS NOT NULL AND "
                             "length(photo) > 0 ORDER BY id"));
    q.addBindValue(accountId);
    if (q.exec()) {
        while (q.next()) {
            out.append({ q.value(0).toLongLong(), q.value(1).toByteArray() });
        }
    }
    return out;
}

// Feeds ---------------------------------------------------------------------------------

QList<FeedGroup> SqlStorage::feedGroups(qint64 accountId)
{
    QList<FeedGroup> out;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, name FROM feed_groups WHERE account_id = ? ORDER BY id"));
    q.addBindValue(accountId);
    if (q.exec()) {
        while (q.next()) {
            // A query error gives an empty list, the same as an account with no groups.
            out.append({ q.value(0).toLongLong(), q.value(1).toByteArray() });
        }
    }
    return out;
}

QList<FeedChannel> SqlStorage::feedChannels(qint64 accountId)
{
    QList<FeedChannel> out;
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "SELECT id, group_id, name, url, attribute FROM feed_channels WHERE account_id = ? ORDER BY id"));
    q.addBindValue(accountId);
    if (q.exec()) {
        while (q.next()) {
            out.append({ q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toByteArray(),
                q.value(3).toByteArray(), q.value(4).toByteArray() });
        }
    }
    return out;
}

StoreResult SqlStorage::addFeedGroup(qint64 accountId, FeedGroup& group)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO feed_groups (account_id, name) VALUES (?, ?)"));
    q.addBindValue(accountId);
    q.addBindValue(blob(group.name));
    if (!q.exec()) {
        return isUniqueViolation(q) ? StoreResult::Duplicate : StoreResult::Failed;
    }
    group.id = q.lastInsertId().toLongLong();
    return StoreResult::Ok;
}

StoreResult SqlStorage::renameFeedGroup(qint64 accountId, const FeedGroup& group)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE feed_groups SET name = ? WHERE account_id = ? AND id = ?"));
    q.addBindValue(blob(group.name));
    q.addBindValue(accountId);
    q.addBindValue(group.id);
    if (!q.exec()) {
        return isUniqueViolation(q) ? StoreResult::Duplicate : StoreResult::Failed;
    }
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

StoreResult SqlStorage::deleteFeedGroup(qint64 accountId, qint64 groupId, QList<qint64>* deletedChannels)
{
    Transaction t(db(), m_dialect);
    if (!t.ok()) {
        return StoreResult::Failed;
    }
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM feed_groups WHERE account_id = ? AND id = ?"));
    q.addBindValue(accountId);
    q.addBindValue(groupId);
    // The group row is deleted first, and when none matched the result is NotFound with nothing
    // changed. The channel ids are then read before their rows go, so the caller can learn which
    // channels disappeared.
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    if (q.numRowsAffected() != 1) {
        return StoreResult::NotFound;
    }
    QSqlQuery channels(db());
    channels.prepare(QStringLiteral("SELECT id FROM feed_channels WHERE account_id = ? AND group_id = ?"));
    channels.addBindValue(accountId);
    channels.addBindValue(groupId);
    if (!channels.exec()) {
        return StoreResult::Failed;
    }
    QList<qint64> ids;
    while (channels.next()) {
        ids.append(channels.value(0).toLongLong());
    }
    QSqlQuery del(db());
    del.prepare(QStringLiteral("DELETE FROM feed_channels WHERE account_id = ? AND group_id = ?"));
    del.addBindValue(accountId);
    del.addBindValue(groupId);
    if (!del.exec() || !t.commit()) {
        return StoreResult::Failed;
    }
    // deletedChannels is filled only when the commit succeeded.
    if (deletedChannels) {
        *deletedChannels = ids;
    }
    return StoreResult::Ok;
}

namespace {
bool groupBelongs(const QSqlDatabase& db, qint64 accountId, qint64 groupId)
{
    // A group id of 0 is accepted without a lookup.
    if (groupId == 0) {
        return true;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM feed_groups WHERE account_id = ? AND id = ?"));
    q.addBindValue(accountId);
    q.addBindValue(groupId);
    return q.exec() && q.next();
}
} // namespace

StoreResult SqlStorage::addFeedChannel(qint64 accountId, FeedChannel& channel)
{
    // An unknown group, or another account's group, gives NotFound before anything is written.
    if (!groupBelongs(db(), accountId, channel.groupId)) {
        return StoreResult::NotFound;
    }
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "INSERT INTO feed_channels (account_id, group_id, name, url, attribute) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(accountId);
    q.addBindValue(channel.groupId);
    q.addBindValue(blob(channel.name));
    q.addBindValue(blob(channel.url));
    q.addBindValue(blob(channel.attribute));
    if (!q.exec()) {
        return isUniqueViolation(q) ? StoreResult::Duplicate : StoreResult::Failed;
    }
    channel.id = q.lastInsertId().toLongLong();
    return StoreResult::Ok;
}

StoreResult SqlStorage::modifyFeedChannel(qint64 accountId, const FeedChannel& channel)
{
    if (!groupBelongs(db(), accountId, channel.groupId)) {
        return StoreResult::NotFound;
    }
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE feed_channels SET group_id = ?, name = ?, url = ?, attribute = ?"
                             " WHERE account_id = ? AND id = ?"));
    q.addBindValue(channel.groupId);
    q.addBindValue(blob(channel.name));
    q.addBindValue(blob(channel.url));
    q.addBindValue(blob(channel.attribute));
    q.addBindValue(accountId);
    q.addBindValue(channel.id);
    if (!q.exec()) {
        return isUniqueViolation(q) ? StoreResult::Duplicate : StoreResult::Failed;
    }
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

StoreResult SqlStorage::deleteFeedChannel(qint64 accountId, qint64 channelId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM feed_channels WHERE account_id = ? AND id = ?"));
    q.addBindValue(accountId);
    q.addBindValue(channelId);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    return q.numRowsAffected() == 1 ? StoreResult::Ok : StoreResult::NotFound;
}

// Card and favorites -------------------------------------------------------------------

Card SqlStorage::card(qint64 accountId)
{
    Card c;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT fields, photo FROM cards WHERE account_id = ?"));
    q.addBindValue(accountId);
    // An account with no card row gets a default Card, and a query error gives the same.
    if (q.exec() && q.next()) {
        c.fields = unpackFields(q.value(0).toByteArray());
        c.photo = q.value(1).toByteArray();
    }
    return c;
}

StoreResult SqlStorage::setCard(qint64 accountId, const Card& card)
{
    QSqlQuery q(db());
    // The upsert keeps one card row per account_id; the ON CONFLICT form is accepted by both
    // SQLite and PostgreSQL. Card fields are packed with skipBelow 0.
    q.prepare(QStringLiteral(
        "INSERT INTO cards (account_id, fields, photo) VALUES (?, ?, ?)"
        " ON CONFLICT(account_id) DO UPDATE SET fields = excluded.fields, photo = excluded.photo"));
    q.addBindValue(accountId);
    q.addBindValue(packFields(card.fields, 0));
    q.addBindValue(blob(card.photo));
    return q.exec() ? StoreResult::Ok : StoreResult::Failed;
}

Favorites SqlStorage::favorites(qint64 accountId)
{
    Favorites f;
    QSqlQuery q(db());
    // ORDER BY position restores the order in which setFavorites stored them.
    q.prepare(QStringLiteral("SELECT path FROM favorite_groups WHERE account_id = ? ORDER BY position"));
    q.addBindValue(accountId);
    if (q.exec()) {
        while (q.next()) {
            f.groups.append(q.value(0).toByteArray());
        }
    }
    QSqlQuery items(db());
    items.prepare(QStringLiteral(
        "SELECT group_path, name, url FROM favorite_items WHERE account_id = ? ORDER BY position"));
    items.addBindValue(accountId);
    if (items.exec()) {
        while (items.next()) {
            f.items.append(
                { items.value(0).toByteArray(), items.value(1).toByteArray(), items.value(2).toByteArray() });
        }
    }
    return f;
}

StoreResult SqlStorage::setFavorites(qint64 accountId, const Favorites& favorites)
{
    // The whole set is replaced: both tables are cleared for the account, then every group and
    // item is inserted with its list index as position. Any failure rolls back and leaves the
    // previous favorites in place.
    Transaction t(db(), m_dialect);
    if (!t.ok()) {
        return StoreResult::Failed;
    }
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM favorite_groups WHERE account_id = ?"));
    q.addBindValue(accountId);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    // The same query object is prepared again for the second table.
    q.prepare(QStringLiteral("DELETE FROM favorite_items WHERE account_id = ?"));
    q.addBindValue(accountId);
    if (!q.exec()) {
        return StoreResult::Failed;
    }
    QSqlQuery g(db());
    g.prepare(QStringLiteral("INSERT INTO favorite_groups (account_id, position, path) VALUES (?, ?, ?)"));
    for (int i = 0; i < favorites.groups.size(); ++i) {
        g.bindValue(0, accountId);
        g.bindValue(1, i);
        g.bindValue(2, blob(favorites.groups[i]));
        if (!g.exec()) {
            return StoreResult::Failed;
        }
    }
    QSqlQuery it(db());
    it.prepare(QStringLiteral(
        "INSERT INTO favorite_items (account_id, position, group_path, name, url) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < favorites.items.size(); ++i) {
        const FavoriteItem& item = favorites.items[i];
        it.bindValue(0, accountId);
        it.bindValue(1, i);
        it.bindValue(2, blob(item.groupPath));
        it.bindValue(3, blob(item.name));
        it.bindValue(4, blob(item.url));
        if (!it.exec()) {
            return StoreResult::Failed;
        }
    }
    return t.commit() ? StoreResult::Ok : StoreResult::Failed;
}

} // namespace qelu::service
