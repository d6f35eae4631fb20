// Qelu [user [password [title [address]]]]
//
// One copy runs per user: a second start hands its feed (if any) to the running copy, which
// comes to the front, and ends. Environment, besides QELU_HOME (see AppPaths.h):
//   QELU_SCREENSHOTS=<folder>   save the pictures of the offscreen session (./run) and end
//   QELU_STARTUP_PROBE=1        print when the login panel is painted and the main panel is
//                               shown (with the resident memory), then end (bench/startup)

#include "common/AppPaths.h"
#include "main/CommandLine.h"
#include "main/HandOffClient.h"
#include "main/HandOffServer.h"
#include "common/KeychainSecretStore.h"
#include "main/QeluStyle.h"
#include "main/ScreenshotTour.h"
#include "common/SecretStore.h"
#include "main/ServiceSettingsFile.h"
#include "main/TQeLuForm.h"
#include "common/WidgetPrompter.h"
#include "net/ConnectionSettings.h"
#include "net/TQeluInterface.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qelu"));
    QApplication::setWindowIcon(QeluStyle::appIcon());
    // The main window hides in the tray; the program ends by its exit command only.
    QApplication::setQuitOnLastWindowClosed(false);

    CommandLine arguments = CommandLine::parse(QApplication::arguments().mid(1));
    if (arguments.passwordOnInput) {
        QFile input;
        if (input.open(stdin, QIODevice::ReadOnly)) {
            arguments.readPassword(input);
        }
    }

    HandOffServer handOff;
    QString handOffError;
    switch (handOff.listen(&handOffError)) {
    case HandOffServer::Start::AlreadyRunning: {
        bool reached = false;
        HandOffClient::handOver(arguments.feedTitle, arguments.feedAddress, &reached);
        if (reached) {
            return 0;
        }
        std::fprintf(stderr, "Qelu: another copy holds the lock but does not answer\n");
        return 1;
    }
    case HandOffServer::Start::Failed:
        std::fprintf(stderr, "Qelu: no hand-off for the add-in: %s\n", qPrintable(handOffError));
        break;
    case HandOffServer::Start::Listening:
        break;
    }

    WidgetPrompter prompter;
    Prompter::setInstance(&prompter);

    // Remembered passwords go to the keyring when one answers, else into their files' own
    // fields with the files readable by their owner only.
    // Entries are kept apart per data root, so a second copy never touches this one's.
    KeychainSecretStore keychain(
        KeychainSecretStore::serviceForDataRoot(AppPaths::dataRoot(), AppPaths::usualDataRoot()));
    if (qEnvironmentVariableIsEmpty("QELU_NO_KEYRING") && keychain.isReachable()) {
        SecretStore::setInstance(&keychain);
    }

    // Where the service is, before the binding seeds its server list from it.
    const QStringList serviceProblems = ServiceSettingsFile().readInto(ConnectionSettings::current());

    TQeluInterface* binding = TQeluInterface::instance();
    if (!binding->isLoaded()) {
        QMessageBox::critical(nullptr, QStringLiteral("QeLu"), binding->loadError());
        return 1;
    }

    int status = 0;
    {
        TQeLuForm form(*binding, arguments);
        prompter.setParent(&form);
        form.setHandOffServer(&handOff);
        form.addStartupProblems(serviceProblems);

        const QString screenshots = qEnvironmentVariable("QELU_SCREENSHOTS");
        if (!screenshots.isEmpty()) {
            auto* tour = new ScreenshotTour(form, screenshots);
            QObject::connect(tour, &ScreenshotTour::finished, &form, [&status, tour](bool complete) {
                for (const QString& path : tour->saved()) {
                    std::printf("%s\n", qPrintable(path));
                }
                std::fflush(stdout);
                status = complete ? 0 : 1;
                QApplication::quit();
            });
        }
        if (qEnvironmentVariable("QELU_STARTUP_PROBE") == QLatin1String("1")) {
            QObject::connect(&form, &TQeLuForm::loginPanelPainted, [] { say("login-panel-painted\n"); });
            QObject::connect(&form, &TQeLuForm::mainPanelShown, &form, [] {
                // Once the main panel has been laid out and painted.
                QTimer::singleShot(0, [] {
                    std::printf("main-panel-shown rss_kb=%ld\n", residentKilobytes());
                    std::fflush(stdout);
                    QApplication::quit();
                });
            });
        }

        form.show();
        const int loop = QApplication::exec();
        if (status == 0) {
            status = loop;
        }
        binding->Disconnect();
        binding->waitForReaders(3000);
    }
    Prompter::setInstance(nullptr);
    SecretStore::setInstance(nullptr);
    TQeluInterface::destroyInstance();
    return status;
}
