#pragma once
// Registration: automatic registration and password change, and their answers.

#include "../NamespaceHandler.h"

namespace qelu {

class RegisterHandler : public NamespaceHandler {
public:
    explicit RegisterHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:register")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
