/*
 * Stores, reads and deletes keyring entries through QtKeychain jobs, each run synchronously by
 * runJob in a local event loop bounded by the time-out. A job that finishes is handed back to its
 * caller, which reads the result and then schedules the job's deletion through a unique_ptr with
 * JobDeleter. A job that times out is abandoned and deletes itself once it reports. Entries are
 * grouped under one service name per data root.
 */
#include "common/KeychainSecretStore.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Runs the job to its end or the time-out. The job is left to delete itself later, since
// a timed-out job may still report.
bool runJob(QKeychain::Job* job, int timeoutMs)
{
    // Without this the job would delete itself after finished, before the caller reads error() or
    // textData().
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The timer is tied to the loop, so it cannot quit any later loop once this one is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // Checked before exec() in case start() already emitted finished; otherwise the loop would
    // wait out the whole time-out.
    if (!finished) {
        loop.exec();
    }
    if (!finished) {
        // After a false return the caller must not touch the job again, since it may be deleted as
        // soon as it reports.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        return false;
    }
    return true;
}

struct JobDeleter {
    void operator()(QKeychain::Job* job) const
    {
        if (job) {
            job->deleteLater();
        }
    }
};

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service))
    , m_timeoutMs(timeoutMs)
{
}

QString KeychainSecretStore::serviceForDataRoot(const QString& dataRoot, const QString& usualDataRoot)
{
    // Both paths are made absolute and cleaned, so "/x/data/" and "/x/./data" name the same
    // service. The comparison is case-sensitive.
    const QString root = QDir::cleanPath(QDir(dataRoot).absolutePath());
    if (root == QDir::cleanPath(QDir(usualDataRoot).absolutePath())) {
        return QStringLiteral("Qelu");
    }
    return QStringLiteral("Qelu:") + root;
}

bool KeychainSecretStore::isReachable()
{
    const QString probeKey = QStringLiteral("probe");
    const QString probe = QStringLiteral("reachable");
    if (!store(probeKey, probe)) {
        return false;
    }
    // A failed read gives nothing, which never equals the probe, so a keyring that stores but
    // cannot read back counts as unreachable.
    const bool readBack = load(probeKey) == probe;
    remove(probeKey);
    return readBack;
}

bool KeychainSecretStore::store(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    // Secret Service needs no fallback file: without a keyring we keep the file field.
    job->setInsecureFallback(false);
    if (!runJob(job, m_timeoutMs)) {
        return false;
    }
    std::unique_ptr<QKeychain::Job, JobDeleter> owner(job);
    return job->error() == QKeychain::NoError;
}

std::optional<QString> KeychainSecretStore::load(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    if (!runJob(job, m_timeoutMs)) {
        return std::nullopt;
    }
    std::unique_ptr<QKeychain::Job, JobDeleter> owner(job);
    if (job->error() != QKeychain::NoError) {
        return std::nullopt;
    }
    return job->textData();
}

void KeychainSecretStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->setInsecureFallback(false);
    // On success the owner only schedules the job's deletion; the outcome of a delete is not
    // reported.
    if (runJob(job, m_timeoutMs)) {
        std::unique_ptr<QKeychain::Job, JobDeleter> owner(job);
    }
}
