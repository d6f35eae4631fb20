#pragma once
// Feed groups and channels: method content with parameter elements, and the feed responses.

#include "../NamespaceHandler.h"

namespace qelu {

class RssHandler : public NamespaceHandler {
public:
    explicit RssHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:qelu:rss")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;
};

} // namespace qelu
