/*
 * Loads desk buttons from SQLite files, from a PostgreSQL server started for the test, and over
 * links that lead to no database. A ButtonInfoProcedure calls through a DatabaseLink, the
 * DeskButtonLoader drives it with sale, lot, price and clock, and the DeskLoad that comes back
 * holds the outcome, the desks and the lines made from them. The fixtures write their rows over a
 * second connection, so the link under test only reads what is already there. The expectations for
 * a good lot and for a bad desk are shared functions, which holds both databases to the same
 * results.
 */
#include "client/hall/DeskButtonLoader.h"

#include "tests/client/DeskDatabase.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <cmath>

namespace clienttest {
namespace {

using client::ButtonInfoProcedure;
using client::DeskButtonLoader;
using client::DeskLoad;

using Lines = std::vector<std::string>;

// The lot of sale 7, lot 17, loaded for clock 1 and for clock 2, as every database must give it.
void ExpectLotSeventeen(client::DatabaseLink& Link)
{
    // One procedure and one loader serve both loads, so the second also shows that no desks or
    // lines of the first are left over.
    ButtonInfoProcedure procedure(Link);
    DeskButtonLoader loader(procedure);
    const DeskLoad first = loader.Load(7, 17, 12.5, 1);
    EXPECT_EQ(first.Result, DeskLoad::Outcome::Complete) << first.Error.toStdString();
    EXPECT_EQ(first.Desks, DesksWith({3, 12}));
    EXPECT_EQ(first.DeskLines, (Lines{"3=B00003#Dupont", "12=B00012#Martin"}));
    // The hall lines pad the desk number to three digits, so 3 becomes 003, while the desk lines
    // keep it as it is.
    EXPECT_EQ(first.HallLines, (Lines{"003 Dupont ( B00003 )", "012 Martin ( B00012 )"}));
    const DeskLoad second = loader.Load(7, 17, 12.5, 2);
    EXPECT_EQ(second.Result, DeskLoad::Outcome::Complete) << second.Error.toStdString();
    EXPECT_EQ(second.Desks, DesksWith({9}));
    EXPECT_EQ(second.DeskLines, (Lines{"9=B00009#Clock2"}));
}

// Lot 19 holds a desk outside the hall between two good ones.
std::vector<DeskRow> RowsAround(int BadDesk)
{
    // The order matters: one good desk comes before the bad one and one after it, which tells
    // ending the load from skipping a row.
    return {{"BV", 7, 19, 3, "B00003", "Dupont", 1},
            {"BV", 7, 19, 99, "B00099", "Skipped", 0}, // not active: its number is not looked at
            {"BV", 7, 19, BadDesk, "B00666", "Bad", 1},
            {"BV", 7, 19, 12, "B00012", "Martin", 1}};
}

void ExpectLoadingEndsAtTheBadDesk(client::DatabaseLink& Link)
{
    ButtonInfoProcedure procedure(Link);
    const DeskLoad load = DeskButtonLoader(procedure).Load(7, 19, 1, 1);
    EXPECT_EQ(load.Result, DeskLoad::Outcome::DeskOutOfRange);
    // What was read before the bad desk stays in the result; desk 12, which comes after it, is not
    // reached.
    EXPECT_EQ(load.DeskLines, (Lines{"3=B00003#Dupont"}));
    EXPECT_EQ(load.HallLines, (Lines{"003 Dupont ( B00003 )"}));
    EXPECT_FALSE(load.Error.isEmpty());
}

// Keeps a program folder with its data link and a second connection, fill_, to the same database
// file. The destructor body closes fill_ before program_ is destroyed, so the file is no longer
// open from here when its folder object ends.
class SqliteDesks : public ::testing::Test {
protected:
    SqliteDesks() : program_("Provider=SQLite;Data Source=auction.db")
    {
        fill_ = QSqlDatabase::addDatabase("QSQLITE", "fill");
        fill_.setDatabaseName(program_.FilePath("auction.db"));
        // Opening creates the file if it is missing. Tests that make no table therefore still have
        // a file for the link to find.
        EXPECT_TRUE(fill_.open()) << fill_.lastError().text().toStdString();
    }
    ~SqliteDesks() override
    {
        fill_.close();
        // Qt wants no QSqlDatabase object to refer to a connection when it is removed, so the
        // member is replaced by an empty one first.
        fill_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("fill");
    }
    void CreateTable(const std::vector<DeskRow>& Rows)
    {
        Exec(fill_, QStringLiteral("CREATE TABLE ButtonInfoLot (%1)").arg(kDeskColumns));
        InsertRows(fill_, Rows);
    }

