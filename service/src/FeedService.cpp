/*
 * Serves a client's feed requests: handle reads the method element, chooses the operation by its
 * name and checks the parameters, then passes the storage work to withStorage as two lambdas. The
 * first lambda gets a Storage and returns a value; the second gets that value and answers the
 * asking session. Answers go through answer and answerItem, which wrap the items in a method
 * element sent as a result from the rss component. A successful change is also pushed to other
 * sessions through pushRss. Failures travel as negative item ids. getPcGroups and addChannel read
 * their input their own way and answer with several items, so each has its own method.
 */
#include "FeedService.h"

#include "ClientSession.h"
#include "ContactService.h"
#include "ServiceServer.h"
#include "SessionStorage.h"
#include "XmlElement.h"

#include <QHash>
#include <QSet>

namespace qelu::service {

namespace {

// These are sent in place of an item id when storage reports Duplicate (kDuplicate) or any other
// failure (kFailure); they are negative, while the checks here only accept ids above zero.
constexpr qint64 kDuplicate = -8;
constexpr qint64 kFailure = -2;

// The parameters of a method: name -> value, Base64 ones decoded. nullopt when one is not
// valid Base64.
std::optional<QMap<QString, QByteArray>> parametersOf(const XmlElement& parent)
{
    QMap<QString, QByteArray> out;
    for (const auto& child : parent.children) {
        // Children that are not parameters are skipped, so a method with no parameter elements
        // gives an empty map rather than nullopt; each lookup then returns an empty value.
        if (child->name != QLatin1String("parameter")) {
            continue;
        }
        const QString key = child->attribute(QStringLiteral("name"));
        // Only an exact base64="false" keeps the text as UTF-8. A missing or other value means
        // Base64, so one parameter that does not decode fails the whole method.
        if (child->attribute(QStringLiteral("base64")) == QLatin1String("false")) {
            // A repeated name keeps the last value, because QMap::insert replaces.
            out.insert(key, child->text.toUtf8());
        } else {
            auto decoded = codec::decodeBase64(child->text.toUtf8());
            if (!decoded) {
                return std::nullopt;
            }
            out.insert(key, *decoded);
        }
    }
    return out;
}

// Parses a decimal integer after trimming whitespace, e.g. " 42\n" gives 42. Empty or non-numeric
// text gives nullopt, which callers turn into 0 or -1 with value_or so that their range checks
// refuse it.
std::optional<qint64> number(const QByteArray& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QByteArray plainNumber(qint64 n)
{
    return QByteArray::number(n);
}

} // namespace

FeedService::FeedService(ServiceServer& server)
    : m_server(server)
{
}

// Every feed answer is a result from "newqelurss." plus the configured domain, with the items
// between the given start tag and a closing </method>. Callers build the start tag so they can add
// num or end attributes.
void FeedService::answer(
    ClientSession& session, const QString& id, const QByteArray& methodStartTag, const QByteArray& items)
{
    session.sendResult(id, "newqelurss." + m_server.settings().domain.toUtf8(), "jabber:iq:qelu:rss",
        methodStartTag + items + "</method>");
}

// Builds the single item most methods answer with: the id or failure code, then a Base64 name when
// a group name is given, then the channel's name, url, escaped attribute and group id when a
// channel is given. With neither, e.g. itemId 7, the answer is <item id="7"></item>.
void FeedService::answerItem(ClientSession& session, const QString& id, const QByteArray& method,
    qint64 itemId, const FeedChannel* channel, const QByteArray* groupName)
{
    QByteArray item = "<item id=\"" + plainNumber(itemId) + "\">";
    if (groupName) {
        item += "<name>" + codec::encodeBase64(*groupName) + "</name>";
    }
    if (channel) {
        item += "<name>" + codec::encodeBase64(channel->name) + "</name><url>"
            + codec::encodeBase64(channel->url) + "</url><attribute base64=\"false\">"
            + xmlEscape(channel->attribute) + "</attribute><gid base64=\"false\">"
            + plainNumber(channel->groupId) + "</gid>";
    }
    item += "</item>";
    answer(session, id, "<method name=\"" + method + "\">", item);
}

void FeedService::pushRss(ClientSession& session, const QByteArray& element)
{
    // Each push is a set iq in the push namespace with a fresh id from nextPushId. The server
    // delivers it to sessions other than the given one, so the asker learns of its change only
    // from the answer.
    m_server.pushToOthers(session,
        "<iq type=\"set\" id=\"" + nextPushId() + "\"><query xmlns=\"jabber:iq:qelu:push\"><rss>" + element
            + "</rss></query></iq>");
}

void FeedService::pushChannelAdded(ClientSession& session, const FeedChannel& channel)
{
    // The push carries the id, Base64 name and url, and the group id; the channel's attribute is
    // not sent.
    pushRss(session,
        "<channel type=\"add\" channelid=\"" + plainNumber(channel.id) + "\" channelname=\""
            + codec::encodeBase64(channel.name) + "\" url=\"" + codec::encodeBase64(channel.url)
            + "\" groupid=\"" + plainNumber(channel.groupId) + "\"/>");
}

void FeedService::pushChannelDeleted(ClientSession& session, qint64 channelId)
{
    pushRss(session, "<channel type=\"delete\" channelid=\"" + plainNumber(channelId) + "\"/>");
}

void FeedService::pushGroupDeleted(ClientSession& session, qint64 groupId)
{
    pushRss(session, "<group type=\"delete\" groupid=\"" + plainNumber(groupId) + "\"/>");
}

// A query without a method gets error 400 and an unknown name gets 501. getPcGroups and addChannel
// are handled first because they don't use the flat parameter map: getPcGroups takes no
// parameters, and addChannel keeps its parameters per item.
void FeedService::handle(ClientSession& session, const XmlElement& iq, const XmlElement& query)
{
    const QString id = iq.attribute(QStringLiteral("id"));
    const XmlElement* method = query.child(QStringLiteral("method"));
    if (!method) {
        session.sendError(id, 400);
        return;
    }
    const QByteArray name = method->attribute(QStringLiteral("name")).toUtf8();
    if (name == "getPcGroups") {
        getGroups(session, id, name);
        return;
    }
    if (name == "addChannel") {
        addChannels(session, id, *method);
        return;
    }
    // Parameters are decoded before the remaining names are matched, so an unknown method with bad
    // Base64 is answered as a failed item rather than with 501.
    const auto params = parametersOf(*method);
    const qint64 accountId = session.account().id;
    if (!params) {
        answerItem(session, id, name, kFailure);
        return;
    }
    // A pointer is kept so the second lambda answers this same session; capturing the reference by
    // copy would copy the object.
    ClientSession* asking = &session;
    if (name == "addGroup") {
        // The id is 0 until storage sets it. The lambda is mutable and returns its own copy of the
        // group, so the id that addFeedGroup left in it reaches the answer.
        FeedGroup group { 0, params->value(QStringLiteral("groupname")) };
        const int maxGroups = m_server.settings().maxFeedGroupsPerAccount;
        withStorage(
            session,
            [accountId, group, maxGroups](Storage& storage) mutable {
                // Refused before storing: an empty name, a name over 1024 bytes, or an account
                // already at maxFeedGroupsPerAccount groups. For example, with a limit of 50 and
                // 50 groups stored, the next one is answered with -2.
                const StoreResult r = group.name.isEmpty() || group.name.size() > 1024
                        || storage.feedGroups(accountId).size() >= maxGroups
                    ? StoreResult::Failed
                    : storage.addFeedGroup(accountId, group);
                return std::pair(r, group);
            },
            [this, asking, id, name](const std::pair<StoreResult, FeedGroup>& done) {
                const auto& [r, group] = done;
                const qint64 result
                    = r == StoreResult::Ok ? group.id : (r == StoreResult::Duplicate ? kDuplicate : kFailure);
                // The name goes back with the id: an OPML import matches the answer by name.
                answerItem(*asking, id, name, result, nullptr, &group.name);
            });
    } else if (name == "modifyGroup") {
        // A missing or non-numeric id becomes 0, which the storage lambda refuses.
        const auto groupId = number(params->value(QStringLiteral("id")));
        const FeedGroup group { groupId.value_or(0), params->value(QStringLiteral("groupname")) };
        withStorage(
            session,
            [accountId, group](Storage& storage) {
                return group.id <= 0 || group.name.isEmpty() || group.name.size() > 1024
                    ? StoreResult::Failed
                    : storage.renameFeedGroup(accountId, group);
            },
            [this, asking, id, name, group](StoreResult r) {
                const qint64 result
                    = r == StoreResult::Ok ? group.id : (r == StoreResult::Duplicate ? kDuplicate : kFailure);
                answerItem(*asking, id, name, result, nullptr, &group.name);
            });
    } else if (name == "deleteGroup") {
        const qint64 groupId = number(params->value(QStringLiteral("id"))).value_or(0);
        withStorage(
            session,
            [accountId, groupId](Storage& storage) {
                QList<qint64> channels;
                // A non-positive id is reported as NotFound, which the answer turns into -2 like
                // any other result that is not Ok.
                return groupId > 0 ? storage.deleteFeedGroup(accountId, groupId, &channels)
                                   : StoreResult::NotFound;
            },
            [this, asking, id, name, groupId](StoreResult r) {
                answerItem(*asking, id, name, r == StoreResult::Ok ? groupId : kFailure);
                if (r == StoreResult::Ok) {
                    // Only a successful delete is pushed.
                    pushGroupDeleted(*asking, groupId);
                }
            });
    } else if (name == "modifyChannel") {
        // Absent numeric parameters become 0. A missing groupid therefore means group 0, the top
        // level, which the check below accepts.
        FeedChannel channel;
        channel.id = number(params->value(QStringLiteral("channelid"))).value_or(0);
        channel.name = params->value(QStringLiteral("channelname"));
        channel.url = params->value(QStringLiteral("url"));
        channel.groupId = number(params->value(QStringLiteral("groupid"))).value_or(0);
        channel.attribute = params->value(QStringLiteral("attribute"));
        withStorage(
            session,
            [accountId, channel](Storage& storage) {
                // Refused: a channel id of zero or less, an empty url, or a negative group id.
                return channel.id <= 0 || channel.url.isEmpty() || channel.groupId < 0
                    ? StoreResult::Failed
                    : storage.modifyFeedChannel(accountId, channel);
            },
            [this, asking, id, name, channel](StoreResult r) {
                const qint64 result = r == StoreResult::Ok
                    ? channel.id
                    : (r == StoreResult::Duplicate ? kDuplicate : kFailure);
                answerItem(*asking, id, name, result, &channel);
                if (r == StoreResult::Ok) {
                    // The push has no modify form, so other sessions receive a delete and then an
                    // add for the same id, which replaces their copy.
                    pushChannelDeleted(*asking, channel.id);
                    pushChannelAdded(*asking, channel);
                }
            });
    } else if (name == "deleteChannel") {
        const qint64 channelId = number(params->value(QStringLiteral("id"))).value_or(0);
        withStorage(
            session,
            [accountId, channelId](Storage& storage) {
                return channelId > 0 ? storage.deleteFeedChannel(accountId, channelId)
                                     : StoreResult::NotFound;
            },
            [this, asking, id, name, channelId](StoreResult r) {
                answerItem(*asking, id, name, r == StoreResult::Ok ? channelId : kFailure);
                if (r == StoreResult::Ok) {
                    pushChannelDeleted(*asking, channelId);
                }
            });
    } else if (name == "getPcChannels") {
        // The client never asks; the answer names how many channels there are.
        withStorage(
            session, [accountId](Storage& storage) { return storage.feedChannels(accountId).size(); },
            [this, asking, id, name](qsizetype count) { answerItem(*asking, id, name, count); });
    } else if (name == "getPcRecommendGroups") {
        // No recommendations here: one empty top-level group, the end of the list.
        answer(session, id, "<method name=\"getPcRecommendGroups\" end=\"true\">",
            "<item id=\"0\" num=\"0\"><name></name></item>");
    } else if (name == "addRecommendChanel" || name == "getPcRecommedRssChanel") {
        // Neither method keeps anything; both answer with a bare item whose id is 0.
        answerItem(session, id, name, 0);
    } else {
        session.sendError(id, 501);
    }
}

// Groups and channels are read and every answer is built inside one storage call. The second
// lambda then only sends the answers in order, each as its own result with the same request id.
void FeedService::getGroups(ClientSession& session, const QString& id, const QByteArray& method)
{
    const qint64 accountId = session.account().id;
    ClientSession* asking = &session;
    withStorage(
        session,
        [accountId, method](Storage& storage) {
            const QList<FeedGroup> groups = storage.feedGroups(accountId);
            const QList<FeedChannel> channels = storage.feedChannels(accountId);
            // Channels by group in one pass; those of a group that is gone count as top level.
            QSet<qint64> groupIds;
            for (const FeedGroup& g : groups) {
                groupIds.insert(g.id);
            }
            // The map holds pointers into the local channels list, so every answer is built before
            // the lambda returns and that list is gone.
            QHash<qint64, QList<const FeedChannel*>> byGroup;
            for (const FeedChannel& c : channels) {
                // A channel in group 0, or in a group that is no longer stored, is keyed under 0.
                // For example, with groups {3, 5}, a channel in group 9 is listed with the
                // top-level ones.
                byGroup[groupIds.contains(c.groupId) ? c.groupId : 0].append(&c);
            }
            // One answer per group: its method start tag and its item.
            QList<std::pair<QByteArray, QByteArray>> answers;
            // num is the group's channel count. A group with no channels still gets an item, with
            // num 0 and no subitems.
            auto groupAnswer = [&](qint64 groupId, const QByteArray& name, bool last) {
                QByteArray subitems;
                const QList<const FeedChannel*> inGroup = byGroup.value(groupId);
                for (const FeedChannel* c : inGroup) {
                    subitems += "<subitem id=\"" + plainNumber(c->id) + "\"><subname>"
                        + codec::encodeBase64(c->name) + "</subname><suburl>" + codec::encodeBase64(c->url)
                        + "</suburl></subitem>";
                }
                answers.append({ "<method name=\"" + method + "\" end=\"" + (last ? "true" : "false") + "\">",
                    "<item id=\"" + plainNumber(groupId) + "\" num=\"" + QByteArray::number(inGroup.size())
                        + "\"><name>" + codec::encodeBase64(name) + "</name>" + subitems + "</item>" });
            };
            // Groups go out in the order feedGroups returns them, all with end="false".
            for (const FeedGroup& g : groups) {
                groupAnswer(g.id, g.name, false);
            }
            // Group 0 closes the list with end="true" even when it holds no channels, so the
            // client always receives an end.
            groupAnswer(0, QByteArray(), true);
            return answers;
        },
        [this, asking, id](const QList<std::pair<QByteArray, QByteArray>>& answers) {
            for (const auto& [startTag, item] : answers) {
                answer(*asking, id, startTag, item);
            }
        });
}

// Each item is checked before storage is used, and all of them are stored in one storage call. The
// answer has one item per request item, in order, and a push follows for each channel that was
// stored.
void FeedService::addChannels(ClientSession& session, const QString& id, const XmlElement& method)
{
    // The items are read here; storage takes them on its thread. nullopt: the item is refused
    // whatever is stored.
    QList<std::optional<FeedChannel>> wanted;
    for (const auto& child : method.children) {
        if (child->name != QLatin1String("item")) {
            continue;
        }
        const auto params = parametersOf(*child);
        FeedChannel channel;
        // The item's id attribute is the target group, and 0 means top level. A missing or
        // non-numeric id becomes -1, so the item is refused.
        channel.groupId = number(child->attribute(QStringLiteral("id")).toUtf8()).value_or(-1);
        if (params && channel.groupId >= 0) {
            channel.name = params->value(QStringLiteral("channelname"));
            channel.url = params->value(QStringLiteral("url"));
            channel.attribute = "1";
        }
        // An item is usable only with decodable parameters, a group id of 0 or more, a url of 1 to
        // 4096 bytes and a name of at most 1024 bytes; an empty name passes.
        const bool usable = params && channel.groupId >= 0 && !channel.url.isEmpty()
            && channel.url.size() <= 4096 && channel.name.size() <= 1024;
        // Refused items keep their place as nullopt, so the answer still lines up one to one with
        // the request items.
        wanted.append(usable ? std::optional<FeedChannel>(channel) : std::nullopt);
    }
    // With no item children, the answer is num 0 and a single failure item, and storage is not
    // touched.
    if (wanted.isEmpty()) {
        answer(session, id, "<method name=\"addChannel\" num=\"0\">", "<item error=\"-2\"></item>");
        return;
    }
    const qint64 accountId = session.account().id;
    const int maxChannels = m_server.settings().maxChannelsPerAccount;
    ClientSession* asking = &session;
    withStorage(
        session,
        [accountId, maxChannels, wanted](Storage& storage) {
            QByteArray items;
            QList<FeedChannel> added;
            // Items past the account's limit are refused without touching storage.
            qsizetype room = maxChannels - storage.feedChannels(accountId).size();
            // Each channel is taken by value, so the id addFeedChannel sets on the copy goes into
            // both the answer item and the list of added channels.
            for (std::optional<FeedChannel> channel : wanted) {
                StoreResult r = StoreResult::Failed;
                if (room > 0 && channel) {
                    r = storage.addFeedChannel(accountId, *channel);
                }
                if (r == StoreResult::Ok) {
                    // Only a stored channel uses up room; a duplicate or a failure leaves it for
                    // the next item.
                    --room;
                    added.append(*channel);
                    items += "<item id=\"" + plainNumber(channel->id) + "\"><channelname>"
                        + codec::encodeBase64(channel->name) + "</channelname><url>"
                        + codec::encodeBase64(channel->url) + "</url><gid base64=\"false\">"
                        + plainNumber(channel->groupId) + "</gid></item>";
                } else {
                    items += "<item error=\""
                        + plainNumber(r == StoreResult::Duplicate ? kDuplicate : kFailure) + "\"></item>";
                }
            }
            return std::pair(items, added);
        },
        [this, asking, id, count = wanted.size()](const std::pair<QByteArray, QList<FeedChannel>>& done) {
            answer(*asking, id, "<method name=\"addChannel\" num=\"" + QByteArray::number(count) + "\">",
                done.first);
            for (const FeedChannel& c : done.second) {
                pushChannelAdded(*asking, c);
            }
        });
}

} // namespace qelu::service
