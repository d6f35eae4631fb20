#pragma once
// The initial (pinyin) letter of a Chinese character, for the contact tree's search by
// initials. The table covers the level-1 characters of GB2312, ordered by pronunciation.

#include <QChar>

namespace InitialLetter {

// 'A'..'Z' for a two-byte GBK code in the table (first byte * 256 + second byte, unsigned),
// else '\0'.
char fromGbkBytes(unsigned char first, unsigned char second);
// The same for one character: its GBK form when it has two bytes, else '\0'.
char fromChar(QChar c);

} // namespace InitialLetter
