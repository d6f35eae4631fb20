/*
 * Creates the demo account once, with generated contacts, feed groups with channels pointing at
 * the demo feeds, favorites and a card. It then records the user, password and feed base in the
 * settings. seed() first looks the account up by name; if it exists, nothing is written and the
 * password kept in the settings is returned. Otherwise each step writes through Storage in turn,
 * and the settings are saved only after all of them have run.
 */
#include "DemoSeeder.h"

#include "DemoFeedServer.h"
#include "PasswordHasher.h"
#include "Storage.h"

#include <sodium.h>

namespace qelu::service {

namespace {

const char16_t* const kFamilyNames[] = { u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄", u"赵", u"吴", u"周",
    u"徐", u"孙", u"马", u"朱", u"胡", u"郭", u"何", u"高", u"林", u"罗" };
const char16_t* const kGivenNames[] = { u"伟", u"芳", u"娜", u"秀英", u"敏", u"静", u"丽", u"强", u"磊",
    u"军", u"洋", u"勇", u"艳", u"杰", u"娟" };
const char16_t* const kCities[] = { u"北京", u"上海", u"广州", u"深圳", u"杭州", u"成都" };

// Draws twelve characters with libsodium's uniform generator from an alphabet that leaves out l,
// o, I, O, 0 and 1. The bound is sizeof minus one, so the terminating NUL is never picked.
QString generatedPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 12; ++i) {
        out.append(QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]));
    }
    return out;
}

} // namespace

DemoSeedResult DemoSeeder::seed(Storage& storage, const PasswordHasher& hasher, ServiceSettings& settings,
    const QString& dataDir, const QString& feedsBase)
{
    DemoSeedResult result;
    result.user = QStringLiteral("demo");
    if (const auto existing = storage.accountByName(result.user)) {
        result.password = settings.demoPassword;
        return result;
    }
    result.password = generatedPassword();
    Account account;
    account.name = result.user;
    account.mobile = QStringLiteral("13800000000");
    account.passwordHash = hasher.hash(result.password.toUtf8());
    // An empty hash or a failed insert stops seeding before anything else is stored, and created
    // stays false.
    if (account.passwordHash.isEmpty() || storage.createAccount(account) != StoreResult::Ok) {
        result.error = QStringLiteral("the demo account could not be created");
        return result;
    }

    QList<ContactFields> contacts;
    for (int i = 0; i < kContactCount; ++i) {
        ContactFields f;
        // The family name changes with every contact and the given name advances once per 20
        // contacts, so the 300 contacts cover each of the 20 × 15 pairs exactly once. Contact 25,
        // for example, gets family index 5 and given index 1.
        const QString family = QString::fromUtf16(kFamilyNames[i % std::size(kFamilyNames)]);
        const QString given
            = QString::fromUtf16(kGivenNames[(i / std::size(kFamilyNames)) % std::size(kGivenNames)]);
        f.insert(55, family.toUtf8());
        f.insert(37, given.toUtf8());
        f.insert(59, QByteArray::number(13900000000LL + i));
        f.insert(30, "friend" + QByteArray::number(i) + "@example.com");
        f.insert(42, QString::fromUtf16(kCities[i % std::size(kCities)]).toUtf8());
        // Every seventh contact, starting with 0, also gets fields 27 and 53. Every eleventh gets
        // field 8 with a zero-padded month and day; contact 22 gives month 11 and day 23.
        if (i % 7 == 0) {
            f.insert(27, QStringLiteral("示例公司").toUtf8());
            f.insert(53, QStringLiteral("工程师").toUtf8());
        }
        if (i % 11 == 0) {
            f.insert(8,
                QStringLiteral("1985-%1-%2")
                    .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                    .toUtf8());
        }
        contacts.append(f);
    }
    if (!storage.addContacts(account.id, contacts)) {
        result.error = QStringLiteral("the demo contacts could not be stored");
        return result;
    }

    FeedGroup news { 0, QStringLiteral("新闻").toUtf8() };
    FeedGroup life { 0, QStringLiteral("生活").toUtf8() };
    storage.addFeedGroup(account.id, news);
    storage.addFeedGroup(account.id, life);
    const QList<DemoFeed>& feeds = DemoFeedServer::feeds();
    for (int i = 0; i < feeds.size(); ++i) {
        FeedChannel channel;
        // Feeds 0 and 1 go to the first group, 2 and 3 to the second, and the rest get group id 0.
        // The ids are read after addFeedGroup has stored the groups.
        channel.groupId = i < 2 ? news.id : (i < 4 ? life.id : 0);
        channel.name = feeds[i].title.toUtf8();
        channel.url = (feedsBase + feeds[i].path).toUtf8();
        channel.attribute = "1";
        storage.addFeedChannel(account.id, channel);
    }

    Favorites favorites;
    favorites.groups = { QStringLiteral("常用").toUtf8(), QStringLiteral("常用\\新闻").toUtf8() };
    favorites.items = {
        { QByteArray(), QStringLiteral("Qt 文档").toUtf8(), "https://doc.qt.io/" },
        { QStringLiteral("常用").toUtf8(), QStringLiteral("Debian").toUtf8(), "https://www.debian.org/" },
        { QStringLiteral("常用\\新闻").toUtf8(), QStringLiteral("演示新闻").toUtf8(),
            (feedsBase + feeds[0].path).toUtf8() },
    };
    storage.setFavorites(account.id, favorites);

    Card card;
    card.fields.insert(1, QStringLiteral("演示用户").toUtf8());
    card.fields.insert(5, QStringLiteral("北京").toUtf8());
    card.fields.insert(10, QStringLiteral("示").toUtf8());
    card.fields.insert(11, QStringLiteral("演").toUtf8());
    card.fields.insert(14, "demo@example.com");
    storage.setCard(account.id, card);

    // Kept so that a later run, finding the account present, can return the same password.
    settings.demoUser = result.user;
    settings.demoPassword = result.password;
    settings.demoFeedsBase = feedsBase;
    settings.saveDemo(dataDir);
    result.created = true;
    return result;
}

} // namespace qelu::service
