// Chromium's Bookmarks file, folders of link files (Chinese and GBK names), the profiles
// found in a home folder, the exported bookmark file and the qelu-bookmarks command.
#include "FolderDump.h"
#include "QStringPrinter.h"
#include "common/IMConvert.h"
#include "favorites/BookmarkSources.h"
#include "favorites/ChromiumBookmarks.h"
#include "favorites/LinkFolder.h"
#include "favorites/NetscapeExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace {

// A Bookmarks file as Chromium 120 writes it (ids, guids, dates and the checksum included).
const QByteArray ChromiumFile = R"({
   "checksum": "5e6f4f1b3a0f0a2d1e8d0c9b7a6f5e4d",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13345678901234567",
            "date_last_used": "0",
            "guid": "0f0e6c55-2a4e-4f47-9d0a-6f6f0d7e1a11",
            "id": "5",
            "meta_info": { "power_bookmark_meta": "" },
            "name": "百度一下",
            "type": "url",
            "url": "https://www.baidu.com/s?wd=a&ie=utf-8"
         }, {
            "children": [ {
               "date_added": "13345678901234568",
               "guid": "1a1e6c55-2a4e-4f47-9d0a-6f6f0d7e1a12",
               "id": "7",
               "name": "知乎",
               "type": "url",
               "url": "https://www.zhihu.com/"
            } ],
            "date_added": "13345678901234560",
            "date_modified": "13345678901234569",
            "guid": "2b1e6c55-2a4e-4f47-9d0a-6f6f0d7e1a13",
            "id": "6",
            "name": "社区",
            "type": "folder"
         } ],
         "date_added": "13345678900000000",
         "date_modified": "13345678901234569",
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908",
         "id": "1",
         "name": "书签栏",
         "type": "folder"
      },
      "other": {
         "children": [ {
            "date_added": "13345678901234570",
            "guid": "3c1e6c55-2a4e-4f47-9d0a-6f6f0d7e1a14",
            "id": "8",
            "name": "Debian",
            "type": "url",
            "url": "https://www.debian.org/"
         } ],
         "date_added": "13345678900000000",
         "date_modified": "0",
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd",
         "id": "2",
         "name": "其他书签",
         "type": "folder"
      },
      "synced": {
         "children": [ ],
         "date_added": "13345678900000000",
         "date_modified": "0",
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f",
         "id": "3",
         "name": "移动设备书签",
         "type": "folder"
      }
   },
   "version": 1
}
)";

TEST(ChromiumBookmarksTest, ReadsTheBarAndTheOtherBookmarksAsGroups)
{
    // ChromiumBookmarks::parse works on the raw bytes of the file. The expected dump holds the bar
    // and the "other" root as two top-level groups with the nested folder kept inside the bar, and
    // the "&" in the address passes through unchanged. The empty "synced" root does not appear in
    // it.
    const BookmarkRead read = ChromiumBookmarks::parse(ChromiumFile);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(dumpFolder(read.top).toStdString(),
        "[书签栏: 百度一下=https://www.baidu.com/s?wd=a&ie=utf-8 [社区: 知乎=https://www.zhihu.com/]] "
        "[其他书签: Debian=https://www.debian.org/]");
}

// Four inputs must fail and each must name the problem with a message starting "书签文件": JSON cut
// off mid-object, valid JSON whose top level is an array rather than an object, bytes that are not
// JSON at all, and an empty file.
TEST(ChromiumBookmarksTest, SaysWhatIsWrongWithAFileItCannotRead)
{
    for (const QByteArray& bad : { QByteArray(R"({"roots": {"bookmark_bar": )"), QByteArray("[1, 2]"),
             QByteArray("\xFF\xFE garbage"), QByteArray() }) {
        const BookmarkRead read = ChromiumBookmarks::parse(bad);
        EXPECT_FALSE(read.ok()) << bad.toStdString();
        EXPECT_TRUE(read.error.startsWith(QStringLiteral("书签文件"))) << read.error.toStdString();
    }
    // Reading a path that does not exist must also fail; only ok() is checked here, not the
    // wording of the message.
    EXPECT_FALSE(ChromiumBookmarks::read(QStringLiteral("/nonexistent/Bookmarks")).ok());
}

