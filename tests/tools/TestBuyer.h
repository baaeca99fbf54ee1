/*
 * Builds a messaging object with two outgoing TCP links, tells it who its two peers are, and turns
 * what arrives into text that a test can compare. Sending methods address the server or the
 * gateway by the ids kept from construction, while the handlers set in Record append to one shared
 * list of events. A test therefore sends, lets events be processed until the expected line or
 * count appears, and then looks at the list. Both sides must already be listening on known ports
 * when the object is built.
 */
#pragma once
// A remote buyer's links, as the program sets them up, for tests against the house: the server
// link and one clock's gateway link as TCP clients (from a loopback address of its own when one is
// given, since the house tells buyers apart by address), the server and the gateway as its peers,
// and every message of the house it reads recorded as one line of text.

#include "messaging/ZMTTransport.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "tests/support/SpeakFrom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The handlers capture this, so an instance must stay where it was built; tests that pass one
// around hold it by unique_ptr.
class TestBuyer {
public:
    TestBuyer(std::string NetworkId, const std::string& ServerId, uint16_t ServerPort, const std::string& GatewayId,
              const std::string& GatewayAddress, uint16_t GatewayPort, const std::string& From = {})
            : id(std::move(NetworkId)), serverId(ServerId), gatewayId(GatewayId)
    {
        using namespace zmt;
        using namespace protocols;
        if (!From.empty()) SpeakFrom(*buyer, From);
        buyer->LeaveWaitMs = 0;
        buyer->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
        // The server link reuses a connection that the loaded settings already hold; the gateway
        // link has to be added. The lookup result is used unchecked, so the name must exist in
        // those settings.
        TZMTConnectionInfo& server = *buyer->Connections().ConnectionByName("UnicastGeneral");
        server.ConnectionType = TZMTConnectiontype::ctTCPClient;
        server.NetworkAddress = "127.0.0.1";
        server.NetworkPort = ServerPort;
        TZMTConnectionInfo& gateway = *buyer->Connections().Add();
        gateway.SetConnectionID(2);
        // This name is the key that the activation entry and the line check route below refer to;
        // all three must be spelled alike.
        gateway.Name = "GatewayCon";
        gateway.ConnectionType = TZMTConnectiontype::ctTCPClient;
        gateway.NetworkAddress = GatewayAddress;
        gateway.NetworkPort = GatewayPort;
        // Existing entries are pointed at the new connection: one so that this application type
        // activates it, the other so that line checks leave for the gateway.
        TZMTapptypeInfo& own = *buyer->ApplicationTypes().AppTypeByName("InternetBuyer");
        own.ActivateTheseConnections.GetItem(1)->connectionName = "GatewayCon";
        own.MessageRouting.RoutingByGroup("LineCheckMessage")->SendRoutes.GetItem(0)->ConnectionName = "GatewayCon";
        // The handlers are in place before the peers are made known, so no message after that goes
        // unrecorded.
        Record();

        buyer->MasterNetworkId = id;
        buyer->AddNetworkId(id, atInternetBuyer);
        // For each peer its address is stored first and its presence set after. The addresses
        // repeat those given to the connections above and must change together with them.
        buyer->SetApplicationData(id, atVEngine, ServerId, "127.0.0.1", "", 0, 0);
        buyer->SetPresence(0, id, atVEngine, ServerId);
        buyer->SetApplicationData(id, atGEngine, GatewayId, GatewayAddress, "", 0, 0);
        buyer->SetPresence(0, id, atGEngine, GatewayId);
    }

    void LogIn(const std::string& Password) { LogInAs(id, Password); }
    // Lets a test log in under another ClusterId while the link itself keeps the identity in id.
    void LogInAs(const std::string& ClusterId, const std::string& Password)
    {
        // The address passed last is fixed, even when From makes the link speak from another one.
        buyer->SendRemoteBuyerLogin(serverId, false, ClusterId, 2001, Password, false, false, true, "127.0.0.1");
    }
    void CheckAlive() { buyer->SendCheckAlive(serverId, id); }
    // The buyer is always B1. LastTime need not come back unchanged: a scripted house can answer
    // 41 with 42.
    void LineCheck(int32_t LastTime) { buyer->SendLineCheck(gatewayId, id, "B1", LastTime); }
    void LogOut() { buyer->SendRemoteBuyerLogout(serverId, id, true, 1); }

    // Matches whole lines, and a line stays seen once recorded. To wait for a second identical
    // answer, compare the size of events instead.
    bool Saw(const std::string& Line) const
    {
        for (const std::string& each : events)
            if (each == Line) return true;
        return false;
    }

