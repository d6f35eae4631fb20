// The address book at 10,000 contacts: one detailed-list answer (about 8 MB, Chinese names
// and filled-in fields) sent over a loopback connection through the real framing with
// compression, read by the binding and the real engine, decoded into records and shown by
// the contact tree (model, view, row drawing). In the same run the same answer fills a
// QTreeWidget row by row, sorted with QCollator, the way a straightforward port would.
//
//   build/bin/contacts [contacts [keystrokes]]     (defaults 10000 and 40)
//
// Reported for both: time from the answer's first byte to the sorted tree painted, time
// from the packet's arrival (its last byte) to the tree painted, memory added (allocated and
// still held, and resident), and the latency of search keystrokes (one letter, two letters,
// a Chinese character, clearing the box) from the key to the tree painted, median and p99.
// Each side runs in a fresh copy of this program. Beside the wall-clock times the CPU time
// spent is given, which is what a loaded machine does not distort.

#include "BenchFigures.h"
#include "NetTestSupport.h"

#include "contacts/ContactController.h"
#include "contacts/ContactEvents.h"
#include "contacts/RContactNode.h"
#include "net/TLog.h"
#include "net/TQeluInterface.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {

using bench::residentKb;

const char16_t* const kFamilies[] = { u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄", u"赵", u"吴", u"周",
    u"徐", u"孙", u"马", u"朱", u"胡", u"郭", u"何", u"高", u"林", u"罗", u"郑", u"梁", u"谢", u"宋", u"唐",
    u"许", u"韩", u"冯", u"邓", u"曹", u"彭", u"曾", u"肖", u"田", u"董", u"袁", u"潘", u"于", u"蒋", u"蔡",
    u"余", u"杜", u"叶", u"程", u"苏", u"魏", u"吕", u"丁", u"任", u"沈", u"姚", u"卢", u"姜", u"崔", u"钟",
    u"谭", u"陆", u"汪", u"范", u"金", u"石", u"廖", u"贾", u"夏", u"韦", u"付", u"方", u"白", u"邹", u"孟",
    u"熊", u"秦", u"邱", u"江", u"尹", u"薛", u"闫", u"段", u"雷", u"侯", u"龙", u"史", u"陶", u"黎", u"贺",
    u"顾", u"毛", u"郝", u"龚", u"邵", u"万", u"欧阳", u"司马", u"诸葛" };
const char16_t kGivenChars[]
    = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥建文辉力海燕鹏飞"
      u"志强宇轩浩然子涵梓萱欣怡佳琪雨桐思远嘉怡俊杰晨曦博文天佑诗涵雅静";
const char16_t* const kCities[] = { u"北京", u"上海", u"广州", u"深圳", u"杭州", u"成都", u"武汉", u"南京",
    u"西安", u"重庆", u"苏州", u"天津" };
const char16_t* const kStreets[]
    = { u"人民路", u"解放大道", u"中山路", u"建设路", u"和平街", u"长江路", u"东风路" };
const char16_t* const kCompanies[] = { u"华信科技有限公司", u"长城电子集团", u"东方贸易有限责任公司",
    u"蓝天软件股份有限公司", u"中和建设工程公司", u"新世纪文化传媒" };
const char16_t* const kTitles[] = { u"工程师", u"销售经理", u"总经理助理", u"产品经理", u"会计", u"设计师" };
const char16_t kMemo[] = u"去年在展会上认识，负责华东区的渠道合作，周末一般不方便联系，有事请先发短信。";

QByteArray utf8(const char16_t* text)
{
    return QString::fromUtf16(text).toUtf8();
}

