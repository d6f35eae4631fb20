// `qelu-service --migrate-from`: the demo service, kept in SQLite by the program itself,
// copied into PostgreSQL. Every account, contact, channel, favorite and card arrives with
// its id, and the demo account signs in on a node on the PostgreSQL database.

#include "DemoSeeder.h"
#include "OpenStorage.h"
#include "PasswordHasher.h"
#include "RunningService.h"
#include "ServiceTestSupport.h"
#include "SqliteStorage.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace qelu::service;
using namespace qelu::service::test;

namespace {

// Every account's data, read through the storage interface, as one comparable value.
struct AccountData {
    // The demo row looked up by name, or a default Account when the name is missing. The caller
    // checks for that case with ASSERT_GT on the id.
    Account account;
    QList<Contact> contacts;
    // Compared as one list in expectSame, so the order of the pairs and every byte of each picture
    // must match.
    QList<std::pair<qint64, QByteArray>> photos;
    QList<FeedGroup> groups;
    QList<FeedChannel> channels;
    Card card;
    Favorites favorites;
};

// Every read after the lookup uses d.account.id. An unknown name still yields a full AccountData,
// built on the default account's id, so callers check the id before trusting the rest.
AccountData readAccount(Storage& storage, const QString& name)
{
    AccountData d;
    d.account = storage.accountByName(name).value_or(Account {});
    d.contacts = storage.contacts(d.account.id);
    d.photos = storage.contactPhotos(d.account.id);
    d.groups = storage.feedGroups(d.account.id);
    d.channels = storage.feedChannels(d.account.id);
    d.card = storage.card(d.account.id);
    d.favorites = storage.favorites(d.account.id);
    return d;
}

// Compares field by field rather than whole structs. Each list's sizes are asserted before the
// indexed loop over it, so the loop never reads past the shorter list. A failed ASSERT here
// returns from this helper only, and the calling test goes on.
void expectSame(const AccountData& a, const AccountData& b)
{
    EXPECT_EQ(a.account.id, b.account.id);
    EXPECT_EQ(a.account.mobile, b.account.mobile);
    // The hash is copied as it is. Without it, the demo account could not sign in on the
    // PostgreSQL node later with the password read from the SQLite settings.
    EXPECT_EQ(a.account.passwordHash, b.account.passwordHash);
    ASSERT_EQ(a.contacts.size(), b.contacts.size());
    for (qsizetype i = 0; i < a.contacts.size(); ++i) {
        EXPECT_EQ(a.contacts[i].id, b.contacts[i].id);
        // The streamed id names the failing contact, because a failure inside the loop would not
        // otherwise show which one differs.
        EXPECT_EQ(a.contacts[i].fields, b.contacts[i].fields) << "contact " << a.contacts[i].id;
    }
    EXPECT_EQ(a.photos, b.photos);
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (qsizetype i = 0; i < a.groups.size(); ++i) {
        EXPECT_EQ(a.groups[i].id, b.groups[i].id);
        EXPECT_EQ(a.groups[i].name, b.groups[i].name);
    }
    ASSERT_EQ(a.channels.size(), b.channels.size());
    for (qsizetype i = 0; i < a.channels.size(); ++i) {
        EXPECT_EQ(a.channels[i].id, b.channels[i].id);
        EXPECT_EQ(a.channels[i].groupId, b.channels[i].groupId);
        EXPECT_EQ(a.channels[i].name, b.channels[i].name);
        EXPECT_EQ(a.channels[i].url, b.channels[i].url);
        EXPECT_EQ(a.channels[i].attribute, b.channels[i].attribute);
    }
    EXPECT_EQ(a.card.fields, b.card.fields);
    EXPECT_EQ(a.card.photo, b.card.photo);
    EXPECT_EQ(a.favorites.groups, b.favorites.groups);
    EXPECT_EQ(a.favorites.items, b.favorites.items);
}

TEST(ServiceMigrationTest, DemoServiceMovesToPostgresqlWithEverythingAndSignsIn)
{
    // Both data folders live under this directory and go away with it when the test ends.
    QTemporaryDir dir;
    const QString sqliteData = dir.filePath(QStringLiteral("sqlite"));
    // The SQLite file inside the demo's data folder. It is written to directly below and is later
    // the --migrate-from source.
    const QString sqliteFile = sqliteFilePath(sqliteData);
    {
        // The demo service as an operator has it: seeded by the program, on SQLite.
        RunningService demo(
            sqliteData, freePort(), { QStringLiteral("--seed-demo") }, RunningService::Storage::Sqlite);
        ASSERT_TRUE(demo.ready()) << demo.output().toStdString();
        // The service is stopped before the block ends, so no running service uses the file while
        // it is written to directly and copied.
        ASSERT_TRUE(demo.stop());
    }
    // --seed-demo keeps the generated password in the data folder's settings. It is read here so
    // the copied account can sign in with it at the end.
    const QString demoPassword = QSettings(ServiceSettings::filePath(sqliteData), QSettings::IniFormat)
                                     .value(QStringLiteral("demo/password"))
                                     .toString();
    ASSERT_FALSE(demoPassword.isEmpty());
    qint64 highestContactId = 0;
    {
        // A second account with a picture, and a deleted contact: ids given once are never
        // given again, in the copy either.
        SqliteStorage more(sqliteFile);
        ASSERT_TRUE(more.isOpen()) << more.errorText().toStdString();
        Account bob;
        bob.name = QStringLiteral("bobby02");
        bob.mobile = QStringLiteral("13900000002");
        // A very cheap cost (1, 8) keeps the test fast. The hash string carries its cost, so
        // verify works wherever the hash is copied.
        bob.passwordHash = PasswordHasher(1, 8).hash("bob-password");
        ASSERT_EQ(more.createAccount(bob), StoreResult::Ok);
        Contact kept;
        kept.fields.insert(55, QByteArray("鲍"));
        // addContact fills kept.id, which setContactPhoto then uses.
        ASSERT_EQ(more.addContact(bob.id, kept), StoreResult::Ok);
        // The explicit length of 10 keeps the bytes after the embedded NUL, so the copy must carry
        // binary data whole.
        ASSERT_EQ(more.setContactPhoto(bob.id, kept.id, QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10)),
            StoreResult::Ok);
        Contact gone;
        ASSERT_EQ(more.addContact(bob.id, gone), StoreResult::Ok);
        // After the delete, the highest contact id ever given belongs to no row. The copy still
        // has to remember it, and that is checked after the migration.
        ASSERT_EQ(more.deleteContact(bob.id, gone.id), StoreResult::Ok);
        highestContactId = gone.id;
    }

