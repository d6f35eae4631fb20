// Firefox's places.sqlite: a file built with Firefox's own schema (the tables of Firefox
// 153 ESR that the reader touches), a file Firefox itself wrote while it is still running,
// and files that cannot be read.
#include "favorites/FirefoxPlaces.h"
#include "FolderDump.h"
#include "QStringPrinter.h"
#include "favorites/BookmarkSources.h"
#include "favorites/NetscapeExport.h"

#include "BrowserSchemas.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The places file of a profile with the root folders Firefox creates and these rows.
class PlacesFile {
public:
    // The connection name includes the object's address so that several writers can be open at
    // once. m_ok starts as the result of open() and exec() clears it on any failed statement. The
    // root folders get ids 1 to 6 (menu 2, toolbar 3, tags 4, unfiled 5, mobile 6), which
    // fillSample uses as parents.
    explicit PlacesFile(const QString& path, const QString& journal = QStringLiteral("WAL"))
        : m_name(QStringLiteral("places-writer-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
        // The journal mode is chosen before any table exists; WAL by default, DELETE where the
        // test needs everything in the main file.
        exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journal));
        for (const char* statement : qelutest::FirefoxPlacesSchema) {
            exec(QString::fromLatin1(statement));
        }
        folder(1, 0, 0, "", "root________");
        folder(2, 1, 0, "menu", "menu________");
        folder(3, 1, 1, "toolbar", "toolbar_____");
        folder(4, 1, 2, "tags", "tags________");
        folder(5, 1, 3, "unfiled", "unfiled_____");
        folder(6, 1, 4, "mobile", "mobile______");
    }
    // The connection is closed before removeDatabase, and the only handle is the temporary
    // returned by database().
    ~PlacesFile()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // A failed statement is both remembered in m_ok and reported as a non-fatal failure showing
    // the SQL and the driver's error text.
    bool exec(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        const bool done = query.exec(sql);
        m_ok = m_ok && done;
        EXPECT_TRUE(done) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return done;
    }
    // Inserts a type 2 (folder) row with no fk.
    void folder(int id, int parent, int position, const char* title, const char* guid)
    {
        exec(QStringLiteral("INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES (%1, "
                            "2, %2, %3, '%4', "
                            "'%5')")
                 .arg(id)
                 .arg(parent)
                 .arg(position)
                 .arg(QString::fromUtf8(title), QLatin1String(guid)));
    }
    // Adds a moz_places row and a moz_bookmarks row that share the id, linked through fk. The
    // guids are "p" and "b" followed by the id. fillSample passes type 3 for its separator row.
    void bookmark(int id, int parent, int position, const char* title, const char* url, int type = 1)
    {
        exec(QStringLiteral("INSERT INTO moz_places (id, url, guid) VALUES (%1, '%2', 'p%1')")
                 .arg(id)
                 .arg(QString::fromUtf8(url)));
        exec(QStringLiteral(
            "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES (%1, %2, %1, %3, "
            "%4, '%5', 'b%1')")
                 .arg(id)
                 .arg(type)
                 .arg(parent)
                 .arg(position)
                 .arg(QString::fromUtf8(title)));
    }
    bool ok() const { return m_ok; }

private:
    QString m_name;
    bool m_ok = false;
};

// In the menu, the folder has position 0 and the link position 1. Rows that SampleTree does not
// show are the separator, the "place:" query in the toolbar, and the row under tags. The unfiled
// and mobile roots are empty here and absent from SampleTree.
void fillSample(PlacesFile& places)
{
    places.bookmark(10, 2, 1, "新浪首页", "https://www.sina.com.cn/");
    places.folder(11, 2, 0, "新闻 & 资讯", "folder11____");
    places.bookmark(12, 11, 0, "腾讯新闻", "https://news.qq.com/?a=1&b=2");
    places.bookmark(13, 2, 2, "", "https://separator.invalid/", 3);
    places.bookmark(14, 3, 0, "Debian", "https://www.debian.org/");
    places.bookmark(15, 3, 1, "最近的书签", "place:parent=menu________&queryType=1");
    places.bookmark(16, 4, 0, "标签", "https://tagged.example/");
}

