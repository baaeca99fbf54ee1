#pragma once
// The desks of a few lots, written into a real database that a test fills itself, and a link to
// it through a data-link file "SlaveBrv.udl" in a temporary program folder.

#include "client/hall/DatabaseLink.h"
#include "client/hall/DeskButtonLoader.h"

#include "tests/client/DataLinkText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace clienttest {

// The desk string of a lot whose active desks are Active.
inline std::string DesksWith(std::initializer_list<int> Active)
{
    std::string desks(client::kHallDesks, '0');
    for (const int desk : Active) desks[static_cast<std::size_t>(desk - 1)] = '1';
    return desks;
}

struct DeskRow {
    QVariant auc, sale, lot;
    int desk;
    const char* code;
    const char* name;
    int active;
};

// Sale 7, lot 17 of "BV": desks 3 and 12 active, 5 not; lot 18 and the empty auction code have
// their own desks. Every second buyer is active, so reading it would show.
inline const std::vector<DeskRow>& LotRows()
{
    static const std::vector<DeskRow> rows = {
        {"BV", 7, 17, 3, "B00003", "Dupont", 1},  {"BV", 7, 17, 5, "B00005", "Absent", 0},
        {"BV", 7, 17, 12, "B00012", "Martin", 1}, {"BV", 7, 18, 4, "B00004", "OtherLot", 1},
        {"", 7, 17, 9, "B00009", "Clock2", 1},
    };
    return rows;
}

inline constexpr const char* kDeskColumns = "BUDAUCCODE varchar(2), BUDSALCODE integer, BUDLOTNUMBER integer, "
                                            "BUDDESKNUMBER integer, BUDBUYCODE1 varchar(6), BUDBUYCODE2 varchar(6), "
                                            "BUYNAMESHORT1 varchar(10), BUYNAMESHORT2 varchar(10), BUDACTIVE1 integer, "
                                            "BUDACTIVE2 integer";

inline bool Exec(QSqlDatabase& Db, const QString& Sql)
{
    QSqlQuery query(Db);
    const bool ok = query.exec(Sql);
    EXPECT_TRUE(ok) << Sql.toStdString() << ": " << query.lastError().text().toStdString();
    return ok;
}

inline void InsertRows(QSqlDatabase& Db, const std::vector<DeskRow>& Rows)
{
    QSqlQuery insert(Db);
    ASSERT_TRUE(insert.prepare("INSERT INTO ButtonInfoLot (BUDAUCCODE, BUDSALCODE, BUDLOTNUMBER, BUDDESKNUMBER, "
                               "BUDBUYCODE1, BUDBUYCODE2, BUYNAMESHORT1, BUYNAMESHORT2, BUDACTIVE1, BUDACTIVE2) "
                               "VALUES (?, ?, ?, ?, ?, 'XX', ?, 'Second', ?, 1)"));
    for (const DeskRow& row : Rows) {
        for (const QVariant& value : {row.auc, row.sale, row.lot, QVariant(row.desk), QVariant(row.code),
                                      QVariant(row.name), QVariant(row.active)})
            insert.addBindValue(value);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
}

// A program folder with its data-link file; the link reads it as the program does.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& InitString)
    {
        EXPECT_TRUE(WriteDataLink(folder_.filePath("SlaveBrv.udl"), InitString));
        link_.SetConnectionString("FILE NAME=SlaveBrv.udl");
    }
    QString FilePath(const QString& Name) const { return folder_.filePath(Name); }
    client::DatabaseLink& Link() { return link_; }

private:
    QTemporaryDir folder_;
    client::DatabaseLink link_{folder_.path()};
};

} // namespace clienttest
