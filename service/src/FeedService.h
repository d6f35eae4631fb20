#pragma once
// Feed groups and channels ("jabber:iq:qelu:rss", component "newqelurss." + domain).
//
// Requests: <method name="..."> with <parameter name="..." [base64="false"]> children, or
// for addChannel <item id="GROUP"> children holding the channelname and url parameters.
//
// Answers, in the forms the client's reader takes apart:
//   getPcGroups   one answer per group, each <method name="getPcGroups" end="false|true">
//                 <item id="G" num="N"><name>B64</name><subitem id="C"><subname>B64</subname>
//                 <suburl>B64</suburl></subitem>...</item></method>; the groups in id order,
//                 then group 0 (the top-level channels, possibly none) marked end="true".
//                 "end" is the start tag's last attribute, as the reader wants it.
//   addChannel    <method name="addChannel" num="N"> then per channel <item id="C">
//                 <channelname>B64</channelname><url>B64</url><gid base64="false">G</gid></item>,
//                 or <item error="-8"></item> (address already subscribed) / "-2" (failure)
//   others        <method name="..."><item id="ID"><name>B64</name><url>B64</url>
//                 <attribute base64="false">A</attribute><gid base64="false">G</gid></item>
//                 with ID negative on failure: -8 duplicate name or address, -2 anything else.
// Pushes to the other sessions: added and deleted channels, deleted groups (the client's
// push reader knows no others; a modified channel travels as a delete and an add).

#include "Storage.h"

#include <QByteArray>
#include <QString>

namespace qelu::service {

class ClientSession;
class ServiceServer;
class XmlElement;

class FeedService {
public:
    explicit FeedService(ServiceServer& server);
    void handle(ClientSession& session, const XmlElement& iq, const XmlElement& query);

private:
    void answer(
        ClientSession& session, const QString& id, const QByteArray& methodStartTag, const QByteArray& items);
    void answerItem(ClientSession& session, const QString& id, const QByteArray& method, qint64 itemId,
        const FeedChannel* channel = nullptr, const QByteArray* groupName = nullptr);
    void pushChannelAdded(ClientSession& session, const FeedChannel& channel);
    void pushChannelDeleted(ClientSession& session, qint64 channelId);
    void pushGroupDeleted(ClientSession& session, qint64 groupId);
    void pushRss(ClientSession& session, const QByteArray& element);

    void getGroups(ClientSession& session, const QString& id, const QByteArray& method);
    void addChannels(ClientSession& session, const QString& id, const XmlElement& method);

    ServiceServer& m_server;
};

} // namespace qelu::service
