/*
 * Checks one address: anything but a valid http or https address with a host is refused before any
 * download, then the page is fetched through the given proxy and sorted into a feed with its title
 * or one of the failures. The stop token goes to the download, so a caller can cancel it.
 */
#include "FeedCheck.h"

#include "feeds/ChannelAddressCheck.h"
#include "feeds/HttpFetch.h"

#include <QUrl>

namespace addin {

FeedCheck::Result FeedCheck::fetchFeed(
    const QString& address, const ConnectionSettings& proxy, std::stop_token stop, int readTimeoutMs)
{
    Result result;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        result.detail = QStringLiteral("not an http or https address");
        return result;
    }
    feeds::HttpFetch::Options options;
    options.proxy = proxy;
    options.readTimeoutMs = readTimeoutMs;
    // A feed page is small; the check does not hold more than this.
    options.maxBodyBytes = 16 * 1024 * 1024;
    feeds::HttpFetch::Result fetched = feeds::HttpFetch::get(address, options, std::move(stop));
    // A failed download that did not time out and has no HTTP status is Unreachable; one with a
    // status, such as 404, keeps the default NotAFeed.
    if (!fetched.ok) {
        result.detail = fetched.error;
        if (fetched.timedOut) {
            result.outcome = Outcome::TimedOut;
        } else if (fetched.httpStatus == 0) {
            result.outcome = Outcome::Unreachable;
        }
        return result;
    }
    const feeds::ChannelAddressCheck::Result inspected
        = feeds::ChannelAddressCheck::inspect(std::move(fetched.body));
    if (!inspected.isFeed) {
        result.detail = QStringLiteral("the page is not RSS, RDF or Atom");
        return result;
    }
    result.outcome = Outcome::Feed;
    result.title = inspected.title;
    return result;
}

} // namespace addin