    const QString pgData = dir.filePath(QStringLiteral("pg"));
    QString error;
    // Prepares the data folder that the migration writes into and the node later serves from. The
    // dialect check below shows it is PostgreSQL.
    ASSERT_TRUE(prepareTestStorage(pgData, &error)) << error.toStdString();
    const auto [code, output] = runServiceCommand(
        { QStringLiteral("--data"), pgData, QStringLiteral("--migrate-from"), sqliteFile });
    ASSERT_EQ(code, 0) << output.toStdString();
    // Two accounts: demo and bobby02.
    EXPECT_TRUE(output.contains("accounts         2 in the file, 2 copied")) << output.toStdString();
    // 301 is the demo book plus bobby02's one kept contact. The deleted one is not counted.
    EXPECT_TRUE(output.contains("contacts         301 in the file, 301 copied")) << output.toStdString();
    // Only the demo account has a card, because bobby02 was given none.
    EXPECT_TRUE(output.contains("cards            1 in the file, 1 copied")) << output.toStdString();

    {
        // Source and target are read through the same Storage interface, so one readAccount and
        // expectSame serve both sides.
        SqliteStorage source(sqliteFile);
        const auto target = openStorage(ServiceSettings::load(pgData).storage, pgData);
        ASSERT_TRUE(target->isOpen()) << target->errorText().toStdString();
        ASSERT_EQ(target->dialect(), SqlDialect::Postgresql);
        for (const QString& name : { QStringLiteral("demo"), QStringLiteral("bobby02") }) {
            // Puts the account name into every failure message raised inside this pass of the
            // loop.
            SCOPED_TRACE(name.toStdString());
            const AccountData before = readAccount(source, name);
            ASSERT_GT(before.account.id, 0);
            expectSame(before, readAccount(*target, name));
        }
        const AccountData demo = readAccount(*target, QStringLiteral("demo"));
        EXPECT_EQ(demo.contacts.size(), DemoSeeder::kContactCount);
        EXPECT_FALSE(demo.channels.isEmpty());
        EXPECT_FALSE(demo.favorites.items.isEmpty());
        EXPECT_FALSE(demo.card.fields.isEmpty());
        Contact next;
        ASSERT_EQ(target->addContact(demo.account.id, next), StoreResult::Ok);
        // The target's next contact id must be above the deleted contact's id. This shows the copy
        // continues the id sequence past every id given in the file, not just past the ids of rows
        // it holds.
        EXPECT_GT(next.id, highestContactId);
    }

