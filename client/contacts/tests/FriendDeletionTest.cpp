// Deleting contacts in texts of at most 50 items, paced by the worker thread; contacts
// that vanished before their step add nothing but never keep the others from being sent.

#include "contacts/FriendDeletion.h"
#include "contacts/TDeleteFriendThread.h"

#include "WaitFor.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// For example, range(1000, 120) gives 1000 through 1119.
QList<int> range(int first, int count)
{
    QList<int> ids;
    for (int i = 0; i < count; ++i) {
        ids.append(first + i);
    }
    return ids;
}

int itemCount(const QString& text)
{
    // Counts the opening tags, one for each contact in the text.
    return int(text.count(QStringLiteral("<item>")));
}

// Runs every step; vanished: the identifiers whose contact is gone.
QStringList runAll(FriendDeletion& deletion, const QSet<int>& vanished = {})
{
    QStringList sent;
    for (int i = 0; i < deletion.ids().size(); ++i) {
        // step receives whether the contact still exists, and returns a text only when a batch is
        // ready to send.
        if (auto text = deletion.step(i, !vanished.contains(deletion.ids().at(i)))) {
            sent.append(*text);
        }
    }
    return sent;
}

TEST(FriendDeletionTest, OneHundredTwentyContactsGoInTextsOf50And50And20)
{
    FriendDeletion deletion(QStringLiteral("demo"), range(1000, 120));
    const QStringList sent = runAll(deletion);
    // 120 contacts give texts of 50, 50 and 20. The last text ends with the last identifier, so
    // order is kept.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(itemCount(sent[0]), 50);
    EXPECT_EQ(itemCount(sent[1]), 50);
    EXPECT_EQ(itemCount(sent[2]), 20);
    for (const QString& text : sent) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("<username>demo</username><item>"))) << text.toStdString();
    }
    EXPECT_TRUE(sent[2].endsWith(QStringLiteral("<item>1119</item>")));
}

TEST(FriendDeletionTest, OneContactIsOneTextWithOneItem)
{
    FriendDeletion deletion(QStringLiteral("demo"), { 7 });
    EXPECT_EQ(runAll(deletion), QStringList { QStringLiteral("<username>demo</username><item>7</item>") });
}

TEST(FriendDeletionTest, VanishedLastContactStillSendsWhatWasGathered)
{
    // The regression: the last identifier's contact is gone, so no send was triggered and
    // the 19 gathered deletions were silently kept.
    FriendDeletion deletion(QStringLiteral("demo"), range(1, 70));
    // Identifiers 1 to 70 with 70 gone: 50 are sent at step 50, and 51 to 69 (19 items) must still
    // go out at the last step.
    const QStringList sent = runAll(deletion, { 70 });
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(itemCount(sent[0]), 50);
    EXPECT_EQ(itemCount(sent[1]), 19);
}

TEST(FriendDeletionTest, VanishedContactAtABatchEndStillEndsTheBatch)
{
    FriendDeletion deletion(QStringLiteral("demo"), range(1, 60));
    // With 50 gone, the first batch spans indexes 0 to 49 but holds only 49 items, and the rest
    // are 51 to 60.
    const QStringList sent = runAll(deletion, { 50 });
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(itemCount(sent[0]), 49);
    EXPECT_EQ(itemCount(sent[1]), 10);
}

TEST(FriendDeletionTest, NothingLeftSendsNothingAndNamesAreEscaped)
{
    FriendDeletion gone(QStringLiteral("demo"), { 1, 2 });
    // When every contact is gone, no text is sent at all. The user name is XML-escaped, so <
    // becomes &lt;.
    EXPECT_TRUE(runAll(gone, { 1, 2 }).isEmpty());
    FriendDeletion odd(QStringLiteral("a<b"), { 3 });
    EXPECT_TRUE(runAll(odd).value(0).startsWith(QStringLiteral("<username>a&lt;b</username>")));
}

TEST(FriendDeletionTest, QuestionNamesOneContactOrCountsSeveral)
{
    // One contact is named in the question; several are given only by count, and the name is then
    // unused.
    EXPECT_EQ(FriendDeletion::question(1, QStringLiteral("张三")), QStringLiteral("是否真的要删除 张三"));
    EXPECT_EQ(FriendDeletion::question(120, QString()), QStringLiteral("是否真的要删除这120个好友"));
}

TEST(TDeleteFriendThreadTest, StepsRunInOrderOnTheContextsThread)
{
    QObject context;
    QList<int> steps;
    bool finished = false;
    bool offThread = false;
    // Calls the step for indexes 0 to 119 at a 1 ms pace, then the finish callback. offThread
    // records whether any step ran off the context object's thread.
    TDeleteFriendThread worker(
        &context, 120,
        [&](int index) {
            offThread |= QThread::currentThread() != context.thread();
            steps.append(index);
        },
        [&] { finished = true; }, std::chrono::milliseconds(1));
    // The steps run on this thread while the test waits here, so they can only run during waitFor,
    // which allows up to 30 s.
    ASSERT_TRUE(qelutest::waitFor([&] { return finished; }, 30000));
    EXPECT_EQ(steps, range(0, 120));
    EXPECT_FALSE(offThread);
}

TEST(TDeleteFriendThreadTest, StoppingAbandonsTheRemainingSteps)
{
    QObject context;
    int steps = 0;
    bool finished = false;
    {
        // No pace is given here, so the default applies. stop is called once at least one step has
        // run, and the worker is then destroyed at the closing brace.
        TDeleteFriendThread worker(
            &context, 1000, [&](int) { ++steps; }, [&] { finished = true; });
        ASSERT_TRUE(qelutest::waitFor([&] { return steps >= 1; }, 10000));
        worker.stop();
    }
    // Runs any calls still queued for this thread, so late steps or a late finish would be counted
    // before the checks.
    QCoreApplication::processEvents();
    EXPECT_LT(steps, 1000);
    EXPECT_FALSE(finished);
}

} // namespace
