#include "feeds/FeedParser.h"

#include "TestFeeds.h"

#include <gtest/gtest.h>

using feeds::FeedParser;
using feeds::ItemFile;
using feeds::RecItems;
using namespace feeds::testing;

namespace {

RecItems parse(const QByteArray& body, const ItemFile::Marker& stored = {}, int limit = ItemFile::kMaxItems)
{
    RecItems items;
    EXPECT_TRUE(FeedParser::parseBody(body, stored, &items, limit)) << body.left(200).constData();
    return items;
}

TEST(FeedParserTest, RssItemsInDocumentOrder)
{
    const RecItems items = parse(rss(numberedItems(3, 3)));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].title, "Title 3");
    EXPECT_EQ(items[0].link, "http://example.com/3");
    EXPECT_EQ(items[0].date, "2008-01-15 10:03:00 #3");
    EXPECT_EQ(items[0].description, "Body 3");
    EXPECT_FALSE(items[0].read);
    EXPECT_EQ(items[2].title, "Title 1");
}

TEST(FeedParserTest, StopsAtTheStoredMarker)
{
    const QList<FeedItem> feed = numberedItems(5, 5);
    const ItemFile::Marker stored { feed[2].title, feed[2].date, true };
    const RecItems items = parse(rss(feed), stored);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].title, "Title 4");
}

TEST(FeedParserTest, FirstItemEqualToMarkerGivesNoItems)
{
    const QList<FeedItem> feed = numberedItems(5, 5);
    EXPECT_TRUE(parse(rss(feed), { feed[0].title, feed[0].date, true }).isEmpty());
}

TEST(FeedParserTest, MarkerNeedsBothTitleAndDate)
{
    const QList<FeedItem> feed = numberedItems(5, 5);
    EXPECT_EQ(parse(rss(feed), { feed[0].title, "other date", true }).size(), 5);
    EXPECT_EQ(parse(rss(feed), { "other title", feed[0].date, true }).size(), 5);
}

TEST(FeedParserTest, ItemWithoutTitleAndDateIsNewWhenNothingIsStored)
{
    const QByteArray body
        = "<rss><channel><item><description>only a body</description></item></channel></rss>";
    EXPECT_EQ(parse(body).size(), 1);
    EXPECT_TRUE(parse(body, { "", "", true }).isEmpty());
}

TEST(FeedParserTest, TakesAtMostTheLimit)
{
    EXPECT_EQ(parse(rss(numberedItems(450, 450))).size(), 300);
    EXPECT_EQ(parse(rss(numberedItems(10, 10)), {}, 4).size(), 4);
}

TEST(FeedParserTest, LineBreaksLeaveTitleLinkAndDateButStayInDescriptions)
{
    const RecItems items
        = parse(rss({ { "Two\r\nlines\nhere\rCR", "http://a/\r\nb", "2008-01-15\r\n", "one\r\ntwo" } }));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "TwolineshereCR");
    EXPECT_EQ(items[0].link, "http://a/b");
    EXPECT_EQ(items[0].date, "2008-01-15");
    // Line ends come out as XML reads them: CR LF and a lone CR are one LF.
    EXPECT_EQ(items[0].description, "one\ntwo");
}

TEST(FeedParserTest, LoneCarriageReturnsAreLineEndsToo)
{
    const RecItems items = parse(rss({ { "a\rb", "http://x/\r", "2008-01-15\r", "one\rtwo\r\rthree" } }));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "ab");
    EXPECT_EQ(items[0].link, "http://x/");
    EXPECT_EQ(items[0].date, "2008-01-15");
    EXPECT_EQ(items[0].description, "one\ntwo\n\nthree");
    // A carriage return written as a reference is a character of the text, not a line end;
    // title, link and date still lose it.
    const RecItems referenced = parse(rss({ { "a&#13;b", "http://x/&#xD;", "d&#13;", "x&#13;y" } }));
    ASSERT_EQ(referenced.size(), 1);
    EXPECT_EQ(referenced[0].title, "ab");
    EXPECT_EQ(referenced[0].link, "http://x/");
    EXPECT_EQ(referenced[0].date, "d");
    EXPECT_EQ(referenced[0].description, "x\ry");
}

// Character references XML forbids make the document not well-formed; where XML does not
// read references (CDATA, comments), the same text is harmless.
struct ReferenceRow {
    const char* name;
    QByteArray title;
    bool wellFormed;
};

class FeedParserReferenceTest : public testing::TestWithParam<ReferenceRow> { };

