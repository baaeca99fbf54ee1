#include "bench/ComponentPair.h"

#include "messaging/ZMTTransport.h"
#include "platform/EventLoop.h"

#include <stdexcept>

namespace bench {
namespace {

using namespace protocols;
using namespace zmt;

const std::string kLocal = "127.0.0.1";
constexpr int kLinkWaitMs = 5000;

TZMTConnectionInfo& Link(TQLX2VaDoRi& component) { return *component.Connections().ConnectionByName("UnicastGeneral"); }

} // namespace

ComponentPair::ComponentPair()
        : registry_(platform::RegistryStore::InMemory()), server_(CreateLoaded<TQLX2VaDoRi>(registry_.get())),
          buyer_(CreateLoaded<TQLX2VaDoRi>(registry_.get()))
{
    for (TQLX2VaDoRi* side : {server_.get(), buyer_.get()}) {
        side->LeaveWaitMs = 0;
        // No datagram socket: the pair talks over its TCP link alone.
        side->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
    }
    Listen();
    Connect();
    platform::ProcessEventsWhile([this] { return !Linked(); }, kLinkWaitMs);
    if (!Linked()) throw std::runtime_error("the two components did not link up over 127.0.0.1");
}

ComponentPair::~ComponentPair() = default;

TZMTConnectionInfo& ComponentPair::BuyerLink() { return Link(*buyer_); }
TZMTConnectionInfo& ComponentPair::ServerLink() { return Link(*server_); }

int ComponentPair::ServerSocketId()
{
    const TZMTClientConnectionInfo* socket = ServerLink().TcpClients.GetItem(0);
    return socket ? socket->ClientConnectionID : 0;
}

// The server listens on 127.0.0.1, on a port of the system's choice.
void ComponentPair::Listen()
{
    TZMTConnectionInfo& listening = ServerLink();
    listening.ConnectionType = TZMTConnectiontype::ctTCPServer;
    listening.NetworkAddress = kLocal;
    listening.NetworkPort = 0;
    server_->MasterNetworkId = kServerId;
    server_->AddNetworkId(kServerId, atVEngine);
    server_->OpenConnection(listening.ConnectionID());
    listening.NetworkPort = listening.Transport()->TcpServer()->LocalPort();
    server_->SetApplicationData(kServerId, atInternetBuyer, kBuyerId, kLocal, "", 0, 0);
    server_->SetPresence(0, kServerId, atInternetBuyer, kBuyerId);
}

// The buyer logs in as the program does: own id (which opens the link), then the server as its peer.
void ComponentPair::Connect()
{
    TZMTConnectionInfo& link = BuyerLink();
    link.ConnectionType = TZMTConnectiontype::ctTCPClient;
    link.NetworkAddress = kLocal;
    link.NetworkPort = ServerLink().NetworkPort;
    buyer_->MasterNetworkId = kBuyerId;
    buyer_->AddNetworkId(kBuyerId, atInternetBuyer);
    buyer_->SetApplicationData(kBuyerId, atVEngine, kServerId, kLocal, "", 0, 0);
    buyer_->SetPresence(0, kBuyerId, atVEngine, kServerId);
}

// The server has the buyer's announcement (so it knows which socket reaches it) and the buyer
// has the confirmation.
bool ComponentPair::Linked()
{
    const TZMTRemoteHostInfo* buyer = ServerLink().RemoteHosts.RemoteHostByNetworkId(kBuyerId);
    return buyer && buyer->IsJoined && ServerLink().TcpClients.Count() == 1 && BuyerLink().OwnClientConnectionId != 0;
}

} // namespace bench