// One contact's detail item as the service writes it.
QByteArray contactItem(int i, QRandomGenerator& random)
{
    const QString family = QString::fromUtf16(kFamilies[random.bounded(int(std::size(kFamilies)))]);
    QString given;
    const int givenLength = 1 + random.bounded(2);
    for (int c = 0; c < givenLength; ++c) {
        given.append(QChar(kGivenChars[random.bounded(int(std::size(kGivenChars)) - 1)]));
    }
    const QList<std::pair<int, QByteArray>> fields = {
        { 1, QByteArray::number(100000 + i) },
        { 2, "bench" },
        { 55, family.toUtf8() },
        { 37, given.toUtf8() },
        { 59, QByteArray::number(13800000000LL + i * 7919LL % 100000000LL) },
        { 30, "friend" + QByteArray::number(i) + "@example.com" },
        { 34, "f" + QByteArray::number(i) + "@corp.example.cn" },
        { 27, utf8(kCompanies[i % std::size(kCompanies)]) },
        { 53, utf8(kTitles[i % std::size(kTitles)]) },
        { 20, "010-" + QByteArray::number(60000000 + i) },
        { 71, "021-" + QByteArray::number(50000000 + i) },
        { 42, utf8(kCities[i % std::size(kCities)]) },
        { 47, utf8(kStreets[i % std::size(kStreets)]) + QByteArray::number(1 + i % 300) + utf8(u"号") },
        { 44, QByteArray::number(100000 + i % 899999) },
        { 11, utf8(kCities[(i + 3) % std::size(kCities)]) },
        { 17,
            utf8(kStreets[(i + 2) % std::size(kStreets)]) + QByteArray::number(1 + i % 99)
                + utf8(u"号大厦") },
        { 9, utf8(kMemo) },
        { 8,
            "19" + QByteArray::number(60 + i % 40) + "-0" + QByteArray::number(1 + i % 9) + "-1"
                + QByteArray::number(i % 10) },
        { 84, "http://blog.example.cn/u/" + QByteArray::number(i) + "/rss.xml" },
        { 94, QByteArray::number(13900000000LL + i) },
        { 41,
            utf8(u"阳光花园小区") + QByteArray::number(1 + i % 30) + utf8(u"栋")
                + QByteArray::number(1 + i % 6) + utf8(u"单元") + QByteArray::number(101 + i % 1800)
                + utf8(u"室") },
        { 13, utf8(u"高新技术产业园区创新大厦A座") + QByteArray::number(1 + i % 40) + utf8(u"层") },
        { 43, utf8(u"中国") },
        { 12, utf8(u"中国") },
        { 18, "010-" + QByteArray::number(61000000 + i) },
        { 50, "0755-" + QByteArray::number(26000000 + i) },
    };
    QByteArrayList pieces;
    for (const auto& [number, value] : fields) {
        pieces.append((QByteArray::number(number) + '=' + value).toBase64());
    }
    return "<item>Hashtable;" + pieces.join(',') + "</item>";
}

// Bytes allocated and not freed, over all malloc arenas.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// CPU time in ms of the calling thread, or of the whole process.
double cpuMs(clockid_t which)
{
    timespec t {};
    clock_gettime(which, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

QByteArray idOf(const QByteArray& stanza)
{
    return QRegularExpression(QStringLiteral("id=\"([^\"]+)\""))
        .match(QString::fromUtf8(stanza))
        .captured(1)
        .toUtf8();
}

struct KeyResult {
    QString name;
    double medianMs = 0;
    double p99Ms = 0;
    double cpuMedianMs = 0; // the UI thread's own CPU time
};

struct RunResult {
    int rows = 0;
    double fromFirstByteMs = 0;
    double fromLastByteMs = 0;
    double addedMb = 0; // resident memory
    double heapAddedMb = 0; // memory allocated and still held
    double fillCpuMs = 0; // the process's CPU time from the first byte to shown
    std::vector<KeyResult> keys;
};

// The straightforward port: one QTreeWidgetItem per contact, sorted with QCollator.
class CollatedItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return collator().compare(text(0), other.text(0)) < 0;
    }
    static QCollator& collator()
    {
        static QCollator c = [] {
            QCollator made(QLocale(QLocale::Chinese, QLocale::China));
            made.setCaseSensitivity(Qt::CaseInsensitive);
            return made;
        }();
        return c;
    }
};

// The binding on a loopback connection whose other end answers as the service would.
class Connection {
public:
    bool open()
    {
        binding = TQeluInterface::instance();
        if (!binding->isLoaded()) {
            std::fprintf(stderr, "%s\n", qPrintable(binding->loadError()));
            return false;
        }
        binding->OnCompressed = [this] { compressed = true; };
        binding->OnIMStreamBegin = [this] { ++streams; };
        binding->Connect(QStringLiteral("127.0.0.1"), peer.port(), ConnectionSettings());
        if (!peer.waitForClient()
            || !waitUntil([&] { return peer.rawReceived().contains("<stream:stream"); })) {
            return false;
        }
        peer.clearRaw();
        peer.sendPacket("<?xml version=\"1.0\"?><stream:stream from=\"qelu.local\" id=\"s1\">");
        if (!waitUntil([&] { return streams == 1; })) {
            return false;
        }
        binding->requestCompression();
        waitUntil([&] { return peer.rawReceived().contains("</compress>"); });
        peer.clearRaw();
        peer.sendPacket("<compressed xmlns=\"http://jabber.org/protocol/compress\"/>");
        peer.startCompression();
        return waitUntil([&] { return compressed; });
    }
    // Asks for the book and makes the answer ready on the wire (compressed beforehand, as
    // the service does before its first byte goes out).
    void requestBook(const QByteArray& items)
    {
        binding->getContacts(QStringLiteral("bench"));
        QByteArray request;
        peer.waitForPacket(request, 10000);
        const QByteArray answer = "<iq type=\"result\" id=\"" + idOf(request)
            + "\" from=\"qeluaddress.qelu.local\"><query xmlns=\"qelu:contact\"><method>" + items
            + "</method></query></iq>";
        std::string out;
        peer.encoder.encodePacket(std::string_view(answer.constData(), std::size_t(answer.size())), out);
        framed = QByteArray(out.data(), qsizetype(out.size()));
    }
    // Sends the answer; the moment the first byte went out.
    qint64 sendBook(const QElapsedTimer& clock)
    {
        const qint64 start = clock.nsecsElapsed();
        peer.sendRaw(framed);
        return start;
    }

