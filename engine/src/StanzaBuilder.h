#pragma once
// Frames outgoing iq, message and presence stanzas:
//   <NAME to=".." from=".." id=".." type=".." ext="..">[<query xmlns="NS">]CONTENT[</query>]</NAME>
// A null value omits its attribute, an empty one writes an empty attribute.

#include "EngineString.h"
#include "KeyValueTable.h"

namespace qelu {

class ProtocolEngine;

class StanzaBuilder {
public:
    enum class Element { Iq, Message, Presence };

    EngineString build(Element element, const KeyValueTable& request, const ProtocolEngine& engine) const;

    static EngineString frame(const char* element, ByteView ns, ByteView to, ByteView from, ByteView id,
                              ByteView type, ByteView ext, ByteView content);

private:
    static EngineString presenceContent(const KeyValueTable& request);
};

} // namespace qelu
