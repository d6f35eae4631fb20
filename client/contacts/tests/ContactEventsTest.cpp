/*
 * Runs the event layer and the address book against the scripted peer of ContactSession. Each test
 * makes a binding call, takes the request the peer received with nextRequest, answers it with
 * answer or sends an unasked push, and waits for the callback it expects. ContactEventsTest
 * attaches a ContactEvents to the binding and sets its callbacks per test; AddAnswers reuses it
 * for three different answers to an add. ContactBookTest puts a ContactBook on the same connection
 * and checks the picture folder of a first sign-in, pending adds, details for the card and
 * deletes. Answers are built from hashtable items, one per record, and from intItem for single
 * numbers.
 */
#include "ContactSession.h"

#include "contacts/ContactBook.h"
#include "contacts/ContactConversion.h"
#include "contacts/ContactEvents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Zhang = "55=\xe5\xbc\xa0";
const QByteArray San = "37=\xe4\xb8\x89";

class ContactEventsTest : public ContactSession {
protected:
    void SetUp() override
    {
        ContactSession::SetUp();
        // The events object is made on the session's binding and attached before any request is
        // sent.
        events = std::make_unique<ContactEvents>(*binding);
        events->attach();
    }
    void TearDown() override
    {
        // It is destroyed before the session's own TearDown, so it never outlives the connection.
        events.reset();
        ContactSession::TearDown();
    }
    std::unique_ptr<ContactEvents> events;
};

TEST_F(ContactEventsTest, AddressBookArrivesAsRecordsThenTheEndMark)
{
    QStringList seen;
    // A null record is the end mark; records are written as last name, first name, "#" and id.
    events->onList = [&](const RContactItem* record) {
        seen.append(record ? record->text(RContactItem::LastName) + record->text(RContactItem::FirstName)
                    + "#" + QString::number(record->id())
                           : QStringLiteral("end"));
    };
    QStringList exported;
    events->onExportList = [&](const RContactItem* record) { exported.append(record ? "record" : "end"); };

    binding->getContacts(QStringLiteral("demo"));
    QByteArray request = nextRequest();
    EXPECT_TRUE(request.contains("qelu:contact")) << request.constData();
    // Two items give two records, and the end mark follows them without being sent separately.
    answer(request,
        hashtable({ { "1", "5" }, { "55", "\xe5\xbc\xa0" }, { "37", "\xe4\xb8\x89" } })
            + hashtable({ { "1", "6" }, { "55", "\xe6\x9d\x8e" } }));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(
        seen, (QStringList { QStringLiteral("张三#5"), QStringLiteral("李#6"), QStringLiteral("end") }));

    // While the export runs the list goes there and not to the tree.
    events->exportMode = true;
    binding->getContacts(QStringLiteral("demo"));
    request = nextRequest();
    answer(request, hashtable({ { "1", "5" } }));
    ASSERT_TRUE(waitUntil([&] { return exported.size() == 2; }));
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(ContactEventsTest, AnEmptyBookGivesOnlyTheEndMark)
{
    QStringList seen;
    events->onList = [&](const RContactItem* record) { seen.append(record ? "record" : "end"); };
    binding->getContacts(QStringLiteral("demo"));
    // An empty answer holds no record, so only the end mark arrives.
    answer(nextRequest(), QByteArray());
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList { QStringLiteral("end") });
}

TEST_F(ContactEventsTest, DetailOfAContactAndOfNoContact)
{
    QList<int> details;
    events->onDetail = [&](const RContactItem& record) { details.append(record.id()); };
    // Contact 404 is answered empty and gives no callback; only contact 5's detail reaches
    // onDetail.
    binding->getContact(404);
    QByteArray request = nextRequest();
    EXPECT_TRUE(request.contains("getContactItem")) << request.constData();
    answer(request, QByteArray());
    binding->getContact(5);
    answer(nextRequest(), hashtable({ { "1", "5" }, { "55", "\xe5\xbc\xa0" } }));
    ASSERT_TRUE(waitUntil([&] { return !details.isEmpty(); }));
    EXPECT_EQ(details, QList<int> { 5 });
}

struct AddRow {
    const char* name;
    qint64 answered;
    bool added;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const AddRow& row, std::ostream* os)
{
    *os << row.name;
}

class AddAnswers : public ContactEventsTest, public testing::WithParamInterface<AddRow> { };

