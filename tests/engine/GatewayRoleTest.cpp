// The gateway engine on its own, the clock's and the buyers' messages handed to it directly and
// its step and wait timers on the test's clock: the ring it sizes, reports it must not act on,
// a decision without a candidate, and what it relays.
#include "tests/engine/EngineFixture.h"
#include "tests/engine/StatusText.h"

#include <algorithm>

using namespace engine;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

class GatewayRole : public RoleFixture {
protected:
    GatewayRole() : RoleFixture(TEngineRole::erGateway, "2201GE01", protocols::atGEngine)
    {
        CountOn(&clock);
        Peer("2201C01", protocols::atClock);
        Peer("AUCTION", protocols::atVEngine);
        for (const char* buyer : {"KVA-17", "KVA-23", "KVA-31"}) Peer(buyer, protocols::atInternetBuyer);
        engine->SetClockClusterId("2201C01");
        engine->AddSendRoute(2, "GEngine", "InternetBuyer");
        engine->AddSendRoute(2, "GEngine", "Clock");
        // The buyers that logged in.
        engine->KoperLijst().AddKoper("KVA-17", "17", "a", false);
        engine->KoperLijst().AddKoper("KVA-23", "23", "b", false);
        Forget();
    }

    void Forget()
    {
        sent.clear();
        destinations.clear();
    }

    // Every copy sent so far as its destination and text.
    std::vector<std::string> Copies() const
    {
        std::vector<std::string> copies;
        for (size_t i = 0; i < sent.size(); ++i) copies.push_back(destinations[i] + " " + sent[i].text);
        return copies;
    }

    // Moves time on by By, one timer deadline after the other, delivering each tick.
    void Run(std::chrono::milliseconds By) { clock.RunFor(By); }

    // Both buyers press at 990 in "DM", the wait turns upward at its second ball, and both report
    // pressing at 1000 with that release time; the gateway is then at 1010.
    void RunUpwardWithBothPressingAt1000(const std::string& ReleaseTime)
    {
        Status start;
        start.salesType = "DM";
        start.salesTypeInterval = 100;
        FromClock(start);
        Receive("ODB;KVA-17;KVA;17#a;1;990;0;DL100000990;T;1;", "KVA-17");
        Receive("ODB;KVA-23;KVA;23#b;1;990;0;DL100000990;T;1;", "KVA-23");
        ASSERT_EQ(engine->AuctionParameters().Mode, ksWaitForPress);
        Run(200ms);
        ASSERT_EQ(engine->AuctionParameters().MsgIdentification, "UL100001000");
        for (const std::string buyer : {"17#a", "23#b"})
            FromItsSender("ODB;KVA-" + buyer.substr(0, 2) + ";KVA;" + buyer + ";1;1000;" + ReleaseTime +
                          ";UL100001000;F;1;");
        Receive("ODZ;2201C01;KVA;1000;0;0;UL100001000;;", "2201C01");
        Run(100ms);
        ASSERT_EQ(engine->AuctionParameters().MsgIdentification, "UL100001010");
        Forget();
    }

    void FromClock(const std::string& Text) { Receive(Text, "2201C01"); }
    // A message as the peer its SenderID part names sends it.
    void FromItsSender(const std::string& Text)
    {
        const std::size_t begin = Text.find(';') + 1;
        Receive(Text, Text.substr(begin, Text.find(';', begin) - begin));
    }
    void FromClock(Status Status)
    {
        Status.sender = "2201C01";
        FromClock(Status.Text());
    }
};

TEST_F(GatewayRole, EveryClockStartSizesTheRingFromTheBadQualityTime)
{
    ASSERT_EQ(engine->BadQualityTime(), 500);
    for (const auto& [speed, size] : {std::pair{40, 25}, {100, 11}, {1000, 5}}) {
        Status start;
        start.clockSpeed = speed;
        FromClock(start);
        EXPECT_EQ(engine->KoperLijst().RingSize(), size) << speed;
        EXPECT_EQ(engine->KoperLijst().StepPeriod, speed);
    }
}