    std::string id;
    std::string serverId;
    std::string gatewayId;
    // Declared before buyer, which is created with a raw pointer to it; members are destroyed in
    // reverse order, so the registry outlives its user.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> buyer = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
    std::vector<std::string> events;

private:
    static std::string Flag(bool Value) { return Value ? "T" : "F"; }

    // Each line is the handler's first argument, the message's code and chosen fields, separated
    // by spaces. Parameters left unnamed are not recorded, so a test cannot notice a change in
    // them.
    void Record()
    {
        using std::string;
        using std::to_string;
        buyer->OnLoginResponseRemoteBuyer =
            [this](const string& s, const string&, int32_t LoginResult, const string&, const string&, const string&,
                   int32_t CurrentVersion, int32_t WorkVersion, const string& AstaPublicIP, const string&,
                   const string& UrlNewVersion, const string& WebLogin, const string& WebPassword, const string&) {
                // The three texts in brackets are joined without separators: a, b and c give
                // [abc], and three empty ones give [].
                events.push_back(s + " LA " + to_string(LoginResult) + " " + to_string(CurrentVersion) + " " +
                                 to_string(WorkVersion) + " " + AstaPublicIP + " [" + UrlNewVersion + WebLogin +
                                 WebPassword + "]");
            };
        buyer->OnClockBuyerData = [this](const string& s, const string&, const string& ClusterId, int32_t ClockID,
                                         const string& BuyerId, bool Allowed, const string& ExtraData) {
            // Empty ExtraData leaves a space at the end of the line, which an expected line must
            // include.
            events.push_back(s + " LE " + ClusterId + " " + to_string(ClockID) + " " + BuyerId + " " + Flag(Allowed) +
                             " " + ExtraData);
        };
        buyer->OnClockInfoUnicast = [this](const string& s, const string&, int32_t ClockId, const string& AuctionName,
                                           const string&, bool, const string& IPAddressClock,
                                           const string& GEnginePrivateIP, bool, const string& ClusterId,
                                           const string&) {
            events.push_back(s + " LgU " + to_string(ClockId) + " " + AuctionName + " " + IPAddressClock + " " +
                             GEnginePrivateIP + " " + ClusterId);
        };
        buyer->OnClockSettingsUnicast = [this](const string& s, const string&, int32_t ClockId, int32_t ClockUpSpeed,
                                               int32_t ClockDownSpeed, int32_t SetBackSteps, int32_t GoodConnection,
                                               int32_t, int32_t, int32_t MaxInputTime) {
            // Two numbers between GoodConnection and MaxInputTime are skipped, so neighbours in
            // this line are not neighbours in the handler's arguments.
            events.push_back(s + " KIU " + to_string(ClockId) + " " + to_string(ClockUpSpeed) + " " +
                             to_string(ClockDownSpeed) + " " + to_string(SetBackSteps) + " " +
                             to_string(GoodConnection) + " " + to_string(MaxInputTime));
        };
        buyer->OnCheckAliveAnswer = [this](const string& s, const string&, const string& ClusterID) {
            events.push_back(s + " AC " + ClusterID);
        };
        buyer->OnLineCheckAnswer = [this](const string& s, const string&, const string& ClusterID,
                                          const string& BuyerID, int32_t LastTime) {
            events.push_back(s + " LCA " + ClusterID + " " + BuyerID + " " + to_string(LastTime));
        };
        buyer->OnPauseMessage = [this](const string& s, const string&, int32_t ClockID, const string& PauseText) {
            events.push_back(s + " PAM " + to_string(ClockID) + " " + PauseText);
        };
        buyer->OnActualOffer = [this](const string& s, const string&, int32_t ClockId, const string& Vessel,
                                      const string& Specie, int32_t Weight, int32_t ProductCode) {
            // Texts are not quoted, so a Vessel with a space in it looks like two fields; compare
            // the line whole rather than splitting it.
            events.push_back(s + " AO " + to_string(ClockId) + " " + Vessel + " " + Specie + " " + to_string(Weight) +
                             " " + to_string(ProductCode));
        };
        buyer->OnBuyerAgreement = [this](const string& s, const string&, int32_t ClockId, int32_t BuyingPrice,
                                         const string& BuyerID, int32_t SubNr, const string& ClusterID) {
            events.push_back(s + " KB " + to_string(ClockId) + " " + to_string(BuyingPrice) + " " + BuyerID + " " +
                             to_string(SubNr) + " " + ClusterID);
        };
    }
};
