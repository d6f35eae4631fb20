#pragma once
// Feed groups and channels: method content with parameter elements, and the feed responses.

#include "../NamespaceHandler.h"

#include <cstdint>

namespace qelu {

class RssHandler : public NamespaceHandler {
public:
    explicit RssHandler(ProtocolEngine& engine)
        : NamespaceHandler(engine, "jabber:iq:qelu:rss")
    {
    }
    EngineString buildQuery(const KeyValueTable& request) override;
    void onQuery(ByteView to, ByteView from, ByteView id, int kind, ByteView content) override;

    // The method start tag of a feed answer, read from its name value up to its `">`: the
    // method name, and the count taken from everything after `num="` in it. Every digit up
    // to the end of the tag counts, so the digits of a later attribute (end) join the count.
    struct MethodHead {
        ByteView name;
        std::int32_t count = 0;
    };
    static MethodHead readMethodHead(ByteView content);
};

} // namespace qelu