    ProgramFolder program_;
    QSqlDatabase fill_;
};

TEST_F(SqliteDesks, ActiveDesksOfTheLotAndItsAuctionCode)
{
    CreateTable(LotRows());
    ExpectLotSeventeen(program_.Link());
}

TEST_F(SqliteDesks, ADeskOutsideTheHallEndsTheLoading)
{
    CreateTable({});
    for (const int bad : {0, 71, -1}) {
        SCOPED_TRACE(bad);
        // Without this the rows of the round before would be read first, and its bad desk would
        // end the load.
        Exec(fill_, "DELETE FROM ButtonInfoLot");
        InsertRows(fill_, RowsAround(bad));
        ExpectLoadingEndsAtTheBadDesk(program_.Link());
    }
}

TEST_F(SqliteDesks, AFailedCallConnectsAgainNextTime)
{
    ButtonInfoProcedure procedure(program_.Link());
    DeskButtonLoader loader(procedure);
    const DeskLoad failed = loader.Load(7, 17, 12.5, 1); // no desk table yet
    EXPECT_EQ(failed.Result, DeskLoad::Outcome::Failed);
    // The message names the procedure that was called.
    EXPECT_TRUE(failed.Error.contains("spGetButtonInfoLot")) << failed.Error.toStdString();
    EXPECT_EQ(failed.Desks, DesksWith({}));
    // The failed call leaves the link closed, so the next load has to connect again.
    EXPECT_FALSE(program_.Link().IsOpen());
    CreateTable(LotRows());
    // The same loader and procedure work once the table exists; neither has to be built anew.
    EXPECT_EQ(loader.Load(7, 17, 12.5, 1).Desks, DesksWith({3, 12}));
}

TEST_F(SqliteDesks, ParametersMatchIgnoringCaseAndMayBeNull)
{
    // The first row has typed nulls for auction code, sale and lot, the second has zeros for sale
    // and lot. If a null parameter were passed on as 0, desk 2 could turn up in place of desk 8.
    CreateTable({{QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<int>()),
                  QVariant(QMetaType::fromType<int>()), 8, "B00008", "Nulls", 1},
                 {"BV", 0, 0, 2, "B00002", "Zeros", 1}});
    ButtonInfoProcedure procedure(program_.Link());
    // std::monostate stands for null, and each name is spelt in another mix of case.
    EXPECT_TRUE(procedure.SetParam("@AUCCODE", std::monostate()));
    EXPECT_TRUE(procedure.SetParam("@SalCode", std::monostate()));
    EXPECT_TRUE(procedure.SetParam("@lotnumber", std::monostate()));
    EXPECT_TRUE(procedure.SetParam("@startPRICE", std::monostate()));
    ASSERT_TRUE(procedure.Open()) << procedure.LastError().toStdString();
    ASSERT_TRUE(procedure.Next());
    EXPECT_EQ(procedure.Integer("buddesknumber"), 8);
    EXPECT_EQ(procedure.Text("BuyNameShort1"), "Nulls");
    // A null text reads as empty, while a field that does not exist gives no number at all.
    EXPECT_EQ(procedure.Text("BUDAUCCODE"), "");
    EXPECT_FALSE(procedure.Integer("NoSuchField"));
    EXPECT_FALSE(procedure.Next());

    // Values that do not fit change nothing: the call still finds the null row.
    EXPECT_FALSE(procedure.SetParam("@AucCode", std::string("BVX")));
    EXPECT_FALSE(procedure.SetParam("@AucCode", 1));
    // The price is numeric(9,3) in the function further down: nine digits, three of them after the
    // point, so 999999.999 is the largest and 1e6 no longer fits.
    EXPECT_FALSE(procedure.SetParam("@StartPrice", 1e6));
    EXPECT_FALSE(procedure.SetParam("@StartPrice", std::nan("")));
    EXPECT_FALSE(procedure.SetParam("@salcode", 1.5));
    EXPECT_FALSE(procedure.SetParam("@RETURN_VALUE", 0));
    // The name must include its "@".
    EXPECT_FALSE(procedure.SetParam("AucCode", std::string("BV")));
    ASSERT_TRUE(procedure.Open());
    ASSERT_TRUE(procedure.Next());
    EXPECT_EQ(procedure.Integer("BUDDESKNUMBER"), 8);
}

// A PostgreSQL server of the test's own with the procedure as a function; it notes the arguments
// of every call.
class PostgresDesks : public ::testing::Test {
protected:
    // The semicolon, blank, quotes and brace each mean something in a link or connection string,
    // so the login works only if every layer quotes them properly.
    static constexpr const char* kPassword = "pa;ss 'w\"rd}";

