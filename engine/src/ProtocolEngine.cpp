/*
 * Implements the engine singleton, which owns the namespace handlers, the observer registrations,
 * the stanza builder and a table of pending requests mapping generated ids to event names.
 * sendRequest records an id and adds it to the request as SessionID before building; dispatch and
 * dispatchError look an incoming id up to rename or silence the event and remove the entry once
 * the reply is final. An event goes to the first observer registered under its name, which
 * receives a heap table it then owns.
 */
#include "ProtocolEngine.h"

#include "handlers/AuthHandler.h"
#include "handlers/ContactHandler.h"
#include "handlers/FavorHandler.h"
#include "handlers/PushHandler.h"
#include "handlers/RcHandler.h"
#include "handlers/RegisterHandler.h"
#include "handlers/RosterHandler.h"
#include "handlers/RosterSyncHandler.h"
#include "handlers/RssHandler.h"
#include "handlers/ServerListHandler.h"
#include "handlers/UserHandler.h"
#include "handlers/VcardHandler.h"

namespace qelu {

namespace {
constexpr int kRequestIdLength = 19;

// Rules are tried in order and the first match wins: pending IMRegister with server code 409 gives
// 9, IMAuthSet with any code gives 2.
struct ErrorCodeRule {
    const char* pendingEvent;
    int serverCode; // -1: any
    int code;
};
// How a failure of a pending request is reported to the host.
constexpr ErrorCodeRule kErrorCodes[] = {
    { "IMAuthSet", -1, 2 },
    { "IMRegister", 400, 7 },
    { "IMRegister", 403, 8 },
    { "IMRegister", 409, 9 },
    { "IMAutoRegister", 403, 10 },
};
} // namespace

ProtocolEngine& ProtocolEngine::instance()
{
    static ProtocolEngine engine;
    return engine;
}

ProtocolEngine::ProtocolEngine()
    : m_receiver(*this)
{
    // handlerFor scans in this order and returns the first handler whose namespace matches.
    m_handlers.push_back(std::make_unique<AuthHandler>(*this));
    m_handlers.push_back(std::make_unique<RegisterHandler>(*this));
    m_handlers.push_back(std::make_unique<RosterHandler>(*this));
    m_handlers.push_back(std::make_unique<RosterSyncHandler>(*this));
    m_handlers.push_back(std::make_unique<ContactHandler>(*this));
    m_handlers.push_back(std::make_unique<UserHandler>(*this));
    m_handlers.push_back(std::make_unique<RssHandler>(*this));
    m_handlers.push_back(std::make_unique<PushHandler>(*this));
    m_handlers.push_back(std::make_unique<RcHandler>(*this));
    m_handlers.push_back(std::make_unique<ServerListHandler>(*this));
    m_handlers.push_back(std::make_unique<FavorHandler>(*this));
    m_handlers.push_back(std::make_unique<VcardHandler>(*this));
}

void ProtocolEngine::addObserver(ByteView eventName, EventObserver observer)
{
    // Registrations are only appended; dispatch takes the first matching name, so registering a
    // name again does not replace its observer.
    m_observerNames.emplace_back(eventName);
    m_observers.push_back(observer);
}

EngineString ProtocolEngine::componentAddress(const char* prefix) const
{
    EngineString address(prefix);
    // A null server domain appends nothing, leaving just the prefix.
    address.append(m_serverDomain.view());
    return address;
}

EngineString ProtocolEngine::nextRequestId()
{
    EngineString id("");
    for (int i = 0; i < kRequestIdLength; ++i) {
        // Each character is 64 plus a value in 0..57, so ids use bytes '@' through 'y'.
        id.appendByte(static_cast<char>(m_idGenerator() % 58 + 64));
    }
    return id;
}

void ProtocolEngine::sendRequest(StanzaBuilder::Element element, KeyValueTable& request, const char* eventName)
{
    // A null event name records nothing and adds no SessionID; an empty one records a pending
    // entry whose replies dispatch swallows.
    if (eventName) {
        EngineString id = nextRequestId();
        m_pending.put(id, ByteView(eventName));
        request.put("SessionID", id);
    }
    send(m_builder.build(element, request, *this));
}

void ProtocolEngine::send(ByteView text)
{
    // Without a send observer, or for a null text, the stanza is dropped without notice.
    if (m_sendObserver && !text.isNull()) {
        m_sendObserver(text.data(), static_cast<int>(text.length()));
    }
}

NamespaceHandler* ProtocolEngine::handlerFor(ByteView ns) const
{
    for (const auto& handler : m_handlers) {
        if (handler->ns() == ns) {
            return handler.get();
        }
    }
    return nullptr;
}

void ProtocolEngine::dispatch(ByteView id, ByteView eventName, KeyValueTable&& table, bool final)
{
    EngineString name(eventName);
    if (!id.isNull()) {
        if (const KeyValueTable::Pair* pending = m_pending.findPair(id)) {
            // An empty pending event name marks a request whose replies are consumed without
            // raising any event.
            const bool silent = pending->value.length() == 0;
            if (!silent) {
                name = pending->value;
            }
            // Non-final parts of a reply keep the entry, so later parts of the same request still
            // map to its event.
            if (final) {
                m_pending.removeFirst(id);
            }
            if (silent) {
                return;
            }
        }
    }
    if (name.isNull()) {
        return;
    }
    EventObserver observer = nullptr;
    for (std::size_t i = 0; i < m_observerNames.size(); ++i) {
        if (m_observerNames[i] == name) {
            observer = m_observers[i];
            break;
        }
    }
    if (!observer) {
        return;
    }
    const bool valid = !table.isNull();
    // Ownership of the new table passes to the observer; a null table is delivered as nullptr.
    observer(valid ? new KeyValueTable(std::move(table)) : nullptr);
    // The end of the detailed contact list is told by one more call without a table.
    if (valid && final && name == EngineString("ContactGetAllDetailed")) {
        observer(nullptr);
    }
}

void ProtocolEngine::dispatchError(ByteView id, int source, int defaultCode, int serverCode)
{
    EngineString pending;
    // Unlike dispatch, an error removes the pending entry at once.
    if (const KeyValueTable::Pair* entry = m_pending.findPair(id)) {
        pending = entry->value;
        m_pending.removeFirst(id);
    }
    if (!m_errorObserver) {
        return;
    }
    // Example: pending IMRegister with server code 403 gives 8; IMAutoRegister with 400 matches no
    // rule and keeps defaultCode.
    int code = defaultCode;
    for (const auto& rule : kErrorCodes) {
        if (pending == EngineString(rule.pendingEvent) && (rule.serverCode < 0 || rule.serverCode == serverCode)) {
            code = rule.code;
            break;
        }
    }
    m_errorObserver(source, code);
}

} // namespace qelu
