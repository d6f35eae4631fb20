// The feed pipeline against newsboat, and its parts against plain baselines.
//
// 200 feeds of 300 items (RSS 2.0, RDF and Atom; about 1 KB of HTML per item; UTF-8 with
// and without Chinese, GB2312 and BIG5), about 90 MB, are served on 127.0.0.1 by a child
// process. Then, each in a child process of its own, measured with wait4():
//   ours:     PcRssGetManager with its 10 fetch slots fetches, parses and writes them all
//   newsboat: newsboat -x reload with reload-threads 10 and a fresh cache
// and the ratios are printed (goals: wall and CPU time at most 0.25, peak memory at most 0.5
// of newsboat's). The Google Benchmark cases then compare, on the same feeds:
//   BM_FeedToRecords vs BM_ExpatParseExtract   (goal: at least half of expat's MB/s)
//   BM_MergeAndWrite vs BM_PlainWrite          (goal: at most 3 times the plain write)
//
//   build/bin/feed_pipeline [--benchmark_filter=...]     (skip the comparison: --no-newsboat)
#include "feeds/FeedCharset.h"
#include "feeds/FeedParser.h"
#include "feeds/ItemFile.h"
#include "feeds/PcRssGetManager.h"

#include "LoopbackHttpServer.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// 200 feeds of 300 items gives 60,000 items. BM_FeedToRecords and BM_ExpatParseExtract check this
// total.
constexpr int kFeeds = 200;
constexpr int kItems = 300;

enum class Charset { Ascii, Chinese, Gbk, Big5 };

// Selects the charset by feed % 10: 0 and 1 are GBK, 2 is Big5, 3 to 5 are Chinese UTF-8, and 6 to
// 9 are ASCII. Over 200 feeds that makes 40, 20, 60 and 80 feeds.
Charset charsetOf(int feed)
{
    switch (feed % 10) {
    case 0:
    case 1:
        return Charset::Gbk;
    case 2:
        return Charset::Big5;
    case 3:
    case 4:
    case 5:
        return Charset::Chinese;
    default:
        return Charset::Ascii;
    }
}

