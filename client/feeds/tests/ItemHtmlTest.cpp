/*
 * Tests the item HTML sanitizer: sanitize takes a body and optionally the item's address, and
 * returns the kept markup, the remote images it refers to and whether the body was cut. The table
 * cases check that text and basic formatting survive while scripts, frames, forms, embedded
 * objects, meta, link and base elements, event and style attributes and non-web links are removed,
 * relative addresses are resolved against the item address, and broken markup is closed up.
 * Further tests cover image listing, size and nesting limits, and which addresses count as web
 * addresses.
 */
#include "feeds/ItemHtml.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using feeds::ItemHtml;

namespace {

struct HtmlCase {
    // Also names the generated test through the instantiation's name generator.
    std::string name;
    QString input;
    QStringList kept; // each must appear in the result
    QStringList gone; // none may appear (compared case-insensitively)
};

// Lets gtest print a failing row by its name instead of dumping its fields.
void PrintTo(const HtmlCase& row, std::ostream* os)
{
    *os << row.name;
}

class ItemHtmlTest : public testing::TestWithParam<HtmlCase> { };

TEST_P(ItemHtmlTest, KeepsTheTextAndDropsWhatCouldActOnItsOwn)
{
    const ItemHtml::Result result
        = ItemHtml::sanitize(GetParam().input, QUrl(QStringLiteral("https://site.example/a/item")));
    for (const QString& kept : GetParam().kept) {
        EXPECT_TRUE(result.html.contains(kept))
            << kept.toStdString() << " missing from " << result.html.toStdString();
    }
    for (const QString& gone : GetParam().gone) {
        EXPECT_FALSE(result.html.contains(gone, Qt::CaseInsensitive))
            << gone.toStdString() << " left in " << result.html.toStdString();
    }
}

// JavascriptLinks expects href removed even with a leading space, an entity-encoded letter or a
// tab inside the scheme; LocalLinksAndImages expects file: addresses gone and a rooted image path
// resolved against the site; DataOnlyForImages keeps data: only as an image source with an image
// type; UnclosedAndStray expects a stray < escaped and open elements closed innermost first;
// HugeImageSides expects width capped at 2000 and a negative height dropped.
INSTANTIATE_TEST_SUITE_P(Bodies, ItemHtmlTest,
    testing::Values(
        HtmlCase { "Formatting",
            QStringLiteral("<p>一 <b>二</b> <a href=\"https://x.example/\" onclick=\"evil()\">三</a></p>"),
            { QStringLiteral("<p>一 <b>二</b> <a href=\"https://x.example/\">三</a></p>") },
            { QStringLiteral("onclick") } },
        HtmlCase { "Script",
            QStringLiteral("a<script>alert('<p>x</p>')</script>b<SCRIPT src=x.js></SCRIPT>c"),
            { QStringLiteral("abc") }, { QStringLiteral("alert"), QStringLiteral("script") } },
        HtmlCase { "StyleAndIframe",
            QStringLiteral("<style>body{background:url(file:///etc/passwd)}</style><iframe "
                           "src=\"http://evil/\">inner</iframe>ok"),
            { QStringLiteral("ok") },
            { QStringLiteral("passwd"), QStringLiteral("iframe"), QStringLiteral("evil"),
                QStringLiteral("inner") } },
        HtmlCase { "Forms",
            QStringLiteral(
                "<form action=\"http://evil/\"><input name=p value=secret>text<button>go</button></form>"),
            { QStringLiteral("text") },
            { QStringLiteral("form"), QStringLiteral("input"), QStringLiteral("evil"),
                QStringLiteral("go") } },
        HtmlCase { "ObjectsAndSvg",
            QStringLiteral("<object data=\"x.swf\"><embed src=\"y\"></object><svg><script>1</script><image "
                           "href=\"file:///z\"/></svg>after"),
            { QStringLiteral("after") },
            { QStringLiteral("object"), QStringLiteral("embed"), QStringLiteral("svg"),
                QStringLiteral("file:") } },
        HtmlCase { "JavascriptLinks",
            QStringLiteral("<a href=\"javascript:alert(1)\">a</a><a href=\" "
                           "jav&#x61;script:alert(2)\">b</a><a href=\"java\tscript:x\">c</a>"),
            { QStringLiteral("<a>a</a><a>b</a><a>c</a>") },
            { QStringLiteral("script"), QStringLiteral("alert") } },
        HtmlCase { "LocalLinksAndImages",
            QStringLiteral("<a href=\"file:///etc/passwd\">f</a><img src=\"file:///etc/hostname\" alt=x><img "
                           "src=\"/etc/passwd\">"),
            { QStringLiteral("<a>f</a>"), QStringLiteral("https://site.example/etc/passwd") },
            { QStringLiteral("file:") } },
        HtmlCase { "DataOnlyForImages",
            QStringLiteral(
                "<a href=\"data:text/html,<script>1</script>\">d</a><img "
                "src=\"data:text/html;base64,PHNjcmlwdD4=\"><img src=\"data:image/png;base64,iVBO\">"),
            { QStringLiteral("<a>d</a>"), QStringLiteral("data:image/png;base64,iVBO") },
            { QStringLiteral("text/html") } },
        HtmlCase { "MetaLinkBase",
            QStringLiteral("<meta http-equiv=refresh content=\"0;url=http://evil/\"><link rel=stylesheet "
                           "href=\"file:///x.css\"><base href=\"file:///\">t"),
            { QStringLiteral("t") },
            { QStringLiteral("meta"), QStringLiteral("link"), QStringLiteral("base"),
                QStringLiteral("evil") } },
        HtmlCase { "StyleAttributes",
            QStringLiteral("<p style=\"background-image:url(file:///etc/passwd)\">s</p>"),
            { QStringLiteral("<p>s</p>") }, { QStringLiteral("passwd") } },
        HtmlCase { "UnclosedAndStray", QStringLiteral("<div><b>x < y</div> & <i>open"),
            { QStringLiteral("<div><b>x &lt; y</b></div> & <i>open</i>") }, {} },
        HtmlCase { "CommentsAndDeclarations",
            QStringLiteral("<!DOCTYPE html><!-- <script>x</script> -->v<?php echo 1 ?>"),
            { QStringLiteral("v") }, { QStringLiteral("script"), QStringLiteral("php") } },
        HtmlCase { "HugeImageSides",
            QStringLiteral("<img src=\"http://i.example/a.png\" width=\"99999\" height=\"-5\">"),
            { QStringLiteral("width=\"2000\"") }, { QStringLiteral("99999"), QStringLiteral("height") } }),
    [](const testing::TestParamInfo<HtmlCase>& info) { return info.param.name; });

// http and https images, with relative ones resolved against the page (rel.jpg under dir/), are
// listed once each in first-seen order; the ftp image is not listed.
TEST(ItemHtmlImagesTest, RemoteImagesAreListedOnceInDocumentOrder)
{
    const ItemHtml::Result result
        = ItemHtml::sanitize(QStringLiteral("<img src=\"http://a/1.png\"><img src='rel.jpg'><img "
                                            "src=\"http://a/1.png\"><img src=\"ftp://a/x\">"),
            QUrl(QStringLiteral("https://b.example/dir/page")));
    EXPECT_EQ(result.remoteImages,
        QList<QUrl>({ QUrl(QStringLiteral("http://a/1.png")),
            QUrl(QStringLiteral("https://b.example/dir/rel.jpg")) }));
}

// A data: image of 8 Mi characters is dropped whole, leaving only the text after it, and a 4
// Mi-character body sets cut and stays within kMaxHtmlChars.
TEST(ItemHtmlLimitsTest, HugeInlineDataIsDroppedAndLongBodiesAreCut)
{
    const QString hugeImage = QStringLiteral("<img src=\"data:image/png;base64,")
        + QString(8 * 1024 * 1024, QLatin1Char('A')) + QStringLiteral("\">after");
    ItemHtml::Result result = ItemHtml::sanitize(hugeImage);
    EXPECT_EQ(result.html, QStringLiteral("after"));

    result = ItemHtml::sanitize(QString(4 * 1024 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(result.cut);
    EXPECT_LE(result.html.size(), ItemHtml::kMaxHtmlChars);
}

// 100000 openings, every third a table, row and cell, none of them closed; the result must keep
// the innermost text, hold div and table nesting within kMaxDepth and kMaxTableDepth, and balance
// its divs, so every closing div comes from the sanitizer.
TEST(ItemHtmlLimitsTest, DeepNestingIsFlattenedInOnePass)
{
    QString deep;
    for (int i = 0; i < 100000; ++i) {
        deep += (i % 3 == 0) ? QStringLiteral("<table><tr><td>") : QStringLiteral("<div>");
    }
    deep += QStringLiteral("bottom");
    const ItemHtml::Result result = ItemHtml::sanitize(deep);
    EXPECT_TRUE(result.html.contains(QStringLiteral("bottom")));
    EXPECT_LE(result.html.count(QStringLiteral("<div>")), ItemHtml::kMaxDepth);
    EXPECT_LE(result.html.count(QStringLiteral("<table>")), ItemHtml::kMaxTableDepth);
    EXPECT_EQ(result.html.count(QStringLiteral("<div>")), result.html.count(QStringLiteral("</div>")));
}

// Only http and https in any letter case, with a host, count as web addresses; file:, javascript:
// and an http address with an empty host do not.
TEST(ItemHtmlLimitsTest, OnlyWebAddressesOpen)
{
    EXPECT_TRUE(ItemHtml::isWebAddress(QUrl(QStringLiteral("https://a.example/x"))));
    EXPECT_TRUE(ItemHtml::isWebAddress(QUrl(QStringLiteral("HTTP://a.example/"))));
    EXPECT_FALSE(ItemHtml::isWebAddress(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(ItemHtml::isWebAddress(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(ItemHtml::isWebAddress(QUrl(QStringLiteral("http:///nohost"))));
}

} // namespace
