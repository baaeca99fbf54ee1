/*
 * Translates the name-value pairs of a data link into the driver, database name, host, login and
 * options that QSqlDatabase takes. TargetOf picks the database kind from the provider and hands
 * over to SqliteTarget for a file or ServerTarget for a server. ServerTarget splits the data
 * source, reads login and timeout, and for SQL Server packs them into an ODBC string. Nothing here
 * connects; a result holds either a target or an error text.
 */
#include "client/hall/DatabaseTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace client {
namespace {

struct Provider {
    const char* Name;
    DatabaseKind Kind;
};

// The providers' program ids as data-link files name them, without their version suffix.
constexpr Provider kProviders[] = {
    {"SQLOLEDB", DatabaseKind::SqlServer},    {"SQLNCLI", DatabaseKind::SqlServer},
    {"SQLNCLI10", DatabaseKind::SqlServer},   {"SQLNCLI11", DatabaseKind::SqlServer},
    {"MSOLEDBSQL", DatabaseKind::SqlServer},  {"MSOLEDBSQL19", DatabaseKind::SqlServer},
    {"PostgreSQL", DatabaseKind::PostgreSql}, {"PGNP", DatabaseKind::PostgreSql},
    {"SQLite", DatabaseKind::Sqlite},
};

constexpr int kDefaultTimeoutSeconds = 15;

DatabaseTargetResult Fail(const QString& Error) { return {std::nullopt, Error}; }

std::optional<DatabaseKind> KindOf(QString Provider)
{
    // Takes off a dot and digits at the end: "SQLOLEDB.1" becomes "SQLOLEDB". "MSOLEDBSQL19" has
    // no dot, keeps its number and needs its own row in the table.
    Provider.remove(QRegularExpression(QStringLiteral("\\.\\d+$")));
    for (const auto& known : kProviders)
        if (Provider.compare(QLatin1String(known.Name), Qt::CaseInsensitive) == 0) return known.Kind;
    return std::nullopt;
}

// An ODBC attribute value in braces, so that ";" and "}" in it cannot end it.
QString Braced(QString Value) { return u'{' + Value.replace(u'}', QLatin1String("}}")) + u'}'; }

// "host" or "host,port"; false for an empty host or a port that is no port.
bool SplitServer(const QString& DataSource, QString& Host, int& Port)
{
    // Without a comma the index is -1 and left(-1) gives the whole text, so "db1" yields host
    // "db1" and port -1, meaning none given. "db1,1433" yields port 1433, while "db1," and "db1,0"
    // are refused.
    const qsizetype comma = DataSource.lastIndexOf(u',');
    Host = DataSource.left(comma).trimmed();
    Port = -1;
    if (comma >= 0) {
        bool ok = false;
        Port = DataSource.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || Port < 1 || Port > 65535) return false;
    }
    return !Host.isEmpty();
}

// Reads host, port and login from Target, so these must be filled in before the call. Empty values
// and a port of -1 are left out. Host "db1", port 1433 and catalog "A;B" give
// "DRIVER={FreeTDS};SERVER={db1};PORT=1433;DATABASE={A;B}"; a password "a}b" is written as
// "{a}}b}".
QString OdbcConnectionString(const DatabaseTarget& Target, const QString& Catalog)
{
    QString text = QStringLiteral("DRIVER={FreeTDS};SERVER=") + Braced(Target.Host);
    if (Target.Port > 0) text += QStringLiteral(";PORT=%1").arg(Target.Port);
    if (!Catalog.isEmpty()) text += QStringLiteral(";DATABASE=") + Braced(Catalog);
    if (!Target.UserName.isEmpty()) text += QStringLiteral(";UID=") + Braced(Target.UserName);
    if (!Target.Password.isEmpty()) text += QStringLiteral(";PWD=") + Braced(Target.Password);
    return text;
}

