#pragma once

#include <QHostAddress>
#include <QUrl>

namespace feeds {

// Which pages of someone's browsing history may be fetched to look for feeds. Fetching them
// tells their servers that this person visited them, so pages that only make sense inside
// the person's own machine or network are never fetched:
//   - addresses other than http:// and https://
//   - addresses carrying a user name or password
//   - hosts "localhost", "*.localhost", "*.local" and names without a dot (intranet hosts)
//   - loopback (127.0.0.0/8, ::1), private (10/8, 172.16/12, 192.168/16, fc00::/7),
//     link-local (169.254/16, fe80::/10), unspecified, and those written as IPv4 inside IPv6
// The same rule applies to the address a host name resolves to when the page is fetched
// directly (HttpFetch::Options::addressAllowed), so a public name pointing inside is refused
// too, also after a redirect.
//
// allowLoopback is for tests, whose pages are served on 127.0.0.1: it lets loopback
// addresses (127.0.0.0/8, ::1) through and nothing else. It is off unless a test sets it.
struct PagePolicy {
    bool allowLoopback = false;

    bool mayFetch(const QUrl& url) const;
    bool mayConnect(const QHostAddress& address) const;
};

} // namespace feeds
