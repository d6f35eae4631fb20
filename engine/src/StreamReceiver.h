#pragma once
// Cuts received text into stanzas and stream signals and reads them.
//
// Each call works on the text it is given and keeps nothing: an incomplete stanza is left
// unconsumed and the caller passes it again with the next bytes. Unrecognised text at the
// front stops the call.

#include "EngineString.h"

namespace qelu {

class ProtocolEngine;

class StreamReceiver {
public:
    explicit StreamReceiver(ProtocolEngine& engine)
        : m_engine(engine)
    {
    }
    // Returns the number of bytes consumed from the front of the text.
    int receive(const char* data, int length);

private:
    void readIq(ByteView stanza);
    void readMessage(ByteView stanza);
    void readPresence(ByteView stanza);

    ProtocolEngine& m_engine;
};

} // namespace qelu