QString escaped(QString text)
{
    // '&' is replaced first, so the '&' in the "&lt;" and "&gt;" added afterwards is not escaped a
    // second time.
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

QByteArray makeFeed(int feed)
{
    const Charset charset = charsetOf(feed);
    // Big5 feeds get traditional characters, while GBK and Chinese UTF-8 feeds get simplified
    // ones.
    const QString words = charset == Charset::Big5 ? QStringLiteral("中國新聞報導與資訊網路，華人世界")
        : charset == Charset::Ascii                ? QStringLiteral("News report from the wider world")
                                    : QStringLiteral("中国新闻报道与资讯网络，华人世界");
    // The format comes from feed % 3 and the charset from feed % 10, so formats and charsets mix.
    // For example, feed 12 is RSS 2.0 in Big5.
    const int kind = feed % 3; // 0 RSS 2.0, 1 RDF, 2 Atom
    // This is the name written in the XML declaration. The bytes themselves are produced by the
    // encoders at the end.
    const char* encoding = charset == Charset::Gbk ? "gb2312" : charset == Charset::Big5 ? "big5" : "utf-8";
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(encoding));
    if (kind == 0) {
        xml += QStringLiteral(
            "<rss version=\"2.0\"><channel><title>Feed %1</title><link>http://example.com/</link>\n")
                   .arg(feed);
    } else if (kind == 1) {
        xml += QStringLiteral(
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
            "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "<channel><title>Feed %1</title></channel>\n")
                   .arg(feed);
    } else {
        xml += QStringLiteral("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Feed %1</title>\n")
                   .arg(feed);
    }
    // Item numbers run from 300 down to 1.
    for (int item = kItems; item > 0; --item) {
        QString html = QStringLiteral("<div class=\"entry\"><p>");
        // target counts QString characters rather than bytes. A Chinese character takes 2 bytes in
        // GBK or Big5 and 3 in UTF-8, so fewer characters are needed to reach about 1 KB.
        const int target = charset == Charset::Ascii ? 1150 : 800; // about 1 KB of bytes either way
        while (html.size() < target) {
            html += words
                + QStringLiteral(" <a href=\"http://example.com/%1/%2\">%2</a> ").arg(feed).arg(item);
        }
        html += QStringLiteral("</p></div>");
        const QString title = QStringLiteral("%1 %2 #%3").arg(words.left(8)).arg(feed).arg(item);
        const QString link = QStringLiteral("http://example.com/%1/%2.html").arg(feed).arg(item);
        // The minute is item % 60, zero-padded, so item 7 gives "07" and item 67 repeats it.
        const QString minute = QString::number(item % 60).rightJustified(2, u'0');
        if (kind == 0) {
            // RSS 2.0 carries the HTML raw inside CDATA, while RDF and Atom carry it escaped.
            xml += QStringLiteral(
                "<item><title>%1</title><link>%2</link><pubDate>Tue, 10 Jun 2003 04:%3:00 GMT</pubDate>"
                "<description><![CDATA[%4]]></description></item>\n")
                       .arg(escaped(title), link, minute, html);
        } else if (kind == 1) {
            xml += QStringLiteral(
                "<item "
                "rdf:about=\"%2\"><title>%1</title><link>%2</link><dc:date>2003-06-10T04:%3:00Z</dc:date>"
                "<description>%4</description></item>\n")
                       .arg(escaped(title), link, minute, escaped(html));
        } else {
            xml += QStringLiteral(
                "<entry><title>%1</title><link rel=\"alternate\" href=\"%2\"/>"
                "<updated>2003-06-10T04:%3:00Z</updated><content type=\"html\">%4</content></entry>\n")
                       .arg(escaped(title), link, minute, escaped(html));
        }
    }
    xml += kind == 0 ? QStringLiteral("</channel></rss>\n")
        : kind == 1  ? QStringLiteral("</rdf:RDF>\n")
                     : QStringLiteral("</feed>\n");
    if (charset == Charset::Gbk) {
        QStringEncoder encoder("GB18030");
        return encoder(xml);
    }
    if (charset == Charset::Big5) {
        QStringEncoder encoder("Big5");
        return encoder(xml);
    }
    return xml.toUtf8();
}

const QList<QByteArray>& feedBodies()
{
    // A static local initialised by a lambda: the 200 bodies are built once, on the first call in
    // each process, and shared by every later caller.
    static const QList<QByteArray> bodies = [] {
        QList<QByteArray> made;
        for (int feed = 0; feed < kFeeds; ++feed) {
            made.append(makeFeed(feed));
        }
        return made;
    }();
    return bodies;
}

// Sums the body sizes anew on each call.
qint64 totalBytes()
{
    qint64 total = 0;
    for (const QByteArray& body : feedBodies()) {
        total += body.size();
    }
    return total;
}

// ---- child processes ------------------------------------------------------------------

int serveMain(const QString& portFile)
{
    // Runs in the child started with --serve and answers each /feed/N.xml path with status 200 and
    // feed N's body.
    feeds::testing::LoopbackHttpServer server;
    if (!server.start()) {
        return 1;
    }
    const QList<QByteArray>& bodies = feedBodies();
    for (int feed = 0; feed < kFeeds; ++feed) {
        server.route("/feed/" + QByteArray::number(feed) + ".xml", feeds::testing::answer(200, bodies[feed]));
    }
    // The port is written to a ".part" file and then renamed, so the parent, polling for portFile,
    // never reads a half-written number.
    QFile file(portFile + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly)) {
        return 1;
    }
    file.write(QByteArray::number(server.port()));
    file.close();
    file.rename(portFile);
    for (;;) {
        pause(); // until the parent's SIGTERM ends the process
    }
}

// Runs in the child started with --ours. The exit status is the only result the parent sees.
int oursMain(int port, const QString& itemFolder)
{
    feeds::PcRssGetManager manager;
    // The item folder is given with a trailing slash.
    manager.setSettings({ itemFolder + QLatin1Char('/'), {}, 20000 });
    std::atomic<int> stored { 0 };
    manager.setFinished(
        [&](const feeds::GetItemThread::Request&, const feeds::GetItemThread::Outcome& outcome) {
            // Counts a feed only if it was stored and all 300 of its items were new.
            stored += outcome.stored && outcome.newCount == kItems;
        });
    feeds::ChannelSnapshot tree;
    for (int feed = 0; feed < kFeeds; ++feed) {
        tree.append(
            { 1, QStringLiteral("http://127.0.0.1:%1/feed/%2.xml").arg(port).arg(feed), feed + 1, false });
    }
    manager.resume(tree);
    // Waits at most 600000 ms, that is 10 minutes. A timeout exits with status 1.
    if (!manager.waitIdle(600000)) {
        return 1;
    }
    if (stored != kFeeds) {
        std::fprintf(stderr, "ours: only %d of %d feeds stored in full\n", stored.load(), kFeeds);
        return 1;
    }
    return 0;
}

