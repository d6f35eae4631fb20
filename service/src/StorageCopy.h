#pragma once
// `qelu-service --data DIR --migrate-from SQLITE_FILE`: copies a service kept in SQLite into
// the PostgreSQL database of DIR's qelu-service.ini, so that an operator moves to several
// nodes without losing anything.
//
// Every row of every table is copied with its id (clients know their contacts and channels
// by id), in one transaction on the target, and the id sequences continue past the highest
// id the SQLite file ever gave, so ids are never reused. The source is opened read-only; the
// target must hold no accounts yet. Before the commit, each table's row count in the target
// is checked against the source: a difference rolls everything back.

#include "SqlStorage.h"

#include <QList>
#include <QString>

namespace qelu::service {

struct TableCount {
    QString table;
    qint64 source = 0;
    qint64 target = 0;
};

class StorageCopy {
public:
    static bool copySqliteInto(
        const QString& sqliteFile, SqlStorage& target, QList<TableCount>* counts, QString* error);
};

} // namespace qelu::service
