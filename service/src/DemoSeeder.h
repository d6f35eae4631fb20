#pragma once
// --seed-demo: the demo account "demo" (mobile 13800000000) with a few hundred contacts with
// Chinese names, feed groups whose channels point at the demo feeds (DemoFeedServer), web
// favorites and a personal card. Its password is generated once, kept in the settings file
// (owner-only) and printed; seeding again changes nothing and prints it again.

#include "ServiceSettings.h"

#include <QString>

namespace qelu::service {

class PasswordHasher;
class Storage;

struct DemoSeedResult {
    bool created = false;
    QString user;
    QString password;
    QString error;
};

class DemoSeeder {
public:
    static constexpr int kContactCount = 300;

    // feedsBase: "http://127.0.0.1:8088", where the demo channels point.
    static DemoSeedResult seed(Storage& storage, const PasswordHasher& hasher, ServiceSettings& settings,
        const QString& dataDir, const QString& feedsBase);
};

} // namespace qelu::service
