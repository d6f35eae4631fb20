#pragma once
// Pushes of the service: channel and group changes, user updates, contact changes.

#include "../NamespaceHandler.h"

namespace qelu {

class PushHandler : public NamespaceHandler {
public:
    explicit PushHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:qelu:push")
    {
    }
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
