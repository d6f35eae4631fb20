/*
 * Tests three things. CsvContact turns one CsvDocument record into per-field byte values through a
 * CsvColumnMapping and writes them as a batch item. csvBirthday normalises date text to
 * YYYY-MM-DD. protocolBase64 is the line-wrapped Base64 used inside items.
 */
#include "contacts/CsvContact.h"
#include "contacts/CsvDocument.h"

#include <gtest/gtest.h>

using contacts::CsvColumnMapping;
using contacts::CsvContact;
using contacts::CsvDocument;

namespace {

struct BirthdayCase {
    std::string name;
    QString text;
    QByteArray stored;
};

void PrintTo(const BirthdayCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvBirthdayTest : public testing::TestWithParam<BirthdayCase> { };

TEST_P(CsvBirthdayTest, StoresTheServiceForm)
{
    EXPECT_EQ(contacts::csvBirthday(GetParam().text), GetParam().stored);
}

// The date forms covered are ISO, slashes, Chinese, a trailing time, compact, month-first and
// day-first. Blank or all-zero dates give an empty value. Text that is not a date, or a day that
// does not exist, gives the fixed value 1982-01-01.
INSTANTIATE_TEST_SUITE_P(Rows, CsvBirthdayTest,
    testing::Values(BirthdayCase { "OwnExport", "1985-03-04", "1985-03-04" },
        BirthdayCase { "ShortIso", "1985-3-4", "1985-03-04" },
        BirthdayCase { "Slashes", "1985/12/31", "1985-12-31" },
        BirthdayCase { "Chinese", QStringLiteral("1985年3月4日"), "1985-03-04" },
        BirthdayCase { "WithTime", "1985-03-04 00:00:00", "1985-03-04" },
        BirthdayCase { "Compact", "19850304", "1985-03-04" },
        BirthdayCase { "OutlookUs", "3/4/1985", "1985-03-04" },
        BirthdayCase { "DayFirstDots", "4.3.1985", "1985-03-04" }, BirthdayCase { "Empty", "  ", "" },
        BirthdayCase { "OutlookEmpty", "0/0/00", "" }, BirthdayCase { "NoDate", "next week", "1982-01-01" },
        BirthdayCase { "NotARealDay", "1985-02-30", "1982-01-01" }),
    [](const testing::TestParamInfo<BirthdayCase>& info) { return info.param.name; });

// Returns a field's index by its name, for use as an index into values.
int field(const char* name)
{
    return CsvColumnMapping::fieldIndex(QLatin1String(name));
}

TEST(CsvContactTest, ShortRecordLeavesTheMissingFieldsEmptyForThatContactOnly)
{
    const CsvDocument document
        = CsvDocument::fromBytes("Last Name,Mobile,E-mail\nLi,139,li@x\nWang\nZhao,138,z@x\n");
    ASSERT_EQ(document.recordCount(), 3);
    const CsvColumnMapping mapping = CsvColumnMapping::propose(document.titles());
    const CsvContact wang = CsvContact::fromRecord(document, 1, mapping);
    EXPECT_EQ(wang.value("LastName"), "Wang");
    EXPECT_TRUE(wang.value("MobilePhone").isEmpty());
    EXPECT_TRUE(wang.value("Email").isEmpty());
    EXPECT_EQ(wang.line, 3);
    const CsvContact zhao = CsvContact::fromRecord(document, 2, mapping);
    EXPECT_EQ(zhao.value("MobilePhone"), "138");
    EXPECT_EQ(zhao.value("Email"), "z@x");
}

TEST(CsvContactTest, GbkValuesAreUploadedAsUtf8)
{
    // "姓名,手机" / "张三,139" in GBK.
    const CsvDocument document
        = CsvDocument::fromBytes("\xD0\xD5\xC3\xFB,\xCA\xD6\xBB\xFA\r\n\xD5\xC5\xC8\xFD,139\r\n");
    const CsvContact contact
        = CsvContact::fromRecord(document, 0, CsvColumnMapping::propose(document.titles()));
    // Values are stored as UTF-8 whatever the file's encoding.
    EXPECT_EQ(contact.value("LastName"), QStringLiteral("张三").toUtf8());
    EXPECT_EQ(contact.value("MobilePhone"), "139");
}

// Removes the CRLF breaks that protocolBase64 inserts, then decodes.
QByteArray decodePiece(const QByteArray& piece)
{
    return QByteArray::fromBase64(QByteArray(piece).replace("\r\n", ""));
}

TEST(CsvContactTest, BatchItemCarriesTheNonEmptyFieldsInParameterOrder)
{
    // Starts from a default contact whose values are all empty.
    CsvContact contact;
    contact.values[static_cast<size_t>(field("Phone"))] = "8888";
    contact.values[static_cast<size_t>(field("LastName"))] = QStringLiteral("张").toUtf8();
    contact.values[static_cast<size_t>(field("Birthday"))] = "1985-03-04";
    const QByteArray item = contact.batchItem();
    ASSERT_TRUE(item.startsWith("<item>"));
    ASSERT_TRUE(item.endsWith("</item>"));
    // 6 and 13 are the lengths of "<item>" and of both tags together.
    const QList<QByteArray> pieces = item.mid(6, item.size() - 13).split(',');
    // Four pieces come out for three set fields: an empty "2=" piece comes first, then the set
    // fields by ascending parameter, 8, 55, 71.
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(decodePiece(pieces[0]), "2=");
    EXPECT_EQ(decodePiece(pieces[1]), "8=1985-03-04");
    EXPECT_EQ(decodePiece(pieces[2]), "55=" + QStringLiteral("张").toUtf8());
    EXPECT_EQ(decodePiece(pieces[3]), "71=8888");
}

TEST(CsvContactTest, LongValuesBreakTheirBase64Every76Characters)
{
    // 200 bytes encode to 268 characters, which break into lines of 76, 76, 76 and 40.
    const QByteArray encoded = contacts::protocolBase64(QByteArray(200, 'x'));
    const QList<QByteArray> lines = encoded.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray(encoded.left(76)) + '\r');
    // Each inner line is 76 characters plus the '\r' left behind by splitting on '\n'.
    EXPECT_EQ(lines[1].size(), 77);
    EXPECT_FALSE(encoded.endsWith("\r\n"));
    EXPECT_EQ(decodePiece(encoded), QByteArray(200, 'x'));
    // 57 bytes encode to exactly 76 characters, so no break is added.
    EXPECT_EQ(contacts::protocolBase64(QByteArray(57, 'y')).size(), 76);
}

} // namespace
