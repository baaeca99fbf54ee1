#include "fuzz/FuzzManager.h"

namespace fuzzing {

using zmt::TZMTConnectiontype;

FuzzManager::FuzzManager(zmt::TZMTProtocolstructure layout)
{
    manager_.SetMessageDelimiter(";");
    manager_.SetProtocolstructure(layout);
    // Destroying a connection would otherwise sleep after every leave notice, and opening a TCP
    // client wait for a link that the sandbox never lets come up.
    manager_.LeaveWaitMs = 0;
    manager_.ConnectWaitMs = 0;
    manager_.OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
        errors_.push_back(text);
    };
    // Set so that the texts of carried-out commands and dispatched messages go through the log masking.
    manager_.OnProcesseddataLog = [](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string&) {};
    AddConnection(TcpClientId, TZMTConnectiontype::ctTCPClient, "UnicastGeneral", 8527);
    AddConnection(UdpId, TZMTConnectiontype::ctUDPUnicast, "UnicastUdp", 0);
    AddConnection(TcpServerId, TZMTConnectiontype::ctTCPServer, "ServerLink", 0);
    RegisterOwnNode();
    AddDefinition();
}

void FuzzManager::AddConnection(int32_t id, TZMTConnectiontype type, const std::string& name, int32_t port)
{
    zmt::TZMTConnectionInfo& connection = *manager_.Connections().Add();
    connection.SetConnectionID(id);
    connection.ConnectionType = type;
    connection.Name = name;
    connection.NetworkAddress = "127.0.0.1";
    connection.NetworkPort = port;
    connection.HostNetworkId = PeerNetworkId;
}

void FuzzManager::AddDefinition()
{
    zmt::TZMTMessageGroupInfo& group = *manager_.MessageGroups().Add();
    group.SetName("General");
    zmt::TZMTMessagesCollectionItem& item = *group.Messages.Add();
    item.Setname("Login");
    item.Trigger = "AB";
    item.messageparts.Add()->name = "User";
    item.messageparts.Add()->name = "Password";
    // The second part is kept out of the logs, so the log lines of received data go through the masking.
    manager_.SecretParts["AB"] = {1};
}

void FuzzManager::RegisterOwnNode()
{
    // The own type exists, so a rescan looks at it, but it activates no connection.
    manager_.ApplicationTypes().Add()->Name = "InternetBuyer";
    manager_.MasterNetworkId = OwnNetworkId;
    zmt::TZMTNetworkInfo& own = *manager_.NetworkInfo().Add();
    own.Networkid = OwnNetworkId;
    own.Applicationtype = "InternetBuyer";
    // Registered by the application, so with a type: the peer whose settings this node takes.
    zmt::TZMTApplicationDataInfo& peer = *own.ApplicationData.Add();
    peer.IpAddress = PeerAddress;
    peer.NetworkID = PeerNetworkId;
    peer.ApplicationType = "ClockServer";
    own.ApplicationData.Add()->IpAddress = UnnamedPeerAddress;
}

zmt::TZMTMessageStruc FuzzManager::Reframed(const zmt::TZMTMessageStruc& message, int32_t connection,
                                            const std::string& source)
{
    std::string frame;
    manager_.BuildSendString(message, frame);
    zmt::TZMTMessageStruc read;
    manager_.ParseMessage(connection, frame, source, SourcePort, read);
    return read;
}

} // namespace fuzzing
