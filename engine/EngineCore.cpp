// The engine's construction, initialisation and the setters with effects beyond storing.

#include "engine/UnOmhoogDraaiEngine.h"

namespace engine {

TOmhoogDraaiEngine::TOmhoogDraaiEngine(TTimerClock& Clock) : stepTimer_(Clock), waitTimer_(Clock), minPriceWait_(Clock)
{
    koperLijst_->OnFirstPress = [this](TkoperInfo& Koper) { OnFirstPress(Koper); };
    koperLijst_->OnStepDecided = [this](int Index, int32_t Prijs) { OnStepDecided(Index, Prijs); };
    koperLijst_->OnBadPress = [this](const std::string& KoperID, bool Value) { OnBadPress(KoperID, Value); };
    koperLijst_->AddKoper(std::string(ZaalKoperID), true);
    stepTimer_.SetTimerPriority(tpHighest);
    stepTimer_.SetResolution(1);
    stepTimer_.SetDelay(200);
    stepTimer_.OnTimer = [this](TCairnTimer&) { KlokStap(); };
    denderTimer_.SetInterval(denderTijd_);
    denderTimer_.OnTimer = [this] { DenderTimerElapsed(); };
    waitTimer_.SetDelay(600);
    waitTimer_.OnTimer = [this](TCairnTimer&) { WaitForPressTimer(); };
    minPriceWait_.OnTimer = [this](TCairnTimer&) {
        minPriceWait_.SetEnabled(false);
        MinPriceWaitEnded();
    };
}

TOmhoogDraaiEngine::~TOmhoogDraaiEngine()
{
    keyFilter_.reset();
    stepTimer_.SetEnabled(false);
    stepTimer_.OnTimer = nullptr;
    denderTimer_.Stop();
    denderTimer_.OnTimer = nullptr;
    for (TCairnTimer* timer : {&waitTimer_, &minPriceWait_}) {
        timer->SetEnabled(false);
        timer->OnTimer = nullptr;
    }
    koperLijst_->OnFirstPress = nullptr;
    koperLijst_->OnStepDecided = nullptr;
    koperLijst_->OnBadPress = nullptr;
}

void TOmhoogDraaiEngine::InitWith(TManagerSource MessageManager, TEngineRole Role, const std::string& Auction)
{
    role_ = Role;
    SetAuction(Auction);
    params_.Auction = Auction;
    if (role_ == TEngineRole::erRemoteBuyer) {
        keyFilter_ = MakeBuyKeySource(keyFlags_);
        SetDrukToets(32);
        if (keyFilter_)
            keyFilter_->OnDrukToets = [this](uint16_t Key, TDrukKnopState State) { DrukKnopChanged(Key, State); };
    }
    managerSource_ = std::move(MessageManager);
    compensation_.OnErrorLog = [this](const std::string& Text) { ErrorLine(Text, "TDelayCompensation"); };
    DefineMessages();
}

void TOmhoogDraaiEngine::SetAuction(const std::string& Value)
{
    auction_ = Value;
    koperLijst_->Auction = Value;
}

void TOmhoogDraaiEngine::SetDenderTijd(int32_t Value)
{
    denderTijd_ = Value;
    denderTimer_.SetInterval(Value);
}

void TOmhoogDraaiEngine::SetDrukToets(uint16_t Value)
{
    drukToets_ = Value;
    if (keyFilter_) keyFilter_->Key = Value;
}

void TOmhoogDraaiEngine::SetBadDrukStatus(bool Value)
{
    if (Value == badDrukStatus_) return;
    badDrukStatus_ = Value;
    Raise(OnBadDrukStatus, *this);
}

// An empty id means that no clock is logged in: KlokLoggedIn turns false and the gateway's
// BroadcastStatus leaves the clock out.
void TOmhoogDraaiEngine::SetClockClusterId(const std::string& Value)
{
    clockClusterId_ = Value;
    KlokLoggedIn = !Value.empty();
}

void TOmhoogDraaiEngine::SetOmhoogDraaiBuyerCount(int32_t Value)
{
    buyerCount_ = Value;
    if (role_ == TEngineRole::erGateway && KlokLoggedIn) SendBuyerCount(clockClusterId_, params_.Auction, Value);
}

void TOmhoogDraaiEngine::ErrorLine(const std::string& Text, const std::string& Procedure)
{
    if (protocols::TProtocolComponent* manager = Manager()) manager->ReportError(Text, Procedure);
}

} // namespace engine
