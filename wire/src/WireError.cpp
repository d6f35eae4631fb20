/*
 * Maps each WireError value to its enumerator's name as text, for error messages and test output.
 */
#include "wire/WireError.h"

namespace qelu {

const char* wireErrorName(WireError error)
{
    switch (error) {
    case WireError::None:
        return "None";
    case WireError::PacketTooLarge:
        return "PacketTooLarge";
    case WireError::ChunkTooLarge:
        return "ChunkTooLarge";
    case WireError::PacketCutShort:
        return "PacketCutShort";
    case WireError::PacketOverrun:
        return "PacketOverrun";
    case WireError::BadTerminator:
        return "BadTerminator";
    case WireError::CorruptData:
        return "CorruptData";
    case WireError::StreamEnded:
        return "StreamEnded";
    case WireError::Incomplete:
        return "Incomplete";
    }
    // The switch has no default and every listed case returns, so only a value outside the listed
    // enumerators, such as one cast from an arbitrary integer, reaches this line.
    return "?";
}

} // namespace qelu
