#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace feeds {

// What a page of the browsing history says about feeds, from its bytes:
//   - a page that is itself a feed (what the reader reads: RSS 2.0, RDF, Atom, with the
//     version in either kind of quotation marks) is the candidate;
//   - otherwise a web page (one holding "<html" in any letter case) announces its feed with
//     <link rel="alternate" type="application/rss+xml" href="..."> (or application/atom+xml,
//     or application/rdf+xml): names and values in any letter case, values in double, single
//     or no quotation marks, the address relative to the page. The first such link counts;
//     its address keeps its own letter case.
// A feed counts when it has a title; its title is read as the reader reads it (the feed's
// declared encoding: UTF-8, GBK, GB2312, BIG5 folded to simplified characters, ...).
namespace FeedDiscovery {

bool isWebPage(const QByteArray& page);
// The address of the feed the web page announces, resolved against pageUrl; empty if none.
QString announcedFeed(const QByteArray& page, const QUrl& pageUrl);
// The feed's title when the bytes are a feed with a title.
std::optional<QString> feedTitle(const QByteArray& candidate);

} // namespace FeedDiscovery

} // namespace feeds
