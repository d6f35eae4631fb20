/*
 * Tests OpmlReader::read against hand-built documents, invalid inputs, a very deep tree and an
 * external corpus described by a JSON-lines manifest. Valid cases compare render() of the result
 * with an expected indented tree. They cover the naming rules, encodings declared in the XML
 * prolog, escaping, and which folders become nodes. The corpus rows are loaded when the suite is
 * registered, so a missing manifest yields one skipped row.
 */
#include "feeds/OpmlReader.h"

#include "OpmlTestSupport.h"
#include "common/IMConvert.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using feeds::OpmlOutline;
using feeds::OpmlOutlines;
using feeds::OpmlReader;
using feeds::testing::render;

namespace {

// Wraps outline markup in a minimal OPML 2.0 document with a head and body. The declaration
// argument lets a case change the encoding or drop it.
QByteArray opml(
    const QByteArray& body, const QByteArray& declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)")
{
    return declaration + "\n<opml version=\"2.0\"><head><title>t</title></head><body>\n" + body
        + "\n</body></opml>\n";
}

// One valid-file case: the test name, the bytes to read and the expected rendered tree.
struct TreeCase {
    std::string name;
    QByteArray file;
    QString tree; // render() of the import tree
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const TreeCase& row, std::ostream* os)
{
    *os << row.name;
}

class OpmlReaderTreeTest : public testing::TestWithParam<TreeCase> { };

// Each row must parse as valid before its tree is compared, so a refusal shows up as an assertion
// failure rather than an empty diff.
TEST_P(OpmlReaderTreeTest, BuildsTheImportTree)
{
    const OpmlReader::Result result = OpmlReader::read(GetParam().file);
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(render(result.outlines), GetParam().tree);
}

// Far longer than 100 bytes, with ampersands in the query, to show that addresses are not cut the
// way names are.
const QByteArray kLongAddress = "http://feeds.example.com/" + QByteArray(150, 'a') + "/rss.xml?x=1&y=2";

// In these rows, a folder whose first child is a feed becomes a node, and a folder nested inside
// it is named outer_inner beneath it. A folder whose first child is a folder gets no node: its
// feeds rise one level and the inner folder takes the joined name. Children of a feed are ignored.
// Names come from title, then text, then the untitled placeholder, which is also used when
// decoding leaves nothing. Names are cut to 100 code-page bytes without splitting a character. A
// file with no body is valid and empty.
INSTANTIATE_TEST_SUITE_P(Files, OpmlReaderTreeTest,
    testing::Values(
        TreeCase { "TopLevelFeedsStayAtTheTopLevel",
            opml(R"(<outline text="A" xmlUrl="http://a/"/><outline title="B" xmlUrl="http://b/"/>)"),
            QStringLiteral("A <http://a/>\nB <http://b/>") },
        TreeCase { "TitleWinsOverTextAndMissingNamesAreUntitled",
            opml(
                R"(<outline title="T" text="X" xmlUrl="http://a/"/><outline title="" text="X" xmlUrl="http://b/"/>)"
                R"(<outline xmlUrl="http://c/"/>)"),
            QStringLiteral("T <http://a/>\nX <http://b/>\n无标题 <http://c/>") },
        TreeCase { "FolderWhoseFirstChildIsAFeed",
            opml(
                R"(<outline text="News"><outline text="a" xmlUrl="http://a/"/><outline text="b" xmlUrl="http://b/"/></outline>)"),
            QStringLiteral("News\n  a <http://a/>\n  b <http://b/>") },
        // A folder holding feeds inside a folder holding feeds: a node of its own under the
        // outer one, named after both.
        TreeCase { "FolderNestedInAFolderWithFeeds",
            opml(R"(<outline title="Daily"><outline text="a" xmlUrl="http://a/"/>)"
                 R"(<outline title="News"><outline text="b" xmlUrl="http://b/"/></outline></outline>)"),
            QStringLiteral("Daily\n  a <http://a/>\n  Daily_News\n    b <http://b/>") },
        TreeCase { "FolderWhoseFirstChildIsAFolderGetsNoNode",
            opml(
                R"(<outline title="Outer"><outline title="Inner"><outline text="a" xmlUrl="http://a/"/></outline>)"
                R"(<outline text="b" xmlUrl="http://b/"/></outline>)"),
            QStringLiteral("Outer_Inner\n  a <http://a/>\nb <http://b/>") },
        TreeCase { "FeedChildrenAreNotWalked",
            opml(R"(<outline text="a" xmlUrl="http://a/"><outline text="b" xmlUrl="http://b/"/></outline>)"),
            QStringLiteral("a <http://a/>") },
        TreeCase { "AddressesAreKeptWhole",
            opml(R"(<outline text="long" xmlUrl=")" + QByteArray(kLongAddress).replace("&", "&amp;")
                + R"("/>)"),
            QStringLiteral("long <") + QString::fromLatin1(kLongAddress) + QLatin1Char('>') },
        TreeCase { "NamesAreCutTo100CodePageBytesOnACharacterBoundary",
            // 51 Chinese characters are 102 GBK bytes: 50 remain.
            opml(R"(<outline text=")" + QString(51, QChar(0x4E2D)).toUtf8() + R"(" xmlUrl="http://a/"/>)"),
            QString(50, QChar(0x4E2D)) + QStringLiteral(" <http://a/>") },
        TreeCase { "Utf8NamesAreDecoded",
            opml(R"(<outline text="科技"><outline text="新闻 ü" xmlUrl="http://a/"/></outline>)"),
            QStringLiteral("科技\n  新闻 ü <http://a/>") },
        TreeCase { "UndeclaredUtf8NamesAreDecoded",
            opml(R"(<outline text="科技" xmlUrl="http://a/"/>)", "<?xml version=\"1.0\"?>"),
            QStringLiteral("科技 <http://a/>") },
        TreeCase { "GbkDeclaredInAnyCaseIsReadAsTheCodePage",
            opml(
                R"(<outline text=")" + IMConvert::toGbk(QStringLiteral("财经")) + R"(" xmlUrl="http://a/"/>)",
                R"(<?xml version="1.0" encoding="gbk"?>)"),
            QStringLiteral("财经 <http://a/>") },
        TreeCase { "Gb2312Declared",
            opml(
                R"(<outline text=")" + IMConvert::toGbk(QStringLiteral("体育")) + R"(" xmlUrl="http://a/"/>)",
                R"(<?xml version="1.0" encoding="GB2312"?>)"),
            QStringLiteral("体育 <http://a/>") },
        TreeCase { "Latin1Declared",
            opml("<outline text=\"Caf\xE9\" xmlUrl=\"http://a/\"/>",
                R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"),
            QStringLiteral("Café <http://a/>") },
        TreeCase { "EscapedCharactersInNames",
            opml(R"(<outline text="A &amp; B &lt;c&gt; &#20013;" xmlUrl="http://a/?x=1&amp;y=2"/>)"),
            QStringLiteral("A & B <c> 中 <http://a/?x=1&y=2>") },
        // A lone lead byte of the code page decodes to nothing: the name counts as missing.
        TreeCase { "NameDecodingToNothingIsUntitled",
            opml("<outline text=\"\xAD\"><outline title=\"\xAD\" text=\"t\" xmlUrl=\"http://a/\"/></outline>",
                R"(<?xml version="1.0" encoding="GBK"?>)"),
            QStringLiteral("无标题\n  t <http://a/>") },
        TreeCase { "NoBody", QByteArray("<opml version=\"1.0\"><head/></opml>"), QString() }),
    [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// One file that read must refuse; there is no expected tree.
struct InvalidCase {
    std::string name;
    QByteArray file;
};

void PrintTo(const InvalidCase& row, std::ostream* os)
{
    *os << row.name;
}

class OpmlReaderInvalidTest : public testing::TestWithParam<InvalidCase> { };

// Refusals cover empty input, non-XML, a root other than lowercase opml, XML errors from a bare
// ampersand or an undeclared entity, and a document cut off at 80 bytes.
TEST_P(OpmlReaderInvalidTest, IsRefused)
{
    EXPECT_FALSE(OpmlReader::read(GetParam().file).valid);
}

INSTANTIATE_TEST_SUITE_P(Files, OpmlReaderInvalidTest,
    testing::Values(InvalidCase { "Empty", QByteArray() },
        InvalidCase { "NotXml", QByteArray("hello, world") },
        InvalidCase { "RootIsNotOpml", QByteArray(R"(<rss version="2.0"><channel/></rss>)") },
        InvalidCase { "RootNameInAnotherCase", QByteArray(R"(<OPML version="2.0"><body/></OPML>)") },
        InvalidCase { "UnescapedAmpersand", opml(R"(<outline text="A & B" xmlUrl="http://a/"/>)") },
        InvalidCase { "UndeclaredEntity", opml(R"(<outline text="&nbsp;" xmlUrl="http://a/"/>)") },
        InvalidCase { "Truncated", opml(R"(<outline text="a" xmlUrl="http://a/"/>)").left(80) }),
    [](const testing::TestParamInfo<InvalidCase>& info) { return info.param.name; });

// Each level holds one feed followed by the next folder, giving 20000 feeds. Every feed must be
// kept, while folder nodes stop at kMaxFolderDepth, and reading must not exhaust the stack.
TEST(OpmlReaderTest, DeepNestingIsReadWithoutExhaustingTheStack)
{
    constexpr int depth = 20000;
    QByteArray body;
    for (int i = 0; i < depth; ++i) {
        body += "<outline text=\"f\"><outline text=\"x\" xmlUrl=\"http://x/\"/>";
    }
    for (int i = 0; i < depth; ++i) {
        body += "</outline>";
    }
    const OpmlReader::Result result = OpmlReader::read(opml(body));
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(OpmlReader::feedCount(result.outlines), depth);
    EXPECT_EQ(OpmlReader::folderCount(result.outlines), OpmlReader::kMaxFolderDepth);
    // The name of the deepest folder node is still cut to 100 bytes.
    const OpmlOutline* folder = &result.outlines.first();
    // Descends through each folder's last child while it is a folder, reaching the deepest folder
    // node.
    while (!folder->children.isEmpty() && !folder->children.last().isFeed()) {
        folder = &folder->children.last();
    }
    // The length is measured in GBK bytes, the same code page the name cut counts in.
    EXPECT_LE(IMConvert::toGbk(folder->name).size(), OpmlReader::kMaxNameBytes);
}

// The files of other feed readers' test suites (../shared/corpus/opml), each against the
// facts its manifest records.
const QString kCorpus = QStringLiteral(QELU_CORPUS_DIR);

// One manifest row: a test name made from its path, the file's full path, and the recorded facts.
struct CorpusFile {
    std::string name;
    QString path;
    QJsonObject facts;
};

void PrintTo(const CorpusFile& row, std::ostream* os)
{
    *os << row.name;
}

// Reads one JSON object per line and skips lines that yield no non-empty object. A leading public/
// is dropped from the path, and every non-alphanumeric character becomes an underscore in the
// name, so public/x/y.opml gives x_y_opml. Without the manifest, one row with an empty path is
// returned, and the test skips it.
std::vector<CorpusFile> loadManifest()
{
    std::vector<CorpusFile> files;
    QFile manifest(kCorpus + QStringLiteral("/manifest-opml.jsonl"));
    if (!manifest.open(QIODevice::ReadOnly)) {
        return { { "CorpusMissing", QString(), {} } };
    }
    while (!manifest.atEnd()) {
        const QJsonObject facts = QJsonDocument::fromJson(manifest.readLine()).object();
        if (facts.isEmpty()) {
            continue;
        }
        QString relative = facts.value(QStringLiteral("path")).toString();
        relative.remove(QRegularExpression(QStringLiteral("^public/")));
        QString name = relative;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        files.push_back({ name.toStdString(), kCorpus + QLatin1Char('/') + relative, facts });
    }
    return files;
}

// Gathers pointers to every feed in document order, also descending into feed children. The
// pointers stay valid only while outlines is alive and unchanged.
void collectFeeds(const OpmlOutlines& outlines, QList<const OpmlOutline*>* feeds)
{
    for (const OpmlOutline& outline : outlines) {
        if (outline.isFeed()) {
            feeds->append(&outline);
        }
        collectFeeds(outline.children, feeds);
    }
}

// Collects folder names in preorder without descending into feeds.
void collectFolderNames(const OpmlOutlines& outlines, QStringList* names)
{
    for (const OpmlOutline& outline : outlines) {
        if (!outline.isFeed()) {
            names->append(outline.name);
            collectFolderNames(outline.children, names);
        }
    }
}

// Picks the title, else the text, else the untitled placeholder, so manifest names compare with
// read ones.
QString nameOf(const QJsonObject& outline)
{
    QString name = outline.value(QStringLiteral("title")).toString();
    if (name.isEmpty()) {
        name = outline.value(QStringLiteral("text")).toString();
    }
    return name.isEmpty() ? QStringLiteral("无标题") : name;
}

class OpmlCorpusTest : public testing::TestWithParam<CorpusFile> { };

TEST_P(OpmlCorpusTest, ImportsAsTheManifestSays)
{
    const CorpusFile& file = GetParam();
    if (file.path.isEmpty()) {
        GTEST_SKIP() << "the shared corpus is not beside the repository";
    }
    QFile bytes(file.path);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly)) << file.path.toStdString();
    const OpmlReader::Result result = OpmlReader::read(bytes.readAll());
    const QJsonObject& facts = file.facts;
    // An ill-formed file only has to be refused; nothing else is checked.
    if (!facts.value(QStringLiteral("well_formed")).toBool()) {
        EXPECT_FALSE(result.valid) << "an ill-formed file must be refused";
        return;
    }
    // A well-formed file must be valid exactly when its root element is opml.
    ASSERT_EQ(result.valid, facts.value(QStringLiteral("root_element")).toString() == u"opml");

    QList<const OpmlOutline*> feeds;
    collectFeeds(result.outlines, &feeds);
    // Every feed in the file must be present, including feeds whose folders get no node.
    ASSERT_EQ(feeds.size(), facts.value(QStringLiteral("feed_count")).toInt());
    const QJsonObject first = facts.value(QStringLiteral("first_feed")).toObject();
    if (!first.isEmpty()) {
        EXPECT_EQ(feeds.first()->name, nameOf(first).left(100));
        EXPECT_EQ(feeds.first()->address, first.value(QStringLiteral("xmlUrl")).toString());
        // A feed the manifest puts in no folder must be one of the top-level outlines, not merely
        // somewhere in the tree.
        if (first.value(QStringLiteral("folder_path")).toArray().isEmpty()) {
            EXPECT_TRUE(result.outlines.contains(*feeds.first()))
                << "a feed outside folders is at the top level";
        }
    }

    // Every folder whose first child is a feed has a node whose name ends in its title.
    QStringList folderNames;
    // Each folder whose first child is a feed must appear as a node named by its title, or ending
    // in an underscore and that title when the name is joined.
    collectFolderNames(result.outlines, &folderNames);
    int withFeedFirst = 0;
    for (const QJsonValue& value : facts.value(QStringLiteral("folders")).toArray()) {
        const QJsonObject folder = value.toObject();
        if (!folder.value(QStringLiteral("first_child_is_feed")).toBool()) {
            continue;
        }
        ++withFeedFirst;
        const QString title = nameOf(folder);
        EXPECT_TRUE(std::any_of(folderNames.begin(), folderNames.end(), [&](const QString& name) {
            return name == title || name.endsWith(QLatin1Char('_') + title);
        })) << title.toStdString();
    }
    // The node count must equal the number of feed-first folders, so no other folder makes a node.
    EXPECT_EQ(folderNames.size(), withFeedFirst);
}

// loadManifest runs when gtest registers this suite, and each row is named by its sanitized path.
INSTANTIATE_TEST_SUITE_P(Corpus, OpmlCorpusTest, testing::ValuesIn(loadManifest()),
    [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.name; });

} // namespace
