#pragma once

#include <QByteArray>

#include <cstdint>

namespace feeds {

// Turns BIG5 text into GB2312 bytes, folding traditional characters into simplified ones
// through a fixed table generated at build time (tools/GenerateBig5Table.cpp). Every BIG5
// pair becomes exactly two bytes: its GB2312 code, or two blanks where GB2312 has none, so
// the text keeps its byte length. Bytes that do not start a BIG5 pair are copied.
class Big5ToGb2312 {
public:
    static constexpr int kTableSize = 14758; // 94 lead bytes x 157 trail bytes

    // True when lead and trail form a BIG5 pair (the text must have both bytes).
    static bool isPair(unsigned char lead, unsigned char trail);
    // Table index of a pair, or -1 when the trail byte is not a BIG5 trail byte.
    static int index(unsigned char lead, unsigned char trail);
    // The two replacement bytes of a table index, high byte first.
    static std::uint16_t entry(int index);

    static QByteArray convert(const QByteArray& big5);
};

} // namespace feeds
