/*
 * Maps FeedRequests onto the engine binding. Each call forwards to the binding method of the same
 * name, with qint32 ids turned into decimal text and names and addresses passed unchanged.
 */
#include "feeds/FeedRequests.h"

#include "net/TQeluInterface.h"

namespace feeds {

void BindingFeedRequests::addGroup(const QString& name)
{
    m_binding.addGroup(name);
}

void BindingFeedRequests::modifyGroup(qint32 groupId, const QString& name)
{
    m_binding.modifyGroup(QString::number(groupId), name);
}

void BindingFeedRequests::deleteGroup(qint32 groupId)
{
    m_binding.deleteGroup(QString::number(groupId));
}

void BindingFeedRequests::addChannels(const QList<NewChannel>& channels)
{
    // Each group id becomes text, the same way as in the single-id calls.
    QList<TQeluInterface::PendingChannel> pending;
    pending.reserve(channels.size());
    for (const NewChannel& channel : channels) {
        pending.append({ QString::number(channel.groupId), channel.name, channel.url });
    }
    m_binding.addChannels(pending);
}

void BindingFeedRequests::modifyChannel(qint32 id, const QString& name, const QString& url, qint32 groupId)
{
    m_binding.modifyChannel(QString::number(id), name, url, QString::number(groupId), QStringLiteral("1"));
}

void BindingFeedRequests::deleteChannel(qint32 id)
{
    m_binding.deleteChannel(QString::number(id));
}

} // namespace feeds
