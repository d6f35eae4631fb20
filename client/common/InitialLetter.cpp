/*
 * Maps a Chinese character to the first letter of its reading by looking up its two-byte GBK code
 * in a table of code ranges, one row per letter. fromChar converts the character and passes its
 * two bytes to fromGbkBytes, which joins them into one number and scans the rows in order.
 */
#include "common/InitialLetter.h"

#include "common/IMConvert.h"

#include <array>

namespace {

struct LetterRange {
    char letter;
    int first;
    int last;
};

// Letters without pinyin initials (I, U, V) have no row.
constexpr std::array<LetterRange, 23> kLetters { {
    { 'A', 45217, 45252 },
    { 'B', 45253, 45760 },
    { 'C', 45761, 46317 },
    { 'D', 46318, 46825 },
    { 'E', 46826, 47009 },
    { 'F', 47010, 47296 },
    { 'G', 47297, 47613 },
    { 'H', 47614, 48118 },
    { 'J', 48119, 49061 },
    { 'K', 49062, 49323 },
    { 'L', 49324, 49895 },
    { 'M', 49896, 50370 },
    { 'N', 50371, 50613 },
    { 'O', 50614, 50621 },
    { 'P', 50622, 50905 },
    { 'Q', 50906, 51386 },
    { 'R', 51387, 51445 },
    { 'S', 51446, 52217 },
    { 'T', 52218, 52697 },
    { 'W', 52698, 52979 },
    { 'X', 52980, 53688 },
    { 'Y', 53689, 54480 },
    { 'Z', 54481, 55289 },
} };

} // namespace

char InitialLetter::fromGbkBytes(unsigned char first, unsigned char second)
{
    // Bytes 0xB0 and 0xA1 give 176 * 256 + 161 = 45217, the first code of the 'A' row. The rows
    // follow one another without gaps, so every code from 45217 to 55289 gets a letter and any
    // other code gives '\0'.
    const int code = first * 256 + second;
    for (const LetterRange& range : kLetters) {
        if (code >= range.first && code <= range.last) {
            return range.letter;
        }
    }
    return '\0';
}

char InitialLetter::fromChar(QChar c)
{
    const QByteArray bytes = IMConvert::toGbk(QString(c));
    // Any form that is not exactly two bytes gives '\0' before a byte is read.
    if (bytes.size() != 2) {
        return '\0';
    }
    return fromGbkBytes(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
}
