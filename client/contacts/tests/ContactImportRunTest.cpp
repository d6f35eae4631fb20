/*
 * Tests ContactImportRun, which sends a parsed CsvDocument to the service in batches through a
 * send callback. It moves on only when batchResult reports the outcome of the batch in flight.
 * Records are mapped with the columns proposed from the titles. A record with nothing in the
 * mapped columns, or one over kMaxContactBytes, is counted as failed without being sent. A batch
 * holds at most 50 items and stops near kMaxBatchBytes. If results stop coming within the timeout,
 * the run ends with the counts so far and ignores anything that arrives later.
 */
#include "contacts/ContactImportRun.h"
#include "contacts/CsvDocument.h"

#include "WaitFor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace contacts;
using namespace std::chrono_literals;

namespace {

// Builds a book from a title line, then `contacts` records such as "Name0,1390", then the raw
// extra lines appended after them.
std::shared_ptr<const CsvDocument> book(int contacts, const QByteArray& extra = {})
{
    QByteArray text = "Last Name,Mobile Phone\r\n";
    for (int i = 0; i < contacts; ++i) {
        text += "Name" + QByteArray::number(i) + ",139" + QByteArray::number(i) + "\r\n";
    }
    return std::make_shared<const CsvDocument>(CsvDocument::fromBytes(text + extra));
}

// Counts the contacts in a batch by the number of opening item tags.
int items(const QByteArray& batch)
{
    return static_cast<int>(batch.count("<item>"));
}

class ContactImportRunTest : public testing::Test {
protected:
    // Every batch the run sends is appended to m_batches in order. The default timeout is long
    // enough never to fire during a test.
    std::unique_ptr<ContactImportRun> makeRun(
        std::shared_ptr<const CsvDocument> document, std::chrono::milliseconds timeout = 60s)
    {
        auto run = std::make_unique<ContactImportRun>(
            document, CsvColumnMapping::propose(document->titles()),
            [this](const QByteArray& batch) { m_batches.append(batch); }, timeout);
        return run;
    }
    QList<QByteArray> m_batches;
};

TEST_F(ContactImportRunTest, HundredTwentyRecordsGoInBatchesOf50And50And20)
{
    auto run = makeRun(book(120));
    QSignalSpy finished(run.get(), &ContactImportRun::finished);
    run->start();
    ASSERT_EQ(m_batches.size(), 1);
    EXPECT_EQ(items(m_batches[0]), 50);
    // Before any result arrives, all 120 records count as remaining.
    EXPECT_EQ(run->statusText(), QStringLiteral("上传成功 0 个, 失败 0 个, 还剩 120 个"));

    // Once 50 are confirmed, the second batch goes out at once, leaving 120 - 50 = 70.
    run->batchResult(50, 0);
    ASSERT_EQ(m_batches.size(), 2);
    EXPECT_EQ(items(m_batches[1]), 50);
    EXPECT_EQ(run->statusText(), QStringLiteral("上传成功 50 个, 失败 0 个, 还剩 70 个"));

    // 48 uploaded plus 2 failed account for all 50 of the second batch, so the last 20 records go
    // out in the third.
    run->batchResult(48, 2);
    ASSERT_EQ(m_batches.size(), 3);
    EXPECT_EQ(items(m_batches[2]), 20);
    EXPECT_TRUE(run->isRunning());
    EXPECT_EQ(finished.count(), 0);

    // Totals: uploaded 50 + 48 + 20 = 118, failed 2. The run stops and emits finished once.
    run->batchResult(20, 0);
    EXPECT_FALSE(run->isRunning());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(run->uploaded(), 118);
    EXPECT_EQ(run->failed(), 2);
    EXPECT_EQ(run->statusText(), QStringLiteral("操作完成"));
    // Each record went out once.
    EXPECT_TRUE(m_batches[0].contains(QByteArray("55=Name0").toBase64()));
    // Name119 is the 120th record, so it lands in the last batch.
    EXPECT_TRUE(m_batches[2].contains(QByteArray("55=Name119").toBase64()));
    EXPECT_FALSE(m_batches[1].contains(QByteArray("55=Name0").toBase64()));
}

TEST_F(ContactImportRunTest, RecordsWithNothingToUploadOrTooLargeAreCountedAsFailed)
{
    // Line 4 has values, but none in the chosen columns; line 5 is too large to send.
    auto run = makeRun(
        book(2, ",,unmapped\r\nBig," + QByteArray(ContactImportRun::kMaxContactBytes + 1, '9') + "\r\n"));
    run->start();
    ASSERT_EQ(m_batches.size(), 1);
    EXPECT_EQ(items(m_batches[0]), 2);
    EXPECT_EQ(run->failed(), 2);
    EXPECT_EQ(run->refusedRecords(),
        (QStringList { QStringLiteral("第 4 行：所选的列中没有内容"),
            QStringLiteral("第 5 行：内容超过 64 KB，未上传") }));
    // One uploaded and one failed settle the only batch, giving failed 2 + 1 = 3, and the run
    // ends.
    run->batchResult(1, 1);
    EXPECT_FALSE(run->isRunning());
    EXPECT_EQ(run->uploaded(), 1);
    EXPECT_EQ(run->failed(), 3);
    EXPECT_EQ(run->statusText(), QStringLiteral("操作完成"));
}

TEST_F(ContactImportRunTest, NothingToSendFinishesAtOnce)
{
    // Both records are empty under Last Name, so both are refused. With nothing to send, the run
    // finishes inside start.
    auto run = makeRun(std::make_shared<const CsvDocument>(CsvDocument::fromBytes("Last Name,x\n,a\n,b\n")));
    QSignalSpy finished(run.get(), &ContactImportRun::finished);
    run->start();
    EXPECT_TRUE(m_batches.isEmpty());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(run->failed(), 2);
    EXPECT_EQ(run->statusText(), QStringLiteral("操作完成"));
}

TEST_F(ContactImportRunTest, LargeContactsMakeSmallerBatches)
{
    // 50 contacts of 40 KB each would make a 2.7 MB request; batches stop near 1 MB instead.
    QByteArray extra;
    // Fifty records, each carrying a 40 KB value.
    for (int i = 0; i < 50; ++i) {
        extra += "Big" + QByteArray::number(i) + "," + QByteArray(40 * 1024, '8') + "\r\n";
    }
    auto run = makeRun(book(0, extra));
    run->start();
    int sent = 0;
    // Each batch is answered as fully uploaded. The limit of 60 stops a run that never finishes
    // from looping forever.
    while (run->isRunning() && sent < 60) {
        ASSERT_FALSE(m_batches.isEmpty());
        // A batch may go past kMaxBatchBytes by up to one more contact's worth (64 KB).
        EXPECT_LE(m_batches.last().size(), ContactImportRun::kMaxBatchBytes + 64 * 1024);
        const int n = items(m_batches.last());
        sent += n;
        run->batchResult(n, 0);
    }
    EXPECT_EQ(sent, 50);
    // About 2 MB of contacts, cut near 1 MB per batch, needs at least three batches.
    EXPECT_GE(m_batches.size(), 3);
    EXPECT_EQ(run->statusText(), QStringLiteral("操作完成"));
}

TEST_F(ContactImportRunTest, ResultsThatStopComingEndTheImportWithTheCountsSoFar)
{
    // A short 200 ms timeout lets the test see the run stop.
    auto run = makeRun(book(120), 200ms);
    QSignalSpy finished(run.get(), &ContactImportRun::finished);
    run->start();
    run->batchResult(50, 0);
    ASSERT_EQ(m_batches.size(), 2);
    ASSERT_TRUE(qelutest::waitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_TRUE(run->timedOut());
    // 50 are confirmed. The other 70, sent or not, are reported as unconfirmed.
    EXPECT_EQ(run->statusText(),
        QStringLiteral("服务器没有回应，导入已停止：上传成功 50 个, 失败 0 个, 未确认 70 个"));
    // A late answer changes nothing and sends nothing more.
    run->batchResult(50, 0);
    EXPECT_EQ(run->uploaded(), 50);
    EXPECT_EQ(m_batches.size(), 2);
    // A run that has timed out does not send again when started.
    run->start();
    EXPECT_EQ(m_batches.size(), 2);
}

TEST_F(ContactImportRunTest, CountsThatNeverAddUpEndAfterTheTimeOut)
{
    auto run = makeRun(book(10), 200ms);
    QSignalSpy finished(run.get(), &ContactImportRun::finished);
    run->start();
    // Confirming only 7 of the 10 leaves the batch open, so the run waits until the timeout and
    // reports 3 unconfirmed.
    run->batchResult(7, 0);
    EXPECT_TRUE(run->isRunning());
    ASSERT_TRUE(qelutest::waitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(run->statusText(),
        QStringLiteral("服务器没有回应，导入已停止：上传成功 7 个, 失败 0 个, 未确认 3 个"));
    EXPECT_EQ(m_batches.size(), 1);
}

} // namespace
