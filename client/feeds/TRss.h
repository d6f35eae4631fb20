#pragma once

#include <QString>

namespace feeds {

// A feed found in the browsing history: its address and its title.
struct TRss {
    QString url;
    QString title;

    friend bool operator==(const TRss&, const TRss&) = default;
};

} // namespace feeds
