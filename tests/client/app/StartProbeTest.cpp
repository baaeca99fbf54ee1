// The program's start in real processes: a second copy is refused while the first runs, the lock
// of a copy that was killed does not count, and a password on the command line is taken and is
// gone from the process's visible command line.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>

namespace clienttest {
namespace {

class StartProbeTest : public ::testing::Test {
protected:
    // A start probe with the test's runtime folder; its input stays open so that it keeps running.
    std::unique_ptr<QProcess> Start(const QStringList& parameters = {})
    {
        auto probe = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("START_PROBE_PASSWORD", "GEHEIM42");
        probe->setProcessEnvironment(environment);
        probe->start(RB_START_PROBE, parameters);
        return probe;
    }

    // The probe's first line once its message loop runs; empty when it ended first.
    static std::string RunningLine(QProcess& probe)
    {
        while (!probe.canReadLine())
            if (!probe.waitForReadyRead(10000)) return {};
        return probe.readLine().trimmed().toStdString();
    }

    static void Finish(QProcess& probe)
    {
        probe.closeWriteChannel();
        ASSERT_TRUE(probe.waitForFinished(10000));
        EXPECT_EQ(probe.exitCode(), 0);
    }

    QString LockFile() const { return QDir(runtime.path()).filePath("PZK_Ardelis.lock"); }

    QTemporaryDir runtime;
};

TEST_F(StartProbeTest, ASecondCopyIsRefusedWithTheBoxWhileTheFirstRuns)
{
    const auto first = Start();
    ASSERT_EQ(RunningLine(*first), "running, password missing");

    const auto second = Start();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second->readAllStandardError().contains(QString::fromUtf8("Ardelis est déjà demarré!").toUtf8()));

    Finish(*first);
    EXPECT_FALSE(QFile::exists(LockFile()));
    const auto third = Start();
    EXPECT_EQ(RunningLine(*third), "running, password missing");
    Finish(*third);
}

TEST_F(StartProbeTest, TheLockOfAKilledCopyDoesNotBlockTheNextStart)
{
    const auto killed = Start();
    ASSERT_EQ(RunningLine(*killed), "running, password missing");
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(LockFile()));

    const auto next = Start();
    EXPECT_EQ(RunningLine(*next), "running, password missing");
    Finish(*next);
}

TEST_F(StartProbeTest, ThePasswordIsTakenAndGoneFromTheVisibleCommandLine)
{
    const auto probe = Start({"clusterid=pzk-9", "password=Geheim42", "debug"});
    ASSERT_EQ(RunningLine(*probe), "running, password taken");

    std::ifstream file("/proc/" + std::to_string(probe->processId()) + "/cmdline", std::ios::binary);
    const std::string visible((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(visible.find(std::string("clusterid=pzk-9\0password=\0", 26)), std::string::npos) << visible;
    EXPECT_NE(visible.find(std::string("\0debug", 6)), std::string::npos);
    for (const char* secret : {"Geheim42", "GEHEIM42", "eheim"}) EXPECT_EQ(visible.find(secret), std::string::npos);

    Finish(*probe);
    const QByteArray output = probe->readAllStandardOutput() + probe->readAllStandardError();
    EXPECT_FALSE(output.toUpper().contains("GEHEIM"));
}

} // namespace
} // namespace clienttest