// A clock speed of 0 steps no clock: the gateway starts no lot on it, not even on the step timer
// of the lot before, and tells the buyers nothing; the next lot with a speed starts as ever.
TEST_F(GatewayRole, AClockSpeedOfZeroStartsNoLot)
{
    FromClock(Status{});
    Run(200ms);
    ASSERT_EQ(engine->AuctionParameters().Price, 970);
    Status still;
    still.lot = "L2";
    still.clockSpeed = 0;
    int statuses = 0;
    engine->OnOmhoogDraaiStatus = [&](auto&&...) { ++statuses; };
    Forget();
    errors.clear();
    FromClock(still);
    Run(500ms);
    EXPECT_EQ(engine->AuctionParameters().Price, 1000);
    EXPECT_EQ(Copies(), std::vector<std::string>{});
    EXPECT_EQ(statuses, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Lot L2 is not started: a clock speed of 0 ms steps no clock"), std::string::npos)
        << errors[0];
    // Nor does a press decide it.
    Receive("ODB;KVA-17;KVA;17#a;1;1000;0;DL200001000;T;1;", "KVA-17");
    EXPECT_EQ(engine->KoperLijst().InitieleKoperIndex(), -1);

    Status next;
    next.lot = "L3";
    FromClock(next);
    Run(100ms);
    EXPECT_EQ(engine->AuctionParameters().Price, 980);
    EXPECT_EQ(statuses, 1);
}

// A report of the lot before, or of a step the ring does not hold, reaches the buyer list: a new
// buyer joins, late as every new one; a known buyer that names another lot, or no step, is
// marked late; none of them takes a first press.
TEST_F(GatewayRole, AReportOfAnOldLotOrAnUnknownStepOnlyJoinsOrMarksItsBuyer)
{
    // Before any lot, a report is about none: nobody joins, nobody is refused.
    Receive("ODB;KVA-31;KVA;31#c;1;990;0;DL100000990;T;1;", "KVA-31");
    Receive("ODZ;2201C01;KVA;990;3;0;DL100000990;17;", "2201C01");
    EXPECT_EQ(Copies(), std::vector<std::string>{});
    EXPECT_EQ(engine->KoperLijst().Count(), 3);
    Status start;
    start.lot = "L2";
    start.salesType = "D";
    FromClock(start);
    // Both buyers take part in this lot: they reported the current step without a press.
    Receive("ODB;KVA-17;KVA;17#a;0;990;0;DL200000990;F;1;", "KVA-17");
    Receive("ODB;KVA-23;KVA;23#b;0;990;0;DL200000990;F;1;", "KVA-23");
    Forget();
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"ODB;KVA-31;KVA;31#c;1;990;0;DL100000990;T;1;", {"KVA-31 ODBS;2201GE01;KVA;3;;"}},
        {"ODB;KVA-17;KVA;17#a;1;990;0;DL100000990;T;1;", {"KVA-17 ODBS;2201GE01;KVA;3;;"}},
        // A press that names no step at all.
        {"ODB;KVA-23;KVA;23#b;1;990;0;;T;1;", {"KVA-23 ODBS;2201GE01;KVA;3;;"}},
        // A step of this lot that the ring does not hold: its buyer, late now, is not judged.
        {"ODB;KVA-17;KVA;17#a;1;995;0;DL200000995;T;1;", {}},
        {"ODZ;2201C01;KVA;990;3;0;DL100000990;17;", {}},
    };
    for (const auto& [report, copies] : cases) {
        FromItsSender(report);
        EXPECT_EQ(Copies(), copies) << report;
        Forget();
    }
    EXPECT_EQ(engine->KoperLijst().Count(), 4);
    EXPECT_EQ(engine->KoperLijst().InitieleKoperIndex(), -1);
    EXPECT_EQ(engine->AuctionParameters().Mode, ksRunning);
    // Nor may any node but the logged-in clock stop the lot with a status of its own.
    Status stop = start;
    stop.sender = "AUCTION";
    stop.mode = 1;
    errors.clear();
    Receive(stop.Text(), "AUCTION");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(engine->AuctionParameters().Mode, ksRunning);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not from the logged-in clock"), std::string::npos) << errors[0];
    // The new buyer's report of a step of this lot counts and shows that it comes in time.
    Receive("ODB;KVA-31;KVA;31#c;1;990;0;DL200000990;T;1;", "KVA-31");
    EXPECT_EQ(Copies(), (std::vector<std::string>{"KVA-31 ODBS;2201GE01;KVA;0;;"}));
    EXPECT_EQ(engine->KoperLijst().Count(), 4);
    EXPECT_EQ(engine->KoperLijst().InitieleKoperID(), "KVA-31");
}

