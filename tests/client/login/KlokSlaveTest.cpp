// The slave clock's module: its start with the auction database, the desks of each lot shown,
// and the hall's presses from the keypad receiver on a pseudo terminal to the gateway.
#include "tests/client/KlokFixture.h"

#include "client/hall/DeskButtonLoader.h"
#include "client/settings/StartCommandLine.h"
#include "tests/client/SlaveStart.h"

#include "tests/support/ClosedPort.h"
#include "tests/support/KeypadReceiverDouble.h"

#include <QListWidget>

#include <algorithm>
#include <cstdio>

namespace clienttest {
namespace {

using Lines = std::vector<std::string>;

constexpr int kKeypadPort = 37;
// The lots 345 and 346 of sale 12 as the clock screen gets them.
const std::string kLot345 = "A#B#12#C#345#V#x#950#1230";
const std::string kLot346 = "A#B#12#C#346#V#x#950#1230";

class KlokSlaveTest : protected AuctionDatabase, public KlokFixture {
protected:
    explicit KlokSlaveTest(const std::string& Parameter = kSlaveParameter)
            : AuctionDatabase(Parameter), KlokFixture(Folder())
    {
        // The main window's own test of the command line.
        client::ApplyStartParameters(client::ReadStartParameters({Parameter}), settings);
        server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(1)});
    }

    client::TfrmGUI& Gui() { return *client::frmGUI; }
    Lines HallBuyers()
    {
        Lines lines;
        for (int i = 0; i < Gui().lblocalbuyers->count(); ++i)
            lines.push_back(Gui().lblocalbuyers->item(i)->text().toStdString());
        return lines;
    }
};

TEST_F(KlokSlaveTest, TheSlaveStartTakesNoBuyKeyAndOpensTheDatabase)
{
    EXPECT_TRUE(settings.SlaveMode);
    EXPECT_EQ(settings.SlaveClockNumber, 1);
    EXPECT_EQ(module->Engine->DrukToets(), 0);
    EXPECT_TRUE(module->AdoConn->IsOpen());
    ASSERT_NE(module->Keypad->Receiver(), nullptr);
}

