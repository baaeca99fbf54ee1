#include "tools/auction_house/ScriptedLink.h"

#include "engine/OmhoogDraaiGroup.h"

namespace auction_house {

TScriptedLink::TScriptedLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType,
                             bool WithEngine, const std::string& Address, uint16_t Port, std::ostream* MessageLog,
                             std::ostream& ErrorLog)
        : link_(std::move(Role), std::move(OwnNetworkId), OwnType, protocols::atInternetBuyer, Address, Port,
                MessageLog, ErrorLog),
          component_(&link_.Component())
{
    link_.OnReceived = [this](const std::string& Trigger, const std::string& Sender) {
        for (const std::string& reply : Script.RepliesTo(Trigger, Sender)) link_.SendText(reply, Sender);
    };
    if (!WithEngine) return;
    engine_ = std::make_unique<engine::TOmhoogDraaiEngine>();
    // No lot runs here: the engine only answers, under no auction code of its own.
    engine_->Init(component_, engine::TEngineRole::erGateway, "");
    engine_->AddSendRoute(1, link_.Component().AppTypeName(OwnType), "InternetBuyer");
    link_.Watch(*link_.Component().MessageGroups().GroupByName(engine::OmhoogDraaiGroupName));
}

} // namespace auction_house
