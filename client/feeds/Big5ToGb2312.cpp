/*
 * Converts BIG5 byte strings to GB2312 bytes through a fixed table indexed by lead and trail byte.
 * isPair decides whether two bytes form a pair, index maps the pair to a table slot, and convert
 * walks the input. For each recognised pair it writes the slot's two bytes, high byte first, and
 * it copies every other byte unchanged.
 */
#include "feeds/Big5ToGb2312.h"

namespace feeds {

extern const std::uint16_t kBig5ToGb2312Table[Big5ToGb2312::kTableSize];

bool Big5ToGb2312::isPair(unsigned char lead, unsigned char trail)
{
    return lead >= 0xA1 && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

int Big5ToGb2312::index(unsigned char lead, unsigned char trail)
{
    // Each lead byte owns 157 slots: trails 0x40..0x7E fill the first 63 and trails 0xA1..0xFE the
    // next 94. Lead 0xA1 with trail 0x40 gives 161*157+64-25341 = 0; with trail 0xA1 it gives
    // 25277+161-25375 = 63.
    if (trail >= 0x40 && trail <= 0x7E) {
        return lead * 157 + trail - 25341;
    }
    if (trail >= 0xA1 && trail <= 0xFE) {
        return lead * 157 + trail - 25375;
    }
    return -1;
}

std::uint16_t Big5ToGb2312::entry(int index)
{
    return kBig5ToGb2312Table[index];
}

QByteArray Big5ToGb2312::convert(const QByteArray& big5)
{
    const auto* in = reinterpret_cast<const unsigned char*>(big5.constData());
    const qsizetype size = big5.size();
    // The output can never outgrow the input: a pair writes two bytes for the two it reads, and
    // anything else writes one for one. So out ends exactly size bytes long.
    QByteArray out(size, Qt::Uninitialized);
    char* write = out.data();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = in[i];
        // At the last byte, trail is set to 0 so in is never read past size; the i + 1 < size test
        // below still refuses to form a pair there.
        const unsigned char trail = i + 1 < size ? in[i + 1] : 0;
        if (i + 1 < size && isPair(lead, trail)) {
            const int at = index(lead, trail);
            // isPair also accepts lead 0xFF, whose indexes start at 14758. This bound sends such
            // bytes to the single-byte copy below.
            if (at >= 0 && at < kTableSize) {
                const std::uint16_t code = kBig5ToGb2312Table[at];
                *write++ = static_cast<char>(code >> 8);
                *write++ = static_cast<char>(code & 0xFF);
                i += 2;
                continue;
            }
        }
        *write++ = static_cast<char>(lead);
        ++i;
    }
    return out;
}

} // namespace feeds
