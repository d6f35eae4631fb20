/*
 * Connects the contact card to the contact controller, the engine binding and the address book,
 * and runs the deletion of selected contacts. Add and edit requests from the controller emit
 * cardOpening() and then open the card for the signed-in user. The card's requests go to the
 * binding, with records turned into parameter arrays by ContactConversion, and the book's answers
 * come back to the card. A confirmed deletion copies the selection in reverse into a
 * FriendDeletion and gives a TDeleteFriendThread the count, a per-index step callback and a finish
 * callback. While that worker exists, any new deletion request is turned away with a message.
 */
#include "contacts/ContactCardFeature.h"

#include "common/Prompter.h"
#include "contacts/ContactController.h"
#include "contacts/ContactConversion.h"
#include "contacts/TformCard.h"
#include "net/TQeluInterface.h"

#include <algorithm>

ContactCardFeature::ContactCardFeature(TQeluInterface& binding, ContactController& contacts,
    TQeLuUserPicForm& chooser, std::function<QString()> currentUser, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_contacts(contacts)
    , m_currentUser(std::move(currentUser))
{
    // The card has no QObject parent, so the destructor deletes it. Registering it with the
    // controller lets the tree close it when a row is clicked.
    m_card = new TformCard(chooser);
    m_contacts.setContactCard(m_card);

    // cardOpening() is emitted before the card fills, so listeners can close the other contact
    // windows before it shows.
    connect(&m_contacts, &ContactController::addContactRequested, this, [this] {
        emit cardOpening();
        m_card->lblAddClick(m_currentUser());
    });
    connect(&m_contacts, &ContactController::editContactRequested, this, [this](int id) {
        emit cardOpening();
        m_card->openForContact(id, m_currentUser());
    });
    connect(&m_contacts, &ContactController::deleteContactsRequested, this,
        &ContactCardFeature::MenuDeleteFriendClick);

    connect(m_card, &TformCard::detailRequested, this, [this](int id) { m_binding.getContact(id); });
    connect(m_card, &TformCard::photoRequested, this,
        [this](const QString& id) { m_binding.getContactPhoto(id); });
    connect(m_card, &TformCard::addRequested, this, [this](const RContactItem& record) {
        m_binding.addContact(ContactConversion::toParameters(record));
    });
    connect(m_card, &TformCard::updateRequested, this, [this](const RContactItem& record) {
        m_binding.updateContact(ContactConversion::toParameters(record));
    });
    connect(m_card, &TformCard::photoSent, this,
        [this](const QString& id, const QByteArray& bytes) { m_binding.setContactPhoto(id, bytes); });

    ContactBook& book = m_contacts.book();
    connect(&book, &ContactBook::detailForCard, m_card, &TformCard::detailArrived);
    connect(&book, &ContactBook::photoArrived, m_card, &TformCard::photoArrived);
    // The book's add confirmation carries an id, but the card's addConfirmed() takes none; the
    // lambda drops it.
    connect(&book, &ContactBook::addConfirmed, m_card, [this](int) { m_card->addConfirmed(); });
    connect(&book, &ContactBook::updateConfirmed, m_card, &TformCard::updateConfirmed);
    connect(&book, &ContactBook::addFailed, m_card, &TformCard::addFailed);
}

ContactCardFeature::~ContactCardFeature()
{
    m_worker.reset(); // a deletion still running is abandoned
    delete m_card;
}

void ContactCardFeature::MenuDeleteFriendClick(const QList<int>& ids)
{
    // The card closes on every delete request, even one with an empty selection.
    m_card->close();
    if (ids.isEmpty()) {
        return;
    }
    Prompter& prompter = Prompter::instance();
    // m_worker stays non-null from its creation until the finish callback resets it, so only one
    // deletion runs at a time.
    if (m_worker) {
        prompter.message(
            QStringLiteral("QeLu"), QStringLiteral("正在删除好友，请稍候再试"), Prompter::Icon::Information);
        return;
    }
    QString name;
    // A name is looked up only for a single selection, as last name followed by first name with no
    // separator. For several ids, or an id no longer in the model, the name stays empty and the
    // question relies on the count.
    if (ids.size() == 1) {
        if (const RContactNode* node = m_contacts.model().nodeById(ids.first())) {
            name = node->lastName + node->firstName;
        }
    }
    if (prompter.question(
            QStringLiteral("QeLu"), FriendDeletion::question(int(ids.size()), name), Prompter::Buttons::YesNo)
        != Prompter::Answer::Yes) {
        return;
    }
    // The selection is walked from its last row up to its first.
    QList<int> collected = ids;
    // For example, ids {3, 5, 9} become {9, 5, 3}; step index 0 then means id 9.
    std::reverse(collected.begin(), collected.end());
    m_deletion.emplace(m_currentUser(), collected);
    m_worker = std::make_unique<TDeleteFriendThread>(
        this, int(collected.size()), [this](int index) { deletionStep(index); },
        [this] {
            // Clearing both members lets the next MenuDeleteFriendClick start a new deletion.
            m_worker.reset();
            m_deletion.reset();
            emit deletionFinished();
        },
        m_pace);
}

void ContactCardFeature::deletionStep(int index)
{
    // A step that arrives after the deletion state was cleared does nothing.
    if (!m_deletion) {
        return;
    }
    // QList::value returns 0 for an index outside the list instead of failing.
    const int id = m_deletion->ids().value(index);
    // The contact leaves the tree only if it is still there; found tells FriendDeletion whether it
    // was. An id that comes twice is found only the first time.
    const bool found = m_contacts.model().nodeById(id) != nullptr;
    if (found) {
        m_contacts.removeContacts({ id });
    }
    // Only a step for which FriendDeletion returns a text sends anything to the service and emits
    // deletionSent.
    if (const std::optional<QString> text = m_deletion->step(index, found)) {
        m_binding.deleteContacts(*text);
        emit deletionSent(*text);
    }
}