    QByteArray framed;

    ScriptedPeer peer;
    TQeluInterface* binding = nullptr;
    bool compressed = false;
    int streams = 0;
};

template <typename Paint> std::vector<KeyResult> keystrokes(QLineEdit& box, int samples, const Paint& paint)
{
    struct Pattern {
        const char* name;
        QString before;
        QString typed;
    };
    const Pattern patterns[] = {
        { "one letter", QString(), QStringLiteral("z") },
        { "two letters", QStringLiteral("z"), QStringLiteral("zh") },
        { "Chinese character", QString(), QStringLiteral("张") },
        { "clearing", QStringLiteral("zh"), QString() },
    };
    std::vector<KeyResult> results;
    for (const Pattern& pattern : patterns) {
        std::vector<double> times;
        std::vector<double> cpu;
        for (int i = 0; i < samples; ++i) {
            box.setText(pattern.before);
            paint();
            QElapsedTimer timer;
            const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            timer.start();
            box.setText(pattern.typed);
            paint();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
        }
        results.push_back({ QString::fromUtf8(pattern.name), percentile(times, 0.5), percentile(times, 0.99),
            percentile(cpu, 0.5) });
    }
    return results;
}

// The book through the contact tree as the main window has it: controller, model, view.
RunResult runModel(Connection& connection, const QByteArray& items, int samples, const QString& home)
{
    TQeluInterface& binding = *connection.binding;
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    layout->addWidget(search);
    auto* controller = new ContactController(binding, &window);
    ContactTreeView* view = controller->createTreeView(&window);
    controller->setSearchBox(search);
    layout->addWidget(view);
    window.resize(260, 600);
    window.show();
    QApplication::processEvents();
    QDir(home).mkpath(QStringLiteral("bench/headimage"));
    controller->startSession(QStringLiteral("bench"), home + QStringLiteral("/bench"));

    qint64 packetArrived = -1;
    const auto treeSlot = binding.OnContactGetAllDetailed;
    binding.OnContactGetAllDetailed = [&](const EngineTable& table) {
        if (packetArrived < 0) {
            packetArrived = clock.nsecsElapsed();
        }
        treeSlot(table);
    };
    bool completed = false;
    QObject::connect(&controller->book(), &ContactBook::listCompleted, [&] { completed = true; });

    RunResult result;
    connection.requestBook(items);
    const long before = residentKb();
    const std::size_t heapBefore = heapInUse();
    const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const qint64 start = connection.sendBook(clock);
    if (!waitUntil([&] { return completed; }, 600000)) {
        return result;
    }
    view->viewport()->repaint();
    const qint64 shown = clock.nsecsElapsed();
    result.fromFirstByteMs = double(shown - start) / 1e6;
    result.fromLastByteMs = double(shown - packetArrived) / 1e6;
    result.fillCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    // Memory once the answer is handled: the reader thread lets go of the answer's text and
    // table only after the last record went through, which can be just after the tree shows.
    QTest::qWait(500);
    result.addedMb = double(residentKb() - before) / 1024.0;
    result.heapAddedMb = (double(heapInUse()) - double(heapBefore)) / (1024.0 * 1024.0);
    result.rows = controller->model().rowCount(controller->model().groupIndex());
    result.keys = keystrokes(*search, samples, [&] {
        QApplication::processEvents();
        view->viewport()->repaint();
    });
    binding.OnContactGetAllDetailed = treeSlot;
    return result;
}

