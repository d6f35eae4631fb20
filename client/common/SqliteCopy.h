#pragma once
// Reading an SQLite file that another program holds open (a browser's history or
// bookmarks): the running browser keeps an exclusive lock on it and recent changes in its
// -wal file, so the file is never opened where it lies. It is copied with its -wal and
// -journal companions into a private temporary folder (removed with this object), and the
// copy is opened through Qt SQL's SQLite driver on a connection of its own, usable on the
// thread that made it.

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

class SqliteCopy {
public:
    enum class Failure { None, Missing, Unreadable, NotSqlite, CopyFailed, OpenFailed };

    explicit SqliteCopy(const QString& path);
    ~SqliteCopy();
    SqliteCopy(const SqliteCopy&) = delete;
    SqliteCopy& operator=(const SqliteCopy&) = delete;

    bool ok() const { return m_failure == Failure::None; }
    Failure failure() const { return m_failure; }
    // What went wrong, in technical words (the file, the driver's message), for the
    // caller's own sentence.
    QString detail() const { return m_detail; }
    // The open connection to the copy (invalid unless ok()).
    QSqlDatabase database() const;

private:
    QTemporaryDir m_folder;
    QString m_connection;
    Failure m_failure = Failure::None;
    QString m_detail;
};
