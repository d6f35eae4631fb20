#pragma once
// history.ini in the signed-in user's folder: what the browsing-history search has found and
// what it still has to check, kept across pauses and restarts of the program.
//
//   [time]
//   rssmax=2                      feeds found and not added yet
//   last=2026-12-13 09:40:00      when the browser history was last read (local time;
//                                 0 or missing: never, every entry is taken; the Windows
//                                 client's "2026/12/13 9:40:00" is read too)
//   max=3                         pages still to check
//   [rssurl]
//   1=https://example.com/feed.xml  ... up to rssmax, the oldest find first
//   [rssname]
//   1=例子                          the feed's title, same numbers
//   [url]
//   1=https://example.com/a.html    ... up to max; the search takes them from max down
//   [privacy]
//   allowed=1                     the answer to "may the history be searched after sign-in"
//                                 (missing: not asked yet)
//
// Values are in the 8-bit code page (GBK), as the Windows client writes them. A page stays in
// the file until its check has finished, so a pause, a crash or a sign-out never loses one;
// the file is written through a temporary name.
//
// Every method takes the file's lock: the scan thread, the page checkers and the window use
// one object.

#include "feeds/TRss.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace feeds {

class HistoryIni {
public:
    enum class Consent { NotAsked, Allowed, Refused };

    explicit HistoryIni(QString path = QString());

    // Points at another user's file (or none) and reads it.
    void setPath(const QString& path);
    QString path() const;
    // Reads the file again; a missing or damaged file reads as empty.
    void reload();

    QList<TRss> feeds() const;
    // Adds a feed unless one with the same address is listed; true when added.
    bool addFeed(const TRss& feed);
    // Replaces the list (what is left after adding the checked ones).
    void setFeeds(const QList<TRss>& feeds);

    QDateTime last() const; // invalid: never
    void setLast(const QDateTime& when);

    // Pages waiting and being checked.
    int pendingCount() const;
    // Appends the pages not already waiting; returns how many were new.
    int appendPages(const QStringList& urls);
    // The next page to check (the one with the highest number); it stays in the file as
    // being checked until done() or putBack().
    std::optional<QString> takePage();
    void done(const QString& url);
    // A check that was stopped before it finished: the page waits again.
    void putBack(const QString& url);

    Consent consent() const;
    void setConsent(Consent consent);

    // "重新搜索": the file goes; only the privacy answer is kept.
    void clear();

    // Writes the file now (the methods above write it themselves, finds and page lists at
    // once, finished checks every few pages).
    bool save();

private:
    void loadLocked();
    bool saveLocked();
    void maybeSaveLocked();

    mutable std::mutex m_lock;
    QString m_path;
    QList<TRss> m_feeds;
    QDateTime m_last;
    QStringList m_pending; // in key order
    QStringList m_checking;
    QSet<QString> m_known; // pending and checking, for appendPages
    Consent m_consent = Consent::NotAsked;
    int m_unsaved = 0;
};

} // namespace feeds
