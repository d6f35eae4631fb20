/*
 * Holds the table of the card's text boxes and three functions that walk it in the same order.
 * toForm turns a record into texts keyed by each box's control name, fillRecord writes those texts
 * back into a record, and problems checks them against each box's rule. The birthday sits outside
 * the table and is handled on its own, and fillRecord also sets OwnerName.
 */
#include "contacts/ContactCardLogic.h"

namespace ContactCardLogic {

using Check = FieldRule::Check;
using F = RContactItem;

// The table is built once, on the first call, as a function-local static. Each entry holds a
// record position, a rule (control name, label, maximum length, check and, for the memo only, a
// fifth flag) and a page. The control names must match the card's widget objectNames exactly, as
// spelled, because every lookup goes through them.
const std::vector<Box>& boxes()
{
    static const std::vector<Box> table = {
        { F::LastName, { "cLastName", u"姓氏", 50 }, 0 },
        { F::FirstName, { "cFirstName", u"名字", 50 }, 0 },
        { F::MobilePhone, { "cMobilePhone", u"手机", 48, Check::Digits }, 0 },
        { F::Phone, { "cPhone", u"电话", 48, Check::Digits }, 0 },
        { F::Fax, { "cFax", u"传真", 48, Check::Digits }, 0 },
        { F::Email, { "cEmail", u"电子邮件", 150, Check::Ascii }, 0 },
        { F::Website, { "cWebsite", u"日志地址", 1000, Check::Ascii }, 0 },
        { F::Memo, { "Memo1", u"备注", 1000, Check::None, true }, 0 },
        { F::HomePhone, { "cHomePone", u"电话", 48, Check::Digits }, 1 },
        { F::HomeFax, { "cHomeFax", u"传真", 48, Check::Digits }, 1 },
        { F::HomeCountry, { "cHomeCountry", u"国家", 50 }, 1 },
        { F::HomeProvince, { "cHomeProvince", u"省份", 50 }, 1 },
        { F::HomeCity, { "cHomeCity", u"城市", 50 }, 1 },
        { F::HomePostalCode, { "cHomePostalCode", u"邮编", 20, Check::Digits }, 1 },
        { F::HomeStreet, { "cHomeStreet", u"街道", 50 }, 1 },
        { F::HomeAddrExtend, { "cHomeAddrExtend", u"地址详情", 50 }, 1 },
        { F::HomePostBox, { "cHomePostBox", u"邮政信箱", 20 }, 1 },
        { F::CompanyName, { "cCompanyName", u"公司名称", 50 }, 2 },
        { F::CompanyJobTitle, { "cCompanyJobTitle", u"职位", 50 }, 2 },
        { F::CompanyMobilePhone, { "cCompanyMobilePhone", u"手机", 48, Check::Digits }, 2 },
        { F::CompanyPhone, { "cCompanyPhone", u"电话", 48, Check::Digits }, 2 },
        { F::CompanyFax, { "cCompanyFax", u"传真", 48, Check::Digits }, 2 },
        { F::WorkEmail, { "cWorkEmail", u"邮件", 150, Check::Ascii }, 2 },
        { F::CompanyWeb, { "cCompanyWeb", u"公司网站", 1000, Check::Ascii }, 2 },
        { F::CompanyCountry, { "cCompanyCountry", u"国家", 50 }, 2 },
        { F::CompanyProvince, { "cCompanyProvince", u"省份", 50 }, 2 },
        { F::CompanyCity, { "cCompanyCity", u"城市", 50 }, 2 },
        { F::CompanyPostalCode, { "cCompanyPostalCode", u"邮编", 20, Check::Digits }, 2 },
        { F::CompanyStreet, { "cCompanyStreet", u"街道", 50 }, 2 },
        { F::CompanyAddrExtend, { "cCompanyAddrExtend", u"地址详情", 50 }, 2 },
        { F::CompanyPostBox, { "cCompanyPostBox", u"邮政信箱", 20 }, 2 },
    };
    return table;
}

Form toForm(const RContactItem& record)
{
    Form form;
    for (const Box& box : boxes()) {
        // Each key is built with fromLatin1 from the control name, the same conversion fillRecord
        // and problems use, so the lookups match.
        form.texts.insert(QString::fromLatin1(box.rule.control), record.text(box.field));
    }
    // The birthday goes through FieldRules::dateFromText rather than the box table.
    form.birthday = FieldRules::dateFromText(record.text(F::Birthday));
    return form;
}

void fillRecord(RContactItem& held, const Form& form, const QString& ownerName)
{
    for (const Box& box : boxes()) {
        // A control missing from form.texts yields an empty QString from QMap::value, so that
        // field is cleared rather than kept.
        held.setText(box.field, form.texts.value(QString::fromLatin1(box.rule.control)));
    }
    // The owner name is always stored in lower case, whatever case the caller passes; "Alice"
    // becomes "alice".
    held.setText(F::OwnerName, ownerName.toLower());
    // A birthday that is null or invalid is replaced by kDefaultBirthday, so an untouched picker
    // is stored as "1982-01-01".
    const QDate birthday = form.birthday.isValid() ? form.birthday : kDefaultBirthday;
    held.setText(F::Birthday, birthday.toString(QStringLiteral("yyyy-MM-dd")));
}

QStringList problems(const Form& form)
{
    QStringList result;
    // Problems come back in table order, at most one per box. A box missing from the form is
    // checked as empty text. An empty result means every box passed.
    for (const Box& box : boxes()) {
        const QString problem
            = FieldRules::problem(box.rule, form.texts.value(QString::fromLatin1(box.rule.control)));
        if (!problem.isEmpty()) {
            result.append(problem);
        }
    }
    return result;
}

} // namespace ContactCardLogic
