// Garbage from the house on both links the buyer opens: the module stays up and still handles the
// valid message that follows.
#include "tests/faults/HouseKlokFixture.h"

#include <algorithm>
#include <random>

namespace faulttest {
namespace {

struct Garbage {
    const char* name;
    std::function<std::string(const std::string& Frame)> make;
    // An error line that tells it was dropped, when it is sure to leave one.
    const char* dropped = "";
};

std::string RandomBytes(std::size_t Count)
{
    std::mt19937 random(20);
    std::string bytes(Count, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Each from a valid frame of the house as it passed ("\r" at its end).
const Garbage kGarbage[] = {
    {"random bytes", [](const std::string&) { return RandomBytes(4096); }},
    // Cut before its end byte: the next frame's bytes run into it until an end byte comes.
    {"a frame without an end", [](const std::string& Frame) { return Frame.substr(0, Frame.size() / 2); }},
    // Held up to the link's bound, then dropped: what the buyer holds stays bounded.
    {"10 MB without an end byte", [](const std::string&) { return std::string(10 << 20, 'A'); }, "Unfinished frame of"},
    {"a bad check byte",
     [](const std::string& Frame) {
         std::string bad = Frame;
         bad[bad.size() - 2] = static_cast<char>(bad[bad.size() - 2] ^ 0x5A);
         return bad;
     }},
};

class GarbageTest : public HouseKlokFixture {
protected:
    // The first whole frame the house sent over a relay.
    static std::string FirstFrame(const FaultRelay& Relay)
    {
        const std::size_t end = Relay.fromHouse.find('\r');
        return end == std::string::npos ? std::string() : Relay.fromHouse.substr(0, end + 1);
    }
    // A valid message after the garbage, sent again once when the garbage left a frame open.
    bool Handled(const std::function<void()>& Send, const std::function<bool()>& Seen)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            Send();
            if (ProcessEventsUntil(Seen, 2000)) return true;
        }
        return false;
    }
};

TEST_F(GarbageTest, BothLinksSurviveGarbageAndHandleTheNextMessage)
{
    LogInToClockOne();
    module->StopKeepAlive();
    Idle(100);
    struct Link {
        const char* name;
        FaultRelay& relay;
        std::function<void()> send;
        std::function<bool()> seen;
        std::function<void()> reset;
    };
    const Link links[] = {
        {"server", *serverRelay, [&] { house->ServerLink().SendText("AC;BUYER1;", kBuyer); },
         [&] { return module->CheckAliveState == 2; }, [&] { module->CheckAliveState = 0; }},
        {"gateway", *gatewayRelay, [&] { house->GatewayLink(0).SendText("LCA;BUYER1;101;5;", kBuyer); },
         [&] { return module->Values.Latency != -7; }, [&] { module->Values.Latency = -7; }},
    };
    for (const Link& link : links) {
        const std::string frame = FirstFrame(link.relay);
        ASSERT_FALSE(frame.empty()) << link.name;
        for (const Garbage& garbage : kGarbage) {
            SCOPED_TRACE(std::string(link.name) + ": " + garbage.name);
            link.reset();
            const std::size_t before = errors.size();
            link.relay.Write(garbage.make(frame));

            EXPECT_TRUE(Handled(link.send, link.seen)) << Errors();
            if (*garbage.dropped) {
                EXPECT_TRUE(std::any_of(errors.begin() + static_cast<std::ptrdiff_t>(before), errors.end(),
                                        [&](const std::string& e) { return e.find(garbage.dropped) != e.npos; }))
                    << Errors();
            }
            EXPECT_TRUE(link.relay.Linked());
        }
    }
    EXPECT_TRUE(module->LoggedIn);
    EXPECT_EQ(ended, 0);
}

} // namespace
} // namespace faulttest
