#pragma once

#include "feeds/HttpFetch.h"

#include "net/ConnectionSettings.h"

#include <QString>

#include <functional>
#include <mutex>
#include <stop_token>

namespace feeds {

// One fetch of one channel: downloads the feed, converts and parses it, merges the new items
// into the channel's item file and reports the counts for the channel tree's caption
// ("name  (new/total)"). A failed download or a body that is not XML writes nothing and
// reports nothing. Runs on whatever thread calls Execute(); PcRssGetManager runs each on a
// worker thread of its own and gives the fetch slot back afterwards. A stop request ends the
// download; a fetch stopped before it reaches the item file writes nothing, and a stopped
// fetch reports no caption.
class GetItemThread {
public:
    struct Request {
        QString url;
        qint32 channelId = 0;
    };

    struct Outcome {
        bool stored = false;
        int newCount = 0;
        int total = 0;
        QString error; // empty when stored
    };

    // Called on the worker thread under captionLock(); the receiver posts the caption
    // change to the UI thread, which owns the tree.
    using Captions = std::function<void(qint32 channelId, int newCount, int total)>;

    // itemFilePrefix: the feed folder ending in '/' (UserFolders::itemFilePrefix).
    GetItemThread(Request request, QString itemFilePrefix, ConnectionSettings settings);

    void setCaptions(Captions captions) { m_captions = std::move(captions); }
    void setReadTimeoutMs(int milliseconds) { m_options.readTimeoutMs = milliseconds; }

    Outcome Execute(std::stop_token stop = {});

    const Request& request() const { return m_request; }

    // The process-wide lock of the caption updates.
    static std::mutex& captionLock();

private:
    Request m_request;
    QString m_itemFilePrefix;
    HttpFetch::Options m_options;
    Captions m_captions;
};

} // namespace feeds
