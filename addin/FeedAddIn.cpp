#include "FeedAddIn.h"

#include "TForm1.h"

#include <QApplication>
#include <QPointer>

namespace {

// One window per loaded library, made on the first call.
QPointer<addin::TForm1>& form()
{
    static QPointer<addin::TForm1> instance;
    return instance;
}

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int ShowAddRssForm(const char* rssName, const char* rssUrl)
{
    if (QApplication::instance()) {
        if (!form()) {
            form() = new addin::TForm1;
            form()->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        form()->ShowAddRssForm(text(rssName), text(rssUrl));
        return 0;
    }
    // No event loop to live on: this call runs one until the window has gone.
    static int argc = 1;
    static char name[] = "FeedAddIn";
    static char* argv[] = { name, nullptr };
    QApplication app(argc, argv);
    {
        addin::TForm1 window;
        QObject::connect(&window.session(), &addin::AddFeedSession::viewChanged, &app, [&window] {
            if (!window.session().view().shown) {
                QApplication::quit();
            }
        });
        window.ShowAddRssForm(text(rssName), text(rssUrl));
        QApplication::exec();
    }
    return 0;
}
