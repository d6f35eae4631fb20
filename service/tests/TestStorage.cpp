/*
 * Makes service tests on PostgreSQL work, and leaves SQLite runs untouched. A gtest global
 * environment checks before any test that the run's server can be reached, and after all tests
 * drops each database the tests created. prepareTestStorage creates one database per data folder,
 * named after the current test, records it in a static list and writes its connection into that
 * folder's settings file, which ServiceFixture then loads.
 */
#include "TestStorage.h"

#include "ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

namespace qelu::service::test {

namespace {

QStringList& createdDatabases()
{
    // A function-local static is built on first use, so it is ready whenever prepareTestStorage or
    // TearDown runs.
    static QStringList names;
    return names;
}

class TestStorageEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!testsUsePostgresql()) {
            return;
        }
        QString error;
        if (!sharedPostgres(&error)) {
            // With no server programs installed, the whole program is skipped; with the programs
            // present but no usable server state, it fails.
            if (PostgresServer::binDir().isEmpty()) {
                GTEST_SKIP() << "PostgreSQL is not available, so the tests on PostgreSQL are skipped: "
                             << error.toStdString();
            }
            FAIL() << "the tests on PostgreSQL have no server: " << error.toStdString();
        }
    }
    void TearDown() override
    {
        QString error;
        const auto server = sharedPostgres(&error);
        if (!server) {
            return;
        }
        // Drops each recorded database, then clears the list.
        for (const QString& name : std::as_const(createdDatabases())) {
            PostgresServer::dropDatabase(*server, name);
        }
        createdDatabases().clear();
    }
};

// gtest takes ownership of the environment; this namespace-scope initializer registers it before
// the tests run.
[[maybe_unused]] ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new TestStorageEnvironment);

} // namespace

bool testsUsePostgresql()
{
    // Any non-empty value selects PostgreSQL.
    return !qEnvironmentVariableIsEmpty("QELU_TEST_POSTGRES");
}

std::optional<PostgresConnection> sharedPostgres(QString* error)
{
    const QString folder = qEnvironmentVariable("QELU_TEST_POSTGRES");
    if (folder.isEmpty()) {
        *error = QStringLiteral("QELU_TEST_POSTGRES names no server folder");
        return std::nullopt;
    }
    PostgresConnection connection;
    if (!PostgresServer::readState(folder, &connection, error)) {
        return std::nullopt;
    }
    return connection;
}

bool prepareTestStorage(const QString& dataDir, QString* error)
{
    if (!testsUsePostgresql()) {
        return true;
    }
    QDir().mkpath(dataDir);
    QSettings ini(ServiceSettings::filePath(dataDir), QSettings::IniFormat);
    // A folder already pointed at PostgreSQL keeps its database, so reopening the same data folder
    // does not create another.
    if (ini.value(QStringLiteral("Storage/backend")).toString() == QLatin1String("postgresql")) {
        return true;
    }
    const auto server = sharedPostgres(error);
    if (!server) {
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // createDatabase returns the name it actually used, and an empty name on failure.
    const QString name = PostgresServer::createDatabase(
        *server, test ? QString::fromLatin1(test->name()) : QStringLiteral("qelu"), error);
    if (name.isEmpty()) {
        return false;
    }
    createdDatabases().append(name);
    ini.setValue(QStringLiteral("Storage/backend"), QStringLiteral("postgresql"));
    ini.setValue(QStringLiteral("Storage/host"), server->host);
    ini.setValue(QStringLiteral("Storage/port"), server->port);
    ini.setValue(QStringLiteral("Storage/database"), name);
    ini.setValue(QStringLiteral("Storage/user"), server->user);
    ini.setValue(QStringLiteral("Storage/passwordFile"), server->passwordFile);
    ini.sync();
    // Only the owner can read or write the file, which names the password file.
    QFile::setPermissions(
        ServiceSettings::filePath(dataDir), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ini.status() == QSettings::NoError;
}

} // namespace qelu::service::test