    // The link is built from the folder of server_, so server_ must be declared before program_:
    // members are initialised in the order of their declaration. Within the link the password
    // stands in double quotes, with its own double quote doubled.
    PostgresDesks()
            : server_(kPassword),
              program_(QStringLiteral("Provider=PostgreSQL.1;Data Source=%1,%2;Initial Catalog=postgres;User ID=%3;"
                                      "Password=\"pa;ss 'w\"\"rd}\"")
                           .arg(server_.SocketFolder())
                           .arg(PostgresServer::Port)
                           .arg(PostgresServer::User))
    {
    }
    void SetUp() override
    {
        // The check stands in SetUp because a test cannot be skipped from a constructor.
        if (!server_.Ready()) GTEST_SKIP() << "PostgreSQL cannot start here: " << server_.Problem().toStdString();
        admin_ = QSqlDatabase::addDatabase("QPSQL", "admin");
        admin_.setHostName(server_.SocketFolder());
        admin_.setPort(PostgresServer::Port);
        admin_.setDatabaseName("postgres");
        admin_.setUserName(PostgresServer::User);
        admin_.setPassword(kPassword);
        ASSERT_TRUE(admin_.open()) << admin_.lastError().text().toStdString();
        // The serial column numbers the rows as they are inserted and the function sorts by it.
        // SQL promises no order otherwise, and the bad desk test depends on one.
        Exec(admin_, QStringLiteral("CREATE TABLE ButtonInfoLot (%1, seq serial)").arg(kDeskColumns));
        Exec(admin_, "CREATE TABLE Calls (auccode varchar(2), salcode integer, lotnumber integer, price numeric(9,3))");
        // The function first notes its arguments in Calls, then selects. IS NOT DISTINCT FROM lets
        // a null auction code match a null column, which "=" would not; sale and lot are compared
        // with "=", so a null there finds no row.
        Exec(admin_, "CREATE FUNCTION spGetButtonInfoLot(a varchar(2), s integer, l integer, p numeric(9,3)) "
                     "RETURNS TABLE (BUDAUCCODE varchar(2), BUDDESKNUMBER integer, BUDBUYCODE1 varchar(6), "
                     "BUDBUYCODE2 varchar(6), BUYNAMESHORT1 varchar(10), BUYNAMESHORT2 varchar(10), "
                     "BUDACTIVE1 integer, BUDACTIVE2 integer) LANGUAGE sql AS $$ "
                     "INSERT INTO Calls VALUES (a, s, l, p); "
                     "SELECT BUDAUCCODE, BUDDESKNUMBER, BUDBUYCODE1, BUDBUYCODE2, BUYNAMESHORT1, BUYNAMESHORT2, "
                     "BUDACTIVE1, BUDACTIVE2 FROM ButtonInfoLot WHERE BUDAUCCODE IS NOT DISTINCT FROM a "
                     "AND BUDSALCODE = s AND BUDLOTNUMBER = l ORDER BY seq $$");
    }
    void TearDown() override
    {
        // This runs after a skipped SetUp too, when admin_ was not opened. Both connections are
        // closed here, before the members are destroyed and the server with them.
        program_.Link().Close();
        admin_.close();
        admin_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("admin");
    }
    std::vector<std::string> Calls()
    {
        QSqlQuery query(admin_);
        // concat_ws leaves nulls out, so they are turned into the word null to keep each argument
        // visible in its place.
        EXPECT_TRUE(query.exec("SELECT concat_ws(' ', coalesce(auccode, 'null'), coalesce(salcode::text, 'null'), "
                               "coalesce(lotnumber::text, 'null'), coalesce(price::text, 'null')) FROM Calls"));
        std::vector<std::string> calls;
        while (query.next()) calls.push_back(query.value(0).toString().toStdString());
        return calls;
    }