// While the gateway waits for a press, a press speaks of the step that waits, whatever step it
// names: a buyer whose clock still shows the lot before, or never ran, presses on this lot.
TEST_F(GatewayRole, APressInTheWaitCountsForTheWaitingStepWhateverStepItNames)
{
    for (const char* named : {"DL000001000", "", "DL100000700"}) {
        Status start;
        start.salesType = "DM";
        start.salesTypeInterval = 100;
        FromClock(start);
        Receive("ODB;KVA-17;KVA;17#a;1;990;0;DL100000990;T;1;", "KVA-17");
        ASSERT_EQ(engine->AuctionParameters().Mode, ksWaitForPress);
        Receive("ODB;KVA-23;KVA;23#b;1;1000;0;" + std::string(named) + ";F;1;", "KVA-23");
        Run(200ms);
        // Two pressers at the third ball: the clock runs upward rather than sell to the first.
        EXPECT_EQ(engine->AuctionParameters().Direction, sdUp) << '"' << named << '"';
        EXPECT_EQ(engine->AuctionParameters().BuyerCluster, "") << '"' << named << '"';
        FromClock("ODS;2201C01;;KVA;L1;1000;0;978;1;1;DM;900;10;100;0;100;0;0;;;0;0;;");
    }
}

// The first presser opens the wait at 990 and logs out before its end: at the third ball nobody
// presses, there is no first presser and the price is above the minimum. The lot still ends.
TEST_F(GatewayRole, AWaitThatEndsWithoutAnyBuyerStopsTheLotWithoutABuyer)
{
    Status start;
    start.salesType = "DM";
    start.salesTypeInterval = 100;
    FromClock(start);
    Receive("ODB;KVA-17;KVA;17#a;1;990;0;DL100000990;T;1;", "KVA-17");
    ASSERT_EQ(engine->AuctionParameters().Mode, ksWaitForPress);
    engine->KoperLijst().RemoveKoper("KVA-17");
    Forget();
    Run(300ms);
    // Without the stop the clock and the buyers would wait at the third ball for good.
    const std::string stopped = "ODS;2201GE01;DL100000990;KVA;L1;990;0;978;1;0;DM;900;10;100;0;0;0;0;;;0;0;;";
    const std::vector<std::string> copies = Copies();
    ASSERT_GE(copies.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(copies.end() - 4, copies.end()),
              (std::vector<std::string>{"2201C01 " + stopped, "KVA-23 " + stopped, "2201C01 ODDK;2201GE01;KVA;0;0;;;",
                                        "KVA-23 ODDK;2201GE01;KVA;0;0;;;"}));
    EXPECT_EQ(engine->AuctionParameters().Mode, ksStopped);
}

