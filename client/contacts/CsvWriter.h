#pragma once
// The address-book export file ("通讯录导出"):
//
//   姓名,生日,手机,电话,...,公司地址-邮箱 CR LF        the 31 titles, no quotes
//   "张三","1985-01-02","13900000000",... CR LF        one line per contact
//
// Every value is enclosed in double quotes, with a double quote inside written twice
// (RFC 4180), so that values holding quotes, commas or line breaks are read back whole.
// "姓名" is the family name followed directly by the given name. The file is GBK (read as
// GB18030, so no character is lost), which the programs that read our exports expect;
// UTF-8 is offered for those that want it and is written with a byte-order mark, which
// spreadsheets need to tell it from the local code page.

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace contacts {

enum class CsvExportEncoding {
    Gbk,
    Utf8,
};

struct CsvExportColumn {
    const char16_t* title;
    const char* field; // the record's field name
    const char* secondField; // appended to the first ("姓名"), or nullptr
};

class CsvWriter {
public:
    static constexpr int kColumnCount = 31;
    static const std::array<CsvExportColumn, kColumnCount>& columns();

    explicit CsvWriter(CsvExportEncoding encoding);
    CsvExportEncoding encoding() const { return m_encoding; }

    // The file's start: the byte-order mark (UTF-8 only) and the title line.
    QByteArray header() const;
    // One contact's line; `field` gives the value of a field by its record name.
    QByteArray line(const std::function<QString(const char* field)>& field) const;

private:
    QByteArray encode(const QString& text) const;

    CsvExportEncoding m_encoding;
};

} // namespace contacts