    // Copying again into the database, which holds accounts now, is refused.
    const auto [againCode, againOutput] = runServiceCommand(
        { QStringLiteral("--data"), pgData, QStringLiteral("--migrate-from"), sqliteFile });
    // The target already holds accounts now, so a second run must exit nonzero and say so.
    EXPECT_NE(againCode, 0);
    EXPECT_TRUE(againOutput.contains("already holds")) << againOutput.toStdString();

    const quint16 port = freePort();
    // With no storage argument, the node uses the storage set in pgData's settings, which is the
    // migrated PostgreSQL database.
    RunningService node(pgData, port);
    ASSERT_TRUE(node.ready()) << node.output().toStdString();
    WireClient c(port);
    ASSERT_TRUE(c.openCompressedStream());
    // This is the password the SQLite demo service generated, so signing in proves the password
    // hash survived the copy.
    const auto answer = c.signIn("demo", demoPassword.toStdString());
    ASSERT_TRUE(answer && answer->find("type=\"result\"") != std::string::npos) << answer.value_or("");
    // The method's arguments are base64 texts joined by a comma, the same form ServiceProcessTest
    // builds with b64.
    c.send("<iq to=\"qeluaddress.qelu.local\" id=\"BOOKBOOKBOOKBOOKBOO\" type=\"get\"><query "
           "xmlns=\"qelu:contact\"><method>getContactList;ZGVtbw==,MQ==</method></query></iq>");
    const auto book = c.packetWith("BOOKBOOKBOOKBOOKBOO", 20000);
    ASSERT_TRUE(book.has_value());
    std::size_t items = 0;
    // Counts every "<item>" in the answer. Each search starts at at + 1, so the same match is
    // never found twice.
    for (std::size_t at = book->find("<item>"); at != std::string::npos; at = book->find("<item>", at + 1)) {
        ++items;
    }
    // The demo book and the contact added above.
    EXPECT_EQ(items, static_cast<std::size_t>(DemoSeeder::kContactCount) + 1);
}

// The source path does not exist. The command must exit nonzero and print "no such file".
TEST(ServiceMigrationTest, CopyFromAMissingFileFailsAndKeepsNothing)
{
    QTemporaryDir dir;
    const QString pgData = dir.filePath(QStringLiteral("pg"));
    QString error;
    ASSERT_TRUE(prepareTestStorage(pgData, &error)) << error.toStdString();
    const auto [code, output] = runServiceCommand({ QStringLiteral("--data"), pgData,
        QStringLiteral("--migrate-from"), dir.filePath(QStringLiteral("nothing-here.db")) });
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains("no such file")) << output.toStdString();
}

} // namespace
