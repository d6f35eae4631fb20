#pragma once

#include "feeds/HttpFetch.h"
#include "feeds/PagePolicy.h"
#include "feeds/TRss.h"

#include <optional>
#include <stop_token>

namespace feeds {

// One page check of the browsing-history search: downloads the page (User-Agent "Qelu",
// redirects, 10 s read time-out, the connection settings' proxy), takes the page itself or
// the feed it announces as the candidate (FeedDiscovery), downloads that, and gives the
// feed's address and title when the candidate is a feed with a title. Pages and feeds the
// policy refuses are never fetched. Download errors give nothing.
class TFindFeed {
public:
    struct Outcome {
        std::optional<TRss> feed;
        bool stopped = false; // a stop request cut it short: the page was not checked
    };

    static constexpr int ReadTimeoutMs = 10000;
    // Web pages and feeds are small; nothing larger is held.
    static constexpr qint64 MaxPageBytes = 4 * 1024 * 1024;

    static HttpFetch::Options fetchOptions(const ConnectionSettings& proxy, const PagePolicy& policy);
    static Outcome check(const QString& pageUrl, const HttpFetch::Options& options, const PagePolicy& policy,
        std::stop_token stop = {});
};

} // namespace feeds
