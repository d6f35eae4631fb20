#include "feeds/FeedCharset.h"
#include "feeds/FeedParser.h"

#include <gtest/gtest.h>

using feeds::FeedCharset;

namespace {

TEST(FeedCharsetTest, ReadsTheDeclaredEncoding)
{
    EXPECT_EQ(FeedCharset::declaredEncoding("<?xml version=\"1.0\" encoding=\"big5\"?><rss/>"), "big5");
    EXPECT_EQ(FeedCharset::declaredEncoding("<?xml version='1.0' encoding = 'GB2312' ?><rss/>"), "GB2312");
    EXPECT_EQ(
        FeedCharset::declaredEncoding("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"), "utf-8");
    EXPECT_EQ(FeedCharset::declaredEncoding("<?xml version=\"1.0\"?><rss encoding=\"big5\"/>"), "");
    EXPECT_EQ(FeedCharset::declaredEncoding("<rss/>"), "");
    // Blanks before the declaration are common in real feeds, also after a byte-order mark.
    EXPECT_EQ(FeedCharset::declaredEncoding(" <?xml version=\"1.0\" encoding=\"big5\"?>"), "big5");
    EXPECT_EQ(FeedCharset::declaredEncoding("\r\n\t <?xml version=\"1.0\" encoding=\"big5\"?>"), "big5");
    EXPECT_EQ(
        FeedCharset::declaredEncoding("\xEF\xBB\xBF\r\n<?xml version=\"1.0\" encoding=\"utf-8\"?>"), "utf-8");
    EXPECT_EQ(FeedCharset::declaredEncoding("x<?xml version=\"1.0\" encoding=\"big5\"?>"), "");
    EXPECT_EQ(FeedCharset::declaredEncoding("<?xml version=\"1.0\" encoding=\"big5\""), "");
    EXPECT_EQ(FeedCharset::declaredEncoding(""), "");
}

// One title through each encoding rule: the bytes of the title as written and what the item
// file must hold (GBK).
struct EncodingRow {
    const char* name;
    QByteArray declaration; // empty: none
    QByteArray titleBytes;
    QByteArray expectedGbk;
    QByteArray lead = {}; // bytes before the declaration
};

class FeedEncodingTest : public testing::TestWithParam<EncodingRow> { };

TEST_P(FeedEncodingTest, TitleReachesTheCodePage)
{
    const EncodingRow& row = GetParam();
    QByteArray body = row.declaration.isEmpty()
        ? row.lead
        : row.lead + "<?xml version=\"1.0\" encoding=\"" + row.declaration + "\"?>";
    body += "<rss><channel><item><title>" + row.titleBytes + "</title></item></channel></rss>";
    feeds::RecItems items;
    ASSERT_TRUE(feeds::FeedParser::parseBody(body, {}, &items));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title.toHex(' '), row.expectedGbk.toHex(' '));
}

// 中国 in UTF-8, GBK and BIG5 (中國).
const QByteArray kUtf8 = "\xE4\xB8\xAD\xE5\x9B\xBD";
const QByteArray kGbk = "\xD6\xD0\xB9\xFA";
const QByteArray kBig5 = "\xA4\xA4\xB0\xEA";

INSTANTIATE_TEST_SUITE_P(FeedCharsetTest, FeedEncodingTest,
    testing::Values(EncodingRow { "Utf8UpperCase", "UTF-8", kUtf8, kGbk },
        EncodingRow { "Utf8LowerCase", "utf-8", kUtf8, kGbk },
        EncodingRow { "Big5UpperCase", "BIG5", kBig5, kGbk },
        EncodingRow { "Big5LowerCase", "big5", kBig5, kGbk },
        EncodingRow { "Big5MixedCase", "Big5", kBig5, kGbk },
        EncodingRow { "Gb2312Kept", "gb2312", kGbk, kGbk }, EncodingRow { "GbkKept", "GBK", kGbk, kGbk },
        EncodingRow { "Gb18030Kept", "GB18030", kGbk, kGbk },
        // utf8 without hyphen names UTF-8 all the same.
        EncodingRow { "Utf8WithoutHyphen", "utf8", kUtf8, kGbk },
        EncodingRow { "UndeclaredValidUtf8", "", kUtf8, kGbk },
        EncodingRow { "UndeclaredGbkKept", "", kGbk, kGbk },
        // é (E9 in Latin-1) has a GB18030 code: A8 A6.
        EncodingRow { "Latin1Converted", "ISO-8859-1", "caf\xE9", "caf\xA8\xA6" },
        EncodingRow { "Windows1252Converted", "windows-1252", "\x80", "\xA2\xE3" },
        EncodingRow { "UnknownEncodingKept", "x-unheard-of", kGbk, kGbk },
        // Declared UTF-16 but written in 8-bit bytes: read as an undeclared feed.
        EncodingRow { "Utf16ClaimOnUtf8Bytes", "UTF-16", kUtf8, kGbk },
        EncodingRow { "Utf16ClaimOnGbkBytes", "utf-16", kGbk, kGbk },
        // A character reference in a GBK document must come out as GBK, not UTF-8.
        EncodingRow { "ReferenceInGbkDocument", "GB2312", kGbk + "&#22269;", kGbk + "\xB9\xFA" },
        EncodingRow { "ReferenceInUtf8Document", "UTF-8", "&#20013;", "\xD6\xD0" },
        // Real feeds put a line end or blanks before the declaration.
        EncodingRow { "Big5AfterLineEnd", "big5", kBig5, kGbk, "\r\n" },
        EncodingRow { "Latin1AfterBlanks", "ISO-8859-1", "caf\xE9", "caf\xA8\xA6", " \t\n" }),
    [](const testing::TestParamInfo<EncodingRow>& info) { return std::string(info.param.name); });

TEST(FeedCharsetTest, Utf16WithByteOrderMarkIsRead)
{
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" "
        "encoding=\"utf-16\"?><rss><channel><item><title>中国</title></item></channel></rss>");
    QByteArray body("\xFF\xFE", 2);
    body.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    feeds::RecItems items;
    ASSERT_TRUE(feeds::FeedParser::parseBody(body, {}, &items));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, kGbk);
}

TEST(FeedCharsetTest, Utf8ByteOrderMarkIsSkipped)
{
    const QByteArray body
        = "\xEF\xBB\xBF<rss><channel><item><title>" + kUtf8 + "</title></item></channel></rss>";
    feeds::RecItems items;
    ASSERT_TRUE(feeds::FeedParser::parseBody(body, {}, &items));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, kGbk);
}

} // namespace
