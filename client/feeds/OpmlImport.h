#pragma once
// One confirmed OPML import, from the requests to the finish:
//
//   confirm ──► groups requested (AddType, one per distinct checked folder name; names that
//   │            are already groups of the channel tree are not requested again: their
//   │            feeds go straight into them), top-level feeds sent with group id 0
//   ├─ every group answered or refused ──► finished
//   └─ 30 s without the last answer (safety stop) ──► finished
//
// Each group answer (id above 0, the group's name) sends that folder's checked feeds with
// the new id; a refused group sends nothing, and its feeds are not added.

#include "feeds/OpmlImportModel.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

namespace feeds {

class OpmlImport : public QObject {
    Q_OBJECT
public:
    static constexpr int kSafetyStopMs = 30000;

    struct Channel {
        qint32 groupId = 0;
        QString name;
        QString address;
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct Requests {
        std::function<void(const QString& groupName)> addGroup;
        std::function<void(const QList<Channel>& channels)> addChannels;
        // Optional: called before the first request of an import and after its finish.
        std::function<void()> begin;
        std::function<void()> end;
    };

    explicit OpmlImport(Requests requests, QObject* parent = nullptr);

    // Sends the plan's requests. existingGroups: the channel tree's groups, name to id.
    void confirm(const OpmlImportPlan& plan, const QHash<QString, qint32>& existingGroups = {});

    bool inProgress() const { return m_inProgress; }
    int pending() const { return m_pending; }
    int done() const { return m_done; }

    // The service's answer to a group request: created (id above 0) or refused.
    void groupAdded(qint32 id, const QString& name);
    void groupRefused();

    void setSafetyStopMs(int ms) { m_safetyStop.setInterval(ms); }

signals:
    void progressed(int done, int pending);
    // Every answer came, or the safety stop ended the wait.
    void finished();

private:
    void send(qint32 groupId, const QList<OpmlImportPlan::Feed>& feeds);
    void finishWhenAnswered();
    void finish();

    Requests m_requests;
    QHash<QString, QList<OpmlImportPlan::Feed>> m_waiting; // group name -> its feeds
    QTimer m_safetyStop;
    int m_pending = 0;
    int m_done = 0;
    bool m_inProgress = false;
};

} // namespace feeds
