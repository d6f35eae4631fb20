/*
 * Reads visited pages from Firefox and Chromium history databases and picks the pages the feed
 * search should check. readProfiles chooses the file and the reader for each profile. Both readers
 * share readTable, which queries a copy of the database for rows at or after a bound and turns
 * each browser's timestamp into a QDateTime by removing that browser's epoch offset. pagesToCheck
 * then filters the pages by scheme, time window and title, and returns them sorted with each
 * address once.
 */
#include "feeds/BrowserHistory.h"

#include "common/SqliteCopy.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace feeds::BrowserHistory {

namespace {

// Microseconds from 1601-01-01 to 1970-01-01.
constexpr qint64 ChromiumEpochOffsetUs = 11644473600LL * 1000000LL;

// Columns are read by position as url, title, visit time, so both queries must select them in that
// order. sinceUs is in Unix microseconds. offsetUs shifts it to the file's epoch for the bound and
// shifts each row back: a Chromium time of offset + 5,000,000 becomes 5,000 ms after 1970.
Read readTable(const QString& path, const QString& sql, qint64 sinceUs, qint64 offsetUs)
{
    Read read;
    const SqliteCopy copy(path);
    if (!copy.ok()) {
        read.error = QStringLiteral("%1: %2").arg(path, copy.detail());
        return read;
    }
    QSqlQuery query(copy.database());
    query.setForwardOnly(true);
    query.prepare(sql);
    query.addBindValue(sinceUs + offsetUs);
    if (!query.exec()) {
        read.error = QStringLiteral("%1: %2").arg(path, query.lastError().text());
        return read;
    }
    while (query.next()) {
        const qint64 visitedUs = query.value(2).toLongLong() - offsetUs;
        read.pages.append({ query.value(0).toString(), QDateTime::fromMSecsSinceEpoch(visitedUs / 1000),
            query.value(1).toString() });
    }
    // next() also returns false when a step fails, so the error is checked once more after the
    // loop. Pages read before the failure stay in read.
    if (query.lastError().isValid()) {
        read.error = QStringLiteral("%1: %2").arg(path, query.lastError().text());
    }
    return read;
}

// An invalid since gives half of the smallest qint64 rather than the smallest itself. That way
// adding the Chromium offset cannot overflow, and the bound still lets every row through.
qint64 microseconds(const QDateTime& since)
{
    return since.isValid() ? since.toMSecsSinceEpoch() * 1000 : std::numeric_limits<qint64>::min() / 2;
}

bool isPageAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

Read readFirefox(const QString& placesPath, const QDateTime& since)
{
    return readTable(placesPath,
        QStringLiteral("SELECT url, title, last_visit_date FROM moz_places "
                       "WHERE last_visit_date IS NOT NULL AND last_visit_date >= ?"),
        microseconds(since), 0);
}

Read readChromium(const QString& historyPath, const QDateTime& since)
{
    return readTable(historyPath,
        QStringLiteral("SELECT url, title, last_visit_time FROM urls WHERE last_visit_time >= ?"),
        microseconds(since), ChromiumEpochOffsetUs);
}

QList<THistory> readProfiles(const QList<BrowserProfile>& profiles, const QDateTime& since)
{
    QList<THistory> pages;
    for (const BrowserProfile& profile : profiles) {
        const QString file
            = profile.file(profile.isFirefox() ? QStringLiteral("places.sqlite") : QStringLiteral("History"));
        // Profiles without the file are skipped before any copy is made. Read errors go no
        // further: whatever pages a reader returned are still added.
        if (!QFileInfo(file).isFile()) {
            continue;
        }
        const Read read = profile.isFirefox() ? readFirefox(file, since) : readChromium(file, since);
        pages += read.pages;
    }
    return pages;
}

QString serverNotFoundTitle()
{
    return QStringLiteral("找不到服务器");
}

QStringList pagesToCheck(const QList<THistory>& history, const QDateTime& last, const QDateTime& now)
{
    // With now at noon on the 21st and WindowDays 20, oldest is noon on the 1st; a visit one
    // second earlier is dropped.
    const QDateTime oldest = now.addDays(-WindowDays);
    QStringList pages;
    for (const THistory& entry : history) {
        if (!isPageAddress(entry.url) || !entry.visited.isValid() || entry.visited < oldest
            || entry.title == serverNotFoundTitle()) {
            continue;
        }
        if (last.isValid() && entry.visited < last) {
            continue;
        }
        pages.append(entry.url);
    }
    // std::unique only removes adjacent repeats, so the sort must come first.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace feeds::BrowserHistory