// ok stays false unless the child exits normally with status 0. It also stays false when fork or
// wait4 fails, since the measurement is then returned unchanged.
struct Measured {
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0;
};

double now()
{
    // Uses the monotonic clock, so wall time does not jump with changes to the system clock.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Forks and, in the child, changes directory, adds environment entries, sends stdout to /dev/null
// and execs the program. The parent uses wait4 to collect the resource usage of that one child.
Measured measureChild(const QString& program, const QStringList& arguments, const QString& workingDirectory,
    const QByteArrayList& environment = {})
{
    Measured measured;
    // Taken before fork, so wall time includes the fork and the exec.
    const double started = now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(QFile::encodeName(workingDirectory).constData()) != 0) {
            // Exit code 126 means chdir failed and 127 means execv failed. Either makes ok false.
            _exit(126);
        }
        for (const QByteArray& assignment : environment) {
            // putenv keeps the pointer it is given, so each assignment is duplicated rather than
            // pointing into the QByteArray.
            putenv(strdup(assignment.constData()));
        }
        const int devNull = ::open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        // storage owns the argument bytes, which keeps the argv pointers valid until execv.
        // argv[0] is the program path, and execv does not search PATH.
        QList<QByteArray> storage { QFile::encodeName(program) };
        for (const QString& argument : arguments) {
            storage.append(argument.toLocal8Bit());
        }
        std::vector<char*> argv;
        for (QByteArray& item : storage) {
            argv.push_back(item.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return measured;
    }
    measured.wallSeconds = now() - started;
    // CPU time is user plus system time of the child.
    measured.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    measured.peakMb = usage.ru_maxrss / 1024.0;
    measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measured;
}

void compareWithNewsboat(const QString& self)
{
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    const pid_t server = fork();
    if (server == 0) {
        // The server child re-executes this binary with --serve, so it builds and serves the
        // bodies in a process of its own, outside either measured child.
        execl(QFile::encodeName(self).constData(), "feed_pipeline", "--serve",
            QFile::encodeName(portFile).constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = 0;
    // Polls up to 600 times, sleeping 100 ms after each failed open, which is about 60 seconds.
    for (int waited = 0; waited < 600 && port == 0; ++waited) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            port = file.readAll().toInt();
        } else {
            QThread::msleep(100);
        }
    }
    // Without a port there is nothing to fetch, so the server is stopped and reaped and the
    // comparison is skipped.
    if (port == 0) {
        std::printf("feed server did not start\n");
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return;
    }

    // The folder where the --ours child writes its item files.
    QDir(dir.path()).mkdir(QStringLiteral("items"));
    const Measured ours = measureChild(self,
        { QStringLiteral("--ours"), QString::number(port), dir.filePath(QStringLiteral("items")) },
        dir.path());

    const QString newsboat = QStandardPaths::findExecutable(QStringLiteral("newsboat"));
    Measured theirs;
    // Newsboat runs only if it is found on PATH. Its urls file lists the same 200 URLs.
    if (!newsboat.isEmpty()) {
        QFile urls(dir.filePath(QStringLiteral("urls")));
        urls.open(QIODevice::WriteOnly);
        for (int feed = 0; feed < kFeeds; ++feed) {
            urls.write(QStringLiteral("http://127.0.0.1:%1/feed/%2.xml\n").arg(port).arg(feed).toUtf8());
        }
        urls.close();
        QFile config(dir.filePath(QStringLiteral("config")));
        config.open(QIODevice::WriteOnly);
        // Ten reload threads, to match the manager's 10 fetch slots.
        config.write("reload-threads 10\n");
        config.close();
        theirs = measureChild(newsboat,
            { QStringLiteral("-x"), QStringLiteral("reload"), QStringLiteral("-u"),
                dir.filePath(QStringLiteral("urls")), QStringLiteral("-c"),
                dir.filePath(QStringLiteral("cache.db")), QStringLiteral("-C"),
                dir.filePath(QStringLiteral("config")) },
            dir.path(), { "HOME=" + QFile::encodeName(dir.path()) });
    }
    // The server is stopped only after both runs, and it is reaped so no zombie remains.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    std::printf(
        "Feed pipeline, %d feeds x %d items, %.1f MB on 127.0.0.1\n", kFeeds, kItems, totalBytes() / 1e6);
    std::printf("  %-9s %8s %8s %9s %s\n", "", "wall s", "cpu s", "peak MB", "ok");
    std::printf("  %-9s %8.2f %8.2f %9.1f %s\n", "ours", ours.wallSeconds, ours.cpuSeconds, ours.peakMb,
        ours.ok ? "yes" : "NO");
    if (newsboat.isEmpty()) {
        std::printf("  newsboat is not installed; no comparison\n");
        return;
    }
    std::printf("  %-9s %8.2f %8.2f %9.1f %s\n", "newsboat", theirs.wallSeconds, theirs.cpuSeconds,
        theirs.peakMb, theirs.ok ? "yes" : "NO");
    // Each ratio is ours over newsboat's. For example, 3 s against 20 s gives 0.15, within the
    // 0.25 goal.
    std::printf(
        "  ratios:   wall %.3f (goal <= 0.25), cpu %.3f (goal <= 0.25), peak memory %.3f (goal <= 0.5)\n\n",
        ours.wallSeconds / theirs.wallSeconds, ours.cpuSeconds / theirs.cpuSeconds,
        ours.peakMb / theirs.peakMb);
}

