#pragma once
// The roster request (an empty query) and the roster results and pushes.

#include "../NamespaceHandler.h"

namespace qelu {

class RosterHandler : public NamespaceHandler {
public:
    explicit RosterHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:roster")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
