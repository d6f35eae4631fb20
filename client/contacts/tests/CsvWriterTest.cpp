/*
 * Checks CsvWriter, which writes a contact export: header() gives the title line, and line()
 * builds one contact's line by asking a callback for each field by name, in GBK or in UTF-8 with
 * BOM. Tests check the first lines' GBK bytes and the title line with no contacts. A round trip
 * reads an export back through CsvDocument, CsvColumnMapping::propose and CsvContact::fromRecord
 * in both encodings.
 */
#include "contacts/CsvWriter.h"
#include "contacts/CsvColumnMapping.h"
#include "contacts/CsvContact.h"
#include "contacts/CsvDocument.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <map>

using namespace contacts;

namespace {

using Fields = std::map<std::string, QString>;

// Header, then one line per map. The callback returns an empty QString for any field the map
// lacks, so sparse contacts write empty values.
QByteArray exportFile(CsvExportEncoding encoding, const std::vector<Fields>& contacts)
{
    const CsvWriter writer(encoding);
    QByteArray out = writer.header();
    for (const Fields& fields : contacts) {
        out += writer.line([&fields](const char* name) {
            const auto it = fields.find(name);
            return it == fields.end() ? QString() : it->second;
        });
    }
    return out;
}

TEST(CsvWriterTest, OneCharacterNamesAreWrittenTogetherInQuotes)
{
    const QByteArray file = exportFile(CsvExportEncoding::Gbk,
        { { { "LastName", QStringLiteral("张") }, { "FirstName", QStringLiteral("三") } } });
    // Lines end in CR LF, so splitting on LF leaves '\r' on each line, and the final break leaves
    // an empty third piece.
    const QList<QByteArray> lines = file.split('\n');
    ASSERT_EQ(lines.size(), 3);
    // "姓名,生日,..." without quotes, then "张三" in quotes, in GBK, lines ended by CR LF.
    EXPECT_TRUE(lines[0].startsWith("\xD0\xD5\xC3\xFB,\xC9\xFA\xC8\xD5,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith('\r'));
    // The data line starts with the family and given name written together as one quoted value,
    // then a quoted empty value. 30 commas mean 31 values.
    EXPECT_TRUE(lines[1].startsWith("\"\xD5\xC5\xC8\xFD\",\"\",")) << lines[1].toStdString();
    EXPECT_EQ(lines[1].count(','), 30);
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(CsvWriterTest, TitleLineIsWrittenWithoutContacts)
{
    // The GB18030 decoder turns the GBK export back into text, so the titles can be compared as
    // Chinese strings.
    QStringDecoder decoder("GB18030");
    const QString text = decoder.decode(exportFile(CsvExportEncoding::Gbk, {}));
    EXPECT_TRUE(text.startsWith(QStringLiteral("姓名,生日,手机,电话,传真,电子邮件,日志地址,备注,家庭电话,")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("公司地址-详情,公司地址-邮箱\r\n")));
}

class CsvRoundTripTest : public testing::TestWithParam<CsvExportEncoding> { };

// An exported file imported again maps every column without a choice, and every value
// comes back whole: quotes, commas, line breaks and characters outside GBK's first plane.
TEST_P(CsvRoundTripTest, ExportIsReadBackWithEveryColumnInPlace)
{
    // Every column gets a distinct "vN 值", so a value landing in the wrong column shows. Three
    // fields are then overwritten with a given name, a date, and a memo holding CR LF, a comma,
    // quotes and a character outside the Basic Multilingual Plane.
    Fields full;
    int n = 0;
    for (const CsvExportColumn& column : CsvWriter::columns()) {
        full[column.field] = QStringLiteral("v%1 值").arg(++n);
    }
    full["FirstName"] = QStringLiteral("三");
    full["Birthday"] = QStringLiteral("1985-03-04");
    full["Memo"] = QStringLiteral("第一行\r\n第二行, \"引号\" 𠀀");
    const Fields sparse { { "LastName", QStringLiteral("李") },
        { "Email", QStringLiteral("li@example.com") } };

    const CsvDocument document = CsvDocument::fromBytes(exportFile(GetParam(), { full, sparse }));
    ASSERT_EQ(document.problem(), CsvDocument::Problem::None);
    EXPECT_EQ(
        document.encoding(), GetParam() == CsvExportEncoding::Gbk ? CsvEncoding::Gbk : CsvEncoding::Utf8Bom);
    ASSERT_EQ(document.recordCount(), 2);
    const CsvColumnMapping mapping = CsvColumnMapping::propose(document.titles());
    // Every field gets a column except FirstName; the first test shows it written joined to
    // LastName in one value.
    for (int i = 0; i < CsvColumnMapping::kFieldCount; ++i) {
        const std::string name = CsvColumnMapping::fields()[static_cast<size_t>(i)].name;
        EXPECT_EQ(mapping.column(i) >= 0, name != "FirstName") << name;
    }

    const CsvContact first = CsvContact::fromRecord(document, 0, mapping);
    for (const CsvExportColumn& column : CsvWriter::columns()) {
        // For a column carrying two fields, the value read back under its first field is both
        // parts joined.
        const QString expected
            = column.secondField ? full[column.field] + full[column.secondField] : full[column.field];
        EXPECT_EQ(QString::fromUtf8(first.value(column.field)), expected) << column.field;
    }
    const CsvContact second = CsvContact::fromRecord(document, 1, mapping);
    EXPECT_EQ(second.value("LastName"), QStringLiteral("李").toUtf8());
    EXPECT_EQ(second.value("Email"), "li@example.com");
    EXPECT_TRUE(second.value("Birthday").isEmpty());
    EXPECT_EQ(document.recordLine(1), 4);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CsvRoundTripTest,
    testing::Values(CsvExportEncoding::Gbk, CsvExportEncoding::Utf8),
    [](const testing::TestParamInfo<CsvExportEncoding>& info) {
        return std::string(info.param == CsvExportEncoding::Gbk ? "Gbk" : "Utf8");
    });

} // namespace
