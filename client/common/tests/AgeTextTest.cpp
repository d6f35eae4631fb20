/*
 * Checks AgeText against a FixedClock stopped at kNow. Each row subtracts msecsAgo and expects a
 * text in minutes, hours or days, or a plain date. The later tests check that the clock passed in
 * is the one consulted, and which texts parse as normalized dates.
 */
#include "common/AgeText.h"
#include "common/Clock.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0, 0));

struct AgeRow {
    const char* name;
    qint64 msecsAgo;
    const char16_t* expected;
};

class AgeTextRows : public testing::TestWithParam<AgeRow> { };

TEST_P(AgeTextRows, GivesTheAgeOfADate)
{
    const FixedClock clock(kNow);
    // A negative msecsAgo puts the date after kNow.
    const QDateTime date = kNow.addMSecs(-GetParam().msecsAgo);
    EXPECT_EQ(AgeText::ageText(date, clock), QString::fromUtf16(GetParam().expected));
    // The same through the normalized text form the item list stores.
    EXPECT_EQ(AgeText::ageText(AgeText::formatNormalizedDate(date), clock),
        QString::fromUtf16(GetParam().expected));
}

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// The rows show that counts are rounded down (59 min 59 s gives 59 minutes, two and a half days
// gives 2 days). They also show that exactly three days still counts in days, and that four days
// back or any future time gives the date without its time.
INSTANTIATE_TEST_SUITE_P(AgeTextTest, AgeTextRows,
    testing::Values(AgeRow { "ThirtyMinutes", 30 * kMinute, u"30分钟前" },
        AgeRow { "JustNow", 0, u"0分钟前" },
        AgeRow { "FiftyNineMinutes", 59 * kMinute + 59 * 1000, u"59分钟前" },
        AgeRow { "OneHour", kHour, u"1小时前" }, AgeRow { "FiveHours", 5 * kHour + 20 * kMinute, u"5小时前" },
        AgeRow { "AlmostADay", kDay - kMinute, u"23小时前" }, AgeRow { "OneDay", kDay, u"1天前" },
        AgeRow { "TwoAndAHalfDays", 5 * kDay / 2, u"2天前" },
        AgeRow { "ExactlyThreeDays", 3 * kDay, u"3天前" }, AgeRow { "FourDays", 4 * kDay, u"2024-03-06" },
        AgeRow { "InTheFuture", -2 * kHour, u"2024-03-10" }),
    [](const testing::TestParamInfo<AgeRow>& info) { return info.param.name; });

TEST(AgeTextTest, FollowsTheInjectedClock)
{
    FixedClock clock(kNow);
    const QDateTime date = kNow.addSecs(-30 * 60);
    EXPECT_EQ(AgeText::ageText(date, clock), QStringLiteral("30分钟前"));
    // After the clock moves on a day, the date is a day and thirty minutes old, which floors to
    // one day.
    clock.advanceMSecs(kDay);
    EXPECT_EQ(AgeText::ageText(date, clock), QStringLiteral("1天前"));
}

TEST(AgeTextTest, TextThatIsNoNormalizedDateHasNoAge)
{
    const FixedClock clock(kNow);
    EXPECT_EQ(AgeText::ageText(QString(), clock), QString());
    // A date in another format gives an empty text, not an age.
    EXPECT_EQ(AgeText::ageText(QStringLiteral("Tue, 10 Jun 2003"), clock), QString());
}

TEST(AgeTextTest, MidnightIsWrittenWithoutTime)
{
    const QDateTime midnight(QDate(2008, 1, 15), QTime(0, 0));
    EXPECT_EQ(AgeText::formatNormalizedDate(midnight), QStringLiteral("2008-01-15"));
    EXPECT_EQ(AgeText::parseNormalizedDate(QStringLiteral("2008-01-15")), midnight);
    const QDateTime withTime(QDate(2008, 1, 15), QTime(10, 20, 30));
    EXPECT_EQ(AgeText::formatNormalizedDate(withTime), QStringLiteral("2008-01-15 10:20:30"));
    EXPECT_EQ(AgeText::parseNormalizedDate(QStringLiteral("2008-01-15 10:20:30")), withTime);
}

TEST(AgeTextTest, OnlyTheTwoFixedFormsAreReadAsDates)
{
    // Refused: a one-digit month, missing seconds, impossible dates and times, other separators,
    // the ISO 'T', full-width digits, a sign, a leading blank and a letter among the digits.
    const char* const refused[] = { "2008-1-15", "2008-01-15 10:20", "2008-02-30", "2008-13-01",
        "2008-01-15 24:00:00", "2008-01-15 10:61:00", "2008/01/15", "2008-01-15T10:20:30", "２００８-01-15",
        "+008-01-15", " 2008-01-15", "2008-01-15 10:20:3x" };
    for (const char* text : refused) {
        EXPECT_FALSE(AgeText::parseNormalizedDate(QString::fromUtf8(text)).isValid()) << text;
    }
    EXPECT_EQ(AgeText::parseNormalizedDate(QStringLiteral("2024-02-29 23:59:59")),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
}

} // namespace
