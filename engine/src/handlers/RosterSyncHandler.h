#pragma once
// Roster sync: the request by user name and its answer items.

#include "../NamespaceHandler.h"

namespace qelu {

class RosterSyncHandler : public NamespaceHandler {
public:
    explicit RosterSyncHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "qelu:roster")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
