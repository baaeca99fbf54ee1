#pragma once
// What the slave clock needs before its module exists: the command line that asks for slave mode,
// and a program folder with a data-link file to an auction database that the test fills.

#include "tests/client/DeskDatabase.h"
#include "tests/client/KlokFixture.h"

#include "platform/CommandLine.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <string>

namespace clienttest {

inline const std::string kSlaveParameter = "slave=" + kGatewayId;

class SlaveStart {
protected:
    explicit SlaveStart(const QString& InitString, const std::string& Parameter = kSlaveParameter)
    {
        platform::SetCommandLine({"RemoteBuyer.exe", Parameter});
        EXPECT_TRUE(WriteDataLink(folder_.filePath("SlaveBrv.udl"), InitString));
    }
    ~SlaveStart() { platform::SetCommandLine({}); }
    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

// Lot 345: desks 3 and 12 of "BV" active, 5 not, 9 for the empty code; lot 346 names desk 71
// between two good ones.
class AuctionDatabase : protected SlaveStart {
protected:
    explicit AuctionDatabase(const std::string& Parameter)
            : SlaveStart("Provider=SQLite;Data Source=auction.db", Parameter)
    {
        fill_ = QSqlDatabase::addDatabase("QSQLITE", "slave-fill");
        fill_.setDatabaseName(Folder() + "/auction.db");
        EXPECT_TRUE(fill_.open());
        Exec(fill_, QStringLiteral("CREATE TABLE ButtonInfoLot (%1)").arg(kDeskColumns));
        InsertRows(fill_, {{"BV", 12, 345, 3, "B00003", "Dupont", 1},
                           {"BV", 12, 345, 5, "B00005", "Absent", 0},
                           {"BV", 12, 345, 12, "B00012", "Martin", 1},
                           {"", 12, 345, 9, "B00009", "Clock2", 1},
                           {"BV", 12, 346, 4, "B00004", "Leroy", 1},
                           {"BV", 12, 346, 71, "B00071", "Outside", 1},
                           {"BV", 12, 346, 6, "B00006", "Never", 1}});
    }
    ~AuctionDatabase()
    {
        fill_.close();
        fill_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("slave-fill");
    }
    QSqlDatabase fill_;
};

} // namespace clienttest
