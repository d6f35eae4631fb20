#pragma once
// One handler per protocol namespace: it builds the content of outgoing queries in its
// namespace and reads the queries that arrive in it.

#include "EngineString.h"
#include "KeyValueTable.h"

namespace qelu {

class ProtocolEngine;

// Derived from a received stanza's type attribute.
// iq: get 0, set 1, result 2, error 3, other or absent 4.
// message: normal 0, chat 1, groupchat 2, headline 3, error 4, other 5.
enum IqKind { IqGet = 0, IqSet = 1, IqResult = 2, IqError = 3, IqOther = 4 };
enum MessageKind { MsgNormal = 0, MsgChat = 1, MsgGroupchat = 2, MsgHeadline = 3, MsgError = 4, MsgOther = 5 };

class NamespaceHandler {
public:
    NamespaceHandler(ProtocolEngine& engine, const char* ns)
        : m_engine(engine)
        , m_namespace(ns)
    {
    }
    virtual ~NamespaceHandler() = default;
    NamespaceHandler(const NamespaceHandler&) = delete;
    NamespaceHandler& operator=(const NamespaceHandler&) = delete;

    ByteView ns() const { return ByteView(m_namespace); }

    virtual void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content);
    virtual void onMessageQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content);
    virtual void onPresenceQuery(ByteView to, ByteView from, int kind, ByteView content);
    // Text for inside the query element of an outgoing iq; null for none.
    virtual EngineString buildQuery(const KeyValueTable& request);
    virtual EngineString buildMessageContent(const KeyValueTable& request);
    virtual EngineString buildPresenceContent(const KeyValueTable& request);

protected:
    ProtocolEngine& engine() { return m_engine; }

private:
    ProtocolEngine& m_engine;
    const char* m_namespace;
};

} // namespace qelu
