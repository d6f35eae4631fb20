#pragma once

#include <QList>
#include <QString>

class TQeluInterface;

namespace feeds {

// The feed-service requests the channel tree and its dialogs send. Ids travel as decimal
// text; names and addresses go as they are: the engine carries them in Base64, so escaping
// them would store the entities themselves ("A &amp; B").
class FeedRequests {
public:
    struct NewChannel {
        qint32 groupId = 0;
        QString name;
        QString url;
    };

    virtual ~FeedRequests() = default;
    virtual void addGroup(const QString& name) = 0;
    virtual void modifyGroup(qint32 groupId, const QString& name) = 0;
    virtual void deleteGroup(qint32 groupId) = 0;
    virtual void addChannels(const QList<NewChannel>& channels) = 0;
    virtual void modifyChannel(qint32 id, const QString& name, const QString& url, qint32 groupId) = 0;
    virtual void deleteChannel(qint32 id) = 0;
};

// The requests through the engine binding.
class BindingFeedRequests : public FeedRequests {
public:
    explicit BindingFeedRequests(TQeluInterface& binding)
        : m_binding(binding)
    {
    }
    void addGroup(const QString& name) override;
    void modifyGroup(qint32 groupId, const QString& name) override;
    void deleteGroup(qint32 groupId) override;
    void addChannels(const QList<NewChannel>& channels) override;
    void modifyChannel(qint32 id, const QString& name, const QString& url, qint32 groupId) override;
    void deleteChannel(qint32 id) override;

private:
    TQeluInterface& m_binding;
};

} // namespace feeds
