// Every sender of the engine's group on a real link: the frame reaches the peer that plays the
// gateway from the buyer's node, with the own id as SenderID and the values in part order.
#include "tests/engine/GatewayLink.h"

#include "platform/MonotonicClock.h"

#include <functional>

using namespace engine;
using namespace enginetest;

namespace {

using EngineSendersTest = GatewayLink;

// One connected buyer engine runs the whole table. The sends go out back to back and the peer's
// record is compared by index, so the test also requires the frames to arrive in the order of the
// calls.
TEST_F(EngineSendersTest, EachSenderFramesItsValuesInPartOrder)
{
    struct Case {
        std::function<void(TOmhoogDraaiEngine&)> send;
        std::string text;
    };
    const std::string g = kGateway;
    // An expected text is the trigger, then each value closed by ";": a bool reads T or F, and an
    // empty string leaves an empty part, so SendLot with "-1" and "" ends in "-1;;". The ";"
    // inside "a;b" travels as the bytes 10 C9, so it cannot end its part; that literal is split
    // because "b" would otherwise be read as another hex digit. The two line checks open with the
    // caller's "CL1" instead of the own id and end in the clock's 1000.
    const std::vector<Case> cases = {
        {[&](TOmhoogDraaiEngine& e) {
             // No two neighbouring values are equal, so swapping two adjacent parts changes the
             // text.
             e.SendStatus(g, "D100001000", "KVA", "100", 1000, 2, 978, 2, 1, "DM", 900, 10, 100, 3, 600, 4, 700, "B9",
                          "CL9", 5, -1, "123456");
         },
         "ODS;BUYER1;D100001000;KVA;100;1000;2;978;2;1;DM;900;10;100;3;600;4;700;B9;CL9;5;-1;123456;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendBevestiging(g, "KVA", "B7#x", 1, 990, 12, "D100000990", true, 1); },
         "ODB;BUYER1;KVA;B7#x;1;990;12;D100000990;T;1;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendBevestigingZaal(g, "KVA", 980, 3, 0, "D100000980", "Z1"); },
         "ODZ;BUYER1;KVA;980;3;0;D100000980;Z1;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendWinnaar(g, "KVA", "100", "CL1", "B1#e", 950, -1); },
         "ODW;BUYER1;KVA;100;CL1;B1#e;950;-1;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendLot(g, "KVA", "-1", ""); }, "ODL;BUYER1;KVA;-1;;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendTransactie(g, "KVA", "100", "t1#t2"); }, "ODT;BUYER1;KVA;100;t1#t2;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendClockStatus(g, "KVA", false); }, "ODC;BUYER1;KVA;F;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendNextLots(g, "KVA", "a|b"); }, "ODN;BUYER1;KVA;a|b;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendBlockStatus(g, "KVA", 2, "KVA-1,KVA-2"); },
         "ODBS;BUYER1;KVA;2;KVA-1,KVA-2;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendRealTimeLogging(g, "KVA", "@", "D1", 1, 5, false, "K"); },
         "ODRT;BUYER1;KVA;@;D1;1;5;F;K;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendFourchettes(g, "KVA", "100/1*500/5*"); }, "ODF;BUYER1;KVA;100/1*500/5*;"},
        // Auction by name reaches the first of its two parts; the second keeps its empty value.
        {[&](TOmhoogDraaiEngine& e) { e.SendDrukkendeKopers(g, "KVA", 3, 4, "L"); }, "ODDK;BUYER1;KVA;3;4;;L;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendGeneralMessage(g, "KVA", "a;b", 0, 1230); }, "OGM;BUYER1;KVA;a\x10\xC9"
                                                                                         "b;0;1230;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendBuyerCount(g, "KVA", 17); }, "OBC;BUYER1;KVA;17;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendBuyerLineCheck(g, "CL1", "B1", 41); }, "OLC;CL1;B1;41;1000;"},
        {[&](TOmhoogDraaiEngine& e) { e.SendBuyerLineCheckAnswer(g, "CL1", "B1", 41, "990"); },
         "OLCA;CL1;B1;41;990;1000;"},
    };
    // The own millisecond clock reads 1000 while the senders run.
    platform::SetPerformanceCounterSource([] { return platform::QueryPerformanceFrequency(); });
    // The counter stands at exactly one second's worth of ticks, which gives the 1000 ms that OLC
    // and OLCA carry.
    for (const Case& c : cases) c.send(*engine);
    platform::SetPerformanceCounterSource(nullptr);

    const std::vector<Arrived> got = AwaitArrived(cases.size());
    // Stops here on a shortfall, since the loop below indexes got up to cases.size(); a surplus
    // copy fails as well.
    ASSERT_EQ(got.size(), cases.size());
    // The sender compared is the one the frame came from, checked apart from the id inside the
    // text.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], (Arrived{kBuyer, cases[i].text}));
    // Errors are collected from before the buyer connects, so one logged during login fails the
    // test too. front() is evaluated only when the list is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
