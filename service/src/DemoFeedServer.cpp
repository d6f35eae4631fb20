/*
 * Builds six fixed feed documents on demand and serves each one over HTTP at its own path. feeds()
 * holds the path, title and charset of each feed. document() looks a path up in that list, picks
 * RSS 2.0, RSS 1.0 (RDF) or Atom from the path, fills the result with the kStories headlines and
 * encodes the text in the feed's charset. The constructor registers one route per feed that calls
 * document() on every request, and listen() records the port that was actually bound.
 */
#include "DemoFeedServer.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLocale>
#include <QStringEncoder>

namespace qelu::service {

namespace {

// One headline in two scripts; each feed uses one of them, chosen by its charset.
struct Story {
    const char16_t* simplified;
    const char16_t* traditional;
};

// Fixed stories so that the demo reads the same on every machine.
const Story kStories[] = {
    { u"城市新建十座公园，市民周末出行有了新去处", u"城市新建十座公園，市民週末出行有了新去處" },
    { u"春季茶叶上市，产地价格平稳", u"春季茶葉上市，產地價格平穩" },
    { u"高铁新线开通，两地通勤缩短至一小时", u"高鐵新線開通，兩地通勤縮短至一小時" },
    { u"图书馆延长开放时间，夜读人数增加", u"圖書館延長開放時間，夜讀人數增加" },
    { u"本地乐团举办免费音乐会", u"本地樂團舉辦免費音樂會" },
    { u"气象台提醒：本周末有小雨，出门带伞", u"氣象台提醒：本週末有小雨，出門帶傘" },
};

// Escapes &, <, > and quotes in headline and title text before it goes into the markup.
QString escape(const QString& text)
{
    return text.toHtmlEscaped();
}

// Each step of index adds one hour to a fixed UTC base time, so index 2 is two hours after index
// 0. Atom and RDF use the ISO 8601 form. RSS 2.0 uses the day-month-year form with a literal +0000
// offset, written with the C locale so day and month names are English on any system.
QString itemTime(int index, bool atom)
{
    const QDateTime t = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(3600 * index);
    return atom
        ? t.toString(Qt::ISODate)
        : QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" +0000");
}

QString rss(const QString& title, const QString& link, bool traditional)
{
    QString items;
    int i = 0;
    // Item i links to link/i, so the six items get distinct links and guids, link/0 to link/5;
    // each description repeats the headline with a closing full stop.
    for (const Story& s : kStories) {
        const QString text = QString::fromUtf16(traditional ? s.traditional : s.simplified);
        items += QStringLiteral("<item><title>%1</title><link>%2/%3</link><description>%1。</description>"
                                "<pubDate>%4</pubDate><guid>%2/%3</guid></item>\n")
                     .arg(escape(text), link, QString::number(i), itemTime(i, false));
        ++i;
    }
    return QStringLiteral("<rss version=\"2.0\"><channel><title>%1</title><link>%2</link>"
                          "<description>%1</description>\n%3</channel></rss>\n")
        .arg(escape(title), link, items);
}

QString rdf(const QString& title, const QString& link, bool traditional)
{
    QString seq;
    QString items;
    int i = 0;
    for (const Story& s : kStories) {
        const QString text = QString::fromUtf16(traditional ? s.traditional : s.simplified);
        // The same address is used for the rdf:Seq entry and for the item's rdf:about, which ties
        // the channel's item list to the items.
        const QString about = link + QLatin1Char('/') + QString::number(i);
        seq += QStringLiteral("<rdf:li rdf:resource=\"%1\"/>").arg(about);
        items += QStringLiteral("<item rdf:about=\"%1\"><title>%2</title><link>%1</link><description>%2。"
                                "</description><dc:date>%3</dc:date></item>\n")
                     .arg(about, escape(text), itemTime(i, true));
        ++i;
    }
    return QStringLiteral(
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<channel rdf:about=\"%2\"><title>%1</title><link>%2</link><description>%1</description>"
        "<items><rdf:Seq>%3</rdf:Seq></items></channel>\n%4</rdf:RDF>\n")
        .arg(escape(title), link, seq, items);
}

QString atom(const QString& title, const QString& link, bool traditional)
{
    QString entries;
    int i = 0;
    for (const Story& s : kStories) {
        const QString text = QString::fromUtf16(traditional ? s.traditional : s.simplified);
        entries += QStringLiteral("<entry><title>%1</title><link href=\"%2/%3\"/><id>%2/%3</id>"
                                  "<updated>%4</updated><summary>%1。</summary></entry>\n")
                       .arg(escape(text), link, QString::number(i), itemTime(i, true));
        ++i;
    }
    // The feed's own updated time is that of item 0, the earliest.
    return QStringLiteral("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>%1</title><link href=\"%2\"/>"
                          "<id>%2</id><updated>%3</updated>\n%4</feed>\n")
        .arg(escape(title), link, itemTime(0, true), entries);
}

} // namespace

