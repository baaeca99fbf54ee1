// The clock data module's keep-alive: CheckAlive to the server, its answer timer, the line check
// to the shown clock's gateway and the data server's keep-alive.
#include "client/clock/KlokDataMod.h"

#include "client/clock/DataModReportAsta.h"
#include "client/clock/IKlokScherm.h"
#include "client/settings/RegInstUnit.h"

#include "platform/MonotonicClock.h"

namespace client {

namespace {

// Misses in a row that end the login while another window than the clock screen is active.
constexpr int32_t kMaxMissedAnswers = 3;

} // namespace

// The stamp is renewed before the tick, because the tick computes the latency from it and may pass
// that on in a line check; an old stamp would report the time since an earlier session.
void TdmKlok::StartKeepAlive()
{
    LineCheckStamp = platform::MonotonicMilliseconds();
    Values.Latency = ElapsedMs(LineCheckStamp);
    tmrCheckAliveTimer(false);
    if (!tmrCheckAlive.Enabled()) tmrCheckAlive.Start();
}

// State 0 makes a late answer-timer event return at once, and makes the first check after the next
// start count as no miss.
void TdmKlok::StopKeepAlive()
{
    tmrCheckAlive.Stop();
    tmrTimeout.Stop();
    CheckAliveState = 0;
    MissedAnswers = 0;
}

void TdmKlok::tmrCheckAliveTimer(bool WithSender)
{
    // With the clock screen active the count restarts at each tick, so an unanswered check brings
    // it to 1 at most and the limit of 3 is out of reach.
    if (ClockScreenActive && ClockScreenActive()) {
        LineCheckStamp = platform::MonotonicMilliseconds();
        Values.Latency = 0;
        MissedAnswers = 0;
    }
    if (WithSender) {
        // Only a check still unanswered counts; states 0 and 2 reset the count. With the default 3
        // s answer time, a check sent at 0 s and never answered gives miss 1 at 3 s, 2 at 6 s and
        // 3 at 9 s, which ends the login.
        MissedAnswers = CheckAliveState == 1 ? MissedAnswers + 1 : 0;
        if (MissedAnswers >= kMaxMissedAnswers) {
            tmrCheckAlive.Stop();
            LogOut();
            MissedAnswers = 0;
            if (IKlokScherm* screen = Screen()) screen->ClearLineQuality();
            Warn("@msgBadConnection");
            End();
            return;
        }
        QLX2Ovu1->SendCheckAlive(Login.ServerNetworkId, Login.OwnNetworkId);
        CheckAliveState = 1;
        tmrTimeout.Start();
    }
    Values.Latency = ElapsedMs(LineCheckStamp);
    ClockLineQuality();
    const int32_t clock = SelectedClock();
    if (!settings_.LanBuyer && clock != 0) {
        const std::size_t index = TClockValues::Index(clock);
        // The latency goes out before the stamp is renewed; both line-check answer handlers then
        // measure from the new stamp.
        Engine->SendBuyerLineCheck(ClockCluster[index], Login.OwnNetworkId, Values.ClockBuyers[index].BuyerId,
                                   static_cast<int32_t>(Values.Latency));
        LineCheckStamp = platform::MonotonicMilliseconds();
    }
    if (dmAsta) dmAsta->AstaConnection.SendCodedMessage(1, "KEEPALIVE!");
}

void TdmKlok::tmrTimeoutTimer()
{
    tmrTimeout.Stop();
    if (CheckAliveState != 1) return;
    // Off and on again: the next CheckAlive goes now, and the 30 s count starts from here.
    const bool enabled = tmrCheckAlive.Enabled();
    // Stopping loses the enabled state, so it is put back as it was: a timer that was off stays
    // off. This has to precede the tick, which may stop the timer for good at the third miss.
    tmrCheckAlive.Stop();
    tmrCheckAlive.SetEnabled(enabled);
    tmrCheckAliveTimer(true);
}

void TdmKlok::QLX2Ovu1CheckAliveAnswer(const std::string& Sendernetworkid, const std::string&, const std::string&)
{
    if (!FromServer(Sendernetworkid, "AC")) return;
    // State 2 lets the next tick reset the count, and stopping the answer timer prevents an early
    // resend.
    CheckAliveState = 2;
    tmrTimeout.Stop();
}

void TdmKlok::QLX2Ovu1LineCheckAnswer(const std::string& Sendernetworkid, const std::string&, const std::string&,
                                      const std::string&, int32_t)
{
    if (!FromGatewayOf(SelectedClock(), Sendernetworkid, "LCA")) return;
    Values.Latency = ElapsedMs(LineCheckStamp);
    ClockLineQuality();
}

void TdmKlok::EngineOmhoogDraaiBuyerLineCheckAnswer(const std::string&, const std::string&, int32_t, int32_t,
                                                    const std::string&, const std::string&)
{
    // The event's own arguments name no sender, so the one recorded for the engine message being
    // handled is checked.
    if (!FromGatewayOf(SelectedClock(), engineSender_, "OLCA")) return;
    Values.Latency = ElapsedMs(LineCheckStamp);
    ClockLineQuality();
}

void TdmKlok::ClockLineQuality()
{
    IKlokScherm* screen = Screen();
    if (!screen) return;
    if (screen->GetClockId() != 0)
        screen->UpdateLineQuality();
    else
        screen->ClearLineQuality();
}

} // namespace client
