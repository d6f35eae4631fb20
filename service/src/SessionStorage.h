#pragma once
// A request's storage work, run on the storage workers while its session reads nothing more.

#include "ClientSession.h"
#include "ServiceServer.h"
#include "StorageWorkers.h"

#include <utility>

namespace qelu::service {

// Runs work(storage) on a storage thread, then done(result) on the session's thread (unless
// the session is gone), and the session reads on: its answers keep the order of its
// requests, and the thread that serves the sockets never waits for the database. work gets
// copies of what it needs, never the session or the services.
template <typename Work, typename Done> void withStorage(ClientSession& session, Work work, Done done)
{
    auto resume = session.pause();
    session.server().storageWorkers().post(session.account().id, &session, std::move(work),
        [done = std::move(done), resume = std::move(resume)](auto& result) mutable {
            done(result);
            resume();
        });
}

} // namespace qelu::service
