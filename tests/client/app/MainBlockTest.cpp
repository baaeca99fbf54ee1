#include "client/app/MainBlock.h"

#include "tests/support/RecordingMessageBoxes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace clienttest {
namespace {

using client::ProgramParts;

// A part that writes its making and its freeing into one shared log.
class LoggedPart : public QObject {
public:
    LoggedPart(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name))
    {
        log_.push_back("make " + name_);
    }
    ~LoggedPart() override { log_.push_back("free " + name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Every maker with the name its part logs, in the order of making.
const std::pair<ProgramParts::Maker ProgramParts::*, const char*> kMakers[] = {
    {&ProgramParts::ClockDataModule, "dmKlok"},    {&ProgramParts::DataServerModule, "dmAsta"},
    {&ProgramParts::MainWindow, "frmHoofdScherm"}, {&ProgramParts::ClockScreenLogic, "frmKloklogic"},
    {&ProgramParts::ConnectWindow, "frmConnect"},  {&ProgramParts::StartupDialog, "frmStartup"},
    {&ProgramParts::AboutBox, "AboutBox"},
};

// The log of all parts made in order, then what happens between, then all freed in reverse.
std::vector<std::string> MadeThenFreed(const std::vector<std::string>& between)
{
    std::vector<std::string> log;
    for (const auto& maker : kMakers) log.push_back(std::string("make ") + maker.second);
    log.insert(log.end(), between.begin(), between.end());
    for (auto maker = std::rbegin(kMakers); maker != std::rend(kMakers); ++maker)
        log.push_back(std::string("free ") + maker->second);
    return log;
}

class MainBlockTest : public ::testing::Test {
protected:
    ProgramParts Parts()
    {
        ProgramParts parts;
        for (const auto& [maker, name] : kMakers)
            parts.*maker = [this, part = name] { return std::make_unique<LoggedPart>(log, part); };
        return parts;
    }

    int Run(const ProgramParts& parts, QSize screen = {1024, 768})
    {
        return client::RunMainBlock(parts,
                                    [this] {
                                        log.push_back("loop");
                                        // The guard is held while the loop runs.
                                        client::SingleInstanceGuard second(folder.path());
                                        if (!second.Take()) log.push_back("second copy refused");
                                        return 7;
                                    },
                                    {folder.path(), screen});
    }

    QTemporaryDir folder;
    RecordingMessageBoxes boxes;
    std::vector<std::string> log;
};

TEST_F(MainBlockTest, MakesThePartsInOrderRunsTheLoopAndFreesThemInReverse)
{
    EXPECT_EQ(Run(Parts()), 7);
    EXPECT_EQ(log, MadeThenFreed({"loop", "second copy refused"}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{client::SingleInstanceGuard::AlreadyRunningText});
    // Released at the end: the next start takes it.
    client::SingleInstanceGuard next(folder.path());
    EXPECT_TRUE(next.Take());
}

TEST_F(MainBlockTest, ASecondCopyMakesNothing)
{
    client::SingleInstanceGuard first(folder.path());
    ASSERT_TRUE(first.Take());

    EXPECT_EQ(Run(Parts()), 1);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Ardelis est d\xE9j\xE0 demarr\xE9!");
    EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Error);
}

TEST_F(MainBlockTest, ASmallScreenStillGetsEveryPartButNoLoop)
{
    for (const QSize screen : {QSize(799, 600), QSize(800, 599), QSize()}) {
        log.clear();
        boxes.shown.clear();
        EXPECT_EQ(Run(Parts(), screen), 0);
        EXPECT_EQ(log, MadeThenFreed({})) << screen.width() << "x" << screen.height();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Minimal r\xE9solution d'ecran est 800 x 600."});
    }
    log.clear();
    boxes.shown.clear();
    EXPECT_EQ(Run(Parts(), QSize(800, 600)), 7);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{client::SingleInstanceGuard::AlreadyRunningText});
}

TEST_F(MainBlockTest, PartsMadeBeforeAFailingMakerAreFreedInReverse)
{
    ProgramParts parts = Parts();
    parts.DataServerModule = {};
    parts.ClockScreenLogic = []() -> std::unique_ptr<QObject> { throw std::runtime_error("no clock screen"); };

    EXPECT_THROW(Run(parts), std::runtime_error);
    EXPECT_EQ(log,
              (std::vector<std::string>{"make dmKlok", "make frmHoofdScherm", "free frmHoofdScherm", "free dmKlok"}));
    client::SingleInstanceGuard next(folder.path());
    EXPECT_TRUE(next.Take());
}

} // namespace
} // namespace clienttest
