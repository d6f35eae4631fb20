// The item list and the content view, offscreen: time from asking for a channel's list to
// the list painted (300 items read from their item file), and from asking for a 20 KB
// article to the article painted; median of the runs, and the memory the two windows hold.
//
//   build/bin/feed_article_list [runs]
//
// Goal: each within one frame (16 ms), median. On a busy machine, run it ahead of the rest
// (`chrt -f 10 build/bin/feed_article_list`) to see the figure of a quiet one.

#include "BenchFigures.h"
#include "common/IMConvert.h"
#include "feeds/ItemFile.h"
#include "feeds/TformItemContent.h"
#include "feeds/TformItemList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::median;
using bench::residentKb;

// About 20 KB of ordinary article HTML: paragraphs, a list, a table, links and images.
QString article()
{
    QString html;
    int paragraph = 0;
    while (html.toUtf8().size() < 20 * 1024) {
        html += QStringLiteral("<p>第%1段：国务院常务会议指出，要坚持稳中求进工作总基调，"
                               "The <b>committee</b> said on <a href=\"https://news.example/%1\">Monday</a> "
                               "that growth would continue. 会议强调，推动高质量发展。</p>")
                    .arg(++paragraph);
        if (paragraph % 5 == 0) {
            html += QStringLiteral("<ul><li>一</li><li>two</li><li>三</li></ul>"
                                   "<table><tr><td>指标</td><td>%1%</td></tr></table>"
                                   "<img src=\"https://img.example/%1.png\" width=\"300\" height=\"200\">")
                        .arg(paragraph);
        }
    }
    return html;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1.txt"));
    feeds::RecItems records;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < feeds::ItemFile::kMaxItems; ++i) {
        records.append(
            { IMConvert::toGbk(QStringLiteral("第%1条新闻：经济工作会议在北京召开 Item %1").arg(i)),
                "https://news.example/" + QByteArray::number(i),
                now.addSecs(-600 * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1(),
                IMConvert::toGbk(QStringLiteral("<p>摘要 %1</p>").arg(i).repeated(20)), i % 3 == 0 });
    }
    if (feeds::ItemFile::write(path, records) != feeds::ItemFile::Status::Ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const long before = residentKb();

    feeds::TformItemList list;
    list.resize(300, 520);
    list.show();
    feeds::TformItemContent* content = list.content();
    content->resize(420, 520);
    content->show();
    QApplication::processEvents();

    std::vector<double> listMs;
    std::vector<double> articleMs;
    feeds::TItem item;
    item.title = QStringLiteral("经济工作会议在北京召开");
    item.link = QStringLiteral("https://news.example/article");
    item.date = now.addSecs(-1800).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    item.description = article();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        list.model()->load(path);
        list.view()->repaint();
        listMs.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        content->showItem(item);
        content->repaint();
        articleMs.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    const long after = residentKb();
    std::printf("item list, 300 items from the item file: median %.2f ms (min %.2f, max %.2f) over %d runs\n",
        median(listMs), *std::min_element(listMs.begin(), listMs.end()),
        *std::max_element(listMs.begin(), listMs.end()), runs);
    std::printf("article, %lld bytes of HTML: median %.2f ms (min %.2f, max %.2f)\n",
        static_cast<long long>(item.description.toUtf8().size()), median(articleMs),
        *std::min_element(articleMs.begin(), articleMs.end()),
        *std::max_element(articleMs.begin(), articleMs.end()));
    std::printf("resident memory: %ld KB before the windows, %ld KB after (+%ld KB)\n", before, after,
        after - before);
    std::printf("goal: 16 ms each (one frame): list %s, article %s\n",
        median(listMs) <= 16 ? "met" : "NOT met", median(articleMs) <= 16 ? "met" : "NOT met");
    return 0;
}
