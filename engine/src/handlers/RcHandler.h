#pragma once
// Remote control: the command reply, the device registration presence, and connect/command requests.

#include "../NamespaceHandler.h"

namespace qelu {

class RcHandler : public NamespaceHandler {
public:
    explicit RcHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "qelu:rc")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
    EngineString buildPresenceContent(const KeyValueTable& request) override;
};

} // namespace qelu
