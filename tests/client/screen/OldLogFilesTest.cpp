/*
 * Checks which files DeleteOldLogFiles removes, by filling a temporary folder with names around
 * the limits and comparing the returned count and what is left on disk. The current time is passed
 * in as kNow, so the results do not depend on the day of the run.
 */
#include "client/screen/OldLogFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clienttest {
namespace {

// On the first of March each step back crosses the end of a month: Day(1) is "20260228" and
// Day(20) is "20260209".
const QDateTime kNow(QDate(2026, 3, 1), QTime(0, 30));

QString Day(int DaysBack) { return kNow.addDays(-DaysBack).toString("yyyyMMdd"); }

// The ASSERT returns from Touch alone; the calling test goes on after a failure.
void Touch(const QString& Path) { ASSERT_TRUE(QFile(Path).open(QIODevice::WriteOnly)) << Path.toStdString(); }

class OldLogFilesTest : public ::testing::Test {
protected:
    QString Path(const QString& Name) const { return QDir(folder.path()).filePath(Name); }

    QTemporaryDir folder;
    QTemporaryDir outside;
};

TEST_F(OldLogFilesTest, DeletesTheDayLogsOfTodayAndTheTwentyDaysBefore)
{
    const QStringList gone = {Day(0) + ".txt",    Day(0) + "_1.txt", Day(0) + "_100.txt",
                              Day(1) + "_42.txt", Day(20) + ".txt",  Day(20) + "_7.txt"};
    // Each name misses the rule by one thing: a day too old or still to come, a number outside 1
    // to 100, a leading zero, or other text around the name. The ".TXT" file needs a file system
    // that tells upper from lower case, or it would be the deleted ".txt" file.
    const QStringList kept = {Day(21) + ".txt",   Day(21) + "_1.txt", Day(0) + "_101.txt", Day(0) + "_0.txt",
                              Day(0) + "_01.txt", Day(0) + ".TXT",    Day(0) + ".txt.old", "x" + Day(0) + ".txt",
                              Day(-1) + ".txt",   "notes.txt"};
    for (const QString& name : gone + kept) Touch(Path(name));

    EXPECT_EQ(client::DeleteOldLogFiles(folder.path(), kNow), gone.size());
    for (const QString& name : gone) EXPECT_FALSE(QFile::exists(Path(name))) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(QFile::exists(Path(name))) << name.toStdString();
}

TEST_F(OldLogFilesTest, LeavesLinksAndFoldersAndNeverFollowsALinkedFolder)
{
    // The target has a name that would be deleted in a log folder, so its survival shows that no
    // link was followed.
    const QString target = QDir(outside.path()).filePath(Day(0) + ".txt");
    Touch(target);
    ASSERT_TRUE(QFile::link(target, Path(Day(1) + ".txt")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(Day(2) + ".txt"));

    EXPECT_EQ(client::DeleteOldLogFiles(folder.path(), kNow), 0);
    EXPECT_TRUE(QFileInfo(Path(Day(1) + ".txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path(Day(2) + ".txt")).isDir());
    EXPECT_TRUE(QFile::exists(target));

    // A log folder that is itself a link to another folder is left alone.
    const QString linkedFolder = Path("linked");
    ASSERT_TRUE(QFile::link(outside.path(), linkedFolder));
    EXPECT_EQ(client::DeleteOldLogFiles(linkedFolder, kNow), 0);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(client::DeleteOldLogFiles(Path("missing"), kNow), 0);
}

TEST_F(OldLogFilesTest, TheLogFolderLiesInTheUsersDataFolder)
{
    // Test mode moves the standard locations away from the user's own, and holds for the process
    // until it is switched off below.
    QStandardPaths::setTestModeEnabled(true);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(client::LogFolder(), QDir(data).filePath("RemoteBuyer/log"));
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace
} // namespace clienttest
