#pragma once
// The two databases the service keeps its data in; the SQL differs only where this is asked.

namespace qelu::service {

enum class SqlDialect {
    Sqlite, // one file, one service (the default)
    Postgresql, // one database shared by several service nodes
};

} // namespace qelu::service