// ---- Google Benchmark cases -----------------------------------------------------------

void BM_FeedToRecords(benchmark::State& state)
{
    const QList<QByteArray>& bodies = feedBodies();
    for (auto _ : state) {
        qsizetype items = 0;
        for (const QByteArray& body : bodies) {
            // Each body goes through charset preparation and then the parser. Every feed must
            // yield all 300 items, or the case reports an error.
            feeds::FeedCharset::Prepared prepared = feeds::FeedCharset::prepare(body);
            feeds::FeedParser parser(prepared);
            items += parser.newItems({}).size();
        }
        if (items != qsizetype(kFeeds) * kItems) {
            state.SkipWithError("wrong item count");
        }
    }
    // Each iteration counts all 200 bodies as processed bytes.
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_FeedToRecords)->Unit(benchmark::kMillisecond);

struct ExpatRecords {
    // Each record holds title, link, date and HTML at indices 0 to 3. field points at the string
    // now receiving text. depthInItem is 1 inside an item or entry and 2 inside one of its direct
    // children.
    std::vector<std::array<std::string, 4>> items;
    std::array<std::string, 4> current;
    std::string* field = nullptr;
    int depthInItem = 0;
};

void XMLCALL expatStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* records = static_cast<ExpatRecords*>(user);
    // An item or an entry starts a fresh record. Channel-level elements such as the channel title
    // stay at depth 0 and are ignored.
    if (std::strcmp(name, "item") == 0 || std::strcmp(name, "entry") == 0) {
        records->current = {};
        records->depthInItem = 1;
        return;
    }
    if (records->depthInItem == 0) {
        return;
    }
    ++records->depthInItem;
    // Only direct children of an item select a field. Deeper elements only raise the depth.
    if (records->depthInItem != 2) {
        return;
    }
    if (std::strcmp(name, "title") == 0) {
        records->field = &records->current[0];
    } else if (std::strcmp(name, "link") == 0) {
        records->field = &records->current[1];
        // An Atom link carries its URL in href, which is copied here. An RSS link's URL arrives as
        // text instead.
        for (int i = 0; attributes[i]; i += 2) {
            if (std::strcmp(attributes[i], "href") == 0) {
                records->current[1] = attributes[i + 1];
            }
        }
    } else if (std::strcmp(name, "pubDate") == 0 || std::strcmp(name, "dc:date") == 0
        || std::strcmp(name, "updated") == 0) {
        records->field = &records->current[2];
    } else if (std::strcmp(name, "description") == 0 || std::strcmp(name, "content") == 0) {
        records->field = &records->current[3];
    }
}