// At 1000 both pressed with a release time no candidate can have; at 1010 both have let go. The
// step with pressers yields no candidate: nobody is drawn, the lot goes to the first presser at
// its price.
TEST_F(GatewayRole, ADecidingStepWithoutACandidateLeavesTheLotToTheInitialBuyer)
{
    engine->KoperLijst().Draw = [](int) -> int {
        ADD_FAILURE() << "a draw";
        return 0;
    };
    RunUpwardWithBothPressingAt1000("-5");
    for (const char* report : {"ODB;KVA-17;KVA;;0;1010;0;UL100001010;F;1;", "ODB;KVA-23;KVA;;0;1010;0;UL100001010;F;1;",
                               "ODZ;2201C01;KVA;1010;0;0;UL100001010;;"})
        FromItsSender(report);
    const TAuctionParameters& p = engine->AuctionParameters();
    EXPECT_EQ(p.Mode, ksStopped);
    EXPECT_EQ(p.BuyerCluster, "KVA-17");
    EXPECT_EQ(p.BuyerNo, "17#a");
    EXPECT_EQ(p.Price, 990);
    std::vector<std::string> statuses;
    for (const std::string& copy : Copies())
        if (copy.starts_with("KVA-23 ODS")) statuses.push_back(copy);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(),
              "KVA-23 ODS;2201GE01;UL100001010;KVA;L1;990;0;978;1;2;DM;900;10;100;0;0;0;0;17#a;KVA-17;0;1;;");
}

// In "D" a press at 990 waits for its step to be complete; with the hall and one buyer silent
// it never is, until the step is the oldest of the ring: then the downward check sells it, and
// the buyer that reported nothing is marked late.
TEST_F(GatewayRole, AStepThatNobodyCompletesIsSoldWhenItBecomesTheOldest)
{
    Status start;
    start.salesType = "D";
    start.minPrice = 0;
    FromClock(start);
    Receive("ODB;KVA-17;KVA;;0;1000;0;DL100001000;F;1;", "KVA-17");
    Receive("ODB;KVA-17;KVA;17#a;1;990;12;DL100000990;T;1;", "KVA-17");
    Forget();
    Run(900ms);
    EXPECT_EQ(engine->AuctionParameters().Mode, ksRunning);
    Run(100ms);
    const TAuctionParameters& p = engine->AuctionParameters();
    EXPECT_EQ(p.Mode, ksStopped);
    EXPECT_EQ(p.BuyerCluster, "KVA-17");
    EXPECT_EQ(p.Price, 990);
    const std::vector<std::string> copies = Copies();
    EXPECT_NE(std::find(copies.begin(), copies.end(), "KVA-23 ODBS;2201GE01;KVA;3;;"), copies.end());
}

// Both pressed at 1000 and both have let go at 1010: the two cannot be told apart, and the
// injected generator draws between them.
TEST_F(GatewayRole, TwoCandidatesThatCannotBeToldApartAreDrawn)
{
    engine->KoperLijst().Draw = [](int Count) {
        EXPECT_EQ(Count, 2);
        return 1;
    };
    std::string winner;
    engine->OnWinnaar = [&](const std::string&, const std::string&, const std::string& cluster,
                            const std::string& buyer, int32_t price, int32_t,
                            int32_t) { winner = cluster + " " + buyer + " " + std::to_string(price); };
    RunUpwardWithBothPressingAt1000("0");
    for (const char* report : {"ODB;KVA-17;KVA;;0;1010;0;UL100001010;F;1;", "ODB;KVA-23;KVA;;0;1010;0;UL100001010;F;1;",
                               "ODZ;2201C01;KVA;1010;0;0;UL100001010;;"})
        FromItsSender(report);
    EXPECT_EQ(winner, "KVA-23 23#b 1000");
    EXPECT_EQ(engine->AuctionParameters().BuyerCluster, "KVA-23");
}

