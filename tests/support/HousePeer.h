#pragma once
// One scripted link of the simulated house inside the test process, with what only tests want of
// it: every message it receives recorded as its text (trigger, then the values, each followed by
// ";"), the buyers it takes, and every group of the catalogue routed to the buyers, so that a test
// can also send what the link's role should not.

#include "tools/auction_house/ScriptedLink.h"

#include <sstream>
#include <string>
#include <vector>

class HousePeer {
public:
    // Port 0 lets the system choose; ListeningPort() tells which. Gateways of several clocks
    // share one port on addresses of their own.
    HousePeer(const std::string& OwnId, protocols::TApplicationTypeIndex OwnType, const std::string& Address,
              bool WithEngine = false, uint16_t Port = 0)
            : link_(OwnId, OwnId, OwnType, WithEngine, Address, Port, nullptr, errors_)
    {
        RouteEveryGroupToBuyers(Component().AppTypeName(OwnType));
        link_.Link().OnArrived = [this](const std::string& Trigger, const std::string&,
                                        const zmt::TZMTMessagePartsCollection& Parts) {
            std::string text = Trigger + ";";
            for (const auto& part : Parts) text += part->GetAsString() + ";";
            Log.push_back(text);
        };
        link_.Link().OnJoined = [this](const std::string& Peer, const std::string&) { Admitted.push_back(Peer); };
    }

    uint16_t ListeningPort() const { return link_.Link().ListeningPort(); }
    // The replies to a trigger: message texts, "$sender" standing for the sender's network id.
    auction_house::PeerScript& Script() { return link_.Script; }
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
    void Send(const std::string& Text, const std::string& Destination) { link_.Link().SendText(Text, Destination); }

    protocols::TQLX2VaDoRi& Component() { return link_.Link().Component(); }

private:
    void RouteEveryGroupToBuyers(const std::string& OwnType)
    {
        zmt::TZMTapptypeInfo* own = Component().ApplicationTypes().AppTypeByName(OwnType);
        for (const auto& group : Component().MessageGroups()) {
            zmt::TZMTMessageRoutingInfo* routing = own->MessageRouting.RoutingByGroup(group->Name());
            if (!routing) {
                routing = own->MessageRouting.Add();
                routing->MessageGroup = group->Name();
            }
            bool routed = false;
            for (const auto& route : routing->SendRoutes)
                routed =
                    routed || (route->ApplicationType == "InternetBuyer" && route->ConnectionName == "UnicastGeneral");
            if (routed) continue;
            zmt::TZMTSEndRouteInfo* route = routing->SendRoutes.Add();
            route->ApplicationType = "InternetBuyer";
            route->ConnectionName = "UnicastGeneral";
        }
    }

    // The link's own errors: a test judges the buyer by what the buyer does.
    std::ostringstream errors_;
    auction_house::TScriptedLink link_;
};