// The root folders appear under Chinese titles, not the titles stored in their rows.
const QString SampleTree
    = QStringLiteral("[书签菜单: 新浪首页=https://www.sina.com.cn/ [新闻 & 资讯: "
                     "腾讯新闻=https://news.qq.com/?a=1&b=2]] [书签工具栏: Debian=https://www.debian.org/]");

// The inner block closes the writer before the file is read.
TEST(FirefoxPlacesTest, ReadsMenuAndToolbarAsGroupsInFirefoxsOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("places.sqlite");
    {
        PlacesFile places(path);
        fillSample(places);
        ASSERT_TRUE(places.ok());
    }
    const BookmarkRead read = FirefoxPlaces::read(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(dumpFolder(read.top), SampleTree);
}

// The writer stays open with an exclusive lock while bookmark 20 is committed under unfiled
// (parent 5). The assert on "-wal" makes sure that row still sits in the log when the read
// happens. The expected tree then gains the unfiled group.
TEST(FirefoxPlacesTest, ReadsACopyWhileTheBrowserHoldsTheFileLocked)
{
    // Firefox keeps the file open with an exclusive lock and writes recent changes to the
    // write-ahead log first; the copy with its log has them all.
    QTemporaryDir dir;
    const QString path = dir.filePath("places.sqlite");
    PlacesFile places(path);
    fillSample(places);
    places.exec("PRAGMA locking_mode = EXCLUSIVE");
    places.exec("BEGIN EXCLUSIVE");
    places.bookmark(20, 5, 0, "其他", "https://other.example/");
    places.exec("COMMIT");
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    const BookmarkRead read = FirefoxPlaces::read(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(dumpFolder(read.top), SampleTree + " [其他书签: 其他=https://other.example/]");
}

// make leaves the broken file (or none) at path.
struct BrokenRow {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* message; // the start of the message
};

void PrintTo(const BrokenRow& row, std::ostream* out)
{
    *out << row.name;
}

class FirefoxBrokenTest : public testing::TestWithParam<BrokenRow> { };

// On failure the error starts with the row's message and no folders are returned.
TEST_P(FirefoxBrokenTest, SaysWhatIsWrong)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("places.sqlite");
    GetParam().make(path);
    const BookmarkRead read = FirefoxPlaces::read(path);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.startsWith(QString::fromUtf8(GetParam().message))) << read.error.toStdString();
    EXPECT_TRUE(read.top.folders.isEmpty());
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file gets its own message. Non-SQLite text, an empty file, an SQLite file without the
// places tables, and a file with corrupted pages all share the "not readable" message.
INSTANTIATE_TEST_SUITE_P(Rows, FirefoxBrokenTest,
    testing::Values(BrokenRow { "Missing", [](const QString&) {}, "找不到 Firefox 书签数据库" },
        BrokenRow { "NotSqlite", [](const QString& p) { writeBytes(p, "<html>not a database</html>"); },
            "这不是可读的 Firefox 书签数据库" },
        BrokenRow { "Empty", [](const QString& p) { writeBytes(p, QByteArray()); },
            "这不是可读的 Firefox 书签数据库" },
        BrokenRow { "OtherDatabase",
            [](const QString& p) {
                {
                    // The block ends the handle's life before removeDatabase, which Qt requires
                    // for a connection that is no longer used.
                    auto db = QSqlDatabase::addDatabase("QSQLITE", "other");
                    db.setDatabaseName(p);
                    db.open();
                    QSqlQuery(db).exec("CREATE TABLE cookies (name TEXT)");
                    db.close();
                }
                QSqlDatabase::removeDatabase("other");
            },
            "这不是可读的 Firefox 书签数据库" },
        BrokenRow { "CutShort",
            [](const QString& p) {
                {
                    // DELETE journaling and the closing block put all rows into the main file
                    // before it is read. The 300 extra rows make the file reach past the first
                    // 4096 bytes, and everything after those bytes is overwritten.
                    PlacesFile places(p, "DELETE");
                    fillSample(places);
                    places.exec("BEGIN");
                    for (int i = 0; i < 300; ++i) {
                        places.bookmark(100 + i, 2, 10 + i, "填充", "https://fill.example/");
                    }
                    places.exec("COMMIT");
                }
                QFile file(p);
                file.open(QIODevice::ReadOnly);
                const QByteArray bytes = file.readAll();
                file.close();
                QByteArray broken = bytes;
                // Keep the header, overwrite the pages behind it.
                for (qsizetype i = 4096; i < broken.size(); ++i) {
                    broken[i] = char(0xA5);
                }
                writeBytes(p, broken);
            },
            "这不是可读的 Firefox 书签数据库" }),
    [](const testing::TestParamInfo<BrokenRow>& info) { return std::string(info.param.name); });

// A real Firefox (firefox-esr from Debian) imports a bookmark file we exported into a fresh
// profile, headless; we read its places.sqlite while it still runs.
TEST(FirefoxPlacesTest, ReadsWhatARealFirefoxImportedFromOurExport)
{
    // The test is skipped when no firefox-esr executable is on PATH.
    const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (firefox.isEmpty()) {
        GTEST_SKIP() << "firefox-esr is not installed (scripts/deps.sh installs it)";
    }
    // The tree has a group with a nested group and a top-level link whose title holds "<" and ">",
    // to exercise the export's escaping.
    BookmarkFolder top;
    BookmarkFolder news { QStringLiteral("新闻 & 资讯"), {},
        { { QStringLiteral("腾讯新闻"), QStringLiteral("https://news.qq.com/?a=1&b=2") } } };
    news.folders.append({ QStringLiteral("国际"), {},
        { { QStringLiteral("BBC 中文"), QStringLiteral("https://www.bbc.com/zhongwen/simp") } } });
    top.folders.append(news);
    top.links.append({ QStringLiteral("新浪 <首页>"), QStringLiteral("https://www.sina.com.cn/") });

    QTemporaryDir dir;
    const QString html = dir.filePath("bookmarks.html");
    writeBytes(html, NetscapeExport::write(top));
    const QString profile = dir.filePath("profile");
    QDir().mkpath(profile);
    // The first two preferences make Firefox import the HTML file into the fresh profile. The rest
    // suppress prompts, first-run pages, reporting and updates.
    writeBytes(profile + "/user.js",
        QStringLiteral("user_pref(\"browser.places.importBookmarksHTML\", true);\n"
                       "user_pref(\"browser.bookmarks.file\", \"%1\");\n"
                       "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                       "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                       "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                       "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                       "user_pref(\"app.update.enabled\", false);\n")
            .arg(html)
            .toUtf8());

    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MOZ_HEADLESS", "1");
    // HOME points at the temporary folder so Firefox does not use the user's own profile data.
    env.insert("HOME", dir.path());
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(firefox, { "--headless", "--no-remote", "--profile", profile, "about:blank" });
    ASSERT_TRUE(browser.waitForStarted(30000));
    const QString places = profile + "/places.sqlite";
    BookmarkRead read;
    // Polling stops early if Firefox exits and otherwise waits for a read with all 3 links, for up
    // to 180000 ms (3 minutes). read keeps the last attempt, so the asserts below can show its
    // error.
    const bool imported = qelutest::waitFor(
        [&] {
            if (browser.state() == QProcess::NotRunning) {
                return true;
            }
            if (!QFile::exists(places)) {
                return false;
            }
            read = FirefoxPlaces::read(places);
            return read.ok() && read.top.linkCount() == 3;
        },
        180000);
    // Output is collected before the kill; MergedChannels puts standard error in the same buffer.
    const QByteArray output = browser.readAll();
    browser.kill();
    browser.waitForFinished(10000);
    ASSERT_TRUE(imported) << "Firefox did not import within 3 minutes: " << output.toStdString();
    ASSERT_TRUE(read.ok()) << read.error.toStdString() << output.toStdString();
    // The exported top level arrives under the menu root, with its link listed before the group.
    // After that, BookmarkSources::forPath must recognise the bare profile folder as a Firefox
    // source.
    EXPECT_EQ(dumpFolder(read.top).toStdString(),
        "[书签菜单: 新浪 <首页>=https://www.sina.com.cn/ [新闻 & 资讯: 腾讯新闻=https://news.qq.com/?a=1&b=2 "
        "[国际: BBC 中文=https://www.bbc.com/zhongwen/simp]]]");

    // The profile folder, as the chooser and the command find it.
    EXPECT_EQ(BookmarkSources::forPath(profile).kind, BookmarkSource::Kind::Firefox);
}

} // namespace
