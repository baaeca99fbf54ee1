/*
 * Turns parsed initialisation strings into connection targets and compares the fields: kind,
 * driver, database name, host, port, login and options, or else the error. Each test goes through
 * Target, which parses the text and hands the pairs to TargetOf with the folder where relative
 * file names start. No test here opens a connection, so the servers named need not exist, but the
 * SQLite cases need a real file.
 */
#include "client/hall/DatabaseTarget.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::DatabaseKind;
using client::DatabaseTargetResult;
using client::ParseInitString;
using client::TargetOf;

// InitString must parse, because the result is dereferenced whatever the check says. ASSERT is no
// choice here, as it works only in functions that return void.
DatabaseTargetResult Target(const QString& InitString, const QString& Folder = "/nowhere")
{
    const auto parsed = ParseInitString(InitString);
    EXPECT_TRUE(parsed.Parsed) << parsed.Error.toStdString();
    return TargetOf(*parsed.Parsed, Folder);
}

TEST(DatabaseTargetTest, ServerProvidersMapOntoTheirDrivers)
{
    struct Case {
        QString link;
        DatabaseKind kind;
        QString driver, databaseName, host;
        int port;
        QString user, password, options;
    };
    // For ODBC the database name is a whole connection string with each value in braces, and
    // settings the link lacks are left out; for PostgreSQL it is the plain name. A comma splits
    // host from port: SRV01\HALL,1444 gives port 1444, and without a comma the port is -1. The
    // login time-out is 15 unless the link sets one, and 0 is kept as given. A "}" in a value is
    // doubled, so a;b}c becomes {a;b}}c}.
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=Brv;Data Source=SRV01", DatabaseKind::SqlServer,
         "QODBC", "DRIVER={FreeTDS};SERVER={SRV01};DATABASE={Brv};UID={sa};PWD={pw}", "SRV01", -1, "sa", "pw",
         "SQL_ATTR_LOGIN_TIMEOUT=15"},
        {"Provider=sqlncli11;Data Source=SRV01\\HALL,1444;Connect Timeout=3", DatabaseKind::SqlServer, "QODBC",
         "DRIVER={FreeTDS};SERVER={SRV01\\HALL};PORT=1444", "SRV01\\HALL", 1444, "", "", "SQL_ATTR_LOGIN_TIMEOUT=3"},
        // ";" and "}" in a value cannot end it.
        {"Provider=MSOLEDBSQL;Data Source=s;User ID=u;Password=\"a;b}c\"", DatabaseKind::SqlServer, "QODBC",
         "DRIVER={FreeTDS};SERVER={s};UID={u};PWD={a;b}}c}", "s", -1, "u", "a;b}c", "SQL_ATTR_LOGIN_TIMEOUT=15"},
        {"Provider=PostgreSQL.1;Data Source=127.0.0.1,5433;Initial Catalog=brv;User ID=hall;Password=pw",
         DatabaseKind::PostgreSql, "QPSQL", "brv", "127.0.0.1", 5433, "hall", "pw", "connect_timeout=15"},
        {"Provider=PGNP.1;Data Source=/run/pg;Connect Timeout=0", DatabaseKind::PostgreSql, "QPSQL", "", "/run/pg", -1,
         "", "", "connect_timeout=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const DatabaseTargetResult result = Target(c.link);
        ASSERT_TRUE(result.Target) << result.Error.toStdString();
        const auto& t = *result.Target;
        EXPECT_EQ(t.Kind, c.kind);
        EXPECT_EQ(t.Driver, c.driver);
        EXPECT_EQ(t.DatabaseName, c.databaseName);
        EXPECT_EQ(t.Host, c.host);
        EXPECT_EQ(t.Port, c.port);
        EXPECT_EQ(t.UserName, c.user);
        EXPECT_EQ(t.Password, c.password);
        EXPECT_EQ(t.ConnectOptions, c.options);
        // An empty password is left out of this check, since every text contains the empty text.
        EXPECT_FALSE(c.password.size() > 0 && t.Description().contains(c.password)) << t.Description().toStdString();
    }
}

TEST(DatabaseTargetTest, SqliteIsTheDefaultWithAFileBesideTheLink)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("auction.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The three links stand for a name relative to the folder, a link without a provider, and a
    // full path. The first two are made QString explicitly because the elements of a braced list
    // must share one type.
    for (const QString& link : {QString("Provider=SQLite;Data Source=auction.db"), QString("Data Source=auction.db"),
                                "Provider=sqlite.3;Data Source=" + file.fileName()}) {
        SCOPED_TRACE(link.toStdString());
        const DatabaseTargetResult result = Target(link, folder.path());
        ASSERT_TRUE(result.Target) << result.Error.toStdString();
        EXPECT_EQ(result.Target->Kind, DatabaseKind::Sqlite);
        EXPECT_EQ(result.Target->Driver, "QSQLITE");
        EXPECT_EQ(result.Target->DatabaseName, file.fileName());
        // Opened read only, SQLite does not create a file that is missing.
        EXPECT_EQ(result.Target->ConnectOptions, "QSQLITE_OPEN_READONLY");
    }
}

TEST(DatabaseTargetTest, ALinkThatCannotBeUsedSaysWhy)
{
    struct Case {
        QString link;
        QString error;
    };
    // Port 70000 is above 65535, the highest there is, and ",5432" has no host. The file
    // missing.db is looked for in the default folder of Target. QODBC can take a name with ".dsn"
    // for a data source file, and the capitals in x.DSN show that case does not matter.
    const Case cases[] = {
        {"Provider=MSDAORA.1;Data Source=ora;Password=Secret", "provider \"MSDAORA.1\" is not known"},
        {"Provider=SQLOLEDB;Password=Secret", "no data source"},
        {"Provider=SQLOLEDB;Data Source=SRV,x;Password=Secret", "\"SRV,x\" is no server"},
        {"Provider=PostgreSQL;Data Source=SRV,70000", "is no server"},
        {"Provider=PostgreSQL;Data Source=,5432", "is no server"},
        {"Provider=PostgreSQL;Data Source=SRV;Connect Timeout=soon", "\"soon\" is no number"},
        {"Provider=SQLite;Data Source=missing.db", "does not exist"},
        {"Provider=SQLOLEDB;Data Source=SRV;Initial Catalog=x.DSN", "\".dsn\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const DatabaseTargetResult result = Target(c.link);
        EXPECT_FALSE(result.Target);
        EXPECT_TRUE(result.Error.contains(c.error)) << result.Error.toStdString();
        EXPECT_FALSE(result.Error.contains("Secret"));
    }
}

} // namespace
} // namespace clienttest