TEST_P(AddAnswers, AddGoesToTheSlotAndAsksForTheDetailOrGivesNotice)
{
    QList<int> added;
    events->onAdded = [&](int id) { added.append(id); };
    RContactItem record;
    record.setText(RContactItem::LastName, QStringLiteral("张"));
    binding->addContact(ContactConversion::toParameters(record));
    const QByteArray request = nextRequest();
    EXPECT_TRUE(request.contains("addContactItem")) << request.constData();
    // The answered number is -1 for a refusal, or the new id, 0 and 17 here.
    answer(request, intItem(GetParam().answered));
    if (GetParam().added) {
        ASSERT_TRUE(waitUntil([&] { return !added.isEmpty(); }));
        // Any answer that is not a refusal, 0 included, goes to onAdded as the new id.
        EXPECT_EQ(added, QList<int> { int(GetParam().answered) });
        // After the add is confirmed, a detail request for that contact follows.
        const QByteArray detail = nextRequest();
        EXPECT_TRUE(detail.contains("getContactItem")) << detail.constData();
        EXPECT_TRUE(notices.isEmpty());
    } else {
        ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
        // A refusal gives a notice whose code, 3, stands before the text.
        EXPECT_EQ(notices, QStringList { QStringLiteral("3好友添加失败") });
        EXPECT_TRUE(added.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(ContactEventsTest, AddAnswers,
    testing::Values(
        AddRow { "Refused", -1, false }, AddRow { "IdZero", 0, true }, AddRow { "NewId", 17, true }),
    [](const testing::TestParamInfo<AddRow>& info) { return std::string(info.param.name); });

TEST_F(ContactEventsTest, UpdateAsksForTheDetailBeforeTheSlotAndARefusalGivesNotice10)
{
    QList<int> updated;
    QByteArray sentBeforeSlot;
    events->onUpdated = [&](int id) {
        updated.append(id);
        // The detail request was written to the socket before the slot ran.
        waitUntil([&] { return peer.rawReceived().contains("getContactItem"); }, 3000);
        sentBeforeSlot = peer.rawReceived();
    };
    RContactItem record;
    record.setId(12);
    binding->updateContact(ContactConversion::toParameters(record));
    answer(nextRequest(), intItem(12));
    ASSERT_TRUE(waitUntil([&] { return !updated.isEmpty(); }));
    EXPECT_TRUE(sentBeforeSlot.contains("getContactItem"));
    // The raw log is emptied so the refused update below is read on its own.
    peer.clearRaw();

    binding->updateContact(ContactConversion::toParameters(record));
    // A refusal gives notice 10 and no second onUpdated call.
    answer(nextRequest(), intItem(-1));
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList { QStringLiteral("10好友更新失败") });
    EXPECT_EQ(updated.size(), 1);
}

TEST_F(ContactEventsTest, BatchUploadGivesCountsAndStoredContactsOnlyWithBothSlots)
{
    QList<std::pair<int, int>> counts;
    QList<int> items;
    events->onBatchResult = [&](int success, int fail) { counts.append({ success, fail }); };
    events->onBatchItem = [&](const RContactItem& record) { items.append(record.id()); };
    binding->addContacts(QStringLiteral("<item>x</item>"));
    // The result line carries the success and failure counts; the items after it are the stored
    // contacts, passed one by one to onBatchItem.
    answer(nextRequest(),
        "<result>addContacts;success=2,fail=1</result>" + hashtable({ { "1", "31" } })
            + hashtable({ { "1", "32" } }));
    ASSERT_TRUE(waitUntil([&] { return items.size() == 2; }));
    EXPECT_EQ(counts, (QList<std::pair<int, int>> { { 2, 1 } }));
    EXPECT_EQ(items, (QList<int> { 31, 32 }));

    // With one of the two slots empty the answers are only released.
    binding->OnAddContactsItem = nullptr;
    binding->addContacts(QStringLiteral("<item>y</item>"));
    answer(nextRequest(), "<result>addContacts;success=1,fail=0</result>" + hashtable({ { "1", "33" } }));
    // A later round trip plus a short wait gives any late batch callback time to run before the
    // count is checked.
    binding->getContact(1);
    answer(nextRequest(), QByteArray());
    QTest::qWait(200);
    EXPECT_EQ(counts.size(), 1);
}

TEST_F(ContactEventsTest, AnotherSessionsChangesArriveAsPushes)
{
    QStringList seen;
    events->onAdded = [&](int id) { seen.append("add " + QString::number(id)); };
    events->onUpdated = [&](int id) { seen.append("update " + QString::number(id)); };
    events->onContactDeleted = [&](int id) { seen.append("delete " + QString::number(id)); };
    events->onUserUpdated = [&](const QString& account) { seen.append("user " + account); };
    // One contact push can hold several items; they arrive in order as add, update and delete.
    push("<contact><item type=\"add\" guid=\"40\"/><item type=\"update\" guid=\"41\"/>"
         "<item type=\"delete\" guid=\"42\"/></contact>");
    // A user push reports the changed account to onUserUpdated.
    push("<user><item type=\"update\" jid=\"li@qelu.local\"/></user>");
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen,
        (QStringList { QStringLiteral("add 40"), QStringLiteral("update 41"), QStringLiteral("delete 42"),
            QStringLiteral("user li@qelu.local") }));
}

// The address book over the same connection: pictures of a first sign-in, pending adds.
class ContactBookTest : public ContactSession {
protected:
    void SetUp() override
    {
        ContactSession::SetUp();
        ASSERT_TRUE(home.isValid());
        book = std::make_unique<ContactBook>(*binding);
    }
    void TearDown() override
    {
        book.reset();
        ContactSession::TearDown();
    }
    QString userFolder() const { return home.filePath(QStringLiteral("demo")); }

    QTemporaryDir home;
    std::unique_ptr<ContactBook> book;
};

TEST_F(ContactBookTest, FirstSignInFetchesEveryPictureIntoTheNewFolder)
{
    // At a first sign-in the picture folder does not exist yet: it is made, and fetching all
    // pictures is marked pending.
    book->startSession(QStringLiteral("demo"), userFolder());
    EXPECT_TRUE(QDir(userFolder() + "/headimage").exists());
    EXPECT_TRUE(book->fetchAllPhotosPending());
    // An older, longer file for contact 17 checks that the fetched picture replaces the file whole
    // instead of overwriting its start.
    QFile old(userFolder() + "/headimage/17.png");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older picture that is longer");
    old.close();

    binding->getContacts(QStringLiteral("demo"));
    const QByteArray list = nextRequest();
    answer(list, hashtable({ { "1", "17" }, { "55", "\xe5\xbc\xa0" } }));
    // The first address-book event asks for all pictures, once.
    const QByteArray photos = nextRequest();
    ASSERT_TRUE(photos.contains("getAllContactPhoto")) << photos.constData();
    EXPECT_FALSE(book->fetchAllPhotosPending());
    // Three answers: bytes for contact 17, no bytes for 18, and one whose id is a relative path.
    answer(photos,
        hashtable({ { "1", "17" }, { "2", QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10) } })
            + hashtable({ { "1", "18" }, { "2", "" } })
            + hashtable({ { "1", "../../escape" }, { "2", "x" } }));
    ASSERT_TRUE(waitUntil([&] {
        QFile file(userFolder() + "/headimage/17.png");
        return file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10);
    }));
    EXPECT_FALSE(QFile::exists(userFolder() + "/headimage/18.png")) << "no bytes, no file";
    // The path-like id writes no picture above the home folder.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("escape.png"))));
    // Pictures add no contacts; only the listed record counts.
    EXPECT_EQ(book->model().contactCount(), 1);

    // The folder now stands: the next sign-in fetches nothing.
    book->startSession(QStringLiteral("demo"), userFolder());
    EXPECT_FALSE(book->fetchAllPhotosPending());
}

