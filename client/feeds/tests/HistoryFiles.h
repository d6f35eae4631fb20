#pragma once
// Browser profiles with history for the feed-search tests: a home folder holding a Firefox
// profile (profiles.ini, places.sqlite) and a Chromium profile (History), each file made
// with the browser's own tables, visits at the times given.

#include "BrowserSchemas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

namespace feeds::testing {

class HistoryDatabase {
public:
    template <size_t N>
    HistoryDatabase(const QString& path, const char* const (&schema)[N])
        : m_name(QStringLiteral("history-writer-%1").arg(quintptr(this)))
    {
        QDir().mkpath(QFileInfo(path).path());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        for (const char* statement : schema) {
            exec(QString::fromLatin1(statement));
        }
    }
    ~HistoryDatabase()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        query.prepare(sql);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        EXPECT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

private:
    QString m_name;
};

// Firefox: one moz_places row per page, one moz_historyvisits row per visit.
class FirefoxHistory : public HistoryDatabase {
public:
    explicit FirefoxHistory(const QString& placesPath)
        : HistoryDatabase(placesPath, qelutest::FirefoxPlacesSchema)
    {
    }
    void visit(const QString& url, const QString& title, const QDateTime& when)
    {
        const qint64 us = when.toMSecsSinceEpoch() * 1000;
        ++m_id;
        exec(QStringLiteral("INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, guid) "
                            "VALUES (?, ?, ?, 1, ?, ?)"),
            { m_id, url, title, us, QStringLiteral("guid%1").arg(m_id) });
        exec(QStringLiteral(
                 "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (?, ?, 1)"),
            { m_id, us });
    }

private:
    int m_id = 0;
};

// Chromium: urls and visits; times in microseconds since 1601-01-01 UTC.
class ChromiumHistory : public HistoryDatabase {
public:
    explicit ChromiumHistory(const QString& historyPath)
        : HistoryDatabase(historyPath, qelutest::ChromiumHistorySchema)
    {
    }
    static qint64 chromiumTime(const QDateTime& when)
    {
        return when.toMSecsSinceEpoch() * 1000 + 11644473600LL * 1000000LL;
    }
    void visit(const QString& url, const QString& title, const QDateTime& when)
    {
        ++m_id;
        exec(QStringLiteral(
                 "INSERT INTO urls (id, url, title, visit_count, last_visit_time) VALUES (?, ?, ?, 1, ?)"),
            { m_id, url, title, chromiumTime(when) });
        exec(QStringLiteral("INSERT INTO visits (url, visit_time, transition) VALUES (?, ?, 805306368)"),
            { m_id, chromiumTime(when) });
    }

private:
    int m_id = 0;
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// profiles.ini naming one relative profile folder below ~/.mozilla/firefox.
inline QString firefoxProfile(const QString& home, const QString& folder)
{
    writeFile(home + QStringLiteral("/.mozilla/firefox/profiles.ini"),
        QStringLiteral("[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default-esr\nIsRelative=1\n"
                       "Path=%1\nDefault=1\n")
            .arg(folder)
            .toUtf8());
    const QString path = home + QStringLiteral("/.mozilla/firefox/") + folder;
    QDir().mkpath(path);
    return path;
}

} // namespace feeds::testing
