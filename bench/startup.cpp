// Start-up of the Qelu program, offscreen, against a local qelu-service with the demo
// account: time from process start to the login panel's first paint and to the signed-in
// main panel, median of 10 starts, and the resident memory after the sign-in.
//
//   build/bin/startup [runs]
//
// Each start is a fresh process with its own QELU_HOME; the program reports the two moments
// on its standard output (QELU_STARTUP_PROBE=1) and ends after the second. Times are taken
// here, from just before the start to the arrival of each line.

#include "BenchFigures.h"
#include "DemoService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::median;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir serviceHome;
    qelutest::DemoService service(
        QStringLiteral(QELU_SERVICE_PATH), serviceHome.filePath(QStringLiteral("service")));
    if (!service.ready()) {
        std::fprintf(stderr, "qelu-service did not start:\n%s\n", service.output().constData());
        return 1;
    }

    std::vector<double> painted;
    std::vector<double> signedIn;
    std::vector<double> rss;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QProcess qelu;
        if (!qelutest::prepareQeluProbe(qelu, home.path(), service.port())) {
            return 1;
        }
        qelu.setProcessChannelMode(QProcess::SeparateChannels);

        double paintMs = -1;
        double mainMs = -1;
        long rssKb = -1;
        QByteArray pending;
        QElapsedTimer clock;
        QObject::connect(&qelu, &QProcess::readyReadStandardOutput, [&] {
            pending += qelu.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                if (line == "login-panel-painted") {
                    paintMs = ms;
                } else if (line.startsWith("main-panel-shown")) {
                    mainMs = ms;
                    rssKb = line.mid(line.indexOf('=') + 1).toLong();
                }
            }
        });
        clock.start();
        qelu.start(QStringLiteral(QELU_PROGRAM_PATH),
            { QStringLiteral("--password-stdin"), QStringLiteral("demo") });
        if (!qelu.waitForStarted(10000)) {
            std::fprintf(stderr, "Qelu did not start\n");
            return 1;
        }
        qelu.write(service.password().toUtf8() + '\n');
        qelu.closeWriteChannel();
        qelutest::waitFor([&] { return qelu.state() == QProcess::NotRunning; }, 60000);
        if (paintMs < 0 || mainMs < 0) {
            std::fprintf(stderr, "run %d: no report (exit %d)\n%s\n", run, qelu.exitCode(),
                qelu.readAllStandardError().constData());
            return 1;
        }
        painted.push_back(paintMs);
        signedIn.push_back(mainMs);
        rss.push_back(double(rssKb) / 1024.0);
        std::printf("run %2d: login panel painted %7.1f ms, main panel %7.1f ms, RSS %6.1f MiB\n", run + 1,
            paintMs, mainMs, double(rssKb) / 1024.0);
    }
    std::printf("median of %d: login panel painted %.1f ms, signed-in main panel %.1f ms, RSS after sign-in "
                "%.1f MiB\n",
        runs, median(painted), median(signedIn), median(rss));
    return 0;
}
