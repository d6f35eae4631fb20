#pragma once
// Demo feeds served over HTTP on loopback (Qt HTTP Server), so that the demo account's
// channels work without the internet. Off unless --feeds-http is given.
//
//   /feeds/rss-utf8.xml     RSS 2.0, UTF-8           /feeds/rss-gbk.xml     RSS 2.0, GBK
//   /feeds/rdf-utf8.xml     RSS 1.0 (RDF), UTF-8     /feeds/rdf-gbk.xml     RSS 1.0 (RDF), GBK
//   /feeds/atom-utf8.xml    Atom, UTF-8              /feeds/atom-big5.xml   Atom, BIG5
//
// Each document declares its encoding in the XML declaration and in the Content-Type header.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;

namespace qelu::service {

struct DemoFeed {
    QString path; // "/feeds/rss-gbk.xml"
    QString title; // shown as the channel's name
    QByteArray charset; // "UTF-8", "GBK", "Big5"
};

class DemoFeedServer : public QObject {
    Q_OBJECT
public:
    explicit DemoFeedServer(QObject* parent = nullptr);
    ~DemoFeedServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }

    static const QList<DemoFeed>& feeds();
    // The document of one feed in its own encoding; empty for an unknown path.
    static QByteArray document(const QString& path);

private:
    std::unique_ptr<QHttpServer> m_http;
    quint16 m_port = 0;
};

} // namespace qelu::service
