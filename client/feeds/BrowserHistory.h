#pragma once
// The pages the user visited, from the browsers' own history files (each read from a copy,
// see SqliteCopy):
//   Firefox   places.sqlite  moz_places(url, title, last_visit_date)
//                            last_visit_date: microseconds since 1970-01-01 UTC
//   Chromium  History        urls(url, title, last_visit_time)
//   and Chrome               last_visit_time: microseconds since 1601-01-01 UTC
// and the choice of the pages the feed search checks.

#include "common/BrowserProfiles.h"
#include "feeds/THistory.h"

#include <QList>
#include <QStringList>

namespace feeds {

namespace BrowserHistory {

struct Read {
    QList<THistory> pages;
    QString error; // empty when the file was read
};

// The pages last visited at or after since (all when since is invalid).
Read readFirefox(const QString& placesPath, const QDateTime& since);
Read readChromium(const QString& historyPath, const QDateTime& since);
// Every profile's history; profiles without a history file or with one that cannot be
// read are passed over.
QList<THistory> readProfiles(const QList<BrowserProfile>& profiles, const QDateTime& since);

// Windows of the search.
constexpr int WindowDays = 20;
// The title a browser gives the page it shows for a host that does not resolve.
QString serverNotFoundTitle();

// The pages to check, sorted and each once: http:// and https:// addresses last visited not
// before last (invalid: any time) and at most WindowDays before now, except the browser's
// server-not-found pages.
QStringList pagesToCheck(const QList<THistory>& history, const QDateTime& last, const QDateTime& now);

} // namespace BrowserHistory

} // namespace feeds
