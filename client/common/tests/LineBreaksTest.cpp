/*
 * Checks that LineBreaks::strip, for both QByteArray and QString, removes every CRLF pair and
 * every lone LF in place, while a CR with no LF after it stays.
 */
#include "common/LineBreaks.h"

#include <gtest/gtest.h>

namespace {

struct StripRow {
    const char* name;
    const char* input;
    const char* expected;
};

class LineBreakRows : public testing::TestWithParam<StripRow> { };

TEST_P(LineBreakRows, RemovesCrLfAndLoneLfButKeepsLoneCr)
{
    QByteArray bytes(GetParam().input);
    LineBreaks::strip(bytes);
    EXPECT_EQ(bytes, QByteArray(GetParam().expected));

    QString text = QString::fromLatin1(GetParam().input);
    LineBreaks::strip(text);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().expected));
}

// Worked cases: "a\r\r\nb" loses only the CRLF and becomes "a\rb". "a\n\rb" loses the LF but keeps
// the CR, which also gives "a\rb".
INSTANTIATE_TEST_SUITE_P(LineBreaksTest, LineBreakRows,
    testing::Values(StripRow { "Mixed", "a\r\nb\nc\rd", "abc\rd" }, StripRow { "Nothing", "abc", "abc" },
        StripRow { "Empty", "", "" }, StripRow { "OnlyBreaks", "\r\n\n\r\n", "" },
        StripRow { "CrCrLf", "a\r\r\nb", "a\rb" }, StripRow { "LfCr", "a\n\rb", "a\rb" },
        StripRow { "TrailingCr", "ab\r", "ab\r" }),
    [](const testing::TestParamInfo<StripRow>& info) { return info.param.name; });

} // namespace
