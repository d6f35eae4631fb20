#pragma once
// The address book: method calls with Base64 parameters, and the method responses.

#include "../NamespaceHandler.h"

namespace qelu {

class ContactHandler : public NamespaceHandler {
public:
    explicit ContactHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "qelu:contact")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
