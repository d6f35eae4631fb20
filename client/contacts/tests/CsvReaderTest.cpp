/*
 * Checks CsvReader, which splits raw bytes into records of byte views using a given separator and
 * reports the line each record starts on and the line of an unclosed quote. It also checks
 * detectSeparator, which picks the separator from the first line. readAll drains a reader into
 * plain strings so whole results compare with ==. The table rows cover line ends, quoting, blanks,
 * separators and encodings passed through untouched. Separate tests trace recordLine across quoted
 * line breaks and a very long file that ends in an unclosed quote.
 */
#include "contacts/CsvReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using contacts::CsvReader;

namespace {

using Records = std::vector<std::vector<std::string>>;

// Copies each record into strings before the next readRecord call, since the same values list is
// refilled on each call. The unclosed-quote line is read only after readRecord has returned false.
Records readAll(const std::string& text, char separator, qsizetype* unbalancedLine = nullptr)
{
    CsvReader reader(QByteArray::fromStdString(text), separator);
    Records records;
    QList<QByteArrayView> values;
    while (reader.readRecord(&values)) {
        std::vector<std::string> record;
        for (const QByteArrayView value : values) {
            record.emplace_back(value.data(), static_cast<size_t>(value.size()));
        }
        records.push_back(record);
    }
    if (unbalancedLine) {
        *unbalancedLine = reader.unbalancedQuoteLine();
    }
    return records;
}

// unbalancedLine defaults to 0, which the rows use for text with no unclosed quote.
struct SplitCase {
    std::string name;
    std::string text;
    char separator;
    Records records;
    qsizetype unbalancedLine = 0;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvReaderSplitTest : public testing::TestWithParam<SplitCase> { };

TEST_P(CsvReaderSplitTest, SplitsIntoRecordsAndValues)
{
    const SplitCase& c = GetParam();
    // Starts at -1 so the check also proves that readAll wrote the value.
    qsizetype unbalanced = -1;
    EXPECT_EQ(readAll(c.text, c.separator, &unbalanced), c.records);
    EXPECT_EQ(unbalanced, c.unbalancedLine);
}

INSTANTIATE_TEST_SUITE_P(Rows, CsvReaderSplitTest,
    testing::Values(SplitCase { "LfCrLfAndNoFinalLineEnd", "a,b\r\nc,d\ne,f", ',',
                        { { "a", "b" }, { "c", "d" }, { "e", "f" } } },
        SplitCase { "QuotedLineBreakStaysInTheRecord", "\"x\ny\",z\r\nn,m\r\n", ',',
            { { "x\ny", "z" }, { "n", "m" } } },
        SplitCase { "QuotedCrLfKeptAsWritten", "\"a\r\nb\"\r\n", ',', { { "a\r\nb" } } },
        SplitCase { "DoubledQuotesStandForOne", "\"say \"\"hi\"\"\",\"\"\"\",\"\"", ',',
            { { "say \"hi\"", "\"", "" } } },
        SplitCase { "UnquotedValueWithSpacesIsOneValue", "First Name,Last Name\nLi Lei,  Han  Mei  ,x\n", ',',
            { { "First Name", "Last Name" }, { "Li Lei", "Han  Mei", "x" } } },
        SplitCase { "QuotedValueKeepsItsBlanks", " \" a b \" ,c", ',', { { " a b ", "c" } } },
        SplitCase {
            "SeparatorAtTheEndGivesAnEmptyValue", "a,b,\nc,", ',', { { "a", "b", "" }, { "c", "" } } },
        SplitCase { "EmptyLineGivesOneEmptyValue", "a\n\nb\n", ',', { { "a" }, { "" }, { "b" } } },
        SplitCase {
            "QuoteInsideAnUnquotedValueIsOrdinary", "5'11\",x\ny", ',', { { "5'11\"", "x" }, { "y" } } },
        SplitCase { "TextAfterTheClosingQuoteIsKept", "\"ab\"cd ,e", ',', { { "abcd", "e" } } },
        SplitCase { "UnclosedQuoteIsReadAsOrdinaryFromItsLine", "t,u\na,\"b\nc,d\ne\n", ',',
            { { "t", "u" }, { "a", "\"b" }, { "c", "d" }, { "e" } }, 2 },
        SplitCase { "Semicolons", "a;b\n\"c;d\";e,f", ';', { { "a", "b" }, { "c;d", "e,f" } } },
        SplitCase { "TabSeparatorKeepsInnerBlanks", "a b\t c \t\n", '\t', { { "a b", "c", "" } } },
        SplitCase { "LoneCarriageReturnEndsARecord", "a\rb", ',', { { "a" }, { "b" } } },
        SplitCase { "GbkBytesPassThrough", "\xD5\xC5\xC8\xFD,\"\xC0\xEE\xCB\xC4\"", ',',
            { { "\xD5\xC5\xC8\xFD", "\xC0\xEE\xCB\xC4" } } },
        SplitCase { "EmptyText", "", ',', {} }),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(CsvReaderTest, RecordLineCountsQuotedLineBreaks)
{
    CsvReader reader("t\n\"a\nb\nc\",d\ne\n");
    QList<QByteArrayView> values;
    ASSERT_TRUE(reader.readRecord(&values));
    EXPECT_EQ(reader.recordLine(), 1);
    ASSERT_TRUE(reader.readRecord(&values));
    EXPECT_EQ(reader.recordLine(), 2);
    ASSERT_TRUE(reader.readRecord(&values));
    EXPECT_EQ(reader.recordLine(), 5);
    EXPECT_EQ(values.value(0), "e");
    EXPECT_FALSE(reader.readRecord(&values));
}

TEST(CsvReaderTest, OneUnclosedQuoteAfterManyQuotedLines)
{
    // Quotes pair up across lines until the last, which is never closed: the lines before
    // it are still read, two lines to a record.
    QByteArray text;
    // 200,000 quotes here plus the final one make an odd count, so exactly one quote is left open.
    for (int i = 0; i < 200000; ++i) {
        text += "\"x,y\n";
    }
    text += "\"";
    CsvReader reader(text);
    QList<QByteArrayView> values;
    int records = 0;
    while (reader.readRecord(&values)) {
        ++records;
    }
    // Only a lower bound is checked: 200,000 lines paired two to a record give about 100,000
    // records.
    EXPECT_GE(records, 100000);
    EXPECT_GT(reader.unbalancedQuoteLine(), 0);
}

struct SeparatorCase {
    std::string name;
    std::string firstLine;
    char separator;
};

void PrintTo(const SeparatorCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvSeparatorTest : public testing::TestWithParam<SeparatorCase> { };

TEST_P(CsvSeparatorTest, DetectsTheTitleLineSeparator)
{
    // Only the first line is passed in; rows with more lines show that the later lines are
    // ignored.
    EXPECT_EQ(
        CsvReader::detectSeparator(QByteArray::fromStdString(GetParam().firstLine)), GetParam().separator);
}

// Comma: one comma and one semicolon tie, and the comma wins. QuotedCommaDoesNotCount: the comma
// inside quotes is skipped, so the semicolon wins. SingleColumn: a line with no separator at all
// gives a comma.
INSTANTIATE_TEST_SUITE_P(Rows, CsvSeparatorTest,
    testing::Values(SeparatorCase { "Comma", "a,b;c\n1;2", ',' },
        SeparatorCase { "Semicolon", "Name;E-mail;Phone\n", ';' },
        SeparatorCase { "Tab", "Name\tE-mail\n", '\t' },
        SeparatorCase { "QuotedCommaDoesNotCount", "\"a,b\";c", ';' },
        SeparatorCase { "OnlyTheFirstLineCounts", "Name\na;b", ',' },
        SeparatorCase { "SingleColumn", "Primary Email", ',' }),
    [](const testing::TestParamInfo<SeparatorCase>& info) { return info.param.name; });

} // namespace
