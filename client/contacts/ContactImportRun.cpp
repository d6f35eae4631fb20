/*
 * Uploads a CSV document batch by batch. Each batch goes out through the send function and the run
 * then waits for the service's counts in batchResult(). A single-shot timer, restarted for every
 * batch, ends the run with timeout() when no answer comes in time. Records refused here count as
 * failed at once. The run ends once uploaded plus failed reaches the number of records.
 */
#include "contacts/ContactImportRun.h"

#include "contacts/CsvContact.h"
#include "contacts/CsvDocument.h"

namespace contacts {

ContactImportRun::ContactImportRun(std::shared_ptr<const CsvDocument> document,
    const CsvColumnMapping& mapping, Send send, std::chrono::milliseconds resultTimeout, QObject* parent)
    : QObject(parent)
    , m_document(std::move(document))
    , m_mapping(mapping)
    , m_send(std::move(send))
{
    // Every record counts here, including those refused later, since a refused record is counted
    // as failed.
    m_toUpload = static_cast<int>(m_document->recordCount());
    m_timer.setSingleShot(true);
    m_timer.setInterval(resultTimeout);
    connect(&m_timer, &QTimer::timeout, this, &ContactImportRun::timeout);
}

void ContactImportRun::start()
{
    // A run starts only once; after it has sent a batch or timed out, start() does nothing.
    if (m_running || m_batchesSent > 0 || m_timedOut) {
        return;
    }
    m_running = true;
    m_next = 0;
    sendNextBatch();
}

void ContactImportRun::sendNextBatch()
{
    // Batches whose records all failed here send nothing; go on with the next.
    while (m_next < m_document->recordCount()) {
        QByteArray text;
        // With 120 records the batches cover records 0–49, 50–99 and 100–119, less any that are
        // refused.
        const qsizetype end = std::min(m_next + kBatchSize, m_document->recordCount());
        while (m_next < end) {
            const CsvContact contact = CsvContact::fromRecord(*m_document, m_next, m_mapping);
            ++m_next;
            if (contact.isEmpty()) {
                ++m_failed;
                m_refused.append(QStringLiteral("第 %1 行：所选的列中没有内容").arg(contact.line));
                continue;
            }
            if (contact.byteSize() > kMaxContactBytes) {
                ++m_failed;
                m_refused.append(QStringLiteral("第 %1 行：内容超过 %2 KB，未上传")
                                     .arg(contact.line)
                                     .arg(kMaxContactBytes / 1024));
                continue;
            }
            text += contact.batchItem();
            // The check comes after the append, so the record that passes the limit still goes out
            // in this batch, and the rest follow in the next.
            if (text.size() >= kMaxBatchBytes) {
                break;
            }
        }
        if (!text.isEmpty()) {
            ++m_batchesSent;
            // The timer starts before the send, in case the answer comes back within m_send
            // itself.
            m_timer.start();
            emit progressed();
            m_send(text);
            return;
        }
        emit progressed();
    }
    if (m_uploaded + m_failed >= m_toUpload) {
        finish();
    }
}

void ContactImportRun::batchResult(int success, int fail)
{
    if (!m_running) {
        return;
    }
    // Negative counts are treated as 0.
    m_uploaded += std::max(success, 0);
    m_failed += std::max(fail, 0);
    m_timer.stop();
    if (m_uploaded + m_failed >= m_toUpload) {
        finish();
        return;
    }
    emit progressed();
    if (m_next < m_document->recordCount()) {
        sendNextBatch();
    } else {
        // Everything is sent but not everything is counted: wait for the rest a while.
        m_timer.start();
    }
}

void ContactImportRun::finish()
{
    m_timer.stop();
    m_running = false;
    emit progressed();
    emit finished();
}

void ContactImportRun::timeout()
{
    if (!m_running) {
        return;
    }
    m_timedOut = true;
    finish();
}

QString ContactImportRun::statusText() const
{
    if (m_timedOut) {
        return QStringLiteral("服务器没有回应，导入已停止：上传成功 %1 个, 失败 %2 个, 未确认 %3 个")
            .arg(m_uploaded)
            .arg(m_failed)
            .arg(std::max(m_toUpload - m_uploaded - m_failed, 0));
    }
    // A run with no records gives "0 / 0 / 0" rather than "操作完成", because it sent no batch and
    // refused no record.
    if (!m_running && m_batchesSent + m_failed > 0 && m_uploaded + m_failed >= m_toUpload) {
        return QStringLiteral("操作完成");
    }
    return QStringLiteral("上传成功 %1 个, 失败 %2 个, 还剩 %3 个")
        .arg(m_uploaded)
        .arg(m_failed)
        .arg(std::max(m_toUpload - m_uploaded - m_failed, 0));
}

} // namespace contacts
