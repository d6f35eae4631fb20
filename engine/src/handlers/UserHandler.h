#pragma once
// Personal data answers the service sends on its own; no request addresses it.

#include "../NamespaceHandler.h"

namespace qelu {

class UserHandler : public NamespaceHandler {
public:
    explicit UserHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:qelu:user")
    {
    }
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
