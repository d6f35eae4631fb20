/*
 * Connects the engine binding's contact event slots to the decoding here and to the public
 * callbacks that the contact windows fill. Nothing arrives until attach() has been called, and the
 * destructor calls detach() so the binding never calls back into a destroyed object. Each handler
 * turns an EngineTable into an RContactItem or an id through recordFrom() and idOf(), then passes
 * it on only when the matching callback is set. The add and update handlers also ask the binding
 * for the contact's detail, which comes back through detailEvent().
 */
#include "contacts/ContactEvents.h"

#include "contacts/ContactConversion.h"
#include "net/EngineLibrary.h"
#include "net/TLog.h"
#include "net/TQeluInterface.h"

namespace {

// Key "1" as a decimal integer; an absent or unreadable value counts as 0.
int idOf(const EngineTable& table)
{
    // Trimming first lets values padded with spaces or a newline still read, so " 12\n" gives 12.
    return table.bytes("1").trimmed().toInt();
}

} // namespace

ContactEvents::ContactEvents(TQeluInterface& binding)
    : m_binding(binding)
{
}

ContactEvents::~ContactEvents()
{
    detach();
}

void ContactEvents::attach()
{
    // Every lambda captures this, so the binding must not call these slots after this object is
    // gone; the destructor's detach() is what empties them.
    m_binding.OnContactGetAllDetailed = [this](const EngineTable& table) { listEvent(table); };
    m_binding.OnContactGetByID = [this](const EngineTable& table) { detailEvent(table); };
    m_binding.OnContactAdd = [this](const EngineTable& table) { addEvent(table); };
    m_binding.OnContactUpdate = [this](const EngineTable& table) { updateEvent(table); };
    m_binding.OnAddContacts = [this](const EngineTable& table) { batchResultEvent(table); };
    m_binding.OnAddContactsItem = [this](const EngineTable& table) { batchItemEvent(table); };
    m_binding.OnGetContactPhoto = [this](const EngineTable& table) {
        if (onPhoto) {
            onPhoto(table.text("1"), table.bytes("2"));
        }
    };
    m_binding.OnGetAllContactPhoto = [this](const EngineTable& table) {
        if (onAllPhotos) {
            onAllPhotos(table.text("1"), table.bytes("2"));
        }
    };
    m_binding.OnPushUserUpdated = [this](const EngineTable& table) {
        if (onUserUpdated) {
            onUserUpdated(table.text("1"));
        }
    };
    m_binding.OnPushContactDeleted = [this](const EngineTable& table) {
        if (onContactDeleted) {
            onContactDeleted(idOf(table));
        }
    };
    // Deletions are applied to the tree when they are asked for; their answers say nothing
    // the client uses.
    m_binding.OnContactDelete = nullptr;
    m_binding.OnDeleteContacts = nullptr;
}

void ContactEvents::detach()
{
    m_binding.OnContactGetAllDetailed = nullptr;
    m_binding.OnContactGetByID = nullptr;
    m_binding.OnContactAdd = nullptr;
    m_binding.OnContactUpdate = nullptr;
    m_binding.OnAddContacts = nullptr;
    m_binding.OnAddContactsItem = nullptr;
    m_binding.OnGetContactPhoto = nullptr;
    m_binding.OnGetAllContactPhoto = nullptr;
    m_binding.OnPushUserUpdated = nullptr;
    m_binding.OnPushContactDeleted = nullptr;
}

// Each Base64 piece is decoded by the engine's own routine. The QByteArray constructor copies the
// decoded bytes, so the engine's buffer can be released straight after. A null result gives an
// empty value.
RContactItem ContactEvents::recordFrom(const EngineTable& table) const
{
    const QeluEntryPoints& engine = m_binding.engine();
    RContactItem record;
    ContactConversion::fillFromTable(record, &table, [&engine](QByteArrayView piece) {
        int length = 0;
        char* decoded = engine.Qelu_Base64Decode(piece.data(), int(piece.size()), &length);
        QByteArray bytes(decoded, decoded ? length : 0);
        engine.Qelu_Base64Free(decoded);
        return bytes;
    });
    return record;
}

void ContactEvents::listEvent(const EngineTable& table)
{
    TLog::log(QStringLiteral("it is the detailed contact when logging"), 0);
    // The slot is chosen again at every event, so exportMode must stay unchanged from the first
    // record to the closing nullptr, or the list is split between the tree and the export.
    const auto& slot = exportMode ? onExportList : onList;
    if (!slot) {
        return;
    }
    // A null table marks the end of the list.
    if (table.isNull()) {
        slot(nullptr);
        return;
    }
    // The record lives only for the length of the call; a slot that keeps it must copy it.
    const RContactItem record = recordFrom(table);
    slot(&record);
}

void ContactEvents::detailEvent(const EngineTable& table)
{
    TLog::log(QStringLiteral("Contact Detail"), 1);
    const RContactItem record = recordFrom(table);
    // The detail is decoded before the check, so a table that holds no contact is still read; it
    // is then dropped.
    if (record.holdsNoContact() || !onDetail) {
        return;
    }
    onDetail(record);
}

void ContactEvents::addEvent(const EngineTable& table)
{
    // Without onAdded nothing happens at all, not even the failure notice or onAddFailed.
    if (!onAdded) {
        return;
    }
    TLog::log(QStringLiteral("Add Contact Result"), 1);
    const int id = idOf(table);
    // Only a negative id counts as failure. An absent id reads as 0 and is taken as success.
    if (id < 0) {
        TLog::log(QStringLiteral("Add Contact Fail"), 1);
        notice(3, QStringLiteral("好友添加失败"));
        if (onAddFailed) {
            onAddFailed();
        }
        return;
    }
    TLog::log(QStringLiteral("Add Contact Succeed"), 1);
    onAdded(id);
    TLog::log(QStringLiteral("Get Contact Detail"), 1);
    m_binding.getContact(id);
}

void ContactEvents::updateEvent(const EngineTable& table)
{
    if (!onUpdated) {
        return;
    }
    const int id = idOf(table);
    if (id < 0) {
        notice(10, QStringLiteral("好友更新失败"));
        return;
    }
    // Unlike addEvent, the detail is asked for before the callback runs.
    m_binding.getContact(id);
    onUpdated(id);
}

void ContactEvents::batchResultEvent(const EngineTable& table)
{
    const QByteArray fail = table.bytes("fail");
    // A table without "fail" is not a batch result and is ignored. A missing "success" reads as 0.
    if (fail.isNull() || !onBatchResult) {
        return;
    }
    onBatchResult(table.bytes("success").trimmed().toInt(), fail.trimmed().toInt());
}

void ContactEvents::batchItemEvent(const EngineTable& table)
{
    const RContactItem record = recordFrom(table);
    // An answer without contacts carries no table; it adds nothing to the book.
    if (record.holdsNoContact() || !onBatchItem) {
        return;
    }
    onBatchItem(record);
}

void ContactEvents::notice(int code, const QString& text)
{
    if (m_binding.OnError) {
        m_binding.OnError(code, text);
    }
}
