#pragma once
// The add-in's address check (FetchFeed): download the address and decide whether it is a
// feed, and its title.
//
// The download is the feed reader's (HttpFetch): User-Agent "Qelu", redirects followed, a
// read time-out of 10 s, the connection settings' proxy. The page is a feed when the
// reader reads it: RSS 2.0, RDF or Atom, with the reader's charset rules (a declared UTF-8
// or BIG5 page's title arrives as text; BIG5 is folded to GB2312 as everywhere in the
// client). The title is the channel's (the feed's for Atom), "未命名" when it is empty.

#include "net/ConnectionSettings.h"

#include <QString>

#include <stop_token>

namespace addin {

class FeedCheck {
public:
    enum class Outcome {
        Feed,
        NotAFeed, // the answer is not a feed, or the server refused the address
        TimedOut, // nothing arrived for the read time-out
        Unreachable, // no answer at all: no such host, connection refused, the proxy failed
    };

    struct Result {
        Outcome outcome = Outcome::NotAFeed;
        QString title;
        QString detail; // why, for logs and the command line
    };

    static constexpr int ReadTimeoutMs = 10000;

    static Result fetchFeed(const QString& address, const ConnectionSettings& proxy,
        std::stop_token stop = {}, int readTimeoutMs = ReadTimeoutMs);
};

} // namespace addin
