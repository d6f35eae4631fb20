/*
 * Runs the browsing-history search from the header. The constructor starts a scan thread. That
 * thread reads new history pages into the HistoryIni, then hands pages one at a time to checker
 * threads. Each checker holds one count of m_slots until its check ends. Checkers live in
 * m_checkers under m_checkersLock: the scan prunes ended ones before each start, and stop() or the
 * end of the scan joins the rest. stop() always saves the file, and a scan that gets through its
 * loop saves it too.
 */
#include "feeds/TFetchHistory.h"

#include "feeds/BrowserHistory.h"
#include "feeds/TFindFeed.h"

#include <chrono>

namespace feeds {

// m_scan is declared last, so it is built, and run() starts, only after every other member. The
// order of this list does not decide that.
TFetchHistory::TFetchHistory(HistoryIni& ini, Setup setup, Events events)
    : m_ini(ini)
    , m_setup(std::move(setup))
    , m_events(std::move(events))
    , m_scan([this](std::stop_token stop) { run(stop); })
{
}

TFetchHistory::~TFetchHistory()
{
    // Stops and joins every thread before any member is destroyed, because the scan and checker
    // threads use m_ini, m_slots and m_events.
    stop();
}

// A second call, such as the destructor's after an explicit stop(), finds no thread to join and
// only saves the file again.
void TFetchHistory::stop()
{
    if (m_scan.joinable()) {
        m_scan.request_stop();
        m_scan.join();
    }
    // The scan joins its checkers before it ends; this is for a scan that never ran.
    joinCheckers(true);
    m_ini.save();
}

void TFetchHistory::run(std::stop_token stop)
{
    const QDateTime now = m_setup.clock->now();
    const QDateTime last = m_ini.last();
    const QDateTime oldest = now.addDays(-BrowserHistory::WindowDays);
    // The scan reads from the later of last and now minus WindowDays. With no valid last, as on a
    // first scan, it reads the whole window.
    const QDateTime since = last.isValid() && last > oldest ? last : oldest;
    const QStringList pages
        = BrowserHistory::pagesToCheck(BrowserHistory::readProfiles(m_setup.profiles, since), last, now);
    // A stop during the read leaves the file and last untouched, so the next scan reads the same
    // span again.
    if (stop.stop_requested()) {
        return;
    }
    // last moves to now only when pages were added; an empty read leaves it where it was.
    if (!pages.isEmpty()) {
        m_ini.appendPages(pages);
        m_ini.setLast(now);
    }
    if (m_events.pagesQueued) {
        // Reports the file's pending count, not pages.size().
        m_events.pagesQueued(m_ini.pendingCount());
    }
    int started = 0;
    while (!stop.stop_requested()) {
        // Waits for a free slot, looking up now and then for a stop request.
        while (!m_slots.try_acquire_for(std::chrono::milliseconds(100))) {
            if (stop.stop_requested()) {
                break;
            }
        }
        if (stop.stop_requested()) {
            // The slot, if one was just taken, is not needed any more; joinCheckers() below
            // does not care about the count.
            break;
        }
        const std::optional<QString> page = m_ini.takePage();
        if (!page) {
            // No checker will take this slot, so it is given back. The file has no page left and
            // the loop ends while the running checks go on.
            m_slots.release();
            break;
        }
        startChecker(*page, stop);
        // started counts the checks begun by this scan, so the event fires at the 10th, 20th and
        // so on.
        if (++started % 10 == 0 && m_events.tenStarted) {
            m_events.tenStarted();
        }
    }
    // On a normal end this only waits for the running checks; after a stop it also asks each one
    // to end.
    joinCheckers(stop.stop_requested());
    m_ini.save();
    if (!stop.stop_requested()) {
        // Set only after every check was joined and the file saved. finished() reads it from other
        // threads, which is why it is atomic.
        m_finished = true;
        if (m_events.finished) {
            m_events.finished();
        }
    }
}

void TFetchHistory::startChecker(const QString& page, std::stop_token scanStop)
{
    // Ended checkers are joined and dropped first, so the list does not grow with finished checks.
    pruneCheckers();
    auto checker = std::make_unique<Checker>();
    Checker* self = checker.get();
    const HttpFetch::Options options = m_setup.fetch;
    const PagePolicy policy = m_setup.policy;
    // Copies of a stop_source share one stop state, so a request on checker->stop in
    // joinCheckers() reaches own inside the thread.
    std::stop_source own = self->stop;
    self->thread = std::thread([this, self, page, options, policy, scanStop, own]() {
        // A stop of the scan reaches the transfer through the checker's own token.
        std::stop_source forwardTo = own;
        // If the scan is already stopping, the callback runs at once in this constructor, so a
        // check started late still sees the stop.
        std::stop_callback forward(scanStop, [forwardTo]() mutable { forwardTo.request_stop(); });
        const TFindFeed::Outcome outcome = TFindFeed::check(page, options, policy, own.get_token());
        if (outcome.stopped) {
            // A check cut short returns its page to the file and raises no event.
            m_ini.putBack(page);
        } else {
            if (outcome.feed && m_ini.addFeed(*outcome.feed) && m_events.found) {
                m_events.found(*outcome.feed);
            }
            m_ini.done(page);
            if (m_events.pageChecked) {
                m_events.pageChecked(page);
            }
        }
        // The slot is released before done is set, so the scan can start the next check.
        m_slots.release();
        self->done = true;
    });
    std::lock_guard guard(m_checkersLock);
    m_checkers.push_back(std::move(checker));
}

void TFetchHistory::pruneCheckers()
{
    std::list<std::unique_ptr<Checker>> ended;
    {
        std::lock_guard guard(m_checkersLock);
        for (auto it = m_checkers.begin(); it != m_checkers.end();) {
            if ((*it)->done) {
                ended.push_back(std::move(*it));
                it = m_checkers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock; they have ended or are about to.
}

void TFetchHistory::joinCheckers(bool stopThem)
{
    std::list<std::unique_ptr<Checker>> all;
    {
        std::lock_guard guard(m_checkersLock);
        // The list is swapped out so the joins below run without holding the lock.
        all.swap(m_checkers);
    }
    for (auto& checker : all) {
        if (stopThem) {
            // Each checker is asked to stop just before it is joined.
            checker->stop.request_stop();
        }
        if (checker->thread.joinable()) {
            checker->thread.join();
        }
    }
}

} // namespace feeds
