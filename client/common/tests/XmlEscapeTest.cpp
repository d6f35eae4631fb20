/*
 * Checks that XmlEscape::escape and unescape convert the five XML special characters both ways,
 * for bytes and for strings. Each call undoes only one level of escaping, and other entities are
 * left untouched.
 */
#include "common/XmlEscape.h"

#include <gtest/gtest.h>

namespace {

struct EscapeRow {
    const char* name;
    const char* plain;
    const char* escaped;
};

class XmlEscapeRows : public testing::TestWithParam<EscapeRow> { };

// Each row is checked in both directions, so unescape(escape(x)) gives back x for every row.
TEST_P(XmlEscapeRows, EscapesAndUnescapesBothWays)
{
    const EscapeRow& row = GetParam();
    EXPECT_EQ(XmlEscape::escape(QByteArray(row.plain)), QByteArray(row.escaped));
    EXPECT_EQ(XmlEscape::unescape(QByteArray(row.escaped)), QByteArray(row.plain));
    EXPECT_EQ(XmlEscape::escape(QString::fromLatin1(row.plain)), QString::fromLatin1(row.escaped));
    EXPECT_EQ(XmlEscape::unescape(QString::fromLatin1(row.escaped)), QString::fromLatin1(row.plain));
}

INSTANTIATE_TEST_SUITE_P(XmlEscapeTest, XmlEscapeRows,
    testing::Values(EscapeRow { "AllFive", "<a href=\"x\">'&'</a>",
                        "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;" },
        EscapeRow { "AnEntityTextItself", "&lt;", "&amp;lt;" }, EscapeRow { "Plain", "abc", "abc" },
        EscapeRow { "Empty", "", "" }),
    [](const testing::TestParamInfo<EscapeRow>& info) { return info.param.name; });

TEST(XmlEscapeTest, UnescapeDecodesOneLevelOnly)
{
    // "&amp;lt;" gives "&lt;" and not "<", because the decoded output is not scanned a second
    // time.
    EXPECT_EQ(XmlEscape::unescape(QByteArray("&amp;lt;")), QByteArray("&lt;"));
    EXPECT_EQ(XmlEscape::unescape(QString::fromLatin1("&amp;amp;")), QStringLiteral("&amp;"));
}

TEST(XmlEscapeTest, UnknownEntitiesStay)
{
    // Named entities outside the five, and numeric references such as &#60;, are passed through
    // exactly as written.
    EXPECT_EQ(XmlEscape::unescape(QByteArray("&nbsp;&#60;")), QByteArray("&nbsp;&#60;"));
}

} // namespace
