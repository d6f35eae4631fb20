// The contact card's boxes: a record into the boxes and back into the held record (other
// fields kept), the birthday that never counts as content, the checks before sending.

#include "contacts/ContactCardLogic.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace ContactCardLogic;

TEST(ContactCardLogicTest, EveryEditedFieldHasOneBoxWithItsOwnName)
{
    // Sets are used so that a field or a control name given twice shows up as a smaller count.
    QSet<int> fields;
    QSet<QString> names;
    for (const Box& box : boxes()) {
        fields.insert(box.field);
        names.insert(QString::fromLatin1(box.rule.control));
    }
    // The boxes' fields must match cardTextFields one for one: the same count, and each card field
    // present.
    EXPECT_EQ(fields.size(), int(RContactItem::cardTextFields().size()));
    for (RContactItem::Field field : RContactItem::cardTextFields()) {
        EXPECT_TRUE(fields.contains(field)) << RContactItem::fieldName(field).toStdString();
    }
    // Equal counts mean that no two boxes share a control name.
    EXPECT_EQ(names.size(), int(boxes().size()));
}

TEST(ContactCardLogicTest, BoxesFillTheHeldRecordAndKeepEverythingElse)
{
    RContactItem held;
    held.setId(42);
    held.setText(RContactItem::LastName, QStringLiteral("张"));
    held.setText(RContactItem::Birthday, QStringLiteral("1990-05-06"));
    // A field that has no box must come through fillRecord unchanged.
    held.setText(3, QStringLiteral("kept for the service"));
    Form form = toForm(held);
    EXPECT_EQ(form.texts.value("cLastName"), QStringLiteral("张"));
    EXPECT_EQ(form.birthday, QDate(1990, 5, 6));

    form.texts["cFirstName"] = QStringLiteral("三");
    form.texts["cHomeCity"] = QStringLiteral("杭州");
    // The owner name is passed as "Demo" and stored lower-cased, as the check below expects.
    fillRecord(held, form, QStringLiteral("Demo"));
    EXPECT_EQ(held.id(), 42);
    EXPECT_EQ(held.text(RContactItem::FirstName), QStringLiteral("三"));
    EXPECT_EQ(held.text(RContactItem::HomeCity), QStringLiteral("杭州"));
    EXPECT_EQ(held.text(RContactItem::OwnerName), QStringLiteral("demo"));
    EXPECT_EQ(held.text(3), QStringLiteral("kept for the service"));
    // The form's birthday was not touched, so the record keeps the same text.
    EXPECT_EQ(held.text(RContactItem::Birthday), QStringLiteral("1990-05-06"));
}

TEST(ContactCardLogicTest, ABirthdayAloneIsAnEmptyContact)
{
    RContactItem record;
    Form form = toForm(record);
    EXPECT_FALSE(form.birthday.isValid());
    // 29 February 2000 is a real date and is written back as "2000-02-29".
    form.birthday = QDate(2000, 2, 29);
    fillRecord(record, form, QStringLiteral("demo"));
    EXPECT_EQ(record.text(RContactItem::Birthday), QStringLiteral("2000-02-29"));
    // A record whose only content is a birthday still counts as empty; one memo line is enough to
    // make it a contact.
    EXPECT_TRUE(record.isEmptyContact());
    form.texts["Memo1"] = QStringLiteral("见过一次");
    fillRecord(record, form, QStringLiteral("demo"));
    EXPECT_FALSE(record.isEmptyContact());
}

TEST(ContactCardLogicTest, ProblemsNameTheBoxesOverTheirLimitsOrWithBadCharacters)
{
    Form form;
    // 25 of these characters, 50 bytes, are within the limit; the 26 below count 52 bytes and
    // fail, so each character counts two bytes here.
    form.texts["cLastName"] = QString(25, QChar(u'欧'));
    form.texts["cFirstName"] = QString(26, QChar(u'阳'));
    form.texts["cHomePostalCode"] = QStringLiteral("31a");
    form.texts["cCompanyStreet"] = QStringLiteral("路\x07");
    const QStringList found = problems(form);
    // Exactly three problems, in box order: the over-long first name, the letter in the postcode
    // and the control character in the street.
    ASSERT_EQ(found.size(), 3) << found.join('|').toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("“名字”最多50个字节")));
    EXPECT_TRUE(found[1].contains(QStringLiteral("“邮编”只能输入数字")));
    EXPECT_TRUE(found[2].contains(QStringLiteral("“街道”中有控制字符")));
}

} // namespace