DatabaseTargetResult SqliteTarget(const QString& DataSource, const QString& Folder)
{
    const QString path = QDir(Folder).absoluteFilePath(DataSource);
    // A folder of that name fails too. An absolute data source ignores Folder, since
    // absoluteFilePath returns it as it is.
    if (!QFileInfo(path).isFile()) return Fail(QStringLiteral("the database file \"%1\" does not exist").arg(path));
    DatabaseTarget target;
    target.Driver = QStringLiteral("QSQLITE");
    target.DatabaseName = path;
    // The link only reads; opening read-only also keeps a wrong name from creating a file.
    target.ConnectOptions = QStringLiteral("QSQLITE_OPEN_READONLY");
    return {std::move(target), {}};
}

// Builds the target for both server kinds; they differ only in the last step, where SQL Server
// packs everything into DatabaseName and PostgreSQL keeps the catalog there. An instance, as in
// "host\instance", stays part of Host.
DatabaseTargetResult ServerTarget(DatabaseKind Kind, const InitString& Link, const QString& DataSource)
{
    DatabaseTarget target;
    target.Kind = Kind;
    if (!SplitServer(DataSource, target.Host, target.Port))
        return Fail(QStringLiteral("the data source \"%1\" is no server").arg(DataSource));
    const QString catalog = Link.Value(QStringLiteral("Initial Catalog")).value_or(QString());
    target.UserName = Link.Value(QStringLiteral("User ID")).value_or(QString());
    target.Password = Link.Value(QStringLiteral("Password")).value_or(QString());
    int timeout = kDefaultTimeoutSeconds;
    if (const auto text = Link.Value(QStringLiteral("Connect Timeout"))) {
        bool ok = false;
        timeout = text->toInt(&ok);
        // Text such as "abc" or "-1" is an error rather than a silent fall back to the default; 0
        // is passed on.
        if (!ok || timeout < 0)
            return Fail(QStringLiteral("the connect timeout \"%1\" is no number of seconds").arg(*text));
    }
    if (Kind == DatabaseKind::SqlServer) {
        target.Driver = QStringLiteral("QODBC");
        // Must follow the lines that set host, port, user and password, which the string is built
        // from.
        target.DatabaseName = OdbcConnectionString(target, catalog);
        // Qt's ODBC driver takes any text with ".dsn" in it for the name of a file data source.
        if (target.DatabaseName.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
            return Fail(QStringLiteral("a value holds \".dsn\", which the ODBC driver would take for a file name"));
        target.ConnectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(timeout);
    } else {
        target.Driver = QStringLiteral("QPSQL");
        target.DatabaseName = catalog;
        target.ConnectOptions = QStringLiteral("connect_timeout=%1").arg(timeout);
    }
    return {std::move(target), {}};
}

} // namespace

// For a server the text is made from the separate fields, as in "QODBC db1,1433 as reader".
// DatabaseName must stay out of it there, because for ODBC it contains the password.
QString DatabaseTarget::Description() const
{
    if (Kind == DatabaseKind::Sqlite) return Driver + u' ' + DatabaseName;
    QString text = Driver + u' ' + Host;
    if (Port > 0) text += u',' + QString::number(Port);
    if (!UserName.isEmpty()) text += QStringLiteral(" as ") + UserName;
    return text;
}

DatabaseTargetResult TargetOf(const InitString& Link, const QString& Folder)
{
    const QString provider = Link.Value(QStringLiteral("Provider")).value_or(QStringLiteral("SQLite"));
    const std::optional<DatabaseKind> kind = KindOf(provider);
    if (!kind) return Fail(QStringLiteral("the provider \"%1\" is not known").arg(provider));
    const QString dataSource = Link.Value(QStringLiteral("Data Source")).value_or(QString());
    // An absent data source and an empty one end here alike, before either kind of target is
    // built.
    if (dataSource.isEmpty()) return Fail(QStringLiteral("it names no data source"));
    if (*kind == DatabaseKind::Sqlite) return SqliteTarget(dataSource, Folder);
    return ServerTarget(*kind, Link, dataSource);
}

} // namespace client
