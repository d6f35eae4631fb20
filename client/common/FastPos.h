#pragma once
// Pattern search in 8-bit GBK text that knows double-byte characters: a byte >= 0x80 starts
// a two-byte character, so a match can only begin on a character boundary and never on
// the second byte of a Chinese character (whose value may equal an ASCII byte).

#include <QByteArrayView>

// The 1-based position of the first match at or after the 1-based start, else 0. A start
// below 1 counts as 1; an empty pattern never matches.
qsizetype FastPos(QByteArrayView text, QByteArrayView pattern, qsizetype start);
