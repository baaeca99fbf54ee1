#pragma once
// What a data link names, in Qt SQL's terms: the auction house's SQL Server through ODBC and
// FreeTDS, PostgreSQL through its own driver, or an SQLite file beside the program (also when
// the link names no provider at all).

#include "client/hall/DataLinkFile.h"

#include <QString>

#include <optional>

namespace client {

enum class DatabaseKind { SqlServer, PostgreSql, Sqlite };

struct DatabaseTarget {
    DatabaseKind Kind = DatabaseKind::Sqlite;
    QString Driver; // the Qt SQL driver
    QString DatabaseName; // as Qt SQL takes it (for ODBC the whole connection string)
    QString Host;
    int Port = -1;
    QString UserName;
    QString Password;
    QString ConnectOptions;

    // The target for logs and messages: never the password.
    QString Description() const;
};

struct DatabaseTargetResult {
    std::optional<DatabaseTarget> Target;
    QString Error;
};

// "Provider" (a version suffix such as ".1" ignored), "Data Source" (host, "host,port" or
// "host\instance"; for SQLite the file, relative to Folder), "Initial Catalog", "User ID",
// "Password" and "Connect Timeout" (seconds, 15 when absent). An unknown provider, a missing
// data source or a missing SQLite file is an error.
DatabaseTargetResult TargetOf(const InitString& Link, const QString& Folder);

} // namespace client
