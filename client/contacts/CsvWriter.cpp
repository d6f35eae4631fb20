/*
 * Turns contacts into lines of the export file. The kColumns table fixes the column order for the
 * title line and for every contact line, and encode applies the writer's single encoding to each
 * whole line. Callers write header() once, then one line() per contact. The writer keeps no state
 * besides its encoding, so any number of lines can follow.
 */
#include "contacts/CsvWriter.h"

#include "common/IMConvert.h"

namespace contacts {

namespace {

// The order here is the file's column order. A column with a secondField gets both values joined
// with nothing between, so LastName "张" and FirstName "三" give "张三".
const std::array<CsvExportColumn, CsvWriter::kColumnCount> kColumns { {
    { u"姓名", "LastName", "FirstName" },
    { u"生日", "Birthday", nullptr },
    { u"手机", "MobilePhone", nullptr },
    { u"电话", "Phone", nullptr },
    { u"传真", "Fax", nullptr },
    { u"电子邮件", "Email", nullptr },
    { u"日志地址", "Website", nullptr },
    { u"备注", "Memo", nullptr },
    { u"家庭电话", "HomePhone", nullptr },
    { u"家庭传真", "HomeFax", nullptr },
    { u"家庭地址-国家", "HomeCountry", nullptr },
    { u"家庭地址-省份", "HomeProvince", nullptr },
    { u"家庭地址-城市", "HomeCity", nullptr },
    { u"家庭地址-邮编", "HomePostalCode", nullptr },
    { u"家庭地址-街道", "HomeStreet", nullptr },
    { u"家庭地址-详情", "HomeAddrExtend", nullptr },
    { u"家庭地址-邮箱", "HomePostBox", nullptr },
    { u"公司名称", "CompanyName", nullptr },
    { u"职位", "CompanyJobTitle", nullptr },
    { u"业务手机", "CompanyMobilePhone", nullptr },
    { u"业务电话", "CompanyPhone", nullptr },
    { u"业务传真", "CompanyFax", nullptr },
    { u"业务电邮", "WorkEmail", nullptr },
    { u"公司网站", "CompanyWeb", nullptr },
    { u"公司地址-国家", "CompanyCountry", nullptr },
    { u"公司地址-省份", "CompanyProvince", nullptr },
    { u"公司地址-城市", "CompanyCity", nullptr },
    { u"公司地址-邮编", "CompanyPostalCode", nullptr },
    { u"公司地址-街道", "CompanyStreet", nullptr },
    { u"公司地址-详情", "CompanyAddrExtend", nullptr },
    { u"公司地址-邮箱", "CompanyPostBox", nullptr },
} };

} // namespace

const std::array<CsvExportColumn, CsvWriter::kColumnCount>& CsvWriter::columns()
{
    return kColumns;
}

CsvWriter::CsvWriter(CsvExportEncoding encoding)
    : m_encoding(encoding)
{
}

// Any encoding other than Gbk is written as UTF-8.
QByteArray CsvWriter::encode(const QString& text) const
{
    return m_encoding == CsvExportEncoding::Gbk ? IMConvert::toGbk(text) : IMConvert::toUtf8(text);
}

QByteArray CsvWriter::header() const
{
    QString titles;
    for (const CsvExportColumn& column : kColumns) {
        if (!titles.isEmpty()) {
            titles += QLatin1Char(',');
        }
        titles += QStringView(column.title);
    }
    // These three bytes are the UTF-8 byte-order mark; a GBK file starts straight with the titles.
    QByteArray out = m_encoding == CsvExportEncoding::Utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return out + encode(titles) + "\r\n";
}

QByteArray CsvWriter::line(const std::function<QString(const char* field)>& field) const
{
    QString text;
    for (const CsvExportColumn& column : kColumns) {
        QString value = field(column.field);
        if (column.secondField) {
            value += field(column.secondField);
        }
        // Quotes are doubled before the value is wrapped, so He said "hi" becomes "He said
        // ""hi""".
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!text.isEmpty()) {
            text += QLatin1Char(',');
        }
        text += QLatin1Char('"') + value + QLatin1Char('"');
    }
    // The whole line is encoded at once and ends in CR LF, like the title line.
    return encode(text) + "\r\n";
}

} // namespace contacts
