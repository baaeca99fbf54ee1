#pragma once
// A test buyer's links with the remote buyer's engine on them, as the program runs it: once it has
// asked for the lot, the engine follows its clock's lots from the gateway; the buyer presses at
// a chosen step of each lot it sees start, and keeps each press as the engine reported it.

#include "tests/tools/TestBuyer.h"

#include "engine/UnOmhoogDraaiEngine.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class EngineBuyer {
public:
    // BuyerText: the buyer id and extra data the engine reports ("121#A").
    EngineBuyer(std::unique_ptr<TestBuyer> Links, const std::string& BuyerText) : links_(std::move(Links))
    {
        engine_.Init(links_->buyer, engine::TEngineRole::erRemoteBuyer, "KVA");
        engine_.GatewayClusterID = links_->gatewayId;
        engine_.MyBuyerClusterID = links_->id;
        engine_.SetKoperID(BuyerText);
        engine_.AddSendRoute(kGatewayLink, "InternetBuyer", "GEngine");
        engine_.OnKlokStart = [this](const std::string&, const std::string& Lot, int32_t StartPrice) {
            if (PressSteps.empty()) return;
            const int steps = PressSteps[started_++ % PressSteps.size()];
            lot_ = Lot;
            pressAt_ = StartPrice - steps * engine_.AuctionParameters().StepSize;
        };
        // The key goes down as a key event would: from the event loop, after the step.
        engine_.OnPriceChange = [this](const std::string&, int32_t Price, int32_t) {
            if (lot_.empty() || Price > pressAt_) return;
            lot_.clear();
            QMetaObject::invokeMethod(
                &context_, [this] { engine_.DrukKnopChanged(32, engine::dsPressed); }, Qt::QueuedConnection);
        };
        engine_.OnDrukKnopStatus = [this](engine::TDrukKnopState State, int32_t Price, int32_t) {
            if (State == engine::dsPressed)
                presses.push_back(engine_.AuctionParameters().LotNumber + " " + std::to_string(Price));
        };
    }

    TestBuyer& Links() { return *links_; }
    engine::TOmhoogDraaiEngine& Engine() { return engine_; }

    // Sends a message text of the engine's group on the gateway link as it stands, SenderID
    // included, whatever node it names.
    void SendRaw(const std::string& Text)
    {
        zmt::TZMTMessageStruc message;
        message.MessageName = Text.substr(0, Text.find(';'));
        message.Data = Text.substr(Text.find(';') + 1);
        message.ClientNetworkId = links_->gatewayId;
        links_->buyer->Send(kGatewayLink, links_->id, message);
    }

    // The steps into a lot at which the buyer presses, one per lot it sees start, in turn; empty:
    // it never presses.
    std::vector<int> PressSteps;
    // Each press: the lot and the price the engine reported it at ("1003 970").
    std::vector<std::string> presses;

private:
    static constexpr int32_t kGatewayLink = 2;

    std::unique_ptr<TestBuyer> links_;
    engine::TOmhoogDraaiEngine engine_;
    QObject context_;
    std::size_t started_ = 0;
    // The lot whose press is still to come, and the price it comes at.
    std::string lot_;
    int32_t pressAt_ = 0;
};
