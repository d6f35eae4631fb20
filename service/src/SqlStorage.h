#pragma once
// Storage through Qt SQL, the same statements on SQLite (SqliteStorage) and on PostgreSQL
// (PostgresStorage); the schema is SchemaMigrations'.
//
// Tables:
//   accounts(id, name UNIQUE, mobile UNIQUE NULL, password_hash)  password_hash is
//       libsodium's crypto_pwhash string, which carries its own cost parameters
//   contacts(id, account_id, fields, photo)  ids are never reused;
//       fields is a QDataStream (Qt 6.0 format) of QMap<qint32, QByteArray>: parameter
//       number -> value, without 1 (the id) and 2 (the owner), which come from the row
//   feed_groups(id, account_id, name, UNIQUE(account_id, name))
//   feed_channels(id, account_id, group_id (0: top level), name, url, attribute,
//       UNIQUE(account_id, url))
//   cards(account_id PRIMARY KEY, fields, photo)  fields as for contacts, numbers 1..24
//   favorite_groups(account_id, position, path), favorite_items(account_id, position,
//       group_path, name, url)
// Names, addresses and values are BLOBs (BYTEA): stored byte for byte as the client sent them.
//
// The connection belongs to the thread that opened the storage; use it from that thread only.

#include "SqlDialect.h"
#include "Storage.h"

#include <QSqlDatabase>

class QSqlQuery;

namespace qelu::service {

class SqlStorage : public Storage {
public:
    ~SqlStorage() override;

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }
    SqlDialect dialect() const { return m_dialect; }

    std::optional<Account> accountByName(const QString& name) override;
    std::optional<Account> accountByMobile(const QString& mobile) override;
    StoreResult createAccount(Account& account) override;
    StoreResult setPasswordHash(qint64 accountId, const QByteArray& hash) override;

    QList<Contact> contacts(qint64 accountId) override;
    std::optional<Contact> contact(qint64 accountId, qint64 contactId) override;
    int contactCount(qint64 accountId) override;
    qint64 contactBytes(qint64 accountId) override;
    StoreResult addContact(qint64 accountId, Contact& contact) override;
    std::optional<QList<qint64>> addContacts(qint64 accountId, const QList<ContactFields>& batch) override;
    StoreResult updateContact(qint64 accountId, const Contact& contact) override;
    StoreResult deleteContact(qint64 accountId, qint64 contactId) override;
    std::optional<QList<qint64>> deleteContacts(qint64 accountId, const QList<qint64>& ids) override;
    StoreResult setContactPhoto(qint64 accountId, qint64 contactId, const QByteArray& photo) override;
    std::optional<QByteArray> contactPhoto(qint64 accountId, qint64 contactId) override;
    QList<std::pair<qint64, QByteArray>> contactPhotos(qint64 accountId) override;

    QList<FeedGroup> feedGroups(qint64 accountId) override;
    QList<FeedChannel> feedChannels(qint64 accountId) override;
    StoreResult addFeedGroup(qint64 accountId, FeedGroup& group) override;
    StoreResult renameFeedGroup(qint64 accountId, const FeedGroup& group) override;
    StoreResult deleteFeedGroup(qint64 accountId, qint64 groupId, QList<qint64>* deletedChannels) override;
    StoreResult addFeedChannel(qint64 accountId, FeedChannel& channel) override;
    StoreResult modifyFeedChannel(qint64 accountId, const FeedChannel& channel) override;
    StoreResult deleteFeedChannel(qint64 accountId, qint64 channelId) override;

    Card card(qint64 accountId) override;
    StoreResult setCard(qint64 accountId, const Card& card) override;

    Favorites favorites(qint64 accountId) override;
    StoreResult setFavorites(qint64 accountId, const Favorites& favorites) override;

    // The connection (reopened first when a PostgreSQL server dropped it); for copying
    // between databases (StorageCopy).
    QSqlDatabase db() const;

protected:
    // driver: "QSQLITE" or "QPSQL"; the subclass sets the connection up through connection()
    // and then calls open().
    SqlStorage(SqlDialect dialect, const QString& driver);
    QSqlDatabase connection() const;
    // Opens the connection and brings the schema up to date; sets isOpen() and errorText().
    void open(const QStringList& sessionStatements);
    void fail(const QString& error) { m_error = error; }

private:
    bool isUniqueViolation(const QSqlQuery& q) const;

    SqlDialect m_dialect;
    QString m_connectionName;
    bool m_open = false;
    QString m_error;
};

} // namespace qelu::service
