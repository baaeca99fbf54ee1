/*
 * Turns a connection string into one named Qt SQL connection and keeps the name, not a
 * QSqlDatabase handle, between calls. Open resolves the string, directly or through the data-link
 * file it names, into a DatabaseTarget and connects with it. Its failures go through Fail, which
 * masks the password, stores the text and returns false. Open starts with Close and the destructor
 * ends with it, so a link holds at most one connection.
 */
#include "client/hall/DatabaseLink.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

#include <atomic>

namespace client {
namespace {

// Qt SQL names every connection; each link gets its own name.
QString NewConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("DatabaseLink%1").arg(next++);
}

} // namespace

DatabaseLink::DatabaseLink(QString Folder) : folder_(std::move(Folder)), name_(NewConnectionName()) {}

DatabaseLink::~DatabaseLink() { Close(); }

bool DatabaseLink::Fail(const QString& Error)
{
    lastError_ = Redacted(Error);
    return false;
}

bool DatabaseLink::Open()
{
    Close();
    password_.clear();
    const InitStringResult given = ParseInitString(connectionString_);
    if (!given.Parsed) return Fail(QStringLiteral("the connection string is wrong: ") + given.Error);
    InitStringResult link = given;
    QString linkFolder = folder_;
    if (const auto file = given.Parsed->Value(QStringLiteral("File Name"))) {
        const QString path = QDir(folder_).absoluteFilePath(*file);
        link = ReadDataLinkFile(path);
        if (!link.Parsed) return Fail(link.Error);
        // A relative database file in a data link counts from the folder of that link, not from
        // folder_.
        linkFolder = QFileInfo(path).absolutePath();
    }
    const DatabaseTargetResult target = TargetOf(*link.Parsed, linkFolder);
    if (!target.Target) return Fail(QStringLiteral("the data link cannot be used: ") + target.Error);
    const DatabaseTarget& to = *target.Target;
    // Kept before connecting, since a driver's error text may repeat the connection string and
    // Fail masks just what password_ holds.
    password_ = to.Password;
    if (!QSqlDatabase::isDriverAvailable(to.Driver))
        return Fail(QStringLiteral("the database driver %1 is not installed").arg(to.Driver));
    QString error;
    {
        // The handle stays in this block because removeDatabase, reached through Close below, must
        // not run while a QSqlDatabase copy is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(to.Driver, name_);
        db.setDatabaseName(to.DatabaseName);
        db.setHostName(to.Host);
        db.setPort(to.Port);
        db.setUserName(to.UserName);
        db.setPassword(to.Password);
        db.setConnectOptions(to.ConnectOptions);
        if (!db.open()) error = db.lastError().text();
    }
    if (!error.isEmpty()) {
        Close();
        return Fail(QStringLiteral("cannot connect to %1: %2").arg(to.Description(), error));
    }
    kind_ = to.Kind;
    lastError_.clear();
    return true;
}

void DatabaseLink::Close()
{
    if (!QSqlDatabase::contains(name_)) return;
    // With false, a closed connection is not reopened merely to be closed.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

bool DatabaseLink::IsOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase DatabaseLink::Database() const { return QSqlDatabase::database(name_, false); }

QString DatabaseLink::Redacted(QString Text) const
{
    // Replacing an empty string would put the asterisks between the characters of the text.
    if (!password_.isEmpty()) Text.replace(password_, QStringLiteral("****"));
    return Text;
}

} // namespace client
