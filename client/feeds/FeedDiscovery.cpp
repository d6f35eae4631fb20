/*
 * Reads feed hints from page bytes. announcedFeed finds each "<link" in a lower-cased copy but
 * parses the attributes from the original bytes at the same offsets, which toLower keeps, so
 * addresses keep their case. It returns the first alternate link of a feed type, resolved against
 * the page address. feedTitle leaves the feed check and the title to ChannelAddressCheck::inspect.
 */
#include "feeds/FeedDiscovery.h"

#include "feeds/ChannelAddressCheck.h"

#include <QHash>

namespace feeds::FeedDiscovery {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The attributes of one tag, from just after its name to its '>': names in lower case,
// values as written (entities are left alone; an address with "&amp;" is decoded below).
QHash<QByteArray, QByteArray> attributes(const QByteArray& tag)
{
    QHash<QByteArray, QByteArray> found;
    qsizetype i = 0;
    const qsizetype n = tag.size();
    while (i < n) {
        // Slashes are skipped like blanks, so a self-closing tail does not become a name.
        while (i < n && (isSpace(tag[i]) || tag[i] == '/')) {
            ++i;
        }
        const qsizetype nameStart = i;
        while (i < n && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') {
            ++i;
        }
        const QByteArray name = tag.mid(nameStart, i - nameStart).toLower();
        while (i < n && isSpace(tag[i])) {
            ++i;
        }
        QByteArray value;
        if (i < n && tag[i] == '=') {
            ++i;
            while (i < n && isSpace(tag[i])) {
                ++i;
            }
            // An unclosed quote takes the rest of the tag, and i then passes n, which ends the
            // loop.
            if (i < n && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                const qsizetype end = tag.indexOf(quote, i);
                const qsizetype stop = end < 0 ? n : end;
                value = tag.mid(i, stop - i);
                i = stop + 1;
            } else {
                const qsizetype valueStart = i;
                // An unquoted value runs to the next blank, so href=/rss/ gives "/rss/".
                while (i < n && !isSpace(tag[i])) {
                    ++i;
                }
                value = tag.mid(valueStart, i - valueStart);
            }
        }
        // The first of a duplicated attribute wins, and an attribute without '=' maps to an empty
        // value.
        if (!name.isEmpty() && !found.contains(name)) {
            found.insert(name, value);
        }
        if (i == nameStart) {
            ++i; // a stray character; go on
        }
    }
    return found;
}

bool isFeedType(const QByteArray& type)
{
    const QByteArray lower = type.trimmed().toLower();
    return lower == "application/rss+xml" || lower == "application/atom+xml"
        || lower == "application/rdf+xml";
}

bool isAlternate(const QByteArray& rel)
{
    // rel is a blank-separated list, so "ALTERNATE stylesheet" counts.
    const QList<QByteArray> words = rel.simplified().toLower().split(' ');
    return words.contains("alternate");
}

QString decodeEntities(QString text)
{
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&#38;"), QLatin1String("&"));
    return text;
}

} // namespace

bool isWebPage(const QByteArray& page)
{
    return page.toLower().contains("<html");
}

QString announcedFeed(const QByteArray& page, const QUrl& pageUrl)
{
    const QByteArray lower = page.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("<link", at)) >= 0) {
        // Only "<link" followed by a blank or '/' counts, so "<linkx" is passed over. A tag with
        // no closing '>' ends the scan.
        const qsizetype nameEnd = at + 5;
        const qsizetype close = lower.indexOf('>', nameEnd);
        if (close < 0) {
            break;
        }
        if (nameEnd < lower.size() && (isSpace(lower[nameEnd]) || lower[nameEnd] == '/')) {
            // The page's own letter case, so the address keeps it.
            const QHash<QByteArray, QByteArray> attrs = attributes(page.mid(nameEnd, close - nameEnd));
            const QByteArray href = attrs.value("href").trimmed();
            if (isFeedType(attrs.value("type")) && isAlternate(attrs.value("rel")) && !href.isEmpty()) {
                // The href is read as UTF-8, its ampersand entities are undone, and it is then
                // resolved, so a bare "feed.xml" lands in the page's folder.
                const QUrl target = pageUrl.resolved(QUrl(decodeEntities(QString::fromUtf8(href))));
                // An invalid result does not end the search; later links are still tried.
                if (target.isValid()) {
                    return target.toString();
                }
            }
        }
        at = close + 1;
    }
    return QString();
}

std::optional<QString> feedTitle(const QByteArray& candidate)
{
    const ChannelAddressCheck::Result result = ChannelAddressCheck::inspect(candidate);
    // A page that is not a feed and a feed without a title both give nullopt.
    if (!result.isFeed || result.untitled) {
        return std::nullopt;
    }
    return result.title;
}

} // namespace feeds::FeedDiscovery
