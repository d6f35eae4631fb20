#pragma once
// The contact card and the deletion of contacts as a feature of the main window: it owns
// the contact card (TformCard), answers the contact controller's "添加好友", "编辑好友名片"
// and "删除选定好友", passes the card's requests to the binding and the book's answers to
// the card, and runs one deletion at a time (TDeleteFriendThread pacing FriendDeletion).

#include "contacts/FriendDeletion.h"
#include "contacts/TDeleteFriendThread.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class ContactController;
class TformCard;
class TQeLuUserPicForm;
class TQeluInterface;

class ContactCardFeature : public QObject {
    Q_OBJECT
public:
    // currentUser: the signed-in user name (lower case).
    ContactCardFeature(TQeluInterface& binding, ContactController& contacts, TQeLuUserPicForm& chooser,
        std::function<QString()> currentUser, QObject* parent = nullptr);
    ~ContactCardFeature() override;

    TformCard* card() const { return m_card; }
    bool deletionRunning() const { return m_worker != nullptr; }

    void MenuDeleteFriendClick(const QList<int>& ids);

    // The pace of the deletion steps (100 ms; tests of many contacts may go faster).
    void setDeletionPace(std::chrono::milliseconds pace) { m_pace = pace; }

signals:
    // A deletion text went to the service.
    void deletionSent(const QString& text);
    void deletionFinished();
    // The card opens: other contact windows close (the personal card).
    void cardOpening();

private:
    void deletionStep(int index);

    TQeluInterface& m_binding;
    ContactController& m_contacts;
    std::function<QString()> m_currentUser;
    TformCard* m_card = nullptr;
    std::optional<FriendDeletion> m_deletion;
    std::unique_ptr<TDeleteFriendThread> m_worker;
    std::chrono::milliseconds m_pace { 100 };
};