const QList<DemoFeed>& DemoFeedServer::feeds()
{
    // Built once. DemoSeeder assigns channels to groups by their position in this list, so
    // reordering it moves feeds between the seeded groups.
    static const QList<DemoFeed> list = {
        { QStringLiteral("/feeds/rss-utf8.xml"), QStringLiteral("演示新闻（RSS UTF-8）"), "UTF-8" },
        { QStringLiteral("/feeds/rss-gbk.xml"), QStringLiteral("演示新闻（RSS GBK）"), "GBK" },
        { QStringLiteral("/feeds/rdf-utf8.xml"), QStringLiteral("演示生活（RDF UTF-8）"), "UTF-8" },
        { QStringLiteral("/feeds/rdf-gbk.xml"), QStringLiteral("演示生活（RDF GBK）"), "GBK" },
        { QStringLiteral("/feeds/atom-utf8.xml"), QStringLiteral("演示博客（Atom UTF-8）"), "UTF-8" },
        { QStringLiteral("/feeds/atom-big5.xml"), QStringLiteral("演示博客（Atom BIG5）"), "Big5" },
    };
    return list;
}

QByteArray DemoFeedServer::document(const QString& path)
{
    for (const DemoFeed& feed : feeds()) {
        if (feed.path != path) {
            continue;
        }
        // Only the Big5 feed carries the traditional headlines; the GBK and UTF-8 feeds carry the
        // simplified ones.
        const bool big5 = feed.charset == "Big5";
        const QString& title = feed.title;
        // The link is the path with ".xml" removed, so "/feeds/rss-gbk.xml" gives a link ending in
        // "/feeds/rss-gbk".
        const QString link
            = QStringLiteral("http://demo.qelu.local") + QString(path).remove(QStringLiteral(".xml"));
        QString body;
        if (path.contains(QLatin1String("/rss-"))) {
            body = rss(title, link, big5);
        } else if (path.contains(QLatin1String("/rdf-"))) {
            body = rdf(title, link, big5);
        } else {
            body = atom(title, link, big5);
        }
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n")
                                 .arg(QString::fromLatin1(feed.charset))
            + body;
        // UTF-8 is converted directly and every other charset goes through QStringEncoder; if no
        // encoder can be made for the charset, the result is an empty document.
        if (feed.charset == "UTF-8") {
            return text.toUtf8();
        }
        QStringEncoder encoder(feed.charset.constData());
        if (!encoder.isValid()) {
            return {};
        }
        return encoder.encode(text);
    }
    return {};
}

DemoFeedServer::DemoFeedServer(QObject* parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
{
    for (const DemoFeed& feed : feeds()) {
        const QString path = feed.path;
        const QByteArray type = "application/xml; charset=" + feed.charset;
        // path and type are captured by value because the loop's locals are gone before any
        // request arrives; the document is built again on every request.
        m_http->route(path, [path, type] {
            QHttpServerResponse response(type, document(path));
            return response;
        });
    }
}

DemoFeedServer::~DemoFeedServer() = default;

bool DemoFeedServer::listen(const QHostAddress& address, quint16 port)
{
    // QHttpServer::listen returns the bound port, or 0 on failure, so when port 0 is asked for,
    // m_port ends up holding the port the system chose.
    const int bound = m_http->listen(address, port);
    if (bound <= 0) {
        return false;
    }
    m_port = static_cast<quint16>(bound);
    return true;
}

} // namespace qelu::service
