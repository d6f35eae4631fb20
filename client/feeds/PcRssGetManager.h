#pragma once

#include "feeds/FetchSlots.h"
#include "feeds/GetItemThread.h"

#include "net/ConnectionSettings.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace feeds {

// One node of the channel tree as the scheduler sees it: a copy taken on the UI thread.
struct ChannelNode {
    int kind = 0; // 0 group, 1 channel
    QString url;
    qint32 id = 0;
    bool fetched = false;
};
using ChannelSnapshot = QList<ChannelNode>;

// The update scheduler: a thread that, whenever the channel tree has grown since its last
// scan, starts one fetch worker (GetItemThread) for every channel not fetched yet, at most
// FetchSlots::kSlots at a time, and otherwise sleeps until resumed. There is no periodic
// refresh. It reads the tree through the snapshot the UI thread hands to resume(), so it
// never races the tree itself.
//
// Created on first need, it lives until the program ends (the destructor stops the
// scheduler and every worker cooperatively and joins them).
class PcRssGetManager {
public:
    struct Settings {
        QString itemFilePrefix; // the feed folder, ending in '/'
        ConnectionSettings connection;
        int readTimeoutMs = 20000;
    };

    // Sets the node's Fetched flag on the UI thread (the caller makes it synchronous) and
    // says whether it was still clear; false skips the channel. Without one, every channel
    // of the snapshot that is not marked fetched is taken.
    using Claim = std::function<bool(int nodeIndex, qint32 channelId)>;
    using Finished = std::function<void(const GetItemThread::Request&, const GetItemThread::Outcome&)>;
    // The validators held for a channel, asked on the thread that starts its worker.
    using ValidatorsFor = std::function<GetItemThread::Validators(qint32 channelId)>;

    PcRssGetManager();
    ~PcRssGetManager();
    PcRssGetManager(const PcRssGetManager&) = delete;
    PcRssGetManager& operator=(const PcRssGetManager&) = delete;

    // Set before the first resume(); read when each worker starts.
    void setSettings(Settings settings);
    void setCaptions(GetItemThread::Captions captions);
    void setClaim(Claim claim);
    // Called on the worker thread after each fetch, before its slot is given back.
    void setFinished(Finished finished);
    // Makes each fetch conditional on what the channel's last answer said.
    void setValidatorsFor(ValidatorsFor validatorsFor);

    // Hands the current tree over and wakes the scheduler (starting it the first time).
    void resume(ChannelSnapshot snapshot);
    // The tree was emptied at sign-out: forget how many nodes were seen, so the channels
    // are fetched again once the tree is refilled after the next sign-in.
    void resetSeenCount();
    int seenCount() const;

    // Waits, without time limit, for a free slot, then starts a worker for the channel.
    // False when the manager is stopping.
    bool WriteItemToFile(const QString& url, qint32 id);
    // A channel added through the add-channel dialog: fetched at once without taking a
    // slot; its worker still gives one back when it ends.
    void fetchAddedChannel(const QString& url, qint32 id);

    FetchSlots& fetchSlots() { return m_slots; }
    int runningWorkers() const;
    // True once the scheduler sleeps with nothing left to scan and no worker runs.
    bool waitIdle(int timeoutMs);

private:
    void schedulerLoop(std::stop_token stop);
    bool writeItemToFile(const QString& url, qint32 id, std::stop_token stop);
    void startWorker(const QString& url, qint32 id);
    void reapFinishedWorkers();

    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    FetchSlots m_slots;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    Settings m_settings;
    GetItemThread::Captions m_captions;
    Claim m_claim;
    Finished m_finished;
    ValidatorsFor m_validatorsFor;
    ChannelSnapshot m_latest;
    int m_seen = 0;
    bool m_scanning = false;
    int m_running = 0;
    std::list<Worker> m_workers;
    std::stop_source m_stopping;
    std::jthread m_scheduler;
};

} // namespace feeds
