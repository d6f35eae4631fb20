#pragma once

#include <QDateTime>
#include <QString>

namespace feeds {

// One page of the browsing history: its address, when it was last visited and the title
// the browser keeps for it.
struct THistory {
    QString url;
    QDateTime visited;
    QString title;
};

} // namespace feeds
