// The idle pass runs once the loop has handled what came in and is about to wait: what an event
// changed shows before the program sleeps again.
#include "tests/client/ProgramFixture.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QEventLoop>

namespace clienttest {
namespace {

// Runs the loop until the queue has run empty once.
void UntilTheLoopWaits()
{
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     &QEventLoop::quit);
    loop.exec();
}

class IdlePassTest : public ProgramFixture {};

TEST_F(IdlePassTest, AClockAnnouncedOrLostShowsInTheMenuBeforeTheLoopWaits)
{
    Made();
    LogInToClock();
    QAction& second = *Main().mnuKlok[2];
    SendAndWait(server, ClockAnnouncement(2, kSecondGatewayId, "127.0.0.3"),
                [&] { return Module().Values.ClockAvailable[2]; });
    UntilTheLoopWaits();
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(second.isEnabled());

    Choose(*Main().mnuUitloggen);
    UntilTheLoopWaits();
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(Main().mnuKlok[1]->isEnabled());
    EXPECT_TRUE(Main().mnuInloggen->isEnabled());
    EXPECT_FALSE(Main().mnuUitloggen->isEnabled());
}

} // namespace
} // namespace clienttest
