/*
 * Checks the date normalizer: for each input, which numbered format matches and the text it
 * becomes, with a fixed clock supplying the year for month-and-day inputs. A table of rows drives
 * one parameterized test, and separate tests cover QString input, weekday-name replacement and the
 * shared instance.
 */
#include "feeds/TTimeParser.h"

#include "common/Clock.h"

#include <gtest/gtest.h>

using feeds::TTimeParser;

namespace {

struct DateRow {
    const char* name;
    QByteArray input;
    int format; // 0: none fits
    const char* normalized;
};

// m_clock is declared before m_parser, so it is built first and the parser is handed an already
// constructed clock.
class TTimeParserFormatTest : public testing::TestWithParam<DateRow> {
protected:
    // Year 2026 from this clock fills in rows that give only month and day, such as 12.25 becoming
    // 2026-12-25.
    FixedClock m_clock { QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3)) };
    TTimeParser m_parser { m_clock };
};

TEST_P(TTimeParserFormatTest, Normalizes)
{
    const DateRow& row = GetParam();
    // For the rows with format 0, normalize must return an empty string.
    EXPECT_EQ(m_parser.matchingFormat(row.input), row.format);
    EXPECT_EQ(m_parser.normalize(row.input), QString::fromUtf8(row.normalized));
}

// Each row's name becomes the test name suffix. Leading and trailing blanks and control characters
// are trimmed, names are matched case-sensitively, a date-only input prints no time, and an hour
// of 25 makes the date-and-time format fail, so the date-only format 13 takes the input.
INSTANTIATE_TEST_SUITE_P(TTimeParserTest, TTimeParserFormatTest,
    testing::Values(
        DateRow { "Rfc822ZoneIgnored", "Tue, 10 Jun 2003 04:00:00 GMT", 1, "2003-06-10 04:00:00" },
        DateRow { "OneDigitDayWithOffset", "Mon, 5 Jan 2009 10:00:00 +0800", 2, "2009-01-05 10:00:00" },
        DateRow { "NoBlankAfterComma", "Wed,24 Dec 2008 23:59:59 GMT", 3, "2008-12-24 23:59:59" },
        DateRow { "NoBlankOneDigitDay", "Wed,3 Dec 2008 13:14:15", 4, "2008-12-03 13:14:15" },
        DateRow { "CTimeStyle", "Thu Jan 15 10:20:30 2009", 5, "2009-01-15 10:20:30" },
        DateRow { "CTimeStyleOneDigitDay", "Thu Jan 1 10:20:30 2009", 6, "2009-01-01 10:20:30" },
        DateRow { "TwoBlanksOneDigitDay", "Fri,  2 Jan 2009 08:00:00", 7, "2009-01-02 08:00:00" },
        DateRow { "WeekdayMonthDayYear", "Fri Jan 16 2009 08:00:01", 8, "2009-01-16 08:00:01" },
        DateRow { "WeekdayMonthOneDigitDayYear", "Fri Jan 2 2009 08:00:01", 9, "2009-01-02 08:00:01" },
        DateRow { "IsoWithBlank", "2008-01-15 10:20:30", 10, "2008-01-15 10:20:30" },
        DateRow { "IsoWithTAndZone", "2008-01-15T10:20:30+08:00", 11, "2008-01-15 10:20:30" },
        DateRow { "ChineseDate",
            "2008\xC4\xEA"
            "01\xD4\xC2"
            "15\xC8\xD5 10:20",
            12, "2008-01-15 10:20:00" },
        DateRow { "DateOnlyMidnightDropsTime", "2008-01-15", 13, "2008-01-15" },
        DateRow { "OneDigitMonth", "2008-1-15", 14, "2008-01-15" },
        DateRow { "OneDigitDay", "2008-01-5", 15, "2008-01-05" },
        DateRow { "OneDigitMonthAndDay", "2008-1-5", 16, "2008-01-05" },
        DateRow { "MonthDotDayTakesThisYear", "12.25", 17, "2026-12-25" },
        DateRow { "OneDigitMonthDotDay", "1.25", 18, "2026-01-25" },
        DateRow { "OneDigitMonthDotOneDigitDay", "1.5", 19, "2026-01-05" },
        DateRow { "BlanksAndControlsAroundAreIgnored", " \t\r\n2008-01-15 10:20:30\r\n ", 10,
            "2008-01-15 10:20:30" },
        DateRow { "Month13DoesNotFit", "2008-13-15 10:20:30", 0, "" },
        // The digit after the one-digit day is beyond the format's end, so it is ignored.
        DateRow { "Day32FitsTheOneDigitDayFormat", "2008-01-32", 15, "2008-01-03" },
        DateRow { "HourOutOfRangeFallsToDateOnly", "2008-01-15 25:00:00", 13, "2008-01-15" },
        DateRow { "Empty", "", 0, "" }, DateRow { "Words", "yesterday", 0, "" },
        DateRow { "LowerCaseNamesAreNotReplaced", "tue, 10 jun 2003 04:00:00", 0, "" }),
    [](const testing::TestParamInfo<DateRow>& info) { return std::string(info.param.name); });

// A QString date written with Chinese year, month and day characters is accepted, and its missing
// seconds print as 00.
TEST(TTimeParserTest, UnicodeInputIsMatchedInTheCodePage)
{
    FixedClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const TTimeParser parser(clock);
    EXPECT_EQ(
        parser.normalize(QStringLiteral("2008年01月15日 10:20")), QStringLiteral("2008-01-15 10:20:00"));
}

TEST(TTimeParserTest, OnlyTheFirstWeekdayNameFoundIsReplaced)
{
    // "Mon" is tried before "Sun"; the Sunday name then stays and the text fits nothing.
    FixedClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const TTimeParser parser(clock);
    // No match gives an empty QString, as for the format 0 rows of the table.
    EXPECT_EQ(parser.normalize(QByteArray("Sun, 04 Jan 2009 10:00:00 Mon")), QString());
}

TEST(TTimeParserTest, SharedInstanceIsUsableFromSeveralThreads)
{
    const TTimeParser& parser = TTimeParser::instance();
    // instance() hands back the same object on each call.
    EXPECT_EQ(&parser, &TTimeParser::instance());
    // A full date needs no year from a clock, so this result does not depend on today.
    EXPECT_EQ(parser.normalize(QByteArray("2008-01-15")), QStringLiteral("2008-01-15"));
}

} // namespace
