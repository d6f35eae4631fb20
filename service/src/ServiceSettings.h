#pragma once
// The service's settings file, "qelu-service.ini" in the data folder (QSettings ini format):
//
//   [service]
//   domain=qelu.local                  the service domain: stream header, system messages
//   favoritesHost=favor.qelu.local     where the client addresses favorites requests
//   serverList=                        handed to every client after sign-in, e.g.
//                                      "{qelu.local,10.0.0.2:5222}{qelu.local,10.0.0.3:5222}";
//                                      empty: nothing is sent (the client would otherwise
//                                      reconnect to every host it has not tried)
//   allowRegistration=true             in-band registration of a chosen user name
//   allowAutoRegistration=true         registration with a generated name and password
//   storageThreads=4                   threads that do the storage work, each with its own
//                                      database connection; requests of one account run one
//                                      at a time, different accounts' side by side
//   [limits]
//   maxPacketBytes=8388608             largest packet a client may announce or inflate to
//   maxStanzaBytes=4194304             largest single stanza
//   maxPhotoBytes=1048576              largest contact or card picture
//   maxContactsPerAccount=20000
//   maxContactBytesPerAccount=33554432 what the contacts may hold together (pictures apart), so
//                                      that the whole book fits in one answer
//   maxFeedGroupsPerAccount=200
//   maxChannelsPerAccount=2000
//   maxFavoritesPerAccount=20000       favorites items and groups together
//   maxStanzaBytesBeforeSignIn=65536   largest stanza before sign-in (sign-in and registration
//                                      are small)
//   maxAttributesPerElement=64         an element with more is refused with its connection
//   maxOutputBacklogBytes=67108864     a client that does not read is dropped past this
//   maxTotalOutputBacklogBytes=268435456  all clients together; past it, the one holding the
//                                      most is dropped
//   outputPauseBytes=1048576           a client's requests are not read while this much of
//                                      what we sent it is still waiting
//   maxConnections=20000               in total (also kept below the open-file limit)
//   maxConnectionsPerAddress=1000      from one peer address
//   idleTimeoutSeconds=300             no stanza and no keep-alive for this long: dropped
//   signInTimeoutSeconds=60            a connection must sign in within this time of
//                                      connecting (a refused attempt does not extend it)
//   signInFreeFailures=5               refused sign-ins per account and per peer address
//                                      before the throttle starts
//   signInMaxDelaySeconds=300          the throttle's delay doubles from 1 s up to this;
//                                      attempts inside it are refused without a check
//   registrationsPerAddressPerHour=20  new accounts from one peer address
//   passwordOpsLimit=2                 the Argon2id cost of new password hashes (libsodium
//   passwordMemLimitKiB=19456          crypto_pwhash, one lane): 2 passes over 19 MiB, the
//                                      minimum the OWASP Password Storage Cheat Sheet
//                                      recommends for Argon2id (m=19456 KiB, t=2, p=1; RFC 9106
//                                      section 4 names t=3, p=4, m=64 MiB where that much
//                                      memory per sign-in can be spent). Every stored hash
//                                      carries its own cost, so accounts hashed at another
//                                      cost keep signing in after a change
//   maxWaitingSignIns=1000             sign-ins waiting for their password check; past this a
//                                      new connection is refused at once instead of waiting
//   [Storage]
//   backend=sqlite                     sqlite: qelu-service.db in the data folder (one service,
//                                      no set-up); postgresql: the database below, which
//                                      several service nodes may share
//   host=127.0.0.1                     the PostgreSQL server
//   port=5432
//   database=qelu
//   user=qelu
//   passwordFile=                      a file whose first line is the password (absolute, or
//                                      relative to the data folder; keep it the owner's only)
//   passwordEnv=                       or the name of an environment variable that holds it
//                                      (the password is never taken from the command line,
//                                      where every user of the machine can read it)
//   [demo]
//   user=demo                          written by --seed-demo
//   password=...                       generated once by --seed-demo
//   feedsBase=http://127.0.0.1:8088    where the demo channels point

#include <QString>

namespace qelu::service {

struct StorageSettings {
    QString backend = QStringLiteral("sqlite");
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database = QStringLiteral("qelu");
    QString user = QStringLiteral("qelu");
    QString passwordFile;
    QString passwordEnv;

    bool isPostgresql() const
    {
        return backend.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
    }
    bool isKnownBackend() const
    {
        return isPostgresql() || backend.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0;
    }
};

struct ServiceSettings {
    QString domain = QStringLiteral("qelu.local");
    QString favoritesHost = QStringLiteral("favor.qelu.local");
    QString serverList;
    bool allowRegistration = true;
    bool allowAutoRegistration = true;
    int storageThreads = 4;

    qint64 maxPacketBytes = 8 * 1024 * 1024;
    qint64 maxStanzaBytes = 4 * 1024 * 1024;
    qint64 maxPhotoBytes = 1024 * 1024;
    int maxContactsPerAccount = 20000;
    qint64 maxContactBytesPerAccount = 32 * 1024 * 1024;
    int maxFeedGroupsPerAccount = 200;
    int maxChannelsPerAccount = 2000;
    int maxFavoritesPerAccount = 20000;
    qint64 maxStanzaBytesBeforeSignIn = 64 * 1024;
    int maxAttributesPerElement = 64;
    qint64 maxOutputBacklogBytes = 64 * 1024 * 1024;
    qint64 maxTotalOutputBacklogBytes = 256 * 1024 * 1024;
    qint64 outputPauseBytes = 1024 * 1024;
    int maxConnections = 20000;
    int maxConnectionsPerAddress = 1000;
    int idleTimeoutSeconds = 300;
    int signInTimeoutSeconds = 60;
    int signInFreeFailures = 5;
    int signInMaxDelaySeconds = 300;
    int registrationsPerAddressPerHour = 20;
    unsigned long long passwordOpsLimit = 2;
    qint64 passwordMemLimitKiB = 19 * 1024;
    int maxWaitingSignIns = 1000;

    StorageSettings storage;

    QString demoUser;
    QString demoPassword;
    QString demoFeedsBase;

    // Reads the file, writing it with the defaults first when it does not exist.
    static ServiceSettings load(const QString& dataDir);
    void saveDemo(const QString& dataDir) const;
    static QString filePath(const QString& dataDir);
};

} // namespace qelu::service
