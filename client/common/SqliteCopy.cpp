/*
 * Checks that the path is an SQLite file, copies it and any companions into m_folder, then opens
 * the copy on a connection of its own. Each failing step sets m_failure and m_detail and returns.
 * m_connection stays empty unless the failure is in opening, so the destructor closes and removes
 * only a connection that was added.
 */
#include "common/SqliteCopy.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace {

QString connectionName()
{
    // Atomic, so objects made at the same time on different threads still get distinct connection
    // names.
    static QAtomicInteger<int> counter;
    return QStringLiteral("qelu-sqlite-copy-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

SqliteCopy::SqliteCopy(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        m_failure = Failure::Missing;
        m_detail = path;
        return;
    }
    QFile header(path);
    if (!header.open(QIODevice::ReadOnly)) {
        m_failure = Failure::Unreadable;
        m_detail = header.errorString();
        return;
    }
    // A file shorter than 16 bytes, or one with any other start, counts as not SQLite.
    if (!header.read(16).startsWith("SQLite format 3")) {
        m_failure = Failure::NotSqlite;
        m_detail = path;
        return;
    }
    header.close();
    // m_folder is created before this body runs; if it is invalid there is no folder to copy into.
    if (!m_folder.isValid()) {
        m_failure = Failure::CopyFailed;
        m_detail = m_folder.errorString();
        return;
    }
    const QString copy = m_folder.filePath(QFileInfo(path).fileName());
    if (!QFile::copy(path, copy)) {
        m_failure = Failure::CopyFailed;
        m_detail = path;
        return;
    }
    // Each companion is copied under the copy's name plus the same suffix, so the driver finds it
    // beside the copy; a companion that does not exist is skipped.
    for (const char* companion : { "-wal", "-journal" }) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from) && !QFile::copy(from, copy + QLatin1String(companion))) {
            m_failure = Failure::CopyFailed;
            m_detail = from;
            return;
        }
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_connection = connectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(copy);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        m_failure = Failure::OpenFailed;
        m_detail = db.lastError().text();
    }
}

SqliteCopy::~SqliteCopy()
{
    if (m_connection.isEmpty()) {
        return;
    }
    {
        // The handle is scoped so it is gone before removeDatabase, which expects no handle of the
        // connection to remain.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase SqliteCopy::database() const
{
    return m_connection.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connection, false);
}
