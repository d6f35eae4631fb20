// The feed reader's windows with a large subscription list: the channel tree of 1,000
// channels in 100 groups, built from the service's answers and shown in the channel window.
//
//   build/bin/feed_windows [runs]
//
// A real qelu-service with the demo account; the client (main window, engine, real socket)
// signs in offscreen and stores 100 groups of 10 channels through its own requests. Each run
// then empties the tree, asks the service for the list again and times, from the request,
// until the last group's answer is in the tree and until the channel window has painted it.
// Median of the runs (10 unless given), and the resident memory the tree and window added.
// The channels' addresses lead nowhere and the scheduler is kept out of the runs, so only
// the list and the window are measured. On a busy machine, run it ahead of the rest
// (`chrt -f 10 build/bin/feed_windows`) to see the figure of a quiet one.

#include "BenchFigures.h"
#include "DemoService.h"

#include "common/FileFieldSecretStore.h"
#include "common/ScriptedPrompter.h"
#include "common/SecretStore.h"
#include "feeds/FeedController.h"
#include "feeds/TformRSS.h"
#include "main/CommandLine.h"
#include "main/TQeLuForm.h"
#include "net/ConnectionSettings.h"
#include "net/TQeluInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::residentKb;

constexpr int kGroups = 100;
constexpr int kChannelsPerGroup = 10;
constexpr int kChannels = kGroups * kChannelsPerGroup;

int fail(const char* what)
{
    std::fprintf(stderr, "feed_windows: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir home;
    qputenv("QELU_HOME", QFile::encodeName(home.path()));
    FileFieldSecretStore secrets;
    SecretStore::setInstance(&secrets);
    ScriptedPrompter prompter;
    qelutest::DemoService service(
        QStringLiteral(QELU_SERVICE_PATH), home.filePath(QStringLiteral("service")));
    if (!service.ready()) {
        std::fprintf(stderr, "%s\n", service.output().constData());
        return fail("qelu-service did not start");
    }
    ConnectionSettings::current().serverHost = QStringLiteral("127.0.0.1");
    ConnectionSettings::current().serverPort = service.port();

    TQeluInterface* binding = TQeluInterface::instance();
    if (!binding->isLoaded()) {
        return fail("the engine did not load");
    }
    auto form = std::make_unique<TQeLuForm>(*binding, CommandLine::parse({}));
    form->show();
    QApplication::processEvents();
    form->findChild<QComboBox*>(QStringLiteral("cmbboxLogIn"))->setEditText(QStringLiteral("demo"));
    form->findChild<QLineEdit*>(QStringLiteral("editLogInPwd"))->setText(service.password());
    form->btnLogInClick();
    feeds::FeedController& feeds = *form->feedController();
    feeds::ChannelTreeModel& tree = feeds.model();
    if (!qelutest::waitFor([&] { return form->isSignedIn() && !tree.channels().isEmpty(); }, 30000)) {
        return fail("no sign-in");
    }
    // Only the list and the window are measured: no fetches.
    QObject::disconnect(&feeds.sync(), &feeds::ChannelTreeSync::scheduleWanted, nullptr, nullptr);
    QObject::disconnect(&feeds.sync(), &feeds::ChannelTreeSync::fetchNowWanted, nullptr, nullptr);

    // The list: 100 groups, then 10 channels in each, through the client's own requests.
    feeds.beginImport();
    for (int g = 0; g < kGroups; ++g) {
        feeds.requests().addGroup(QStringLiteral("分组 %1").arg(g + 1, 3, 10, QLatin1Char('0')));
    }
    if (!qelutest::waitFor([&] { return tree.groups().size() >= kGroups; }, 60000)) {
        return fail("the groups were not added");
    }
    QList<feeds::FeedRequests::NewChannel> channels;
    const QList<feeds::TRSSItem> groups = tree.groups();
    for (int g = 0; g < kGroups; ++g) {
        for (int c = 0; c < kChannelsPerGroup; ++c) {
            channels.append({ groups[groups.size() - kGroups + g].GroupId,
                QStringLiteral("频道 %1-%2 新闻与评论").arg(g + 1).arg(c + 1),
                QStringLiteral("http://127.0.0.1:9/feeds/%1/%2.xml").arg(g).arg(c) });
        }
    }
    for (qsizetype first = 0; first < channels.size(); first += 100) {
        feeds.requests().addChannels(channels.mid(first, 100));
    }
    const int expected = kChannels + 6; // with the demo account's own six
    if (!qelutest::waitFor([&] { return tree.channels().size() >= expected; }, 60000)) {
        return fail("the channels were not added");
    }
    feeds.endImport();

    feeds.showChannelWindow();
    feeds::TformRSS* window = feeds.channelWindow();
    QTreeView* view = window->tree();
    qelutest::waitFor([&] { return window->isVisible(); }, 5000);
    QElapsedTimer slide;
    slide.start();
    qelutest::waitFor([&] { return slide.elapsed() > 400; }, 2000); // the slide

    std::vector<double> loaded;
    std::vector<double> shown;
    std::vector<double> firstAnswer;
    long treeKb = 0;
    for (int run = 0; run < runs; ++run) {
        tree.clear();
        QApplication::processEvents();
        const long before = residentKb();
        QElapsedTimer timer;
        timer.start();
        // Waits in the event loop (not by polling) for the last group's answer, so the
        // measuring takes no processor time from the client or the service.
        QEventLoop loop;
        const QMetaObject::Connection last = QObject::connect(
            &feeds.sync(), &feeds::ChannelTreeSync::scheduleWanted, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        qint64 firstNs = -1;
        const QMetaObject::Connection first
            = QObject::connect(&feeds.sync(), &feeds::ChannelTreeSync::loaded, &loop, [&] {
                  if (firstNs < 0) {
                      firstNs = timer.nsecsElapsed();
                  }
              });
        binding->feedGroups();
        loop.exec();
        QObject::disconnect(first);
        firstAnswer.push_back(firstNs / 1e6);
        QObject::disconnect(last);
        if (tree.channels().size() < expected) {
            return fail("the list did not come back");
        }
        loaded.push_back(timer.nsecsElapsed() / 1e6);
        view->viewport()->repaint();
        window->repaint();
        shown.push_back(timer.nsecsElapsed() / 1e6);
        treeKb = std::max(treeKb, residentKb() - before);
    }
    std::printf(
        "channel tree, %d channels in %d groups (+6 demo), median of %d runs:\n", kChannels, kGroups, runs);
    std::printf("  request to first answer in the tree: %.1f ms\n", median(firstAnswer));
    std::printf("  request to last answer in the tree: %.1f ms\n", median(loaded));
    std::printf("  request to tree shown:              %.1f ms\n", median(shown));
    std::printf("  resident memory added by a load:    %ld KB (process %ld KB)\n", treeKb, residentKb());

    form.reset();
    binding->Disconnect();
    binding->waitForReaders(5000);
    TQeluInterface::destroyInstance();
    SecretStore::setInstance(nullptr);
    return 0;
}
