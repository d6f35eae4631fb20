#pragma once
// The address-book events of the engine, decoded into records and handed to the contact
// slots that the contact windows fill. attach() takes over the binding's contact slots
// (list, detail, add, update, the two batch slots, the two picture slots and the two
// pushes); each event is read, converted and passed on here, on the UI thread.
//
//   ContactGetAllDetailed  one record per contact, then nullptr (end of list) -> onList,
//                          or onExportList while exportMode is on
//   ContactGetByID         the record, unless it holds no contact ("-1") -> onDetail
//   ContactAdd             id < 0: notice 3 "好友添加失败"; else onAdded(id), then the
//                          detail request for id (only when onAdded is filled)
//   ContactUpdate          id < 0: notice 10 "好友更新失败"; else the detail request for
//                          id, then onUpdated(id) (only when onUpdated is filled)
//   AddContacts            counts -> onBatchResult (nothing without "fail"); each stored
//                          contact -> onBatchItem (only when both are filled)
//   GetContactPhoto        id text and picture bytes -> onPhoto
//   GetAllContactPhoto     id text and picture bytes -> onAllPhotos, once per picture
//   PushUserUpdated        a service account -> onUserUpdated
//   PushContactDeleted     an id -> onContactDeleted
//
// The service pushes another session's changes as ContactAdd, ContactUpdate and
// PushContactDeleted events, so they take the same way as the user's own.

#include "contacts/RContactItem.h"

#include <QByteArray>
#include <QString>

#include <functional>

class EngineTable;
class TQeluInterface;

class ContactEvents {
public:
    explicit ContactEvents(TQeluInterface& binding);
    // Empties the binding's contact slots again.
    ~ContactEvents();
    ContactEvents(const ContactEvents&) = delete;
    ContactEvents& operator=(const ContactEvents&) = delete;

    void attach();
    void detach();

    // A record from a contact event's table, decoded with the engine's Base64.
    RContactItem recordFrom(const EngineTable& table) const;

    std::function<void(const RContactItem* record)> onList; // nullptr: the list is complete
    std::function<void(const RContactItem& record)> onDetail;
    std::function<void(int id)> onAdded;
    std::function<void()> onAddFailed; // after the notice "好友添加失败"
    std::function<void(int id)> onUpdated;
    std::function<void(int success, int fail)> onBatchResult;
    std::function<void(const RContactItem& record)> onBatchItem;
    std::function<void(const QString& id, const QByteArray& photo)> onPhoto;
    std::function<void(const QString& id, const QByteArray& photo)> onAllPhotos;
    std::function<void(const QString& account)> onUserUpdated;
    std::function<void(int id)> onContactDeleted;

    // While on, the address-book list goes to the CSV export instead of the tree. Cleared
    // at every sign-in.
    bool exportMode = false;
    std::function<void(const RContactItem* record)> onExportList;

private:
    void listEvent(const EngineTable& table);
    void detailEvent(const EngineTable& table);
    void addEvent(const EngineTable& table);
    void updateEvent(const EngineTable& table);
    void batchResultEvent(const EngineTable& table);
    void batchItemEvent(const EngineTable& table);
    void notice(int code, const QString& text);

    TQeluInterface& m_binding;
};