// The straightforward port through the same engine and binding: a QTreeWidget filled row by
// row, sorted with QCollator, rebuilt the same way on every keystroke.
RunResult runPort(Connection& connection, const QByteArray& items, int samples)
{
    TQeluInterface& binding = *connection.binding;
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    auto* tree = new QTreeWidget(&window);
    tree->setHeaderHidden(true);
    layout->addWidget(search);
    layout->addWidget(tree);
    window.resize(260, 600);
    window.show();
    QApplication::processEvents();
    auto* group = new QTreeWidgetItem(tree, { QStringLiteral("通讯录好友( 0 )") });
    struct PortNode {
        QString text;
        QString initials;
    };
    std::vector<PortNode> nodes;
    ContactEvents decoder(binding);
    bool completed = false;
    qint64 packetArrived = -1;
    auto searchPort = [&] {
        const QString filter = search->text().trimmed();
        const QString upper = filter.toUpper();
        qDeleteAll(group->takeChildren());
        for (const PortNode& node : nodes) {
            if (filter.isEmpty() || node.text.contains(filter, Qt::CaseInsensitive)
                || node.initials.contains(upper)) {
                new CollatedItem(group, { node.text });
            }
        }
        group->sortChildren(0, Qt::AscendingOrder);
        group->setExpanded(!filter.isEmpty());
    };
    binding.OnContactGetAllDetailed = [&](const EngineTable& table) {
        if (packetArrived < 0) {
            packetArrived = clock.nsecsElapsed();
        }
        if (table.isNull()) {
            searchPort();
            group->setExpanded(true);
            completed = true;
            return;
        }
        const RContactItem record = decoder.recordFrom(table);
        const QString text = record.text(RContactItem::LastName) + record.text(RContactItem::FirstName);
        nodes.push_back({ text, RContactNode::initialsOf(text) });
        new CollatedItem(group, { text });
        group->setText(0, QStringLiteral("通讯录好友( %1 )").arg(nodes.size()));
    };
    QObject::connect(search, &QLineEdit::textChanged, searchPort);

    RunResult result;
    connection.requestBook(items);
    const long before = residentKb();
    const std::size_t heapBefore = heapInUse();
    const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const qint64 start = connection.sendBook(clock);
    if (!waitUntil([&] { return completed; }, 600000)) {
        return result;
    }
    tree->viewport()->repaint();
    const qint64 shown = clock.nsecsElapsed();
    result.fromFirstByteMs = double(shown - start) / 1e6;
    result.fromLastByteMs = double(shown - packetArrived) / 1e6;
    result.fillCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    // Memory once the answer is handled: the reader thread lets go of the answer's text and
    // table only after the last record went through, which can be just after the tree shows.
    QTest::qWait(500);
    result.addedMb = double(residentKb() - before) / 1024.0;
    result.heapAddedMb = (double(heapInUse()) - double(heapBefore)) / (1024.0 * 1024.0);
    result.rows = group->childCount();
    result.keys = keystrokes(*search, samples, [&] {
        QApplication::processEvents();
        tree->viewport()->repaint();
    });
    binding.OnContactGetAllDetailed = nullptr;
    return result;
}

// One side in this process: its figures as "key value" lines for the parent.
int runOne(const QString& side, int count, int samples)
{
    QTemporaryDir home;
    qputenv("QELU_HOME", QFile::encodeName(home.path()));
    // As the program runs: without its log.
    TLog::setLogLevel(TLog::kOff);
    QRandomGenerator random(20261213);
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        items += contactItem(i, random);
    }
    Connection connection;
    if (!connection.open()) {
        std::fprintf(stderr, "the loopback connection did not open\n");
        return 1;
    }
    const RunResult result = side == QLatin1String("model")
        ? runModel(connection, items, samples, home.path())
        : runPort(connection, items, samples);
    std::printf("answer %lld\nrows %d\nfirst %.3f\nlast %.3f\nmemory %.3f\nheap %.3f\ncpu %.3f\n",
        static_cast<long long>(items.size()), result.rows, result.fromFirstByteMs, result.fromLastByteMs,
        result.addedMb, result.heapAddedMb, result.fillCpuMs);
    for (const KeyResult& key : result.keys) {
        std::printf("key %s|%.3f|%.3f|%.3f\n", key.name.toUtf8().constData(), key.medianMs, key.p99Ms,
            key.cpuMedianMs);
    }
    std::fflush(stdout);
    connection.binding->Disconnect();
    connection.binding->waitForReaders(5000);
    TQeluInterface::destroyInstance();
    return result.rows == count ? 0 : 1;
}

