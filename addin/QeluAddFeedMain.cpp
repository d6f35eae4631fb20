// qelu-addfeed TITLE URL
//   Adds a page's feed to Qelu from a shell or a desktop action: the add-feed window checks
//   the address and hands it to the running Qelu (or signs Qelu in first).
// qelu-addfeed --native-messaging
//   The browser extension's native messaging host (NativeMessagingHost.h). Browsers start
//   the host named in its manifest with arguments of their own (Firefox: the manifest's
//   path and the extension's id; Chromium: the extension's origin), which select this mode
//   as well.

#include "AddInSettings.h"
#include "FeedAddIn.h"
#include "NativeMessageStream.h"
#include "NativeMessagingHost.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

bool startedByBrowser(int argc, char** argv)
{
    if (argc < 2) {
        return false;
    }
    if (std::strcmp(argv[1], "--native-messaging") == 0
        || std::strncmp(argv[1], "chrome-extension://", 19) == 0) {
        return true;
    }
    const size_t length = std::strlen(argv[1]);
    return argc == 3 && length > 5 && std::strcmp(argv[1] + length - 5, ".json") == 0;
}

int usage()
{
    std::fputs("usage: qelu-addfeed TITLE URL\n"
               "       qelu-addfeed --native-messaging\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (startedByBrowser(argc, argv)) {
        // A browser that goes away closes our output; that ends the host quietly.
        std::signal(SIGPIPE, SIG_IGN);
        QCoreApplication app(argc, argv);
        addin::NativeMessageStream stream = addin::NativeMessageStream::standardStreams();
        return addin::NativeMessagingHost(addin::AddInSettings::proxy()).run(stream);
    }
    if (argc != 3) {
        return usage();
    }
    return ShowAddRssForm(argv[1], argv[2]);
}
