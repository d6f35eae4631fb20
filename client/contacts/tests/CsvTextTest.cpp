/*
 * Checks CsvText::fromFile, which looks at a whole file's bytes to choose UTF-8 with or without
 * BOM, UTF-16 by its BOM, or GBK. It also counts the bytes that cannot be decoded and flags binary
 * content. toString and toUtf8 then decode byte ranges in the chosen encoding. Table rows compare
 * the detection and the whole file's decoding. A final test checks every two-byte GBK code against
 * Qt's GB18030 decoder.
 */
#include "contacts/CsvText.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using contacts::CsvEncoding;
using contacts::CsvText;

namespace {

QString q(const char16_t* text)
{
    // Builds the expected text from a UTF-16 literal, so it does not depend on how narrow literals
    // are encoded.
    return QString::fromUtf16(text);
}

struct EncodingCase {
    std::string name;
    QByteArray raw;
    CsvEncoding encoding;
    QString text; // what the whole file reads as
    // invalid is the expected count of replaced bytes. When binary is true, the decoded text is
    // not checked.
    qsizetype invalid = 0;
    bool binary = false;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray utf16(const QString& text, bool littleEndian)
{
    // BOM first; then each UTF-16 code unit is split into two bytes in the chosen order. For
    // example, 'L' (0x004C) gives 4C 00 little-endian and 00 4C big-endian.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        const char hi = static_cast<char>(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// A UTF-8 file with a single damaged byte among Chinese text.
QByteArray damagedUtf8()
{
    // The one bad byte comes after many valid multibyte UTF-8 sequences, and the expected row
    // keeps the encoding UTF-8 with one invalid byte.
    return QStringLiteral("姓名,手机\n张三丰,13900000000\n李四光,13900000001\n").toUtf8() + "\xFF\n";
}

class CsvTextEncodingTest : public testing::TestWithParam<EncodingCase> { };

TEST_P(CsvTextEncodingTest, DetectsAndDecodes)
{
    const EncodingCase& c = GetParam();
    const CsvText text = CsvText::fromFile(c.raw);
    EXPECT_EQ(text.encoding(), c.encoding) << contacts::csvEncodingName(text.encoding()).toStdString();
    EXPECT_EQ(text.invalidBytes(), c.invalid);
    EXPECT_EQ(text.isBinary(), c.binary);
    if (!c.binary) {
        // The whole file is decoded both ways, so QString and UTF-8 output must agree.
        EXPECT_EQ(text.toString(text.bytes()), c.text);
        EXPECT_EQ(text.toUtf8(text.bytes()), c.text.toUtf8());
    }
}

// InvalidInBothIsGbkOnATie: a final \xE9 has no continuation in UTF-8 and no trail byte in GBK, so
// each reading has one bad byte and GBK is chosen. Gb18030FourByteCharacter shows that a four-byte
// sequence is accepted under Gbk. ZeroBytesAreBinary keeps its zeros through the explicit size of
// 7, and the encoding still reads as Utf8.
INSTANTIATE_TEST_SUITE_P(Rows, CsvTextEncodingTest,
    testing::Values(EncodingCase { "AsciiIsUtf8", "First Name,Last Name\n", CsvEncoding::Utf8,
                        q(u"First Name,Last Name\n") },
        EncodingCase {
            "Utf8WithoutMark", QStringLiteral("姓名,张三").toUtf8(), CsvEncoding::Utf8, q(u"姓名,张三") },
        EncodingCase { "Utf8WithMark", "\xEF\xBB\xBF" + QStringLiteral("姓名").toUtf8(), CsvEncoding::Utf8Bom,
            q(u"姓名") },
        EncodingCase { "Utf16LittleEndian", utf16(q(u"姓名,Li Lei\r\n"), true), CsvEncoding::Utf16Le,
            q(u"姓名,Li Lei\r\n") },
        EncodingCase { "Utf16BigEndian", utf16(q(u"姓名"), false), CsvEncoding::Utf16Be, q(u"姓名") },
        EncodingCase { "Gbk", "\xD0\xD5\xC3\xFB,\xD5\xC5\xC8\xFD", CsvEncoding::Gbk, q(u"姓名,张三") },
        EncodingCase {
            "Gb18030FourByteCharacter", "\x81\x30\x84\x36\xD5\xC5", CsvEncoding::Gbk, q(u"\u00A5张") },
        EncodingCase { "InvalidInBothIsGbkOnATie", "caf\xE9", CsvEncoding::Gbk, q(u"caf\uFFFD"), 1 },
        EncodingCase { "InvalidGbkBytesAreReplaced", "\xD5\xC5\x80\xC8\xFD\xFF", CsvEncoding::Gbk,
            q(u"张\uFFFD三\uFFFD"), 2 },
        EncodingCase {
            "DamagedUtf8StaysUtf8", damagedUtf8(), CsvEncoding::Utf8, QString::fromUtf8(damagedUtf8()), 1 },
        EncodingCase { "ZeroBytesAreBinary", QByteArray("PK\x03\x04\x00\x00\x08", 7), CsvEncoding::Utf8,
            QString(), 0, true }),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST(CsvTextTest, GbkTableAgreesWithTheSystemConverterOnEveryTwoByteCode)
{
    QByteArray all;
    // 126 lead bytes times 190 trail bytes (0x40 to 0xFE without 0x7F) give 23,940 codes, or
    // 47,880 bytes, decoded as a single text.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                all.append(static_cast<char>(lead)).append(static_cast<char>(trail));
            }
        }
    }
    const CsvText text = CsvText::fromFile(all);
    ASSERT_EQ(text.encoding(), CsvEncoding::Gbk);
    QStringDecoder decoder("GB18030");
    EXPECT_EQ(text.toString(text.bytes()), QString(decoder.decode(all)));
}

} // namespace
