// The press reports that reach the buyer list in every role ("ODB" from a buyer, "ODZ" from the
// hall clock), the answer to a buyer refused for lateness, the buyer count and the line check.

#include "engine/EngineParts.h"
#include "engine/UnOmhoogDraaiEngine.h"

#include "messaging/ZMTUtil.h"

namespace engine {

using zmt::TZMTMessagePartsCollection;

bool TOmhoogDraaiEngine::FromLoggedInClock(const std::string& Trigger)
{
    if (role_ != TEngineRole::erGateway || !KlokLoggedIn || frameSender_ == clockClusterId_) return true;
    ErrorLine("Message " + Trigger + " from " + frameSender_ + ", not from the logged-in clock " + clockClusterId_ +
                  ", is dropped",
              "TOmhoogDraaiEngine.FromLoggedInClock");
    return false;
}

bool TOmhoogDraaiEngine::BuyerMaySend(const std::string& Trigger, const std::string& Sender,
                                      const TZMTMessagePartsCollection& Parts)
{
    if (role_ != TEngineRole::erGateway) return true;
    const int32_t msgId = Trigger == "OGM" ? PartInteger(Parts, "MsgId") : 0;
    if (Trigger == "ODB" || Trigger == "OLC" || Trigger == "OLCA" || msgId == 1230 || msgId == 1234 ||
        (Trigger == "ODL" && PartText(Parts, "LotNumber") == "-1"))
        return SpeaksForItself(Trigger, Sender, Parts);
    const TkoperInfo* koper = koperLijst_->FindKoper(Sender);
    if (koper == nullptr || koper->IsZaal) return true;
    ErrorLine("Message " + Trigger + " from the buyer " + Sender + " is dropped: a buyer does not send it",
              "TOmhoogDraaiEngine.BuyerMaySend");
    return false;
}

// The buyer list and the answers go by the node the message names (the line checks, which carry
// no SenderID, by their ClusterID): it must be the node whose link the frame came on, or one
// buyer would press, or be answered, in another's name.
bool TOmhoogDraaiEngine::SpeaksForItself(const std::string& Trigger, const std::string& Sender,
                                         const TZMTMessagePartsCollection& Parts)
{
    const bool lineCheck = Trigger == "OLC" || Trigger == "OLCA";
    const std::string named = PartText(Parts, lineCheck ? "ClusterID" : "SenderID");
    if (named == Sender) return true;
    ErrorLine("Message " + Trigger + " from " + Sender + " in the name of " + zmt::PrintableText(named) + " is dropped",
              "TOmhoogDraaiEngine.BuyerMaySend");
    return false;
}

// A report while no lot runs (mode 0) is about no lot: the gateway would only take its buyer
// and mark it late, and the block that answers that would refuse its presses until a lot starts.
bool TOmhoogDraaiEngine::TakesPressReports() const { return params_.Mode != ksStopped && params_.Mode != 0; }

void TOmhoogDraaiEngine::ReceiveBevestiging(TZMTMessagePartsCollection& Parts)
{
    const TAuctionParameters& p = params_;
    if (!TakesPressReports()) return;
    const std::string sender = PartText(Parts, "SenderID");
    const std::string auction = PartText(Parts, "Auction");
    const TBuyerID buyer = SplitBuyerID(PartText(Parts, "BuyerID"));
    std::string key = PartText(Parts, "MsgIdentification");
    int32_t prijs = PartInteger(Parts, "Prijs");
    const int32_t button = PartInteger(Parts, "ButtonPress");
    const int32_t release = PartInteger(Parts, "ReleaseTime");
    bool initial = PartBoolean(Parts, "InitieleKoop");
    const int32_t total = PartInteger(Parts, "TotalBuyers");
    const bool waiting = p.Mode == ksWaitForPress;
    // While the gateway waits for a press, every report speaks of the step that waits: the buyer
    // list judges what is left, also a report of another lot or of a step the ring lost.
    if (waiting) {
        prijs = p.Price;
        key = p.MsgIdentification;
    }
    const auto scope = guard_.Enter();
    RealTimeRecord(sender, key, button, release, initial, "");
    if (!scope.Alive()) return;
    if (waiting) key = savedStepKey_;
    if (waiting && waitByPress_) initial = false;
    if (TkoperInfo* koper = koperLijst_->FindKoper(sender)) {
        // A report without a press names no buyer: the buyer keeps the code it pressed with,
        // which a win in its name announces.
        if (!buyer.KoperCode.empty() || !buyer.KoperExtra.empty()) {
            koper->KoperCode = buyer.KoperCode;
            koper->KoperExtra = buyer.KoperExtra;
        }
    } else {
        koperLijst_->AddKoper(sender, buyer.KoperCode, buyer.KoperExtra, false);
        if (!scope.Alive()) return;
    }
    koperLijst_->UpdateStapStatus(sender, key, prijs, button, release, initial, total, "");
    if (scope.Alive()) Raise(OnOmhoogDraaiBevestiging, sender, auction, buyer.KoperExtra, button, release, key);
}

void TOmhoogDraaiEngine::ReceiveBevestigingZaal(TZMTMessagePartsCollection& Parts)
{
    const TAuctionParameters& p = params_;
    if (!TakesPressReports()) return;
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    const std::string auction = PartText(Parts, "Auction", kShortText);
    std::string key = PartText(Parts, "MsgIdentification", kShortText);
    int32_t prijs = PartInteger(Parts, "Prijs");
    const int32_t total = PartInteger(Parts, "TotalBuyers");
    const int32_t release = PartInteger(Parts, "ReleaseTime");
    const std::string active = PartText(Parts, "ActieveKoper", kShortText);
    if (!FromLoggedInClock("ODZ")) return;
    const bool waiting = p.Mode == ksWaitForPress;
    if (waiting) {
        prijs = p.Price;
        key = p.MsgIdentification;
    }
    const auto scope = guard_.Enter();
    RealTimeRecord("#", key, total, release, false, active);
    if (!scope.Alive()) return;
    // Only a press speaks of the step that waits; "nobody" names the gateway's own step.
    if (waiting && total > 0) key = savedStepKey_;
    const bool initial = total > 0 && (p.Direction == sdDown || (waiting && !waitByPress_));
    koperLijst_->UpdateStapStatus(std::string(ZaalKoperID), key, prijs, total > 0 ? dsPressed : dsReleased, release,
                                  initial, total, active);
    if (scope.Alive()) Raise(OnOmhoogDraaiBevestigingZaal, sender, auction, prijs, total, release, key);
}

void TOmhoogDraaiEngine::OnBadPress(const std::string& KoperID, bool Value)
{
    const auto scope = guard_.Enter();
    SendBlockStatus(KoperID, params_.Auction, Value ? 3 : 0, "");
    if (scope.Alive()) RealTimeRecord("*", KoperID, 1, 0, false, "");
}

void TOmhoogDraaiEngine::ReceiveBuyerCount(TZMTMessagePartsCollection& Parts)
{
    if (role_ != TEngineRole::erClock) return;
    params_.Auction = PartText(Parts, "Auction");
    Raise(OnOmhoogDraaiBuyerCount, PartText(Parts, "SenderID"), params_.Auction, PartInteger(Parts, "BuyerCount"));
}

void TOmhoogDraaiEngine::ReceiveBuyerLineCheck(TZMTMessagePartsCollection& Parts)
{
    if (role_ != TEngineRole::erGateway) return;
    const std::string clusterId = PartText(Parts, "ClusterID");
    const std::string buyerId = PartText(Parts, "BuyerID");
    const int32_t lastTime = PartInteger(Parts, "LastTime");
    const std::string request = PartText(Parts, "TimeStampRequest");
    const auto scope = guard_.Enter();
    SendBuyerLineCheckAnswer(clusterId, clusterId, buyerId, lastTime, request);
    if (scope.Alive()) Raise(OnOmhoogDraaiBuyerLineCheck, clusterId, buyerId, lastTime, request);
}

} // namespace engine
