// The favorites window with a large tree: 10,000 favorites in 500 groups (Chinese and
// ASCII names), read from the service's favorites text and shown (the window offscreen,
// painted), and one keystroke in the search box over that tree (search and repaint).
// Prints the median of each over repeated runs against the goals (shown within 100 ms,
// a keystroke within one frame, 16 ms), as wall time and as the CPU time of the UI thread
// (on a machine shared with other work the wall time also counts the waits for a core).
//
//   QT_QPA_PLATFORM=offscreen build/bin/favorites [runs]
#include "favorites/TTBookMarkForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kGroups = 500;
constexpr int kPerGroup = 20;

QByteArray serviceText()
{
    const QString words
        = QStringLiteral("新浪网易腾讯搜狐百度知乎豆瓣微博人民日报中国青年科技体育财经汽车房产旅游教育健康");
    QByteArray text;
    for (int g = 0; g < kGroups; ++g) {
        text += "<group name=\"" + QStringLiteral("分组%1").arg(g).toUtf8() + "\">";
        for (int i = 0; i < kPerGroup; ++i) {
            const int n = g * kPerGroup + i;
            const QString name = words.mid(n % words.size(), 2) + words.mid((n / 7) % words.size(), 2)
                + QStringLiteral(" site%1").arg(n);
            text += "<item url=\"https://www.example.com/" + QByteArray::number(n) + "?a=1&amp;b=2\" name=\""
                + name.toUtf8() + "\"/>";
        }
        text += "</group>";
    }
    return text;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of each run.
struct Runs {
    std::vector<double> wall;
    std::vector<double> cpu;
    void time(const std::function<void()>& run)
    {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        run();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const QByteArray text = serviceText();

    TTBookMarkForm form(BookMarkController::Requests {});
    form.resize(260, 600);
    form.show();
    QApplication::processEvents();
    auto* search = form.findChild<QLineEdit*>(QStringLiteral("EditSearch"));
    auto* view = form.findChild<QTreeView*>(QStringLiteral("BookMarkTreeView"));

    Runs shown;
    for (int run = 0; run < runs; ++run) {
        shown.time([&] {
            form.controller().contentArrived(text);
            form.repaint();
        });
        QApplication::processEvents();
    }
    if (form.controller().total() != kGroups * kPerGroup || view->model()->rowCount(view->rootIndex()) != 1) {
        std::fprintf(stderr, "the tree was not shown\n");
        return 1;
    }

    // Keystrokes: "x" then "w" searches for "xw" (initials of 新闻, 新浪 ...), backspace
    // goes back to "x"; each one is searched and painted.
    search->setFocus();
    search->clear();
    QTest::keyClicks(search, QStringLiteral("x"));
    Runs keys;
    for (int run = 0; run < runs * 4; ++run) {
        keys.time([&] {
            QTest::keyClick(search, run % 2 == 0 ? Qt::Key_W : Qt::Key_Backspace);
            form.repaint();
        });
    }
    const int found = form.controller().model()->root()->children.size();

    std::printf("favorites: %d in %d groups, %lld bytes of text\n", kGroups * kPerGroup, kGroups,
        static_cast<long long>(text.size()));
    std::printf("read and shown:   median %.1f ms wall, %.1f ms CPU over %d runs (goal 100 ms) %s\n",
        median(shown.wall), median(shown.cpu), runs, median(shown.wall) <= 100 ? "met" : "NOT MET");
    std::printf("search keystroke: median %.1f ms wall, %.1f ms CPU over %d keys, %d found for \"x\" (goal "
                "16 ms) %s\n",
        median(keys.wall), median(keys.cpu), static_cast<int>(keys.wall.size()), found,
        median(keys.wall) <= 16 ? "met" : "NOT MET");
    return 0;
}
