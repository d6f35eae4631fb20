/* libFeedAddIn.so: the add-feed object for programs that want a feed added to Qelu.
 *
 * ShowAddRssForm shows the add-feed window for a page's feed: the address is checked in
 * the background (is it RSS, RDF or Atom, and its title), then title and address are
 * handed to the running Qelu, which opens its add-channel window with them. When Qelu is
 * signed out or not running the window asks for user name and password and signs it in
 * (starting it when needed).
 *
 * Both texts are UTF-8 and are copied; NULL counts as empty. In a program with a Qt
 * application object the call returns at once and the window lives on that program's
 * event loop (call it on the GUI thread). In any other program the call runs the window to
 * its end: it returns when the window has closed. Returns 0; what happens later is shown
 * in the window, not reported to the caller.
 */
#ifndef QELU_FEED_ADDIN_H
#define QELU_FEED_ADDIN_H

#ifdef __cplusplus
extern "C" {
#endif

int ShowAddRssForm(const char* rssName, const char* rssUrl);

#ifdef __cplusplus
}
#endif

#endif
