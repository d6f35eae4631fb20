/*
 * Opens only addresses that BookMarkController::isOpenable accepts. Each address is trimmed, then
 * passed to the installed hook if one is set, otherwise to the desktop's URL handler.
 */
#include "favorites/UrlOpener.h"

#include "favorites/BookMarkController.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

UrlOpener::Hook& hook()
{
    // A function-local static, created on first use and shared by open and setHook.
    static UrlOpener::Hook installed;
    return installed;
}

} // namespace

namespace UrlOpener {

bool open(const QString& url)
{
    if (!BookMarkController::isOpenable(url)) {
        return false;
    }
    if (hook()) {
        hook()(url.trimmed());
        return true;
    }
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

void setHook(Hook installed)
{
    hook() = std::move(installed);
}

} // namespace UrlOpener
