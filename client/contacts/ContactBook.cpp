/*
 * Connects the contact events to the tree model and to signals for the windows. The constructor
 * routes each ContactEvents callback to a handler and then attaches. startSession resets the
 * sign-in state and uses the picture folder to decide whether the first list record asks for every
 * photo. Added and updated ids wait in pending lists. When their detail record arrives, it fills
 * the tree node instead of going to the contact card.
 */
#include "contacts/ContactBook.h"

#include "net/TLog.h"
#include "net/TQeluInterface.h"

ContactBook::ContactBook(TQeluInterface& binding, QObject* parent)
    : QObject(parent)
    , m_binding(binding)
    , m_events(binding)
{
    // The lambdas capture this. m_events is a member, so it cannot outlive the book they point to.
    m_events.onList = [this](const RContactItem* record) { listRecord(record); };
    m_events.onDetail = [this](const RContactItem& record) { detail(record); };
    m_events.onAdded = [this](int id) { addConfirmedBy(id); };
    m_events.onUpdated = [this](int id) { updateConfirmedBy(id); };
    m_events.onBatchResult = [this](int success, int fail) { emit batchCounted(success, fail); };
    m_events.onBatchItem = [this](const RContactItem& record) { batchItem(record); };
    m_events.onAddFailed = [this] { emit addFailed(); };
    m_events.onPhoto = [this](const QString& id, const QByteArray& photo) { emit photoArrived(id, photo); };
    m_events.onAllPhotos
        = [this](const QString& id, const QByteArray& photo) { allPhotosPicture(id, photo); };
    m_events.onUserUpdated = [this](const QString& account) { userUpdated(account); };
    m_events.onContactDeleted = [this](int id) { contactDeleted(id); };
    m_events.attach();
}

ContactBook::~ContactBook() = default;

void ContactBook::startSession(const QString& user, const QString& userFolder)
{
    m_user = user;
    m_events.exportMode = false;
    m_contactsReceived = false;
    m_pictureProblemReported = false;
    m_model.startBook();
    // Each sign-in gets a picture folder inside its own user folder.
    m_pictures = ContactPictureFiles(userFolder);
    // Only a folder that was just created triggers the full photo download. An existing folder or
    // a failed one leaves the flag off.
    switch (m_pictures.ensureFolder()) {
    case ContactPictureFiles::Setup::Created:
        m_fetchAllPhotos = true;
        break;
    case ContactPictureFiles::Setup::Existed:
        m_fetchAllPhotos = false;
        break;
    case ContactPictureFiles::Setup::Failed:
        m_fetchAllPhotos = false;
        reportPictureProblem(QStringLiteral("无法创建头像目录 %1").arg(m_pictures.folder()));
        break;
    }
}

// Only the tree and the photo flag are reset here.
void ContactBook::endSession()
{
    m_model.clear();
    m_fetchAllPhotos = false;
}

void ContactBook::listRecord(const RContactItem* record)
{
    // The flag is cleared before the request, so only the first list call of a session asks for
    // every photo. That holds even when the first call is the end-of-list marker.
    if (m_fetchAllPhotos) {
        m_fetchAllPhotos = false;
        m_binding.getAllContactPhotos(m_user);
    }
    m_contactsReceived = true;
    // A null record marks the end of the list.
    if (record) {
        m_model.appendContact(*record);
        return;
    }
    TLog::log(QStringLiteral("the contacts are finished"), 0);
    emit listCompleted();
    TLog::log(QStringLiteral("the contacts are sorted"), 0);
}

void ContactBook::addConfirmedBy(int id)
{
    // The model gets an empty node at once. The id then waits in the list until its detail record
    // arrives to fill that node.
    m_pendingAdds.append(id);
    m_model.appendPending(id);
    emit addConfirmed(id);
}

void ContactBook::updateConfirmedBy(int id)
{
    m_pendingUpdates.append(id);
    emit updateConfirmed(id);
}

void ContactBook::detail(const RContactItem& record)
{
    const int id = record.id();
    // removeOne drops a single occurrence, and the updates list is searched only when the id is
    // not a pending add. For example, if id 7 is in both lists, the first detail clears only the
    // add entry and the second clears the update entry.
    if (m_pendingAdds.removeOne(id) || m_pendingUpdates.removeOne(id)) {
        m_model.fillContact(record);
        return;
    }
    // A detail that no add or update is waiting for belongs to the contact card.
    emit detailForCard(record);
}

void ContactBook::batchItem(const RContactItem& record)
{
    m_model.appendContact(record);
}

void ContactBook::allPhotosPicture(const QString& id, const QByteArray& photo)
{
    QString error;
    // Every failed write is logged at level 2, but the windows hear about it only once per
    // sign-in.
    if (!m_pictures.write(id, photo, &error)) {
        TLog::log(error, 2);
        reportPictureProblem(error);
    }
}

void ContactBook::userUpdated(const QString& account)
{
    m_model.markUpdated(account);
}

void ContactBook::contactDeleted(int id)
{
    // The signal is sent only when the model really held the id, so an unknown id stays silent.
    if (m_model.removeContact(id)) {
        emit contactRemoved(id);
    }
}

void ContactBook::reportPictureProblem(const QString& message)
{
    // The flag is cleared again in startSession, which makes it once per sign-in.
    if (m_pictureProblemReported) {
        return;
    }
    m_pictureProblemReported = true;
    emit pictureProblem(message);
}
