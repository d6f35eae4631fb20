#pragma once
// Storage in one SQLite file, "qelu-service.db" in the data folder, in WAL mode with
// synchronous=FULL: a change is on disk when its transaction has committed.
//
// Tables (schema version 1, kept in PRAGMA user_version):
//   accounts(id, name UNIQUE, mobile UNIQUE NULL, password_hash)  password_hash is
//       libsodium's crypto_pwhash string
//   contacts(id AUTOINCREMENT, account_id, fields, photo)  ids are never reused;
//       fields is a QDataStream (Qt 6.0 format) of QMap<qint32, QByteArray>: parameter
//       number -> value, without 1 (the id) and 2 (the owner), which come from the row
//   feed_groups(id AUTOINCREMENT, account_id, name, UNIQUE(account_id, name))
//   feed_channels(id AUTOINCREMENT, account_id, group_id (0: top level), name, url,
//       attribute, UNIQUE(account_id, url))
//   cards(account_id PRIMARY KEY, fields, photo)  fields as for contacts, numbers 1..24
//   favorite_groups(account_id, position, path), favorite_items(account_id, position,
//       group_path, name, url)
// Names, addresses and values are BLOBs: they are stored byte for byte as the client sent them.

#include "Storage.h"

#include <QSqlDatabase>

#include <memory>

namespace qelu::service {

class SqliteStorage final : public Storage {
public:
    // Opens (and creates) the database; check isOpen() and errorText().
    explicit SqliteStorage(const QString& filePath);
    // Opens one; null with the reason in error when it cannot be opened.
    static std::unique_ptr<Storage> open(const QString& filePath, QString* error);
    ~SqliteStorage() override;

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }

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

private:
    bool createSchema();
    QSqlDatabase db() const;

    QString m_connectionName;
    bool m_open = false;
    QString m_error;
};

} // namespace qelu::service
