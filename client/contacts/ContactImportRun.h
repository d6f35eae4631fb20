#pragma once
// One upload of a CSV address book to the service, batch after batch:
//
//   start ─▶ send batch ─▶ wait for its result ─┬─ more records ──▶ send batch ...
//                              │                 └─ all counted ───▶ finished ("操作完成")
//                              └─ no result within the time-out ───▶ finished, counts so far
//
// A batch takes the next 50 records (fewer at the end, or when the batch text would pass
// kMaxBatchBytes, which keeps every request far below the service's stanza limit). Records
// that cannot be uploaded are counted as failed at once and never sent: a record with no
// value in the chosen columns, and one over kMaxContactBytes. The service's result adds its
// success and fail counts; a contact the service refuses is a failed one. When the results
// stop coming, the import ends after the time-out with the counts so far and says how many
// are unconfirmed; nothing is ever sent twice, and a result that comes after the end is
// ignored.

#include "contacts/CsvColumnMapping.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace contacts {

class CsvDocument;

class ContactImportRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 50;
    static constexpr qsizetype kMaxContactBytes = 64 * 1024;
    static constexpr qsizetype kMaxBatchBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultResultTimeout { 60000 };

    using Send = std::function<void(const QByteArray& batchText)>;

    ContactImportRun(std::shared_ptr<const CsvDocument> document, const CsvColumnMapping& mapping, Send send,
        std::chrono::milliseconds resultTimeout = kDefaultResultTimeout, QObject* parent = nullptr);

    void start();
    // The service's answer to a batch.
    void batchResult(int success, int fail);

    bool isRunning() const { return m_running; }
    bool timedOut() const { return m_timedOut; }
    int toUpload() const { return m_toUpload; }
    int uploaded() const { return m_uploaded; }
    int failed() const { return m_failed; }
    int batchesSent() const { return m_batchesSent; }
    // "上传成功 a 个, 失败 b 个, 还剩 c 个", then "操作完成" or the time-out's text.
    QString statusText() const;
    // Why records failed before they were sent ("第 n 行：...").
    const QStringList& refusedRecords() const { return m_refused; }

signals:
    void progressed();
    void finished();

private:
    void sendNextBatch();
    void finish();
    void timeout();

    std::shared_ptr<const CsvDocument> m_document;
    CsvColumnMapping m_mapping;
    Send m_send;
    QTimer m_timer;
    qsizetype m_next = 0;
    int m_toUpload = 0;
    int m_uploaded = 0;
    int m_failed = 0;
    int m_batchesSent = 0;
    bool m_running = false;
    bool m_timedOut = false;
    QStringList m_refused;
};

} // namespace contacts
