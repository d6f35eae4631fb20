#include "common/WebLinks.h"

#include <QDesktopServices>

namespace WebLinks {

namespace {

Handler& installed()
{
    static Handler handler;
    return handler;
}

} // namespace

bool openInBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" passes; an address without a host, such as
    // "http:foo", is refused.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        return false;
    }
    // An installed handler always counts as opened.
    if (installed()) {
        installed()(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

} // namespace WebLinks