void XMLCALL expatEnd(void* user, const XML_Char*)
{
    auto* records = static_cast<ExpatRecords*>(user);
    if (records->depthInItem == 0) {
        return;
    }
    // The end tag that brings the depth back to 0 stores the record. Every end tag inside an item
    // clears field.
    if (--records->depthInItem == 0) {
        records->items.push_back(std::move(records->current));
    }
    records->field = nullptr;
}

void XMLCALL expatText(void* user, const XML_Char* text, int length)
{
    auto* records = static_cast<ExpatRecords*>(user);
    // Text is kept only while a field is selected.
    if (records->field) {
        records->field->append(text, static_cast<size_t>(length));
    }
}

void BM_ExpatParseExtract(benchmark::State& state)
{
    const QList<QByteArray>& bodies = feedBodies();
    for (auto _ : state) {
        size_t items = 0;
        for (int feed = 0; feed < kFeeds; ++feed) {
            // expat knows no GB2312 or BIG5; reading those bytes as Latin-1 only flatters it.
            const bool utf8 = charsetOf(feed) == Charset::Ascii || charsetOf(feed) == Charset::Chinese;
            // nullptr lets expat follow the document's own encoding. The other feeds are forced to
            // Latin-1.
            XML_Parser parser = XML_ParserCreate(utf8 ? nullptr : "ISO-8859-1");
            ExpatRecords records;
            XML_SetUserData(parser, &records);
            XML_SetElementHandler(parser, expatStart, expatEnd);
            XML_SetCharacterDataHandler(parser, expatText);
            if (XML_Parse(parser, bodies[feed].constData(), static_cast<int>(bodies[feed].size()), 1)
                != XML_STATUS_OK) {
                // The error is reported but the loop goes on, and the item count check follows.
                state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
            }
            items += records.items.size();
            XML_ParserFree(parser);
        }
        if (items != size_t(kFeeds) * kItems) {
            state.SkipWithError("wrong item count");
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_ExpatParseExtract)->Unit(benchmark::kMillisecond);

struct ItemFiles {
    // Every feed is parsed once and both its records and its serialised bytes are kept. Files are
    // named N.txt inside a temporary directory that lives as long as this object.
    QTemporaryDir dir;
    QList<feeds::RecItems> records;
    QList<QByteArray> serialized;

    ItemFiles()
    {
        for (const QByteArray& body : feedBodies()) {
            feeds::FeedCharset::Prepared prepared = feeds::FeedCharset::prepare(body);
            feeds::FeedParser parser(prepared);
            records.append(parser.newItems({}));
            serialized.append(feeds::ItemFile::serialize(records.last()));
        }
    }

    QString path(int feed) const { return dir.filePath(QString::number(feed) + QStringLiteral(".txt")); }
};

ItemFiles& itemFiles()
{
    // A static local, built on first use by whichever of the two write cases runs first and shared
    // by both.
    static ItemFiles files;
    return files;
}

void BM_MergeAndWrite(benchmark::State& state)
{
    ItemFiles& files = itemFiles();
    for (auto _ : state) {
        // 300 new records in front of a stored file of 300: read, merge, write, rename.
        for (int feed = 0; feed < kFeeds; ++feed) {
            // Each iteration merges feed N's records into its file N.txt.
            if (feeds::ItemFile::merge(files.path(feed), files.records[feed]).status
                != feeds::ItemFile::Status::Ok) {
                state.SkipWithError("merge failed");
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_MergeAndWrite)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state)
{
    ItemFiles& files = itemFiles();
    for (auto _ : state) {
        for (int feed = 0; feed < kFeeds; ++feed) {
            // The plain write goes to N.txt.plain, so it leaves the merge files untouched.
            QFile file(files.path(feed) + QStringLiteral(".plain"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(files.serialized[feed]) != files.serialized[feed].size()) {
                state.SkipWithError("write failed");
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The two child modes are told apart by the exact argument count and the first argument. Any
    // other command line runs the comparison and the benchmark cases.
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) {
        QCoreApplication app(argc, argv);
        return serveMain(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) {
        QCoreApplication app(argc, argv);
        return oursMain(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    bool compare = true;
    // Keeps every argument except --no-newsboat, for benchmark::Initialize.
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-newsboat") == 0) {
            compare = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (compare) {
        // The comparison runs before the benchmark cases and passes this binary's own path so the
        // children can re-execute it.
        compareWithNewsboat(QCoreApplication::applicationFilePath());
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