// A temporary folder that also removes names that are not UTF-8 (QDir cannot name them).
class ByteNamedDir {
public:
    // QTemporaryDir cleans up through QString paths, which cannot name the GBK-encoded entries, so
    // nftw walks the raw bytes first. FTW_DEPTH visits children before their parent so ::remove
    // always meets an empty directory. FTW_PHYS keeps the walk from following the "loop" symlink
    // back into the tree and removes the link itself. Up to 16 descriptors stay open, and a
    // nonzero return from ::remove stops the walk. The member's own destructor runs after this
    // body and finds the folder already gone.
    ~ByteNamedDir()
    {
        nftw(
            bytes().constData(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    // Gives the local 8-bit path so raw non-UTF-8 name bytes can be appended to it.
    QByteArray bytes() const { return QFile::encodeName(m_dir.path()); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Uses POSIX open/write rather than QFile so the path can carry bytes that are not valid UTF-8.
// O_TRUNC overwrites an existing file. The ASSERTs return from this function only, so the caller
// carries on after a failure.
void writeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}

// Builds a Windows Internet Shortcut in INI form with CRLF line ends, with the address under both
// BASEURL and URL.
QByteArray urlFile(const QByteArray& url)
{
    return "[DEFAULT]\r\nBASEURL=" + url + "\r\n[InternetShortcut]\r\nURL=" + url + "\r\nIconIndex=0\r\n";
}

// A favorites folder copied from a Chinese Windows, with a Linux link beside it.
void makeLinkFolder(const QByteArray& root)
{
    ::mkdir(root.constData(), 0755);
    // This name is written as UTF-8 bytes, while the next file's name is written as GBK bytes;
    // both must decode to the same Chinese names in LinkFolderTree.
    writeFile(root + "/新浪网.url", urlFile("http://www.sina.com.cn/"));
    writeFile(root + "/" + IMConvert::toGbk(QStringLiteral("网易")) + ".url", urlFile("http://www.163.com/"));
    // A .desktop file of Type=Link; the expected tree lists it under its Name[zh_CN] value rather
    // than its plain Name.
    writeFile(root + "/Debian.desktop",
        "[Desktop Entry]\nType=Link\nName=Debian\nName[zh_CN]=Debian 项目\nURL=https://www.debian.org/\n");
    // Type=Application, not a link, so it is missing from the expected tree.
    writeFile(root + "/app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=/bin/true\n");
    // A shortcut with no URL line; it is left out of the tree.
    writeFile(root + "/empty.url", "[InternetShortcut]\r\n");
    // Not a link file, so it is left out.
    writeFile(root + "/readme.txt", "not a link");
    ::mkdir((root + "/链接").constData(), 0755);
    // The subfolder becomes a group in the tree, and the "&" in its address is kept as is.
    writeFile(root + "/链接/Qt 文档.url", urlFile("https://doc.qt.io/?a=1&b=2"));
    ::mkdir((root + "/.hidden").constData(), 0755);
    // The hidden folder and the "loop" symlink made next both stay out of the expected tree, and
    // the symlink does not repeat the root as a group.
    writeFile(root + "/.hidden/secret.url", urlFile("http://hidden/"));
    ::symlink(root.constData(), (root + "/loop").constData());
}

// Four links in all: three at the top, then the 链接 group with one link. The command test counts
// the same four links.
const char* const LinkFolderTree = "Debian 项目=https://www.debian.org/ 新浪网=http://www.sina.com.cn/ "
                                   "网易=http://www.163.com/ [链接: Qt 文档=https://doc.qt.io/?a=1&b=2]";

// The folder is read twice. First it goes through a QString path under a UTF-8 name. Then it goes
// through readBytes for a folder whose own name is GBK bytes, which decodeName could not turn into
// a path that reopens it. Both reads must give the same tree.
TEST(LinkFolderTest, ReadsUrlAndDesktopLinksWithChineseAndGbkNames)
{
    ByteNamedDir dir;
    const QByteArray root = dir.bytes() + "/收藏夹";
    makeLinkFolder(root);
    const BookmarkRead read = LinkFolder::read(QFile::decodeName(root));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(dumpFolder(read.top).toStdString(), LinkFolderTree);

    // The folder itself named in GBK.
    const QByteArray gbkRoot = dir.bytes() + "/" + IMConvert::toGbk(QStringLiteral("我的收藏"));
    makeLinkFolder(gbkRoot);
    const BookmarkRead gbk = LinkFolder::readBytes(gbkRoot);
    ASSERT_TRUE(gbk.ok()) << gbk.error.toStdString();
    EXPECT_EQ(dumpFolder(gbk.top).toStdString(), LinkFolderTree);
}

TEST(LinkFolderTest, LeavesOutOverlongAddressesAndSaysWhenTheFolderIsMissing)
{
    EXPECT_EQ(
        LinkFolder::parseLinkFile("a.url", urlFile("http://x/" + QByteArray(2039, 'a'))).url.size(), 2048);
    EXPECT_TRUE(
        LinkFolder::parseLinkFile("a.url", urlFile("http://x/" + QByteArray(2040, 'a'))).url.isEmpty());
    const BookmarkRead missing = LinkFolder::read(QStringLiteral("/nonexistent/folder"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("无法打开文件夹"))) << missing.error.toStdString();
}

// profiles.ini lists three profiles. One has a relative path, one has an absolute path outside
// .mozilla (IsRelative=0), and one has a folder without places.sqlite, which is not reported.
// Chromium's "System Profile" also has a Bookmarks file but is missing from the expected list. The
// list order is Firefox profiles in profiles.ini order, then Chromium, then Google Chrome, with
// labels using full-width parentheses.
TEST(BookmarkSourcesTest, FindsFirefoxChromiumAndChromeProfiles)
{
    QTemporaryDir home;
    const QString config = home.filePath(".config");
    QDir().mkpath(home.filePath(".mozilla/firefox/abcd.default-esr"));
    QDir().mkpath(home.filePath("elsewhere/work"));
    QDir().mkpath(home.filePath(".mozilla/firefox/noplaces.default"));
    // The default contents are the opening text of an SQLite file header; the Chromium files get
    // "{}" instead.
    auto touch = [](const QString& path, const QByteArray& bytes = "SQLite format 3") {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    touch(home.filePath(".mozilla/firefox/abcd.default-esr/places.sqlite"));
    touch(home.filePath("elsewhere/work/places.sqlite"));
    touch(home.filePath(".mozilla/firefox/profiles.ini"),
        QStringLiteral("[Install1]\nDefault=abcd.default-esr\n\n[Profile0]\nName=default-esr\nIsRelative=1\n"
                       "Path=abcd.default-esr\n\n[Profile1]\nName=工作\nIsRelative=0\nPath=%1\n\n"
                       "[Profile2]\nName=empty\nIsRelative=1\nPath=noplaces.default\n")
            .arg(home.filePath("elsewhere/work"))
            .toUtf8());
    for (const char* profile :
        { "chromium/Default", "chromium/Profile 1", "chromium/System Profile", "google-chrome/Default" }) {
        QDir().mkpath(config + "/" + profile);
        touch(config + "/" + profile + "/Bookmarks", "{}");
    }
    QStringList found;
    for (const BookmarkSource& source : BookmarkSources::find(home.path(), config)) {
        // Paths are made relative to the temporary home so the expected strings do not depend on
        // its random name.
        found << source.label + " " + QDir(home.path()).relativeFilePath(source.path);
    }
    EXPECT_EQ(found,
        (QStringList { "Firefox（default-esr） .mozilla/firefox/abcd.default-esr/places.sqlite",
            "Firefox（工作） elsewhere/work/places.sqlite",
            "Chromium（Default） .config/chromium/Default/Bookmarks",
            "Chromium（Profile 1） .config/chromium/Profile 1/Bookmarks",
            "Google Chrome（Default） .config/google-chrome/Default/Bookmarks" }));
    // A home and config folder that do not exist give an empty list rather than an error.
    EXPECT_TRUE(BookmarkSources::find(home.filePath("nobody"), home.filePath("nobody")).isEmpty());
}

// The folder's link is appended before its group, yet the output writes the group first. "&", "<",
// ">" and the double quote are escaped in both the HREF and the title. Each nesting level indents
// four spaces, and each H3 is followed by its own DL block.
TEST(NetscapeExportTest, WritesGroupsAndEscapedNames)
{
    BookmarkFolder top;
    top.links.append({ QStringLiteral("A <&> \"B\""), QStringLiteral("http://a/?x=1&y=\"2\"") });
    top.folders.append({ QStringLiteral("常用"), {},
        { { QStringLiteral("Debian"), QStringLiteral("https://www.debian.org/") } } });
    EXPECT_EQ(NetscapeExport::write(top).toStdString(),
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file. -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n"
        "    <DT><H3>常用</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"https://www.debian.org/\">Debian</A>\n"
        "    </DL><p>\n"
        "    <DT><A HREF=\"http://a/?x=1&amp;y=&quot;2&quot;\">A &lt;&amp;&gt; &quot;B&quot;</A>\n"
        "</DL><p>\n");
}

// QELU_BOOKMARKS_COMMAND is a build-time macro with the command's path. Standard output and error
// are joined into one buffer so error text can be searched in it. The JSON cases need that whole
// buffer to parse as a single document. waitForFinished gives up after 30 seconds.
QByteArray runCommand(const QStringList& arguments, int* exitCode)
{
    QProcess command;
    command.start(QStringLiteral(QELU_BOOKMARKS_COMMAND), arguments);
    command.waitForFinished(30000);
    *exitCode = command.exitCode();
    return command.readAllStandardOutput() + command.readAllStandardError();
}

// The folder is reported as kind "folder" with 4 links counted through the subgroup, and 3 at the
// top with the GBK-named file third. The Chromium file gives kind "chromium" and 3 links. The
// plain-text form indents two spaces per level, separates name and address by two spaces, and
// prints a group's subgroups before its links. Malformed JSON exits with 1 and the parse message,
// and running without arguments exits with 2.
TEST(QeluBookmarksCommandTest, ReadsEachKindOfSourceAsJson)
{
    ByteNamedDir dir;
    const QByteArray root = dir.bytes() + "/links";
    makeLinkFolder(root);
    int exitCode = -1;
    const QJsonObject folder
        = QJsonDocument::fromJson(runCommand({ QFile::decodeName(root), "--json" }, &exitCode)).object();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(folder.value("kind").toString(), "folder");
    EXPECT_EQ(folder.value("links").toInt(), 4);
    const QJsonArray links = folder.value("top").toObject().value("links").toArray();
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links.at(2).toObject().value("name").toString(), "网易");

    const QString chromium = dir.filePath("Bookmarks");
    writeFile(QFile::encodeName(chromium), ChromiumFile);
    const QJsonObject bar = QJsonDocument::fromJson(runCommand({ chromium, "--json" }, &exitCode)).object();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(bar.value("kind").toString(), "chromium");
    EXPECT_EQ(bar.value("links").toInt(), 3);

    const QByteArray text = runCommand({ chromium }, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(text.contains("[书签栏]\n  [社区]\n    知乎  https://www.zhihu.com/\n  百度一下  "
                              "https://www.baidu.com/s?wd=a&ie=utf-8\n"))
        << text.toStdString();

    writeFile(QFile::encodeName(dir.filePath("broken")), "{ not json");
    const QByteArray broken = runCommand({ dir.filePath("broken"), "--json" }, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(broken.contains("书签文件不是有效的 JSON")) << broken.toStdString();
    runCommand({}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

} // namespace
