#pragma once
// The one engine object of the process: observers, the pending requests that route
// answers to the event their request named, the namespace handlers, the receiver and
// the builder. Created on first use; every export goes through instance().

#include "../include/QeluDll.h"
#include "EngineString.h"
#include "KeyValueTable.h"
#include "NamespaceHandler.h"
#include "StanzaBuilder.h"
#include "StreamReceiver.h"

#include <memory>
#include <random>
#include <vector>

namespace qelu {

class ProtocolEngine {
public:
    static ProtocolEngine& instance();

    // Observers. The list only grows; the first registration of a name wins.
    void addObserver(ByteView eventName, EventObserver observer);
    void setErrorObserver(ErrorObserver observer) { m_errorObserver = observer; }
    void setSendObserver(SendPackageObserver observer) { m_sendObserver = observer; }

    void setServerDomain(ByteView domain) { m_serverDomain = EngineString(domain); }
    ByteView serverDomain() const { return m_serverDomain; }
    // prefix + server domain; the bare prefix while no domain is set.
    EngineString componentAddress(const char* prefix) const;

    // Draws a request id for `eventName` (when not null), frames the stanza and sends it.
    void sendRequest(StanzaBuilder::Element element, KeyValueTable& request, const char* eventName);
    // Hands text to the send-package observer (dropped when none is set).
    void send(ByteView text);

    int receive(const char* data, int length) { return m_receiver.receive(data, length); }

    // Raises an event. An id that is pending renames the event to the one its request
    // named; `final` removes the pending entry.
    void dispatch(ByteView id, ByteView eventName, KeyValueTable&& table, bool final);
    void dispatchError(ByteView id, int source, int defaultCode, int serverCode);
    // The event name pending for this id; null when the id is not pending.
    ByteView pendingEvent(ByteView id) const { return m_pending.get(id); }
    const KeyValueTable& pendingRequests() const { return m_pending; }

    // First handler registered for exactly this namespace, or nullptr.
    NamespaceHandler* handlerFor(ByteView ns) const;

private:
    ProtocolEngine();
    EngineString nextRequestId();

    EngineString m_serverDomain;
    StreamReceiver m_receiver;
    StanzaBuilder m_builder;
    std::vector<std::unique_ptr<NamespaceHandler>> m_handlers; // construction order = lookup order
    KeyValueTable m_pending; // request id -> event name
    ErrorObserver m_errorObserver = nullptr;
    std::vector<EngineString> m_observerNames;
    std::vector<EventObserver> m_observers;
    SendPackageObserver m_sendObserver = nullptr;
    // Never seeded from outside: every process draws the same sequence of ids, which keeps
    // runs reproducible; ids only have to differ within a connection.
    std::minstd_rand m_idGenerator;
};

} // namespace qelu
