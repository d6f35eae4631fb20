/*
 * Checks that the TTagConvert singleton rewrites &, <, >, ' and " as entity text in place, on
 * bytes and on strings alike. Text that is already an entity gets no special treatment. The test
 * also pins the order of the table.
 */
#include "common/TTagConvert.h"
#include "common/IMConvert.h"

#include <gtest/gtest.h>

namespace {

struct TagRow {
    const char* name;
    const char* input;
    const char* expected;
};

class TagConvertRows : public testing::TestWithParam<TagRow> { };

TEST_P(TagConvertRows, EscapesTheFiveCharactersOnce)
{
    QByteArray bytes(GetParam().input);
    TTagConvert::instance().escape(bytes);
    EXPECT_EQ(bytes, QByteArray(GetParam().expected));

    QString text = QString::fromLatin1(GetParam().input);
    TTagConvert::instance().escape(text);
    EXPECT_EQ(text, QString::fromLatin1(GetParam().expected));
}

// "&amp;" becomes "&amp;amp;". Escaping is not idempotent, so text must go through escape only
// once.
INSTANTIATE_TEST_SUITE_P(TTagConvertTest, TagConvertRows,
    testing::Values(TagRow { "AmpersandAndLessThan", "a&b<c", "a&amp;b&lt;c" },
        TagRow { "AllFive", "&<>'\"", "&amp;&lt;&gt;&apos;&quot;" },
        TagRow { "EntityIsEscapedAgain", "&amp;", "&amp;amp;" }, TagRow { "Repeated", "<<", "&lt;&lt;" },
        TagRow { "Nothing", "plain", "plain" }, TagRow { "Empty", "", "" }),
    [](const testing::TestParamInfo<TagRow>& info) { return info.param.name; });

TEST(TTagConvertTest, KeepsTheTableOrder)
{
    const auto& tags = TTagConvert::instance().tags();
    // The table order is pinned with & first, then <, >, ' and ".
    const char expected[] = { '&', '<', '>', '\'', '"' };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].character, expected[i]);
    }
    // instance() hands back the same object on every call.
    EXPECT_EQ(&TTagConvert::instance(), &TTagConvert::instance());
}

TEST(TTagConvertTest, LeavesChineseTextAlone)
{
    // After the Chinese text is turned into GBK bytes, escape must leave the multibyte sequences
    // unchanged. Only then does the round trip through fromGbk give back the characters with just
    // the angle brackets escaped.
    QByteArray bytes = IMConvert::toGbk(QStringLiteral("张三<李四>"));
    TTagConvert::instance().escape(bytes);
    EXPECT_EQ(IMConvert::fromGbk(bytes), QStringLiteral("张三&lt;李四&gt;"));
}

} // namespace
