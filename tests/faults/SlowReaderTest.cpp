// The house stops reading the gateway link while the buyer keeps pressing and its clock keeps
// stepping: the buyer's event loop never waits on the socket for long, and a frame the full socket
// refuses is dropped with the message manager's error line rather than queued without end.
#include "tests/faults/HouseKlokFixture.h"

#include <QElapsedTimer>

namespace faulttest {
namespace {

class SlowReaderTest : public HouseKlokFixture {
protected:
    bool SawError(const std::string& Text) const
    {
        for (const std::string& e : errors)
            if (e.find(Text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SlowReaderTest, AFullGatewayLinkNeitherBlocksNorGrows)
{
    module->SetDrukToets(32);
    LogInToClockOne();
    ASSERT_TRUE(UntilLotRuns()) << Errors();
    gatewayRelay->StopReading();

    // The longest the event loop went without a turn, by a timer of its own.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longestGapMs = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTurn.restart()); });
    turns.start(5);
    int presses = 0;
    const bool full = ProcessEventsUntil(
        [&] {
            for (int i = 0; i < 200; ++i, ++presses) {
                Engine().DrukKnopChanged(32, engine::dsPressed);
                Engine().DrukKnopChanged(32, engine::dsReleased);
            }
            return SawError("Frame not sent: the socket stayed full");
        },
        20000);

    ASSERT_TRUE(full) << presses << " presses\n" << Errors();
    EXPECT_LT(longestGapMs, 1000);
    EXPECT_TRUE(module->LoggedIn);
    EXPECT_EQ(ended, 0);
}

} // namespace
} // namespace faulttest
