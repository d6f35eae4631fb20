#pragma once
// Hands a web address to the user's browser. Only http and https addresses leave the
// program; tests put a hook in place to see what would have been opened.

#include <QString>

#include <functional>

namespace UrlOpener {

using Hook = std::function<void(const QString& url)>;

// Opens url when it is an http or https address; false (nothing opened) otherwise.
bool open(const QString& url);
// Replaces the browser for the tests; an empty hook brings the browser back.
void setHook(Hook hook);

} // namespace UrlOpener
