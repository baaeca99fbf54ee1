#pragma once
// One link of a scripted auction house inside the test process: a clock-system component that
// listens as a TCP server on a loopback address under its own network id and type, takes every
// node that announces itself as a remote buyer, records each message it receives as its text
// (trigger, then the values, each followed by ";") and answers it as its script says. With an
// engine in the gateway role it also understands the engine's group and answers line checks.
// Every group of the catalogue may go from it to the buyers, so that a test can also send what
// the peer's role should not.

#include "engine/UnOmhoogDraaiEngine.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class InTestPeer {
public:
    // Port 0 lets the system choose; ListeningPort() tells which. Gateways of several clocks
    // share one port on addresses of their own.
    InTestPeer(std::string OwnId, protocols::TApplicationTypeIndex OwnType, const std::string& Address,
               bool WithEngine = false, uint16_t Port = 0)
        : ownId_(std::move(OwnId)), registry_(platform::RegistryStore::InMemory()),
          component_(protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry_.get()))
    {
        component_->LeaveWaitMs = 0;
        component_->OnNewUdpunicastConnection = [this](int32_t, const std::string&, const std::string& peer) {
            Admit(peer);
        };
        if (WithEngine) {
            engine_ = std::make_unique<engine::TOmhoogDraaiEngine>();
            engine_->Init(component_, engine::TEngineRole::erGateway, "KVA");
        }
        RouteEveryGroupToBuyers(component_->AppTypeName(OwnType));
        for (const auto& group : component_->MessageGroups())
            for (const auto& item : group->Messages)
                item->Ontrigger = [this, bound = item->Ontrigger](int32_t id, const std::string& sender,
                                                                  const std::string& client,
                                                                  zmt::TZMTMessagePartsCollection& parts,
                                                                  const std::string& trigger,
                                                                  const std::string& address, int32_t port) {
                    // Recorded first: the engine's handler may answer with the same definition,
                    // which refills these parts.
                    Received(trigger, sender, parts);
                    if (bound) bound(id, sender, client, parts, trigger, address, port);
                };
        component_->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
        zmt::TZMTConnectionInfo& link = Link();
        link.ConnectionType = zmt::TZMTConnectiontype::ctTCPServer;
        link.NetworkAddress = Address;
        link.NetworkPort = Port;
        component_->MasterNetworkId = ownId_;
        component_->AddNetworkId(ownId_, OwnType);
        component_->OpenConnection(link.ConnectionID());
    }
    ~InTestPeer()
    {
        engine_.reset();
        component_.reset();
    }

    uint16_t ListeningPort()
    {
        const platform::TcpServerLink* port = Link().Transport() ? Link().Transport()->TcpServer() : nullptr;
        return port && port->Listening() ? port->LocalPort() : 0;
    }

    // The replies to a trigger: message texts, "$sender" standing for the sender's network id.
    std::map<std::string, std::vector<std::string>> Script;
    // Sent to every buyer as soon as it is taken.
    std::vector<std::string> Greeting;
    // What arrived, in order: the message texts, and the buyers taken.
    std::vector<std::string> Log;
    std::vector<std::string> Admitted;

    // The received texts that begin with Trigger and ";".
    std::vector<std::string> Messages(const std::string& Trigger) const
    {
        std::vector<std::string> found;
        for (const std::string& text : Log)
            if (text.rfind(Trigger + ";", 0) == 0) found.push_back(text);
        return found;
    }

    // Sends a message text (trigger, ";", values) to a buyer along the routes of the own type.
    void Send(const std::string& Text, const std::string& Destination)
    {
        std::string rest = Text;
        std::string trigger;
        zmt::CutFirstToken(rest, ";", trigger);
        zmt::TZMTMessageGroupInfo* group = component_->MessageGroups().GroupByTrigger(trigger);
        if (!group) return;
        const std::string groupName = group->Name();
        const protocols::TDefinitionRow row{groupName.c_str(), "", trigger.c_str(), "", "", {}};
        component_->SendAlongRoutes(row, ownId_, Destination, [&](zmt::TZMTMessagesCollectionItem& item) {
            std::string values = rest;
            for (const auto& part : item.messageparts) {
                std::string value;
                zmt::CutFirstToken(values, ";", value);
                part->SetAsString(value);
            }
        });
    }

    protocols::TQLX2VaDoRi& Component() { return *component_; }

private:
    void RouteEveryGroupToBuyers(const std::string& OwnType)
    {
        zmt::TZMTapptypeInfo* own = component_->ApplicationTypes().AppTypeByName(OwnType);
        for (const auto& group : component_->MessageGroups()) {
            zmt::TZMTMessageRoutingInfo* routing = own->MessageRouting.RoutingByGroup(group->Name());
            if (!routing) {
                routing = own->MessageRouting.Add();
                routing->MessageGroup = group->Name();
            }
            bool routed = false;
            for (const auto& route : routing->SendRoutes)
                routed = routed || (route->ApplicationType == "InternetBuyer" && route->ConnectionName == "UnicastGeneral");
            if (routed) continue;
            zmt::TZMTSEndRouteInfo* route = routing->SendRoutes.Add();
            route->ApplicationType = "InternetBuyer";
            route->ConnectionName = "UnicastGeneral";
        }
    }

    zmt::TZMTConnectionInfo& Link() { return *component_->Connections().ConnectionByName("UnicastGeneral"); }

    void Admit(const std::string& Peer)
    {
        const zmt::TZMTNetworkInfo* own = component_->NetworkInfo().NetworkInfoById(ownId_);
        const zmt::TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(Peer) : nullptr;
        if (!peer) return;
        component_->SetApplicationData(ownId_, protocols::atInternetBuyer, Peer, peer->IpAddress, "", 0, 0);
        component_->SetPresence(0, ownId_, protocols::atInternetBuyer, Peer);
        Admitted.push_back(Peer);
        for (const std::string& text : Greeting) Send(text, Peer);
    }

    void Received(const std::string& Trigger, const std::string& Sender, zmt::TZMTMessagePartsCollection& Parts)
    {
        std::string text = Trigger + ";";
        for (const auto& part : Parts) text += part->GetAsString() + ";";
        Log.push_back(text);
        if (Sender.empty()) return;
        if (Trigger == "OLC" && engine_) {
            const auto value = [&](const char* name) { return Parts.PartByName(name)->GetAsString(); };
            engine_->SendBuyerLineCheckAnswer(Sender, value("ClusterID"), value("BuyerID"),
                                              Parts.PartByName("LastTime")->GetAsInteger(),
                                              value("TimeStampRequest"));
        }
        const auto replies = Script.find(Trigger);
        if (replies == Script.end()) return;
        for (std::string reply : replies->second) {
            for (std::size_t at; (at = reply.find("$sender")) != std::string::npos;) reply.replace(at, 7, Sender);
            Send(reply, Sender);
        }
    }

    std::string ownId_;
    std::unique_ptr<platform::RegistryStore> registry_;
    std::unique_ptr<protocols::TQLX2VaDoRi> component_;
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine_;
};
