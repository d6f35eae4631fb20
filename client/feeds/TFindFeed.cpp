/*
 * Builds the download options for a history page check and runs the check. The check makes one
 * fetch of the page and, when the page is a web page announcing a feed, one more fetch of that
 * feed.
 */
#include "feeds/TFindFeed.h"

#include "feeds/FeedDiscovery.h"

namespace feeds {

HttpFetch::Options TFindFeed::fetchOptions(const ConnectionSettings& proxy, const PagePolicy& policy)
{
    HttpFetch::Options options;
    options.proxy = proxy;
    options.readTimeoutMs = ReadTimeoutMs;
    options.maxBodyBytes = MaxPageBytes;
    // The policy is copied into the lambda, so the options keep working after the caller's policy
    // is gone.
    options.addressAllowed = [policy](const QHostAddress& address) { return policy.mayConnect(address); };
    return options;
}

TFindFeed::Outcome TFindFeed::check(
    const QString& pageUrl, const HttpFetch::Options& options, const PagePolicy& policy, std::stop_token stop)
{
    Outcome outcome;
    const QUrl page(pageUrl);
    if (!policy.mayFetch(page)) {
        // A refused page gives an empty outcome with stopped false, so the caller counts it as
        // checked.
        return outcome;
    }
    HttpFetch::Result fetched = HttpFetch::get(pageUrl, options, stop);
    // A stop seen after the download, even a completed one, marks the outcome stopped, so the page
    // is put back.
    if (stop.stop_requested()) {
        outcome.stopped = true;
        return outcome;
    }
    if (!fetched.ok) {
        return outcome;
    }
    if (const std::optional<QString> title = FeedDiscovery::feedTitle(fetched.body)) {
        // A page that is itself a titled feed is the result, under the page's own address.
        outcome.feed = TRss { pageUrl, *title };
        return outcome;
    }
    if (!FeedDiscovery::isWebPage(fetched.body)) {
        return outcome;
    }
    const QString feedUrl = FeedDiscovery::announcedFeed(fetched.body, page);
    if (feedUrl.isEmpty() || !policy.mayFetch(QUrl(feedUrl))) {
        return outcome;
    }
    const HttpFetch::Result feed = HttpFetch::get(feedUrl, options, stop);
    if (stop.stop_requested()) {
        outcome.stopped = true;
        return outcome;
    }
    if (feed.ok) {
        if (const std::optional<QString> title = FeedDiscovery::feedTitle(feed.body)) {
            outcome.feed = TRss { feedUrl, *title };
        }
    }
    return outcome;
}

} // namespace feeds
