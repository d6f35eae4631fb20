#pragma once
// The server list the service sends on its own.

#include "../NamespaceHandler.h"

namespace qelu {

class ServerListHandler : public NamespaceHandler {
public:
    explicit ServerListHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "qelu:iq:serverlist")
    {
    }
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