TEST_F(KlokSlaveTest, EachLotShownLoadsItsDesks)
{
    Screen().SelectClock(1);
    module->HallPresses->ClockStart();
    ASSERT_TRUE(module->Keypad->Enabled());

    Screen().ShowLotData(1, 0, kLot345);

    EXPECT_FALSE(module->Keypad->Enabled());
    EXPECT_EQ(module->DeskList, (Lines{"3=B00003#Dupont", "12=B00012#Martin"}));
    EXPECT_EQ(HallBuyers(), (Lines{"003 Dupont ( B00003 )", "012 Martin ( B00012 )"}));
    EXPECT_EQ(module->Keypad->ActieveBanken, DesksWith({3, 12}));
    EXPECT_TRUE(errors.empty()) << Errors();

    // A desk outside the hall ends the loading: the rows before it stand, the banks stay.
    Screen().ShowLotData(1, 0, kLot346);
    EXPECT_EQ(module->DeskList, (Lines{"4=B00004#Leroy"}));
    EXPECT_EQ(HallBuyers(), (Lines{"004 Leroy ( B00004 )"}));
    EXPECT_EQ(module->Keypad->ActieveBanken, DesksWith({3, 12}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("desk 71"), std::string::npos) << errors[0];

    // Another clock than 1 asks for the empty auction code.
    Screen().SelectClock(2);
    Screen().ShowLotData(1, 0, kLot345);
    EXPECT_EQ(module->DeskList, (Lines{"9=B00009#Clock2"}));
    EXPECT_EQ(module->Keypad->ActieveBanken, DesksWith({9}));
}

TEST_F(KlokSlaveTest, ADatabaseThatFailsLeavesNoDesksAndSaysWhy)
{
    Screen().SelectClock(1);
    Screen().ShowLotData(1, 0, kLot345);
    Exec(fill_, "DROP TABLE ButtonInfoLot");

    Screen().ShowLotData(1, 0, kLot345);

    EXPECT_TRUE(module->DeskList.empty());
    EXPECT_TRUE(HallBuyers().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("spGetButtonInfoLot"), std::string::npos) << errors[0];
}

TEST_F(KlokSlaveTest, TheSlaveClockIgnoresClockZero)
{
    LogInAndWait([&] { return !gateway.Admitted.empty() && Screen().GetClockId() == 1; });
    const Lines changes = server.Messages("KW");
    ASSERT_EQ(changes.size(), 2u);
    // A login asked for again would show the start-up dialog.
    CancelStartupDialogs();

    for (const char* zero : {"GTZ;1;", "GTZ;-1;"}) {
        SCOPED_TRACE(zero);
        const std::size_t announced = names.size();
        server.Send(zero, "BUYER7");
        server.Send(ClockAnnouncement(1), "BUYER7"); // a mark: the clock zero came before it
        ASSERT_TRUE(ProcessEventsUntil([&] { return names.size() > announced; })) << Errors();
        EXPECT_EQ(server.Messages("KW"), changes);
        EXPECT_TRUE(server.Messages("LU").empty());
        EXPECT_NE(Connection(2), nullptr);
    }
    EXPECT_EQ(CancelledDialogs, 0);
}

// A parameter that only contains the word: no buy key and the database, but an ordinary client.
class KlokLooseSlaveTest : public KlokSlaveTest {
protected:
    KlokLooseSlaveTest() : KlokSlaveTest("PZK-SLAVE-7") {}
};

TEST_F(KlokLooseSlaveTest, OnlyTheBuyKeyAndTheDatabaseFollowTheWord)
{
    EXPECT_EQ(module->Engine->DrukToets(), 0);
    EXPECT_TRUE(module->AdoConn->IsOpen());
    EXPECT_FALSE(settings.SlaveMode);

    Screen().SelectClock(1);
    module->HallPresses->ClockStart();
    Screen().ShowLotData(1, 0, kLot345);
    EXPECT_FALSE(module->Keypad->Enabled());
    EXPECT_TRUE(module->DeskList.empty());
}

// A slave clock whose database cannot be reached does not start; the reason names no password.
TEST(KlokSlaveStartTest, AnUnreachableDatabaseStopsTheStart)
{
    const uint16_t port = ClosedTcpPort();
    struct Start : SlaveStart {
        explicit Start(const QString& InitString) : SlaveStart(InitString) {}
        using SlaveStart::Folder;
    } start(QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1,%1;User ID=hall;Password=Secr3t").arg(port));
    const auto store = platform::RegistryStore::InMemory();
    const auto managerStore = platform::RegistryStore::InMemory();
    client::TRegInst settings(*store, [] { return std::string("127.0.0.1"); });
    settings.KeypadPort.clear();
    try {
        client::TdmKlok module(settings, managerStore.get(), nullptr, start.Folder());
        ADD_FAILURE() << "the module started without its database";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot connect to"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("Secr3t"), std::string::npos) << e.what();
    }
    EXPECT_EQ(client::dmKlok, nullptr);
}

// The hall's presses along a desk cycle, from the keypad receiver to the gateway's press reports.
class KlokSlavePressTest : public KlokSlaveTest {
protected:
    void SetUp() override
    {
        if (!receiver.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
        module->Keypad->Receiver()->SetComNumber(kKeypadPort);
        // The gateway answers the lot request with a status of its own, which comes first.
        LogInAndWait([&] { return module->Engine->AuctionParameters().TimeStamp != 0; });
        Screen().ShowLotData(1, 0, kLot345);
        ASSERT_EQ(module->DeskList.size(), 2u);
    }
    // The gateway's clock status: running down from 1000, or any other mode.
    void ClockStatus(int Mode)
    {
        const std::string status = "ODS;" + kGatewayId + ";D00000171000;KVA;171;1000;0;978;" + std::to_string(Mode) +
                                   ";1;;900;10;100;0;0;0;0;;;0;0;;";
        gateway.Send(status, "BUYER7");
        ASSERT_TRUE(ProcessEventsUntil([&] { return module->Engine->AuctionParameters().Mode == Mode; })) << Errors();
    }
    // A press line of one desk's keypad, taken once the receiver's record shows its kind.
    void PressLine(int Desk, const std::string& Entry)
    {
        char number[4];
        std::snprintf(number, sizeof number, "%03d", Desk);
        receiver.Send(":" + std::string(number) + Entry + "\r");
        ASSERT_TRUE(ProcessEventsUntil([&] { return module->Keypad->Receiver()->Keypad(Desk).Kind == Entry[0]; }));
    }
    // Step marks up to the receiver's next clock step, where it tells its winners.
    void ToNextClockStep()
    {
        client::TRc6& rc6 = *module->Keypad->Receiver();
        const int next = (rc6.StepCount() / kStepsPerClockStep + 1) * kStepsPerClockStep;
        receiver.Send(std::string(static_cast<std::size_t>(next - rc6.StepCount()), ','));
        ASSERT_TRUE(ProcessEventsUntil([&] { return rc6.StepCount() == next; }));
    }
    // Whether a press report of that buyer reaches the gateway.
    bool ReportFor(const std::string& Buyer)
    {
        return ProcessEventsUntil([&] {
            for (const std::string& report : gateway.Messages("ODB"))
                if (report.find(";" + Buyer + ";1;") != std::string::npos) return true;
            return false;
        });
    }

    static constexpr int kStepsPerClockStep = 23;
    KeypadReceiverDouble receiver{kKeypadPort};
};

TEST_F(KlokSlavePressTest, ADeskCycleFromTheKeypadToThePressReports)
{
    ClockStatus(2); // the clock start switches the keypad on
    EXPECT_TRUE(module->Keypad->Enabled());
    EXPECT_EQ(module->Keypad->Mode(), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !receiver.commands.empty() && receiver.commands.back() == "R"; }));

    // Desk 12 presses: the keypad chooses it and the engine reports its buyer.
    PressLine(12, "+");
    ToNextClockStep();
    EXPECT_EQ(module->Keypad->BuyingDesk(), 12);
    EXPECT_EQ(module->Engine->KoperID(), "B00012#Martin");
    EXPECT_EQ(module->Engine->AantalGedrukt(), 1);
    EXPECT_TRUE(ReportFor("B00012#Martin"));

    // The balls light: a random choice among the pressed desks from now on; every step reports
    // the buying desk's buyer.
    module->HallPresses->BallIndication();
    EXPECT_EQ(module->Keypad->Mode(), 2);
    module->Engine->SetKoperID("");
    module->HallPresses->ClockStep();
    EXPECT_EQ(module->Engine->KoperID(), "B00012#Martin");

    // Released: the previous desk once more, then nobody (desk -1): the press ends.
    PressLine(12, "-005");
    ToNextClockStep();
    ToNextClockStep();
    EXPECT_EQ(module->Keypad->AantalGedrukt(), 0);
    EXPECT_EQ(module->Engine->AantalGedrukt(), 0);

    module->HallPresses->Winner();
    EXPECT_EQ(module->Keypad->Mode(), 0);
    module->StopClock();
    EXPECT_FALSE(module->Keypad->Enabled());
    EXPECT_TRUE(ProcessEventsUntil([&] { return receiver.commands.back() == "S"; }));
}

// The keypad's choices count only while the clock runs; desk -1 releases.
TEST_F(KlokSlavePressTest, KeypadChoicesCountOnlyWhileTheClockRuns)
{
    struct Case {
        int mode;
        int desk;
        std::string buyer;
        int pressed;
    };
    const Case cases[] = {
        {2, 3, "B00003#Dupont", 1},
        {1, 3, "", 1},
        {3, 3, "", 1},
        {2, -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.desk));
        ClockStatus(c.mode);
        // The keypad in mode 0 makes no choice of its own.
        module->Keypad->SetMode(0);
        module->Keypad->SetDesk(-1);
        module->Engine->SetKoperID("");
        module->Keypad->WinnersText(c.desk < 0 ? "." : ":3\r\n");
        module->DILocalBuyersKoop(module->Keypad.get(), c.desk);
        EXPECT_EQ(module->Engine->KoperID(), c.buyer);
        EXPECT_EQ(module->Engine->AantalGedrukt(), c.pressed);
    }
}

