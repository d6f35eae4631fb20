/*
 * Mirrors history.ini in memory behind one mutex: the found feeds, the time the history was last
 * read, the pages waiting (m_pending) and those handed out (m_checking), and the privacy answer.
 * Public methods take the lock and call the *Locked helpers, which expect it to be held. takePage
 * moves a page from waiting to checking; done() forgets it and putBack() queues it again, and both
 * only count toward a batched write. Changes to the feed list, the time, the page list or the
 * answer write at once. Every save rewrites the whole file from memory.
 */
#include "feeds/HistoryIni.h"

#include "common/IMConvert.h"
#include "common/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace feeds {

namespace {

const char* const LastFormat = "yyyy-MM-dd HH:mm:ss";
// Finished checks are written in batches: a page checked again after a crash costs less
// than rewriting a long list for every page.
constexpr int SaveEvery = 10;

// Returns exactly count values for keys 1..count, in number order. A missing key gives an empty
// value, and keys that are not numbers or are out of range are ignored. A repeated number keeps
// the value inserted last. With count 3 and keys 1=a and 3=c, the result is ["a", "", "c"].
QList<QByteArray> numbered(const IniFile& ini, QByteArrayView section, int count)
{
    QHash<int, QByteArray> byNumber;
    for (const auto& [key, value] : ini.rawEntries(section)) {
        bool ok = false;
        const int number = key.toInt(&ok);
        if (ok && number >= 1 && number <= count) {
            byNumber.insert(number, value);
        }
    }
    QList<QByteArray> values;
    for (int number = 1; number <= count; ++number) {
        values.append(byNumber.value(number));
    }
    return values;
}

int countOf(const IniFile& ini, const char* key)
{
    bool ok = false;
    // A missing count reads as "0", and text that is not a number also gives 0.
    const int count = ini.rawValue("time", key).value_or("0").toInt(&ok);
    // A damaged count must not make the reader walk a billion keys.
    return ok ? std::clamp(count, 0, 1000000) : 0;
}

} // namespace

HistoryIni::HistoryIni(QString path)
    : m_path(std::move(path))
{
    loadLocked();
}

void HistoryIni::setPath(const QString& path)
{
    std::lock_guard guard(m_lock);
    m_path = path;
    loadLocked();
}

QString HistoryIni::path() const
{
    std::lock_guard guard(m_lock);
    return m_path;
}

void HistoryIni::reload()
{
    std::lock_guard guard(m_lock);
    loadLocked();
}

void HistoryIni::loadLocked()
{
    // Everything is reset first, so a missing path or a file that fails to load leaves empty
    // lists, an invalid time and Consent::NotAsked.
    m_feeds.clear();
    m_last = QDateTime();
    m_pending.clear();
    m_checking.clear();
    m_known.clear();
    m_consent = Consent::NotAsked;
    m_unsaved = 0;
    IniFile ini;
    if (m_path.isEmpty() || !ini.load(m_path)) {
        return;
    }
    const int rssmax = countOf(ini, "rssmax");
    const QList<QByteArray> urls = numbered(ini, "rssurl", rssmax);
    const QList<QByteArray> names = numbered(ini, "rssname", rssmax);
    for (int i = 0; i < rssmax; ++i) {
        // An empty address becomes about:blank. The feed still gets its row, so addresses and
        // titles keep the same numbers.
        const QString url = urls[i].isEmpty() ? QStringLiteral("about:blank") : IMConvert::fromGbk(urls[i]);
        m_feeds.append({ url, IMConvert::fromGbk(names[i]) });
    }
    // A missing value gives an empty string. No format accepts an empty string or "0", so both
    // leave m_last invalid, which means never.
    const QString last = QString::fromLatin1(ini.rawValue("time", "last").value_or(QByteArray())).trimmed();
    // Ours, then the Windows client's (its locale's short form, "2026/12/1 8:30:00" on a
    // Chinese system).
    for (const char* format : { LastFormat, "yyyy/M/d H:mm:ss", "yyyy-M-d H:mm:ss", "yyyy/M/d" }) {
        m_last = QDateTime::fromString(last, QLatin1String(format));
        if (m_last.isValid()) {
            break;
        }
    }
    // Empty pages and repeats are dropped, using m_known, which afterwards holds every waiting
    // page.
    for (const QByteArray& url : numbered(ini, "url", countOf(ini, "max"))) {
        const QString page = IMConvert::fromGbk(url);
        if (!page.isEmpty() && !m_known.contains(page)) {
            m_pending.append(page);
            m_known.insert(page);
        }
    }
    if (const auto allowed = ini.rawValue("privacy", "allowed")) {
        // Any value other than "1" reads as a refusal; only a missing key stays NotAsked.
        m_consent = *allowed == "1" ? Consent::Allowed : Consent::Refused;
    }
}

