/*
 * Converts the personal card between its numbered text slots and the form's boxes, which are keyed
 * by object name. Both directions walk the one boxes() table, which also gives each box its
 * FieldRule, so a box added there is read, written and checked alike. Sex and birthday sit outside
 * the table and are handled separately.
 */
#include "contacts/PersonalCardLogic.h"

#include "common/XmlEscape.h"

namespace PersonalCardLogic {

namespace {

using Check = FieldRule::Check;

// Slots in card.text for values outside the box table, and the two name slots that userLabel
// reads.
constexpr int Birthday = 14;
constexpr int Sex = 3;
constexpr int FamilyName = 10;
constexpr int GivenName = 9;

} // namespace

const std::vector<Box>& boxes()
{
    static const std::vector<Box> table = {
        { 1, { "Enickname", u"昵称", 50 }, 0, true },
        { 2, { "Eage", u"年龄", 3, Check::Digits }, 0, false },
        { 6, { "Eprofession", u"职业", 200 }, 0, true },
        { 5, { "Ecity", u"城市", 200 }, 0, true },
        { 8, { "Eschool", u"毕业院校", 100 }, 0, true },
        { 4, { "Econstellation", u"星座", 10 }, 0, true },
        { 7, { "Eblog", u"日志地址", 1000, Check::Ascii }, 0, true },
        { 17, { "Enote", u"备注", 1000, Check::None, true }, 0, true },
        { 10, { "Efamilyname", u"姓", 50 }, 1, true },
        { 9, { "Egivenname", u"名", 50 }, 1, true },
        { 11, { "Ecellphone", u"手机号", 48 }, 1, false, true },
        { 12, { "Efamilyphone", u"家庭电话", 48, Check::Digits }, 1, false },
        { 15, { "Efamilyadr", u"家庭地址", 50 }, 1, true },
        { 16, { "Ecode", u"邮政编码", 20, Check::Digits }, 1, false },
        { 13, { "Eemail", u"邮件地址", 150, Check::Ascii }, 1, true, true },
        { 18, { "Ecompanyname", u"公司名称", 50 }, 2, true },
        { 20, { "Ecompanyaddr", u"公司地址", 50 }, 2, true },
        { 19, { "Ecompanycode", u"邮政编码", 20, Check::Digits }, 2, false },
        { 21, { "Ecompanyphone", u"公司电话", 48, Check::Digits }, 2, false },
        { 24, { "Ecompanymail", u"邮件地址", 150, Check::Ascii }, 2, true },
        { 23, { "Eposition", u"职位", 50 }, 2, true },
        { 22, { "Ecompanyfax", u"传真", 48, Check::Digits }, 2, false },
    };
    return table;
}

Form toForm(const RUserCard& card)
{
    Form form;
    for (const Box& box : boxes()) {
        // Escaped boxes are XML-unescaped for the form; fromForm escapes them again, so a round
        // trip keeps the stored form.
        const QString& value = card.text[box.field];
        form.texts.insert(
            QString::fromLatin1(box.rule.control), box.escaped ? XmlEscape::unescape(value) : value);
    }
    const QString sex = card.text[Sex];
    // Any value other than 男 or 女, including an empty one, shows as no choice.
    form.sex = sex == QStringLiteral("男") || sex == QStringLiteral("女") ? sex : QString();
    form.birthday = FieldRules::dateFromText(card.text[Birthday]);
    return form;
}

RUserCard fromForm(const Form& form)
{
    RUserCard card;
    for (const Box& box : boxes()) {
        // A box missing from the form's texts is written as an empty value.
        const QString value = form.texts.value(QString::fromLatin1(box.rule.control));
        card.text[box.field] = box.escaped ? XmlEscape::escape(value) : value;
    }
    card.text[Sex] = form.sex;
    // A null or invalid birthday is sent as kDefaultBirthday. The date always goes out
    // zero-padded, such as 1985-01-02.
    const QDate birthday = form.birthday.isValid() ? form.birthday : kDefaultBirthday;
    card.text[Birthday] = birthday.toString(QStringLiteral("yyyy-MM-dd"));
    return card;
}

QStringList problems(const Form& form)
{
    QStringList result;
    for (const Box& box : boxes()) {
        if (box.readOnly) {
            continue; // filled from the service, not typed
        }
        // FieldRules::problem returns only the first failing test, so each box gives at most one
        // message, in table order.
        const QString problem
            = FieldRules::problem(box.rule, form.texts.value(QString::fromLatin1(box.rule.control)));
        if (!problem.isEmpty()) {
            result.append(problem);
        }
    }
    return result;
}

QString userLabel(const QString& familyName, const QString& givenName)
{
    const QString name = familyName + givenName;
    // If both names are empty, the label is the kNoName text.
    return name.isEmpty() ? QString::fromUtf16(kNoName) : name;
}

QString userLabel(const RUserCard& card)
{
    return userLabel(XmlEscape::unescape(card.text[FamilyName]), XmlEscape::unescape(card.text[GivenName]));
}

QString resultText(int code)
{
    // Only code 204 counts as success; any other code gives the failure text.
    return code == 204 ? QStringLiteral("设置成功") : QStringLiteral("设置失败，请稍后再试");
}

} // namespace PersonalCardLogic
