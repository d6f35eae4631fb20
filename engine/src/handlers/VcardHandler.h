#pragma once
// The personal card: get and set requests and their answers.

#include "../NamespaceHandler.h"

namespace qelu {

class VcardHandler : public NamespaceHandler {
public:
    explicit VcardHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "vcard-temp")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
