#pragma once
// Opens web addresses in the user's browser. Only http and https addresses are handed on:
// addresses come from feeds and pages, and a file:, javascript: or custom scheme must not
// start anything on this machine. Tests install a handler and see what would have opened.

#include <QUrl>

#include <functional>

namespace WebLinks {

// True when the address was handed to the browser (or to the installed handler).
bool openInBrowser(const QUrl& url);

using Handler = std::function<void(const QUrl&)>;
// Replaces QDesktopServices::openUrl; an empty handler restores it.
void setHandler(Handler handler);

} // namespace WebLinks