// The slave clock end to end: the module follows clock 2 of the in-test house, loads the desks
// of its lot, takes the hall keypad on a pseudo terminal and repeats the clock to display clock
// 2, heard on the hall's multicast groups over loopback.
class KlokSlaveHallTest : public KlokSlavePressTest {
protected:
    KlokSlaveHallTest() { server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(2)}); }
    void SetUp() override
    {
        if (!receiver.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
        if (!listener.Problem().empty())
            GTEST_SKIP() << "no multicast on the loopback interface here: " << listener.Problem();
        module->Keypad->Receiver()->SetComNumber(kKeypadPort);
        LogInAndWait([&] { return Screen().GetClockId() == 2 && module->Engine->AuctionParameters().TimeStamp != 0; });
    }
    void FromGateway(const std::string& Text) { gateway.Send(Text, "BUYER7"); }
    // The gateway's clock status of lot 345.
    void Status(int Mode, int Price, int Balls)
    {
        FromGateway("ODS;" + kGatewayId + ";D00000345" + std::to_string(Price) + ";KVA;345;" + std::to_string(Price) +
                    ";0;978;" + std::to_string(Mode) + ";1;;900;10;100;" + std::to_string(Balls) + ";0;0;0;;;1;0;;");
    }
    bool Heard(const std::string& Text)
    {
        return ProcessEventsUntil([&] {
            const Lines& heard = listener.Heard(1);
            return std::find(heard.begin(), heard.end(), Text) != heard.end();
        });
    }
    // Display clock 2's messages but the prices of the clock's steps, which are multiples of 10.
    Lines HeardBesidesSteps() const
    {
        Lines lines;
        for (const std::string& line : listener.Heard(1))
            if (line.rfind("PR;", 0) != 0 || line == "PR;2;915;") lines.push_back(line);
        return lines;
    }

    HallListener listener{{kHallClock1Group, kHallClock2Group}, module->HallRelay->Network.Port};
};

