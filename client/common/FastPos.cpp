/*
 * Scans GBK bytes with memcmp at each character start, stepping two bytes past a lead byte and one
 * past any other.
 */
#include "common/FastPos.h"

#include <cstring>

qsizetype FastPos(QByteArrayView text, QByteArrayView pattern, qsizetype start)
{
    if (start < 1) {
        start = 1;
    }
    const qsizetype patternLength = pattern.size();
    const qsizetype textLength = text.size();
    // An empty pattern would "match" everywhere and stall callers that continue after it.
    if (patternLength == 0 || textLength - (start - 1) < patternLength) {
        return 0;
    }
    const char* data = text.data();
    for (qsizetype i = start - 1; i + patternLength <= textLength;) {
        if (std::memcmp(data + i, pattern.data(), static_cast<std::size_t>(patternLength)) == 0) {
            return i + 1;
        }
        // The start itself is taken as a character boundary. After that, a lead byte and its trail
        // byte are skipped together, so a trail byte is never tested as a match start.
        i += static_cast<unsigned char>(data[i]) >= 0x80 ? 2 : 1;
    }
    return 0;
}
