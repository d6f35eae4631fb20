#pragma once

#include "feeds/FetchSlots.h"
#include "feeds/GetItemThread.h"

#include "net/ConnectionSettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <cstdint>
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
// The list and its folder. The channel window hands over the signed-in user's tree together
// with that user's feed folder, after the list has loaded and after every change that adds
// channels:
//     manager.resume(snapshot, folders.itemFilePrefix);
// The folder travels with the list: every worker of the list writes there, whatever the
// settings say by then. A list for another folder is a new list: it ends the running scan
// and stops the workers of the previous one before the new list is scanned.
//
// Sign-out. Call resetSeenCount() on sign-out, before the tree is emptied. It ends the
// running scan (a scan waiting for a slot gives up at once), stops the workers still
// fetching that list (a download under way ends and writes nothing; no caption is reported)
// and forgets the list, so nothing is fetched until the next account's list is handed over.
//
// Claims. setClaim(window, claim) runs the claim (set the node's Fetched flag) on the
// window's thread; the scheduler waits for it, but the wait ends when the manager is
// destroyed or the list ends, so neither deadlocks with a claim in flight.
//
// Created on first need, it lives until the program ends (the destructor stops the
// scheduler and every worker cooperatively and joins them).
class PcRssGetManager {
public:
    struct Settings {
        QString itemFilePrefix; // the feed folder, ending in '/', for resume() without one
        ConnectionSettings connection;
        int readTimeoutMs = 20000;
    };

    // Sets the node's Fetched flag and says whether it was still clear; false skips the
    // channel. Without one, every channel of the snapshot that is not marked fetched is
    // taken.
    using Claim = std::function<bool(int nodeIndex, qint32 channelId)>;
    using Finished = std::function<void(const GetItemThread::Request&, const GetItemThread::Outcome&)>;

    PcRssGetManager();
    ~PcRssGetManager();
    PcRssGetManager(const PcRssGetManager&) = delete;
    PcRssGetManager& operator=(const PcRssGetManager&) = delete;

    // Connection and time-out are read when each worker starts.
    void setSettings(Settings settings);
    void setCaptions(GetItemThread::Captions captions);
    // The claim runs on the thread of `uiThread` (the object that owns the tree): the
    // scheduler posts it there and waits for the answer, but gives up waiting when the
    // manager is destroyed or the list ends, so neither can deadlock with a claim in
    // waiting; a claim given up is not run. The object should outlive the manager (a
    // claim set for an object that is gone claims nothing). Without an object the claim
    // runs on the scheduler thread and must not wait for the UI thread.
    void setClaim(QObject* uiThread, Claim claim);
    void setClaim(Claim claim);
    // Called on the worker thread after each fetch, before its slot is given back.
    void setFinished(Finished finished);

    // Hands the current tree over, with the feed folder its channels are written to, and
    // wakes the scheduler (starting it the first time). Another folder than the running
    // list's starts a new list (see above).
    void resume(ChannelSnapshot snapshot, QString itemFilePrefix);
    // The same, with the folder of the list in hand (the settings' folder when there is
    // none).
    void resume(ChannelSnapshot snapshot);
    // Sign-out: ends the running scan and its workers and forgets the list and how many
    // nodes were seen, so the channels are fetched again once the tree is refilled after
    // the next sign-in.
    void resetSeenCount();
    int seenCount() const;

    // Waits, without time limit, for a free slot, then starts a worker for the channel,
    // writing to the folder of the list in hand. False when the manager is stopping or the
    // list ended while waiting.
    bool WriteItemToFile(const QString& url, qint32 id);
    // A channel added through the add-channel dialog: fetched at once without taking a
    // slot; its worker still gives one back when it ends.
    void fetchAddedChannel(const QString& url, qint32 id);

    FetchSlots& fetchSlots() { return m_slots; }
    int runningWorkers() const;
    // True while the scheduler waits for a claim posted to the UI thread.
    bool waitingForClaim() const;
    // True once the scheduler sleeps with nothing left to scan and no worker runs.
    bool waitIdle(int timeoutMs);

private:
    // What a scan or a worker needs to know about the list it belongs to.
    struct ListTicket {
        QString itemFilePrefix;
        std::uint64_t generation = 0;
        std::stop_token ended;
    };

    void schedulerLoop(std::stop_token stop);
    bool claimOnUiThread(const Claim& claim, QObject* uiThread, int nodeIndex, qint32 id,
        std::stop_token stop, std::stop_token ended);
    bool writeItemToFile(const QString& url, qint32 id, const ListTicket& list, std::stop_token stop);
    bool startWorker(const QString& url, qint32 id, const ListTicket& list);
    ListTicket currentListLocked() const;
    void endListLocked();
    void reapFinishedWorkers();

    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::uint64_t generation = 0;
    };

    FetchSlots m_slots;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    Settings m_settings;
    GetItemThread::Captions m_captions;
    Claim m_claim;
    QPointer<QObject> m_claimThread;
    bool m_claimPosted = false;
    bool m_waitingForClaim = false;
    Finished m_finished;
    ChannelSnapshot m_latest;
    bool m_haveList = false;
    QString m_listFolder; // the folder of the list in hand
    std::uint64_t m_generation = 0; // counts the lists handed over and ended
    std::stop_source m_listEnded; // fires when the list in hand ends
    int m_seen = 0;
    bool m_scanning = false;
    int m_running = 0;
    std::list<Worker> m_workers;
    std::stop_source m_stopping;
    std::jthread m_scheduler;
};

} // namespace feeds