TEST_F(KlokSlaveHallTest, TheHallFollowsClockTwoAndItsKeypadBuys)
{
    FromGateway("ODL;" + kGatewayId + ";KVA;345;A#B#12#C#345#V#x#950#1230##;");
    ASSERT_TRUE(Heard("CL;2;345#V#x#950#1230;")) << Errors();
    // Clock 2 asks for the empty auction code: desk 9.
    EXPECT_EQ(module->DeskList, (Lines{"9=B00009#Clock2"}));
    FromGateway("ODN;" + kGatewayId + ";KVA;346#V2|347#V3;");

    Status(2, 1000, 0);
    ASSERT_TRUE(Heard("BI;2;;;T;")) << Errors();
    EXPECT_TRUE(module->Keypad->Enabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.Heard(1).back().rfind("PR;2;", 0) == 0; })) << Errors();

    PressLine(9, "+");
    ToNextClockStep();
    EXPECT_EQ(module->Engine->KoperID(), "B00009#Clock2");
    EXPECT_TRUE(ReportFor("B00009#Clock2"));

    Status(3, 950, 1); // waits above the minimum price: the balls stay off the hall
    Status(3, 900, 2);
    ASSERT_TRUE(Heard("DS;2;2;")) << Errors();
    FromGateway("ODW;" + kGatewayId + ";KVA;345;BUYER7;B00009#Clock2#x;915;1;");
    ASSERT_TRUE(Heard("PR;2;915;")) << Errors();
    EXPECT_EQ(module->Keypad->Mode(), 0);
    FromGateway("OGM;" + kGatewayId + ";KVA;Pause;1;5;");
    ASSERT_TRUE(Heard("CM;2;1;5;Pause;")) << Errors();
    server.Send("BL;2;B00009;F;2500;", "BUYER7");
    ASSERT_TRUE(Heard("CLU;B00009;2500;T;;")) << Errors();

    // First the gateway's answer to the lot request: no lot yet.
    EXPECT_EQ(HeardBesidesSteps(), (Lines{"AI;2;;;;;", "CL;2;;", "NL;2;;", "AI;2;A;B;12;C;", "CL;2;345#V#x#950#1230;",
                                          "NL;2;346#V2|347#V3;", "BI;2;;;T;", "DS;2;2;", "BI;2;B00009;Clock2;T;",
                                          "PR;2;915;", "CM;2;1;5;Pause;", "CLU;B00009;2500;T;;"}));
    EXPECT_TRUE(listener.Heard(0).empty());
}

} // namespace
} // namespace clienttest