// Every occasion leaves its record with the logging node while logging is on.
TEST_F(GatewayRole, RealTimeRecordsGoToTheLoggingCluster)
{
    Peer("LOGGER", protocols::atGMonitor);
    engine->AddSendRoute(2, "GEngine", "GMonitor");
    engine->LoggingMode = true;
    engine->LoggingCluster = "LOGGER";
    Status start;
    start.salesType = "D";
    FromClock(start);
    Receive("ODB;KVA-31;KVA;31#c;1;990;7;DL100000990;T;1;", "KVA-31");
    std::vector<std::string> records;
    for (const std::string& copy : Copies())
        if (copy.starts_with("LOGGER")) records.push_back(copy.substr(7));
    EXPECT_EQ(records, (std::vector<std::string>{
                           "ODRT;2201GE01;KVA;%;;0;0;F;;",
                           // The start clears the late marks of the buyers that logged in.
                           "ODRT;2201GE01;KVA;*;KVA-17;1;0;F;;",
                           "ODRT;2201GE01;KVA;*;KVA-23;1;0;F;;",
                           "ODRT;2201GE01;KVA;@;DL100000990;0;0;F;;",
                           "ODRT;2201GE01;KVA;KVA-31;DL100000990;1;7;T;;",
                           // A new buyer is marked late, and cleared by its timely report.
                           "ODRT;2201GE01;KVA;*;KVA-31;1;0;F;;",
                           "ODRT;2201GE01;KVA;*;KVA-31;1;0;F;;",
                       }));
    Forget();
    Receive("ODZ;2201C01;KVA;990;2;5;DL100000990;41;", "2201C01");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Copies().front(), "LOGGER ODRT;2201GE01;KVA;#;DL100000990;2;5;F;41;");
}

// The report that leaves one presser decides the lot inside the buyer list; the owner frees the
// gateway in the winner event it raises, and nothing touches the freed engine afterwards.
TEST_F(GatewayRole, TheOwnerMayFreeTheGatewayInsideItsWinnerEvent)
{
    RunUpwardWithBothPressingAt1000("0");
    std::string winner;
    engine->OnWinnaar = [&](const std::string&, const std::string&, const std::string& cluster,
                            const std::string& buyer, int32_t price, int32_t, int32_t) {
        winner = cluster + " " + buyer + " " + std::to_string(price);
        engine.reset();
    };
    for (const char* report :
         {"ODB;KVA-17;KVA;;0;1010;0;UL100001010;F;1;", "ODB;KVA-23;KVA;23#b;1;1010;0;UL100001010;F;1;",
          "ODZ;2201C01;KVA;1010;0;0;UL100001010;;"})
        FromItsSender(report);
    EXPECT_EQ(winner, "KVA-23 23#b 1010");
    EXPECT_EQ(engine, nullptr);
}

