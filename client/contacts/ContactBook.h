#pragma once
// The address book of the signed-in user: the tree model, fed by the contact events.
//
// At sign-in (startSession) the tree gets its fresh group node and the picture folder is
// made; when it had to be made, the first address-book event asks for every contact
// picture. Then:
//
//   list record        a node under the group (count + 1)
//   end of the list    listCompleted(): the window applies the search and opens the group
//   add confirmed (id) the id waits in pendingAdds; an empty node for it; addConfirmed()
//   update confirmed   the id waits in pendingUpdates; updateConfirmed()
//   detail (record)    a pending add or update: its node is filled; otherwise the record is
//                      for the contact card (detailForCard())
//   batch item         a node like a list record (one imported contact)
//   all-photos answer  the picture file written
//   user updated       the contact's updated flag (it sorts first at the next search)
//   contact deleted    the node goes (count - 1)
//
// Plain logic without widgets; the contact controller connects it to the windows.

#include "contacts/ContactEvents.h"
#include "contacts/ContactPictureFiles.h"
#include "contacts/ContactTreeModel.h"

#include <QList>
#include <QObject>

class TQeluInterface;

class ContactBook : public QObject {
    Q_OBJECT
public:
    explicit ContactBook(TQeluInterface& binding, QObject* parent = nullptr);
    ~ContactBook() override;

    ContactTreeModel& model() { return m_model; }
    ContactEvents& events() { return m_events; }
    const ContactPictureFiles& pictures() const { return m_pictures; }

    // The sign-in succeeded: user (lower case) and the user's folder. Clears the export
    // mode, starts a fresh tree, makes the picture folder.
    void startSession(const QString& user, const QString& userFolder);
    // Signed out: no tree.
    void endSession();
    const QString& currentUser() const { return m_user; }

    bool contactsReceived() const { return m_contactsReceived; }
    bool fetchAllPhotosPending() const { return m_fetchAllPhotos; }
    const QList<int>& pendingAdds() const { return m_pendingAdds; }
    const QList<int>& pendingUpdates() const { return m_pendingUpdates; }

    // The event handlers (ContactEvents' slots point here).
    void listRecord(const RContactItem* record);
    void addConfirmedBy(int id);
    void updateConfirmedBy(int id);
    void detail(const RContactItem& record);
    void batchItem(const RContactItem& record);
    void allPhotosPicture(const QString& id, const QByteArray& photo);
    void userUpdated(const QString& account);
    void contactDeleted(int id);

signals:
    void listCompleted();
    void addConfirmed(int id);
    // The service refused an add (the notice said so): the card may be sent again.
    void addFailed();
    void updateConfirmed(int id);
    void detailForCard(const RContactItem& record);
    // GetContactPhoto: the contact card's picture.
    void photoArrived(const QString& id, const QByteArray& photo);
    // A batch upload's counts (the import window).
    void batchCounted(int success, int fail);
    void contactRemoved(int id);
    // A picture or the picture folder could not be written; once per sign-in.
    void pictureProblem(const QString& message);

private:
    void reportPictureProblem(const QString& message);

    TQeluInterface& m_binding;
    ContactTreeModel m_model;
    ContactEvents m_events;
    ContactPictureFiles m_pictures;
    QString m_user;
    QList<int> m_pendingAdds;
    QList<int> m_pendingUpdates;
    bool m_contactsReceived = false;
    bool m_fetchAllPhotos = false;
    bool m_pictureProblemReported = false;
};