TEST_P(FeedParserReferenceTest, ForbiddenCharacterIsAnError)
{
    const ReferenceRow& row = GetParam();
    RecItems items;
    EXPECT_EQ(
        FeedParser::parseBody(rss({ { row.title, "http://x/", "d", "b" } }), {}, &items), row.wellFormed);
    if (row.wellFormed) {
        ASSERT_EQ(items.size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(FeedParserTest, FeedParserReferenceTest,
    testing::Values(ReferenceRow { "Nul", "before&#0;after", false },
        ReferenceRow { "NulHex", "before&#x0000;after", false },
        ReferenceRow { "ControlCharacter", "a&#1;b", false }, ReferenceRow { "FormFeed", "a&#xC;b", false },
        ReferenceRow { "Surrogate", "a&#xD800;b", false },
        ReferenceRow { "NotACharacter", "a&#xFFFE;b", false },
        ReferenceRow { "BeyondUnicode", "a&#x110000;b", false },
        ReferenceRow { "HugeNumber", "a&#99999999999999999999;b", false },
        ReferenceRow { "Tab", "a&#9;b", true }, ReferenceRow { "Ideograph", "a&#20013;b", true },
        ReferenceRow { "LastCharacter", "a&#x10FFFF;b", true },
        ReferenceRow { "InsideCdata", "<![CDATA[a&#0;b]]>", true },
        ReferenceRow { "InsideComment", "a<!-- &#0; -->b", true }),
    [](const testing::TestParamInfo<ReferenceRow>& info) { return std::string(info.param.name); });

TEST(FeedParserTest, CdataAndEntities)
{
    const RecItems items = parse(rss({ { "<![CDATA[A & <B>]]>", "http://a/?x=1&amp;y=2", "",
        "&lt;p&gt;escaped&lt;/p&gt;<![CDATA[<p>cdata</p>]]>" } }));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "A & <B>");
    EXPECT_EQ(items[0].link, "http://a/?x=1&y=2");
    EXPECT_EQ(items[0].description, "<p>escaped</p><p>cdata</p>");
}

// A text may come in several pieces: CDATA sections split to carry "]]>", text between
// them, or a CDATA section followed by text. Every piece counts, in order.
struct PiecesRow {
    const char* name;
    QByteArray written;
    QByteArray text;
};

class FeedParserPiecesTest : public testing::TestWithParam<PiecesRow> { };

TEST_P(FeedParserPiecesTest, EveryPieceIsRead)
{
    const PiecesRow& row = GetParam();
    const RecItems items = parse(rss({ { row.written, "http://x/", "d", row.written } }));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, row.text);
    EXPECT_EQ(items[0].description, row.text);
}

INSTANTIATE_TEST_SUITE_P(FeedParserTest, FeedParserPiecesTest,
    testing::Values(PiecesRow { "SplitCdata", "<![CDATA[a]]]]><![CDATA[>b]]>", "a]]>b" },
        PiecesRow { "CdataThenText", "<![CDATA[<b>x</b>]]> and more", "<b>x</b> and more" },
        PiecesRow { "TextThenCdata", "one <![CDATA[<two>]]>", "one <two>" },
        PiecesRow { "CdataCommentCdata", "<![CDATA[a]]><!-- c --><![CDATA[b]]>", "ab" },
        PiecesRow { "SingleCdata", "<![CDATA[only]]>", "only" }),
    [](const testing::TestParamInfo<PiecesRow>& info) { return std::string(info.param.name); });

TEST(FeedParserTest, ChildNamesAreCaseInsensitiveButTheRootIsNot)
{
    const QByteArray body
        = "<rss><CHANNEL><Item><TITLE>t</TITLE><Link>l</Link><PUBDATE>d</PUBDATE></Item></CHANNEL></rss>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "t");
    EXPECT_EQ(items[0].link, "l");
    EXPECT_EQ(items[0].date, "d");
    EXPECT_TRUE(parse("<RSS><channel><item><title>t</title></item></channel></RSS>").isEmpty());
}

TEST(FeedParserTest, OnlyDirectChildrenCount)
{
    const QByteArray body
        = "<rss><channel><item><source><title>nested</title></source><title>own</title></item>"
          "<group><item><title>deeper</title></item></group></channel></rss>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "own");
}

TEST(FeedParserTest, RssWithoutChannelHasNoItems)
{
    EXPECT_TRUE(parse("<rss><item><title>t</title></item></rss>").isEmpty());
}

TEST(FeedParserTest, OtherRootHasNoItems)
{
    EXPECT_TRUE(parse("<html><item><title>t</title></item></html>").isEmpty());
}

TEST(FeedParserTest, RejectsWhatIsNotXml)
{
    RecItems items;
    EXPECT_FALSE(FeedParser::parseBody("<html><body>not closed", {}, &items));
    EXPECT_FALSE(FeedParser::parseBody("plain text", {}, &items));
    EXPECT_FALSE(FeedParser::parseBody("", {}, &items));
    EXPECT_TRUE(items.isEmpty());
}

TEST(FeedParserTest, RdfFallsBackToDcDateAndContentEncoded)
{
    const QByteArray body
        = "<?xml version=\"1.0\"?>"
          "<rdf:RDF xmlns:rdf=\"r\" xmlns:dc=\"d\" xmlns:content=\"c\">"
          "<channel><title>c</title></channel>"
          "<item><title>one</title><link>l1</link><dc:date>2008-01-15T10:20:30Z</dc:date>"
          "<content:encoded><![CDATA[<b>full</b>]]></content:encoded></item>"
          "<item><title>two</title><dc:date>2008-01-14</dc:date><dc:description>dcd</dc:description></item>"
          "<item><title>three</title><pubDate>pd</pubDate><dc:date>dd</dc:date>"
          "<description>desc</description><content:encoded>ce</content:encoded></item>"
          "</rdf:RDF>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].date, "2008-01-15T10:20:30Z");
    EXPECT_EQ(items[0].description, "<b>full</b>");
    EXPECT_EQ(items[0].link, "l1");
    EXPECT_EQ(items[1].date, "2008-01-14");
    EXPECT_EQ(items[1].description, "dcd");
    EXPECT_EQ(items[2].date, "pd");
    EXPECT_EQ(items[2].description, "desc");
}

TEST(FeedParserTest, RssIgnoresTheRdfFallbacks)
{
    const QByteArray body = "<rss><channel><item><title>t</title><dc:date>d</dc:date>"
                            "<content:encoded>c</content:encoded></item></channel></rss>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].date, "");
    EXPECT_EQ(items[0].description, "");
}

TEST(FeedParserTest, AtomTakesTheFirstAlternateLinkAndUpdated)
{
    const QByteArray body
        = "<feed xmlns=\"http://www.w3.org/2005/Atom\">"
          "<entry><title>one</title><link rel=\"self\" href=\"http://self/1\"/>"
          "<link rel=\"alternate\" href=\"http://alt/1\"/><link rel=\"alternate\" href=\"http://alt/x\"/>"
          "<updated>2008-01-15T10:20:30Z</updated><summary>sum</summary></entry>"
          "<entry><title>two</title><link rel=\"alternate\" href=\"http://alt/2\"/>"
          "<modified>m2</modified><updated>u2</updated><content>con</content><summary>s</summary></entry>"
          "</feed>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].link, "http://alt/1");
    EXPECT_EQ(items[0].date, "2008-01-15T10:20:30Z");
    EXPECT_EQ(items[0].description, "sum");
    EXPECT_EQ(items[1].date, "m2");
    EXPECT_EQ(items[1].description, "con");
}

TEST(FeedParserTest, AtomEntryKeepsThePreviousLinkAndDateWhenItHasNone)
{
    const QByteArray body = "<feed><entry><title>one</title><link rel=\"alternate\" href=\"http://alt/1\"/>"
                            "<updated>u1</updated><content>c1</content></entry>"
                            "<entry><title>two</title><link href=\"http://no-rel/2\"/></entry></feed>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].title, "two");
    EXPECT_EQ(items[1].link, "http://alt/1");
    EXPECT_EQ(items[1].date, "u1");
    EXPECT_EQ(items[1].description, "");
}

TEST(FeedParserTest, AtomStopsAtTheStoredMarker)
{
    const QByteArray body = "<feed><entry><title>new</title><updated>2</updated></entry>"
                            "<entry><title>old</title><updated>1</updated></entry>"
                            "<entry><title>older</title><updated>0</updated></entry></feed>";
    const RecItems items = parse(body, { "old", "1", true });
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "new");
}

TEST(FeedParserTest, AtomRelAndAlternateAreComparedExactly)
{
    const QByteArray body
        = "<feed><entry><title>t</title><link REL=\"alternate\" href=\"http://a/1\"/>"
          "<link rel=\"Alternate\" href=\"http://a/2\"/><link rel=\"alternate\" HREF=\"http://a/3\"/>"
          "</entry></feed>";
    const RecItems items = parse(body);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].link, "");
}

} // namespace