    PostgresServer server_;
    ProgramFolder program_;
    QSqlDatabase admin_;
};

TEST_F(PostgresDesks, ActiveDesksOfTheLotFromTheFunction)
{
    InsertRows(admin_, LotRows());
    ExpectLotSeventeen(program_.Link());
    // The price 12.5 comes back as 12.500 from its three decimal places. Clock 2 calls with an
    // empty auction code, hence the blank at the start of the second text.
    EXPECT_EQ(Calls(), (Lines{"BV 7 17 12.500", " 7 17 12.500"}));
}

TEST_F(PostgresDesks, ADeskOutsideTheHallEndsTheLoading)
{
    InsertRows(admin_, RowsAround(71));
    ExpectLoadingEndsAtTheBadDesk(program_.Link());
}

TEST_F(PostgresDesks, ValuesAreBoundNotWrittenIntoTheStatement)
{
    ButtonInfoProcedure procedure(program_.Link());
    // Two characters fit the parameter, yet they would end a quoted text if they were pasted into
    // the statement.
    ASSERT_TRUE(procedure.SetParam("@AucCode", std::string("';")));
    ASSERT_TRUE(procedure.SetParam("@StartPrice", 0.0004));
    ASSERT_TRUE(procedure.Open()) << procedure.LastError().toStdString();
    EXPECT_FALSE(procedure.Next());
    procedure.Close();
    // Sale and lot were not set and arrive as null; 0.0004 is rounded to three places and gives
    // 0.000.
    EXPECT_EQ(Calls(), (Lines{"'; null null 0.000"}));
}

// Links that reach no database: each loading fails with a message and no password, and the
// program goes on.
TEST(DeskDatabaseTest, AnUnreachableDatabaseFailsTheLoading)
{
    const uint16_t port = ClosedTcpPort();
    const QString links[] = {
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1,%1;User ID=hall;Password=Secr3t").arg(port),
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;Password=Secr3t").arg(port),
    };
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        ProgramFolder program(link);
        ButtonInfoProcedure procedure(program.Link());
        DeskButtonLoader loader(procedure);
        // The second attempt shows that a failed connection leaves the loader usable and gives the
        // same outcome again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const DeskLoad load = loader.Load(7, 17, 12.5, 1);
            EXPECT_EQ(load.Result, DeskLoad::Outcome::Failed);
            EXPECT_TRUE(load.Error.contains("cannot connect to")) << load.Error.toStdString();
            EXPECT_FALSE(load.Error.contains("Secr3t")) << load.Error.toStdString();
            EXPECT_EQ(load.Desks, DesksWith({}));
            EXPECT_TRUE(load.DeskLines.empty());
        }
    }
}

TEST(DeskDatabaseTest, AFaultyDataLinkMakesNoConnectionAttempt)
{
    // A real listener takes the place of the database, on a free port chosen by the system, so
    // that a connection attempt would be noticed.
    QTcpServer database;
    ASSERT_TRUE(database.listen(QHostAddress::LocalHost, 0));
    const QString server = QStringLiteral("Data Source=127.0.0.1,%1;Password=Secr3t").arg(database.serverPort());
    struct Case {
        QString link;
        QString error;
    };
    const Case cases[] = {
        {"Provider=MSDASQL.1;" + server, "provider \"MSDASQL.1\" is not known"},
        {"Provider=PostgreSQL;" + server + ";Provider=SQLOLEDB", "given twice"},
        {"Provider=PostgreSQL;" + server + ";Connect Timeout", "no \"=\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        ProgramFolder program(c.link);
        EXPECT_FALSE(program.Link().Open());
        EXPECT_TRUE(program.Link().LastError().contains(c.error)) << program.Link().LastError().toStdString();
        // Faults in the text of the link must name the file; the case of the unknown provider is
        // exempt.
        EXPECT_TRUE(program.Link().LastError().contains("SlaveBrv.udl") || c.error.contains("provider"));
        EXPECT_FALSE(program.Link().LastError().contains("Secr3t"));
    }
    // QTcpServer takes in waiting connections while events are processed, so without this call the
    // next check would pass even after an attempt.
    QCoreApplication::processEvents();
    EXPECT_FALSE(database.hasPendingConnections());
}

TEST(DeskDatabaseTest, AMissingDataLinkFileIsNamed)
{
    QTemporaryDir folder;
    client::DatabaseLink link(folder.path());
    // The relative name is looked up in the folder given to the link. That folder is empty, and
    // the message must show the full path.
    link.SetConnectionString("FILE NAME=SlaveBrv.udl");
    EXPECT_FALSE(link.Open());
    EXPECT_TRUE(link.LastError().contains(folder.filePath("SlaveBrv.udl"))) << link.LastError().toStdString();
}

} // namespace
} // namespace clienttest
