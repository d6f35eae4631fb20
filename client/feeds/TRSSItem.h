#pragma once

#include <QString>

namespace feeds {

// One node of the channel tree: a group or a channel, as the service knows it.
//   group:   Kind 0, Id 0, GroupId = the group's own id, Url empty
//   channel: Kind 1, Id = the channel id, GroupId = its group's id (0 at the top level)
// Fetched is set once the scheduler started a fetch for the channel since the node was made.
struct TRSSItem {
    qint32 Id = 0;
    quint8 Kind = 0;
    QString Name;
    QString Url;
    bool Fetched = false;
    qint32 GroupId = 0;

    bool isGroup() const { return Kind == 0; }
    bool isChannel() const { return Kind == 1; }
};

} // namespace feeds
