#pragma once
// Authentication: builds the login query and the login, reads the auth answers.

#include "../NamespaceHandler.h"

namespace qelu {

class AuthHandler : public NamespaceHandler {
public:
    explicit AuthHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:auth")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
