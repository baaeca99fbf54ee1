#pragma once
// The slave clock's link to the auction database: a connection string that names a data-link
// file beside the program ("FILE NAME=SlaveBrv.udl") or holds the initialisation string itself,
// opened through Qt SQL. The password stays in memory and out of every message.

#include "client/hall/DatabaseTarget.h"

#include <QSqlDatabase>
#include <QString>

namespace client {

class DatabaseLink {
public:
    // Folder is where a relative data-link file is looked for: the program's folder.
    explicit DatabaseLink(QString Folder);
    ~DatabaseLink();
    DatabaseLink(const DatabaseLink&) = delete;
    DatabaseLink& operator=(const DatabaseLink&) = delete;

    void SetConnectionString(const QString& Text) { connectionString_ = Text; }
    // Reads the data link and connects. A link that does not parse, names an unknown provider or
    // a driver that is not installed fails before any connection attempt. False with LastError.
    bool Open();
    // Queries of the link must be gone before it closes.
    void Close();
    bool IsOpen() const;

    DatabaseKind Kind() const { return kind_; }
    // The open connection; an invalid one while closed.
    QSqlDatabase Database() const;
    const QString& LastError() const { return lastError_; }
    // Text with the link's password, wherever it occurs, replaced: for every message about it.
    QString Redacted(QString Text) const;

private:
    bool Fail(const QString& Error);

    QString folder_;
    QString connectionString_;
    const QString name_;
    DatabaseKind kind_ = DatabaseKind::Sqlite;
    QString password_;
    QString lastError_;
};

} // namespace client