TEST_F(ContactBookTest, ConfirmedAddWaitsForItsDetailAndOtherDetailsGoToTheCard)
{
    book->startSession(QStringLiteral("demo"), userFolder());
    QList<int> confirmed;
    QList<int> forCard;
    QObject::connect(book.get(), &ContactBook::addConfirmed, [&](int id) { confirmed.append(id); });
    QObject::connect(
        book.get(), &ContactBook::detailForCard, [&](const RContactItem& r) { forCard.append(r.id()); });

    // An add push confirms the add at once, lists the contact and asks for its detail; the id
    // stays pending until that detail arrives.
    push("<contact><item type=\"add\" guid=\"50\"/></contact>");
    const QByteArray detail = nextRequest();
    ASSERT_TRUE(detail.contains("getContactItem")) << detail.constData();
    EXPECT_EQ(confirmed, QList<int> { 50 });
    EXPECT_EQ(book->pendingAdds(), QList<int> { 50 });
    EXPECT_EQ(book->model().contactCount(), 1);
    answer(detail, hashtable({ { "1", "50" }, { "55", "\xe5\xbc\xa0" }, { "37", "\xe4\xb8\x89" } }));
    ASSERT_TRUE(waitUntil([&] { return book->pendingAdds().isEmpty(); }));
    // Once the detail has arrived, the row shows the last and first name.
    EXPECT_EQ(book->model().nodeById(50)->displayText, QStringLiteral("张三"));

    // A detail that no pending add waits for goes to detailForCard.
    binding->getContact(50);
    answer(nextRequest(), hashtable({ { "1", "50" } }));
    ASSERT_TRUE(waitUntil([&] { return !forCard.isEmpty(); }));
    EXPECT_EQ(forCard, QList<int> { 50 });

    // Deleting the unknown id 999 changes nothing, and deleting 50 brings the count to zero.
    push("<contact><item type=\"delete\" guid=\"50\"/><item type=\"delete\" guid=\"999\"/></contact>");
    ASSERT_TRUE(waitUntil([&] { return book->model().contactCount() == 0; }));
    EXPECT_EQ(book->model().groupIndex().data().toString(), QStringLiteral("通讯录好友( 0 )"));
}

TEST_F(ContactBookTest, AFolderThatCannotBeMadeIsReportedOnce)
{
    // A plain file stands where the user folder would be, so no folder can be made below it.
    QFile blocker(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList problems;
    QObject::connect(
        book.get(), &ContactBook::pictureProblem, [&](const QString& text) { problems.append(text); });
    // The user folder is a plain file: nothing can be made below it.
    book->startSession(QStringLiteral("demo"), blocker.fileName());
    // The failed folder is reported exactly once, and no picture fetch is left pending.
    EXPECT_EQ(problems.size(), 1);
    EXPECT_FALSE(book->fetchAllPhotosPending());
    EXPECT_TRUE(book->model().hasGroup()) << "the book still works without pictures";
}

} // namespace
