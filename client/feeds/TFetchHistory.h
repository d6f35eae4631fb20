#pragma once
// The browsing-history search, on its own thread:
//   1. reads the history of every browser profile visited since history.ini's "last" (at
//      most BrowserHistory::WindowDays back), adds the pages to check to the file and sets
//      "last" to now;
//   2. takes the pages one by one from the file and checks each with a TFindFeed on a
//      thread of its own, at most MaxCheckers at once (the discovery slots);
//   3. once every check has ended, reports that it finished.
// A stop (pause, search again, sign-out, the window's owner going) ends the scan and every
// check cooperatively: a check cut short puts its page back into the file, so the next scan
// checks it; finished pages are gone from the file and never checked again. The destructor
// stops and joins every thread.
//
// The events are called on the scan's and the checkers' threads; the owner posts them to
// the UI thread.

#include "common/BrowserProfiles.h"
#include "common/Clock.h"
#include "feeds/HistoryIni.h"
#include "feeds/HttpFetch.h"
#include "feeds/PagePolicy.h"
#include "feeds/TRss.h"

#include <QList>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

namespace feeds {

class TFetchHistory {
public:
    static constexpr int MaxCheckers = 10;

    struct Setup {
        QList<BrowserProfile> profiles;
        HttpFetch::Options fetch;
        PagePolicy policy;
        const Clock* clock = &Clock::system();
    };
    struct Events {
        std::function<void(int pages)> pagesQueued; // the progress bar's range
        std::function<void()> tenStarted; // every tenth check started
        std::function<void(const TRss& feed)> found; // a feed new to the file
        std::function<void(const QString& page)> pageChecked;
        std::function<void()> finished; // not called when stopped
    };

    // Starts at once.
    TFetchHistory(HistoryIni& ini, Setup setup, Events events);
    ~TFetchHistory();
    TFetchHistory(const TFetchHistory&) = delete;
    TFetchHistory& operator=(const TFetchHistory&) = delete;

    // Asks the scan and every check to end, and waits for them.
    void stop();
    bool finished() const { return m_finished; }

private:
    struct Checker {
        std::stop_source stop;
        std::thread thread;
        std::atomic<bool> done { false };
        ~Checker()
        {
            if (thread.joinable()) {
                thread.join();
            }
        }
    };

    void run(std::stop_token stop);
    void startChecker(const QString& page, std::stop_token scanStop);
    void pruneCheckers();
    void joinCheckers(bool stopThem);

    HistoryIni& m_ini;
    Setup m_setup;
    Events m_events;
    std::counting_semaphore<MaxCheckers> m_slots { MaxCheckers };
    std::mutex m_checkersLock;
    std::list<std::unique_ptr<Checker>> m_checkers;
    std::atomic<bool> m_finished { false };
    std::jthread m_scan; // last: started once everything above exists
};

} // namespace feeds
