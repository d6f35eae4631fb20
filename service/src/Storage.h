#pragma once
// Everything the service keeps, behind one interface: SQLite today (SqliteStorage),
// PostgreSQL when several nodes share one database. Every method acts on one account, named
// by its id; callers pass the signed-in account, never an id taken from a request. Every
// method that changes data has committed it when it returns success, so an answer sent after
// it never acknowledges a change that a crash could lose.

#include "ProtocolCodec.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace qelu::service {

struct Account {
    qint64 id = 0;
    QString name; // lower case
    QString mobile; // 11 digits or empty
    QByteArray passwordHash;
};

struct Contact {
    qint64 id = 0;
    ContactFields fields; // parameter number -> value; 1 and 2 are filled in by the service
};

struct FeedGroup {
    qint64 id = 0;
    QByteArray name;
};

struct FeedChannel {
    qint64 id = 0;
    qint64 groupId = 0; // 0: top level
    QByteArray name;
    QByteArray url;
    QByteArray attribute;
};

// Favorites: groups by path ("A\\B" for B inside A), items by the path of their group ("" at
// the top level). Kept in the order they were added.
struct FavoriteItem {
    QByteArray groupPath;
    QByteArray name;
    QByteArray url;
    bool operator==(const FavoriteItem&) const = default;
};
struct Favorites {
    QList<QByteArray> groups;
    QList<FavoriteItem> items;
};

// The personal card: element number (1..24) -> text, and the picture.
struct Card {
    QMap<int, QByteArray> fields;
    QByteArray photo;
};

enum class StoreResult {
    Ok,
    NotFound, // nothing of that id or name in this account
    Duplicate, // the name or address is taken
    LimitReached,
    Failed, // the database refused; nothing was changed
};

class Storage {
public:
    virtual ~Storage() = default;

    // Accounts
    virtual std::optional<Account> accountByName(const QString& name) = 0;
    virtual std::optional<Account> accountByMobile(const QString& mobile) = 0;
    // Sets account.id; Duplicate when the name or the mobile number is taken.
    virtual StoreResult createAccount(Account& account) = 0;
    virtual StoreResult setPasswordHash(qint64 accountId, const QByteArray& hash) = 0;

    // Address book
    virtual QList<Contact> contacts(qint64 accountId) = 0;
    virtual std::optional<Contact> contact(qint64 accountId, qint64 contactId) = 0;
    virtual int contactCount(qint64 accountId) = 0;
    // What the account's contacts hold, in stored bytes (pictures not counted).
    virtual qint64 contactBytes(qint64 accountId) = 0;
    virtual StoreResult addContact(qint64 accountId, Contact& contact) = 0; // sets contact.id
    // All in one transaction; the created ids in order (nullopt for none: all failed).
    virtual std::optional<QList<qint64>> addContacts(qint64 accountId, const QList<ContactFields>& batch) = 0;
    virtual StoreResult updateContact(qint64 accountId, const Contact& contact) = 0;
    virtual StoreResult deleteContact(qint64 accountId, qint64 contactId) = 0;
    // The ids that existed and are gone now; nullopt when the database failed.
    virtual std::optional<QList<qint64>> deleteContacts(qint64 accountId, const QList<qint64>& ids) = 0;
    virtual StoreResult setContactPhoto(qint64 accountId, qint64 contactId, const QByteArray& photo) = 0;
    virtual std::optional<QByteArray> contactPhoto(qint64 accountId, qint64 contactId) = 0;
    virtual QList<std::pair<qint64, QByteArray>> contactPhotos(qint64 accountId) = 0;

    // Feed groups and channels
    virtual QList<FeedGroup> feedGroups(qint64 accountId) = 0;
    virtual QList<FeedChannel> feedChannels(qint64 accountId) = 0;
    virtual StoreResult addFeedGroup(qint64 accountId, FeedGroup& group) = 0; // sets group.id
    virtual StoreResult renameFeedGroup(qint64 accountId, const FeedGroup& group) = 0;
    // Deletes the group and its channels; their ids go to deletedChannels.
    virtual StoreResult deleteFeedGroup(qint64 accountId, qint64 groupId, QList<qint64>* deletedChannels) = 0;
    // Duplicate when the account has a channel of that address, NotFound for a foreign group.
    virtual StoreResult addFeedChannel(qint64 accountId, FeedChannel& channel) = 0;
    virtual StoreResult modifyFeedChannel(qint64 accountId, const FeedChannel& channel) = 0;
    virtual StoreResult deleteFeedChannel(qint64 accountId, qint64 channelId) = 0;

    // Personal card
    virtual Card card(qint64 accountId) = 0;
    virtual StoreResult setCard(qint64 accountId, const Card& card) = 0;

    // Favorites, read and replaced as a whole (one transaction).
    virtual Favorites favorites(qint64 accountId) = 0;
    virtual StoreResult setFavorites(qint64 accountId, const Favorites& favorites) = 0;
};

} // namespace qelu::service
