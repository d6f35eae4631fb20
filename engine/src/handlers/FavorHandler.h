#pragma once
// Web favorites: get and set requests and their answers.

#include "../NamespaceHandler.h"

namespace qelu {

class FavorHandler : public NamespaceHandler {
public:
    explicit FavorHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "qelu:favor")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
