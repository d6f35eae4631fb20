/*
 * Reads the service's settings from an INI file in the data directory, starting from the defaults
 * a fresh ServiceSettings holds. Each key the file lacks is written back with its default, so
 * after a load the file lists every setting. The demo keys are only read, and saveDemo writes them
 * later; both paths restrict the file to its owner.
 */
#include "ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace qelu::service {

// Both load and saveDemo go through this, so they read and write the same file.
QString ServiceSettings::filePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("qelu-service.ini"));
}

ServiceSettings ServiceSettings::load(const QString& dataDir)
{
    ServiceSettings s;
    const QString path = filePath(dataDir);
    // Checked before QSettings touches the file, since ini.sync below creates it; the answer
    // decides whether permissions are narrowed.
    const bool existed = QFile::exists(path);
    QSettings ini(path, QSettings::IniFormat);
    // Returns the stored value converted to the type of the fallback, or writes the fallback under
    // the missing key and returns it. The type comes from the default, so an int default reads the
    // key as an int; a stored string that does not convert yields that type's default-constructed
    // value, such as 0 for int, rather than the fallback.
    auto read = [&](const char* key, auto fallback) {
        using T = decltype(fallback);
        if (!ini.contains(QLatin1String(key))) {
            ini.setValue(QLatin1String(key), QVariant::fromValue(fallback));
            return fallback;
        }
        return ini.value(QLatin1String(key)).template value<T>();
    };
    s.domain = read("service/domain", s.domain);
    s.favoritesHost = read("service/favoritesHost", s.favoritesHost);
    s.serverList = read("service/serverList", s.serverList);
    s.allowRegistration = read("service/allowRegistration", s.allowRegistration);
    s.allowAutoRegistration = read("service/allowAutoRegistration", s.allowAutoRegistration);
    // Kept between 1 and 64 whatever the file says: 0 becomes 1 and 200 becomes 64, while the file
    // keeps the value as written.
    s.storageThreads = std::clamp(read("service/storageThreads", s.storageThreads), 1, 64);
    s.maxPacketBytes = read("limits/maxPacketBytes", s.maxPacketBytes);
    s.maxStanzaBytes = read("limits/maxStanzaBytes", s.maxStanzaBytes);
    s.maxPhotoBytes = read("limits/maxPhotoBytes", s.maxPhotoBytes);
    s.maxContactsPerAccount = read("limits/maxContactsPerAccount", s.maxContactsPerAccount);
    s.maxContactBytesPerAccount = read("limits/maxContactBytesPerAccount", s.maxContactBytesPerAccount);
    s.maxFeedGroupsPerAccount = read("limits/maxFeedGroupsPerAccount", s.maxFeedGroupsPerAccount);
    s.maxChannelsPerAccount = read("limits/maxChannelsPerAccount", s.maxChannelsPerAccount);
    s.maxFavoritesPerAccount = read("limits/maxFavoritesPerAccount", s.maxFavoritesPerAccount);
    s.maxStanzaBytesBeforeSignIn = read("limits/maxStanzaBytesBeforeSignIn", s.maxStanzaBytesBeforeSignIn);
    s.maxAttributesPerElement = read("limits/maxAttributesPerElement", s.maxAttributesPerElement);
    s.maxOutputBacklogBytes = read("limits/maxOutputBacklogBytes", s.maxOutputBacklogBytes);
    s.maxTotalOutputBacklogBytes = read("limits/maxTotalOutputBacklogBytes", s.maxTotalOutputBacklogBytes);
    s.outputPauseBytes = read("limits/outputPauseBytes", s.outputPauseBytes);
    s.maxConnections = read("limits/maxConnections", s.maxConnections);
    s.maxConnectionsPerAddress = read("limits/maxConnectionsPerAddress", s.maxConnectionsPerAddress);
    s.idleTimeoutSeconds = read("limits/idleTimeoutSeconds", s.idleTimeoutSeconds);
    s.signInTimeoutSeconds = read("limits/signInTimeoutSeconds", s.signInTimeoutSeconds);
    s.signInFreeFailures = read("limits/signInFreeFailures", s.signInFreeFailures);
    s.signInMaxDelaySeconds = read("limits/signInMaxDelaySeconds", s.signInMaxDelaySeconds);
    s.registrationsPerAddressPerHour
        = read("limits/registrationsPerAddressPerHour", s.registrationsPerAddressPerHour);
    s.passwordOpsLimit = read("limits/passwordOpsLimit", s.passwordOpsLimit);
    s.passwordMemLimitKiB = read("limits/passwordMemLimitKiB", s.passwordMemLimitKiB);
    s.maxWaitingSignIns = read("limits/maxWaitingSignIns", s.maxWaitingSignIns);
    s.storage.backend = read("Storage/backend", s.storage.backend);
    s.storage.host = read("Storage/host", s.storage.host);
    s.storage.port = read("Storage/port", s.storage.port);
    s.storage.database = read("Storage/database", s.storage.database);
    s.storage.user = read("Storage/user", s.storage.user);
    s.storage.passwordFile = read("Storage/passwordFile", s.storage.passwordFile);
    s.storage.passwordEnv = read("Storage/passwordEnv", s.storage.passwordEnv);
    // Read without a fallback, so a missing demo key is not written back, unlike the keys above.
    s.demoUser = ini.value(QStringLiteral("demo/user")).toString();
    s.demoPassword = ini.value(QStringLiteral("demo/password")).toString();
    s.demoFeedsBase = ini.value(QStringLiteral("demo/feedsBase")).toString();
    // Writes the defaults added by read to disk, creating the file when it did not exist.
    ini.sync();
    // Only a file created by this call is narrowed; an existing file keeps whatever permissions it
    // has.
    if (!existed) {
        // It may hold the demo password: only the owner reads it.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return s;
}

// Writes only the three demo keys, leaving the other settings in the file as they are, and narrows
// the file to owner read and write every time, whether or not it existed.
void ServiceSettings::saveDemo(const QString& dataDir) const
{
    QSettings ini(filePath(dataDir), QSettings::IniFormat);
    ini.setValue(QStringLiteral("demo/user"), demoUser);
    ini.setValue(QStringLiteral("demo/password"), demoPassword);
    ini.setValue(QStringLiteral("demo/feedsBase"), demoFeedsBase);
    ini.sync();
    QFile::setPermissions(filePath(dataDir), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace qelu::service