// Runs one side as a fresh copy of this program, so neither inherits the other's memory.
bool runSide(
    const QString& program, const QString& side, int count, int samples, RunResult& result, qint64& answer)
{
    QProcess child;
    child.start(
        program, { QStringLiteral("--side"), side, QString::number(count), QString::number(samples) });
    if (!child.waitForFinished(1800000) || child.exitCode() != 0) {
        std::fprintf(
            stderr, "%s side failed:\n%s\n", qPrintable(side), child.readAllStandardError().constData());
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (key == "answer") {
            answer = value.toLongLong();
        } else if (key == "rows") {
            result.rows = value.toInt();
        } else if (key == "first") {
            result.fromFirstByteMs = value.toDouble();
        } else if (key == "last") {
            result.fromLastByteMs = value.toDouble();
        } else if (key == "memory") {
            result.addedMb = value.toDouble();
        } else if (key == "heap") {
            result.heapAddedMb = value.toDouble();
        } else if (key == "cpu") {
            result.fillCpuMs = value.toDouble();
        } else if (key == "key") {
            const QList<QByteArray> parts = value.split('|');
            if (parts.size() == 4) {
                result.keys.push_back({ QString::fromUtf8(parts[0]), parts[1].toDouble(), parts[2].toDouble(),
                    parts[3].toDouble() });
            }
        }
    }
    return result.keys.size() == 4;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 4 && args[0] == QLatin1String("--side")) {
        return runOne(args[1], std::max(1, args[2].toInt()), std::max(1, args[3].toInt()));
    }
    const int count = args.size() > 0 ? std::max(1, args[0].toInt()) : 10000;
    const int samples = args.size() > 1 ? std::max(1, args[1].toInt()) : 40;

    RunResult model;
    RunResult port;
    qint64 answer = 0;
    if (!runSide(app.applicationFilePath(), QStringLiteral("model"), count, samples, model, answer)
        || !runSide(app.applicationFilePath(), QStringLiteral("port"), count, samples, port, answer)) {
        return 1;
    }
    std::printf("contacts %d (rows shown %d and %d), answer %.2f MB\n", count, model.rows, port.rows,
        double(answer) / 1e6);
    std::printf("                          tree model   QTreeWidget\n");
    std::printf("first byte -> shown ms    %10.1f   %11.1f\n", model.fromFirstByteMs, port.fromFirstByteMs);
    std::printf("last byte -> shown ms     %10.1f   %11.1f\n", model.fromLastByteMs, port.fromLastByteMs);
    std::printf("heap added MB             %10.1f   %11.1f   (allocated and held)\n", model.heapAddedMb,
        port.heapAddedMb);
    std::printf("resident added MB         %10.1f   %11.1f\n", model.addedMb, port.addedMb);
    std::printf("CPU first byte -> shown   %10.1f   %11.1f   (process CPU time, ms)\n", model.fillCpuMs,
        port.fillCpuMs);
    double worstMedian = 0;
    double worstP99 = 0;
    double worstRatio = 0;
    for (std::size_t i = 0; i < model.keys.size(); ++i) {
        std::printf(
            "keystroke %-18s median %7.2f / %7.2f   p99 %7.2f / %7.2f   CPU median %6.2f / %6.2f ms\n",
            model.keys[i].name.toUtf8().constData(), model.keys[i].medianMs, port.keys[i].medianMs,
            model.keys[i].p99Ms, port.keys[i].p99Ms, model.keys[i].cpuMedianMs, port.keys[i].cpuMedianMs);
        worstMedian = std::max(worstMedian, model.keys[i].medianMs);
        worstP99 = std::max(worstP99, model.keys[i].p99Ms);
        worstRatio = std::max(worstRatio, model.keys[i].medianMs / port.keys[i].medianMs);
    }
    const double fillRatio = model.fromFirstByteMs / port.fromFirstByteMs;
    const double memoryRatio = model.heapAddedMb * 1024.0 * 1024.0 / double(answer);
    std::printf("goals\n");
    std::printf("  last byte -> shown <= 100 ms                 %8.1f ms  %s\n", model.fromLastByteMs,
        verdict(model.fromLastByteMs <= 100));
    std::printf("  keystroke median <= 16 ms (worst kind)       %8.2f ms  %s\n", worstMedian,
        verdict(worstMedian <= 16));
    std::printf(
        "  keystroke p99 <= 33 ms (worst kind)          %8.2f ms  %s\n", worstP99, verdict(worstP99 <= 33));
    std::printf("  filling / port's <= 0.25                     %8.3f     %s\n", fillRatio,
        verdict(fillRatio <= 0.25));
    std::printf("  keystroke median / port's <= 0.25 (worst)    %8.3f     %s\n", worstRatio,
        verdict(worstRatio <= 0.25));
    std::printf("  heap added / answer <= 3                     %8.2f     %s\n", memoryRatio,
        verdict(memoryRatio <= 3));
    return 0;
}