bool HistoryIni::saveLocked()
{
    // The batch counter restarts even when no file is written or the write fails.
    m_unsaved = 0;
    if (m_path.isEmpty()) {
        return false;
    }
    // Written out whole: the file is ours alone, and a list of thousands of pages is
    // rewritten often.
    const QByteArray nl = "\n";
    QByteArray bytes = "[time]" + nl;
    bytes += "rssmax=" + QByteArray::number(m_feeds.size()) + nl;
    // An invalid time is written as "0", which loading reads back as never.
    bytes += "last=" + (m_last.isValid() ? m_last.toString(QLatin1String(LastFormat)).toLatin1() : "0") + nl;
    // Pages being checked are written after the waiting ones, so on reload they sit among the
    // waiting pages and nothing stays marked as being checked.
    const QStringList pages = m_pending + m_checking;
    bytes += "max=" + QByteArray::number(pages.size()) + nl;
    auto line = [&](int number, const QString& value) {
        // A line break would end the value; nothing we store has one.
        QByteArray text = IMConvert::toGbk(value);
        text.replace('\r', ' ').replace('\n', ' ');
        bytes += QByteArray::number(number) + "=" + text + nl;
    };
    bytes += "[rssurl]" + nl;
    for (int i = 0; i < m_feeds.size(); ++i) {
        line(i + 1, m_feeds[i].url);
    }
    bytes += "[rssname]" + nl;
    for (int i = 0; i < m_feeds.size(); ++i) {
        line(i + 1, m_feeds[i].title);
    }
    bytes += "[url]" + nl;
    // Pages being checked go last, so that they are the first taken after a restart.
    for (int i = 0; i < pages.size(); ++i) {
        line(i + 1, pages[i]);
    }
    if (m_consent != Consent::NotAsked) {
        bytes += "[privacy]" + nl + "allowed=" + (m_consent == Consent::Allowed ? "1" : "0") + nl;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed open
    // or commit leaves the old file in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The history of someone's browsing is nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    return file.commit();
}

void HistoryIni::maybeSaveLocked()
{
    // With SaveEvery at 10, the ninth finished or returned page writes nothing and the tenth
    // writes the file.
    if (++m_unsaved >= SaveEvery) {
        saveLocked();
    }
}

bool HistoryIni::save()
{
    std::lock_guard guard(m_lock);
    return saveLocked();
}

QList<TRss> HistoryIni::feeds() const
{
    std::lock_guard guard(m_lock);
    return m_feeds;
}

bool HistoryIni::addFeed(const TRss& feed)
{
    std::lock_guard guard(m_lock);
    // Feeds are compared by address only; a repeat leaves the list and the file unchanged.
    const bool listed = std::any_of(
        m_feeds.cbegin(), m_feeds.cend(), [&](const TRss& known) { return known.url == feed.url; });
    if (listed) {
        return false;
    }
    m_feeds.append(feed);
    saveLocked();
    return true;
}

void HistoryIni::setFeeds(const QList<TRss>& feeds)
{
    std::lock_guard guard(m_lock);
    m_feeds = feeds;
    saveLocked();
}

QDateTime HistoryIni::last() const
{
    std::lock_guard guard(m_lock);
    return m_last;
}

void HistoryIni::setLast(const QDateTime& when)
{
    std::lock_guard guard(m_lock);
    m_last = when;
    saveLocked();
}

int HistoryIni::pendingCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_pending.size() + m_checking.size());
}

int HistoryIni::appendPages(const QStringList& urls)
{
    std::lock_guard guard(m_lock);
    int added = 0;
    for (const QString& url : urls) {
        // m_known covers both waiting pages and pages being checked, so a page handed out is not
        // queued twice.
        if (!url.isEmpty() && !m_known.contains(url)) {
            m_known.insert(url);
            m_pending.append(url);
            ++added;
        }
    }
    saveLocked();
    return added;
}

std::optional<QString> HistoryIni::takePage()
{
    std::lock_guard guard(m_lock);
    if (m_pending.isEmpty()) {
        return std::nullopt;
    }
    // takeLast gives the page with the highest number, which matches the order described in the
    // file's [url] section.
    QString url = m_pending.takeLast();
    m_checking.append(url);
    return url;
}

void HistoryIni::done(const QString& url)
{
    std::lock_guard guard(m_lock);
    // A page not being checked is ignored, for example one taken before setPath() or clear()
    // reloaded the lists.
    if (m_checking.removeOne(url)) {
        // Forgetting the page lets a later appendPages queue it again.
        m_known.remove(url);
        maybeSaveLocked();
    }
}

void HistoryIni::putBack(const QString& url)
{
    std::lock_guard guard(m_lock);
    if (m_checking.removeOne(url)) {
        m_pending.append(url);
        maybeSaveLocked();
    }
}

HistoryIni::Consent HistoryIni::consent() const
{
    std::lock_guard guard(m_lock);
    return m_consent;
}

void HistoryIni::setConsent(Consent consent)
{
    std::lock_guard guard(m_lock);
    m_consent = consent;
    saveLocked();
}

void HistoryIni::clear()
{
    std::lock_guard guard(m_lock);
    // loadLocked() resets the answer to NotAsked, so the answer is saved first and restored
    // afterwards. The file is written again only when an answer exists, so an unanswered clear
    // leaves no file.
    const Consent consent = m_consent;
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
    }
    loadLocked();
    m_consent = consent;
    if (consent != Consent::NotAsked) {
        saveLocked();
    }
}

} // namespace feeds
