// The personal card's fields: a received card into the boxes and back, with the escaped
// fields, the engine's argument order, the user label and the answer texts.

#include "contacts/PersonalCardLogic.h"
#include "contacts/RUserCard.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

using namespace PersonalCardLogic;

// Builds a card the way one arrives: fromLookup asks the lambda for each key it reads, and
// QHash::value gives an empty QByteArray for a missing key, so a test lists only the keys it cares
// about.
RUserCard receivedCard(const QHash<QByteArray, QByteArray>& values)
{
    return RUserCard::fromLookup([&](const char* key) { return values.value(QByteArray(key)); });
}

TEST(RUserCardTest, ReadsEachFieldFromItsOwnKey)
{
    // Key "10" fills slot 9 and key "11" fills slot 10. The photo literal is built with an
    // explicit length of 6, so the NUL byte inside it is kept rather than ending the string.
    const RUserCard card = receivedCard(
        { { "1", "小张" }, { "9", "备注&amp;说明" }, { "10", "三" }, { "11", "张" }, { "19", "公司路1号" },
            { "20", "100080" }, { "15", "1990-05-06" }, { "25", QByteArray("\x89PNG\0\1", 6) } });
    EXPECT_EQ(card.text[1], QStringLiteral("小张"));
    EXPECT_EQ(card.text[17], QStringLiteral("备注&amp;说明")); // notes travel under "9"
    EXPECT_EQ(card.text[9], QStringLiteral("三"));
    EXPECT_EQ(card.text[10], QStringLiteral("张"));
    EXPECT_EQ(card.text[19], QStringLiteral("100080")); // company postal code under "20"
    EXPECT_EQ(card.text[20], QStringLiteral("公司路1号"));
    EXPECT_EQ(card.photo.size(), 6);
}

TEST(RUserCardTest, RequestArgumentsFollowTheEngineOrder)
{
    RUserCard card;
    // Each slot holds its own number, so the expected list reads as which slot feeds each
    // argument. For example, the first argument comes from slot 15, and the empty entry is an
    // argument that no slot fills.
    for (int field = 1; field <= RUserCard::TextFields; ++field) {
        card.text[field] = QString::number(field);
    }
    const auto arguments = card.requestArguments();
    const QStringList expected = { "15", "2", "4", "14", "5", "13", "10", "22", "8", "9", "12", "6", "23",
        "17", "1", "18", "16", "11", "", "3", "7", "20", "24", "19", "21" };
    EXPECT_EQ(QStringList(arguments.begin(), arguments.end()), expected);
}

TEST(PersonalCardLogicTest, ShownUnescapedAndSentEscaped)
{
    const RUserCard card = receivedCard({ { "1", "A&amp;B" }, { "2", "30" }, { "3", "女" },
        { "9", "x &lt; y" }, { "13", "010" }, { "15", "1990-05-06" } });
    // toForm turns &amp; and &lt; back into the characters the user sees. fromForm below escapes
    // them again, so the text sent back equals the text received.
    const Form form = toForm(card);
    EXPECT_EQ(form.texts.value("Enickname"), QStringLiteral("A&B"));
    EXPECT_EQ(form.texts.value("Enote"), QStringLiteral("x < y"));
    EXPECT_EQ(form.texts.value("Eage"), QStringLiteral("30"));
    EXPECT_EQ(form.sex, QStringLiteral("女"));
    EXPECT_EQ(form.birthday, QDate(1990, 5, 6));

    const RUserCard back = fromForm(form);
    EXPECT_EQ(back.text[1], QStringLiteral("A&amp;B"));
    EXPECT_EQ(back.text[17], QStringLiteral("x &lt; y"));
    // The birthday arrives under key "15" but is sent back in slot 14 as a year-month-day string.
    EXPECT_EQ(back.text[14], QStringLiteral("1990-05-06"));
    EXPECT_EQ(back.text[3], QStringLiteral("女"));
}

TEST(PersonalCardLogicTest, UnknownSexSelectsNothingAndSendsEmpty)
{
    // A sex value the form does not offer leaves no choice selected. The empty choice, not the
    // received text, is what goes back.
    const Form form = toForm(receivedCard({ { "3", "保密" } }));
    EXPECT_TRUE(form.sex.isEmpty());
    EXPECT_FALSE(form.birthday.isValid()); // no birthday: the picker keeps 1982-01-01
    const RUserCard back = fromForm(form);
    EXPECT_TRUE(back.text[3].isEmpty());
    EXPECT_EQ(back.text[14], QStringLiteral("1982-01-01"));
}

TEST(PersonalCardLogicTest, UserLabelIsFamilyAndGivenNameOrNoName)
{
    EXPECT_EQ(userLabel(receivedCard({ { "11", "张" }, { "10", "三" } })), QStringLiteral("张三"));
    EXPECT_EQ(userLabel(receivedCard({})), QStringLiteral("暂无姓名"));
    EXPECT_EQ(resultText(204), QStringLiteral("设置成功"));
    EXPECT_EQ(resultText(500), QStringLiteral("设置失败，请稍后再试"));
}

TEST(PersonalCardLogicTest, ProblemsSkipReadOnlyBoxesAndNameEachBadOne)
{
    Form form;
    form.texts.insert("Ecellphone", QStringLiteral("not typed by the user"));
    form.texts.insert("Eage", QStringLiteral("3a"));
    form.texts.insert("Enickname", QString(26, QChar(u'名')));
    // The cellphone text is not counted. The 26-character nickname and the non-numeric age "3a"
    // each give one problem, the nickname's first.
    const QStringList found = problems(form);
    ASSERT_EQ(found.size(), 2) << found.join('|').toStdString();
    EXPECT_TRUE(found.at(0).contains(QStringLiteral("昵称")));
    EXPECT_TRUE(found.at(1).contains(QStringLiteral("年龄")));
}

} // namespace
