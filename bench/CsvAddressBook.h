#pragma once
// The address book both CSV benchmarks read: our own export of `contacts` contacts (31
// quoted columns; names, mobile numbers, addresses, a third with a company, a fifth with a
// birthday and a note holding a comma and quotes).

#include "contacts/CsvWriter.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

namespace qelubench {

inline QByteArray csvAddressBook(
    contacts::CsvExportEncoding encoding, int contacts, long long firstMobile = 13900000000LL)
{
    static const char16_t* const family[] = { u"张", u"王", u"李", u"赵", u"陈", u"刘", u"欧阳", u"司马" };
    static const char16_t* const given[]
        = { u"伟", u"芳", u"娜", u"秀英", u"敏", u"静", u"丽", u"强", u"磊", u"军" };
    static const char16_t* const city[] = { u"北京", u"上海", u"广州", u"深圳", u"杭州", u"成都" };
    const contacts::CsvWriter writer(encoding);
    QByteArray out = writer.header();
    for (int i = 0; i < contacts; ++i) {
        std::map<std::string, QString> fields;
        fields["LastName"] = QString::fromUtf16(family[i % 8]);
        fields["FirstName"] = QString::fromUtf16(given[i % 10]);
        fields["MobilePhone"] = QString::number(firstMobile + i);
        fields["Email"] = QStringLiteral("friend%1@example.com").arg(i);
        fields["HomeCity"] = QString::fromUtf16(city[i % 6]);
        fields["HomeStreet"] = QStringLiteral("幸福路%1号").arg(i % 300);
        if (i % 3 == 0) {
            fields["CompanyName"] = QStringLiteral("示例科技有限公司");
            fields["CompanyJobTitle"] = QStringLiteral("工程师");
            fields["CompanyPhone"] = QStringLiteral("010-6000%1").arg(i % 1000, 4, 10, QLatin1Char('0'));
        }
        if (i % 5 == 0) {
            fields["Birthday"] = QStringLiteral("1985-%1-%2")
                                     .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
            fields["Memo"] = QStringLiteral("大学同学, 喜欢\"围棋\"");
        }
        out += writer.line([&fields](const char* name) {
            const auto it = fields.find(name);
            return it == fields.end() ? QString() : it->second;
        });
    }
    return out;
}

} // namespace qelubench