TEST_F(GatewayRole, WhatTheGatewayRelaysAndToWhom)
{
    struct Case {
        const char* sender;
        std::string text;
        std::vector<std::string> copies;
    };
    // To both buyers, in list order.
    const auto both = [](const std::string& Text) {
        return std::vector<std::string>{"KVA-17 " + Text, "KVA-23 " + Text};
    };
    const std::vector<Case> cases = {
        {"2201C01", "ODL;2201C01;KVA;L7;L7#Cod;", both("ODL;2201GE01;KVA;L7;L7#Cod;")},
        {"2201C01", "ODN;2201C01;KVA;next;", both("ODN;2201GE01;KVA;next;")},
        {"2201C01", "ODT;2201C01;KVA;L7;sold;", both("ODT;2201GE01;KVA;L7;sold;")},
        {"2201C01", "ODC;2201C01;KVA;F;", both("ODC;2201GE01;KVA;F;")},
        {"2201C01", "ODF;2201C01;KVA;100/1*500/5*;", both("ODF;2201GE01;KVA;100/1*500/5*;")},
        {"AUCTION", "OGM;AUCTION;KVA;hello;1;77;", both("OGM;2201GE01;KVA;hello;1;77;")},
        // A buyer's catch-up report stays here.
        {"KVA-17", "OGM;KVA-17;KVA;KVA-17|L7|0|100;0;1230;", {}},
        // The auction names the buyer by its number; the gateway keeps the block and tells the buyer.
        {"AUCTION", "ODBS;AUCTION;KVA;1;17;", {"KVA-17 ODBS;2201GE01;KVA;1;17;"}},
        // A buyer number alone is completed with the extra data the buyer reports.
        {"AUCTION", "ODW;AUCTION;KVA;L7;X;23;1000;1;", both("ODW;2201GE01;KVA;L7;;23#b;0;0;")},
        {"KVA-17",
         "OLC;KVA-17;17#a;5;12345;",
         {"KVA-17 OLCA;KVA-17;17#a;5;12345;" + std::to_string(engine->Compensation().NowMs()) + ";"}},
    };
    for (const Case& c : cases) {
        Forget();
        Receive(c.text, c.sender);
        EXPECT_EQ(Copies(), c.copies) << c.text;
    }
    EXPECT_EQ(engine->BlockedBuyers(), (std::vector<std::string>{"KVA-17"}));
    // A buyer can neither lift its block nor speak to every buyer in the auction's name.
    Forget();
    errors.clear();
    for (const char* text : {"ODBS;KVA-17;KVA;0;17;", "ODW;KVA-17;KVA;L7;X;17;1;1;", "ODL;KVA-17;KVA;L7;fake;",
                             "OGM;KVA-17;KVA;hello;1;77;"})
        Receive(text, "KVA-17");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(engine->BlockedBuyers(), (std::vector<std::string>{"KVA-17"}));
    // The clock that asks for the lot gets the block list.
    Forget();
    FromClock("ODL;2201C01;KVA;-1;;");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Copies().front(), "2201C01 ODBS;2201GE01;KVA;2;KVA-17;");
    Forget();
    engine->SetOmhoogDraaiBuyerCount(4);
    EXPECT_EQ(Copies(), (std::vector<std::string>{"2201C01 OBC;2201GE01;KVA;4;"}));
    // A buyer that excludes itself no longer holds a step up.
    Receive("OGM;KVA-23;KVA;1;0;1234;", "KVA-23");
    EXPECT_TRUE(engine->KoperLijst().FindKoper("KVA-23")->Excluded);
}

// A buyer's own messages speak only for the peer whose link they came on: one that names another
// buyer files no press, gets no answer and flags nobody, with one error line each; the same
// message from the buyer it names is taken.
TEST_F(GatewayRole, ABuyersOwnMessageInAnotherBuyersNameIsDropped)
{
    FromClock(Status{});
    const struct {
        const char* sender;
        const char* text;
    } spoofs[] = {
        {"KVA-17", "ODB;KVA-23;KVA;23#b;1;990;0;DL100000990;T;1;"},
        // A peer that has not joined the list yet is held to its own name all the same.
        {"KVA-31", "ODB;KVA-17;KVA;17#a;1;990;0;DL100000990;T;1;"},
        {"KVA-17", "ODL;KVA-23;KVA;-1;;"},
        {"KVA-17", "OLC;KVA-23;23#b;5;12345;"},
        {"KVA-17", "OGM;KVA-23;KVA;1;0;1234;"},
        {"KVA-17", "OGM;KVA-23;KVA;KVA-23|L1|0|100;0;1230;"},
    };
    for (const auto& spoof : spoofs) {
        Forget();
        errors.clear();
        Receive(spoof.text, spoof.sender);
        EXPECT_EQ(Copies(), std::vector<std::string>{}) << spoof.text;
        const std::string line = "from " + std::string(spoof.sender) + " in the name of";
        EXPECT_EQ(errors.size(), 1u) << spoof.text;
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(line) != std::string::npos; }),
                  1)
            << spoof.text;
    }
    EXPECT_EQ(engine->KoperLijst().InitieleKoperID(), "");
    EXPECT_EQ(engine->KoperLijst().FindKoper("KVA-31"), nullptr);
    EXPECT_FALSE(engine->KoperLijst().FindKoper("KVA-23")->Excluded);

    errors.clear();
    FromItsSender(spoofs[0].text);
    EXPECT_EQ(engine->KoperLijst().InitieleKoperID(), "KVA-23");
    EXPECT_TRUE(errors.empty());
}

} // namespace
