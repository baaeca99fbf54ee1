#include "messaging/ZMTSendOutput.h"

#include "messaging/ZMTFrameWriter.h"
#include "messaging/ZMTMessageDefinitions.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "messaging/frame/ControlBytes.h"
#include "platform/AddressText.h"
#include "platform/MonotonicClock.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace zmt {
namespace {

const std::string kAll = "ALL";
const std::string kSerialAddress = "SERIAL";

// A failed send becomes an exception, which skips the queueing and relaying that would follow and
// which TZMTMessageManager::Send turns into one error log line.
void ThrowOnFailure(const platform::SendResult& result)
{
    if (!result) throw EZMTException(result.errorText);
}

// The items of a comma-separated list, empty ones left out.
std::vector<std::string> CommaItems(const std::string& text)
{
    std::vector<std::string> items;
    std::string rest = text;
    // The loop relies on each cut shortening rest. "A,,B" gives A and B.
    while (!rest.empty()) {
        std::string item;
        CutFirstToken(rest, ",", item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Compares exactly, case included.
bool Contains(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The send function of a socket, which finds the connection again before every attempt: a handler
// that runs during the would-block wait may free it.
template <class Port, class Write>
auto SocketSend(TZMTMessageManager& manager, int32_t connectionId, Port* port, Port* (TZMTTransport::*accessor)() const,
                Write write)
{
    return [&manager, connectionId, port, accessor,
            write](const std::string& bytes) -> std::optional<platform::SendResult> {
        const TZMTConnectionInfo* connection = manager.Connections().ConnectionById(connectionId);
        if (!connection || !connection->Transport() || (connection->Transport()->*accessor)() != port)
            return std::nullopt;
        return write(*port, bytes);
    };
}

} // namespace

std::string LoggableData(const TZMTMessageManager& Manager, const TZMTMessageStruc& MsgStruc)
{
    // The mask is applied to name, delimiter and data together, so the name is put in front first
    // and cut off afterwards. With ";" as delimiter, "PING;abc" masked to "PING;***" gives "***".
    // If masking changed the prefix itself, the whole masked text is returned.
    const std::string prefix = MsgStruc.MessageName + Manager.MessageDelimiter();
    const std::string masked = Manager.MaskForLog(prefix + MsgStruc.Data);
    return masked.starts_with(prefix) ? masked.substr(prefix.size()) : masked;
}

// Name and data both pass through PrintableText here, after the data has been masked.
std::string SendingFailureText(const TZMTMessageManager& Manager, const std::string& Message,
                               const TZMTMessageStruc& MsgStruc)
{
    return "ERROR : " + Message + " sending " +
           PrintableText(MsgStruc.MessageName + ";" + LoggableData(Manager, MsgStruc)) + ")";
}

// ConnectionId is the connection the caller asked for, which differs from the carrying one when
// the message goes through the gateway.
std::string SendFailureText(const TZMTMessageManager& Manager, const std::string& Message, int32_t ConnectionId,
                            const TZMTMessageStruc& MsgStruc)
{
    return "ERROR : " + Message + " Module : ZMTMessageManager!  //  Procedure : TZMTMessageManager.Send(" +
           std::to_string(ConnectionId) + "," + MsgStruc.MessageName + ";" +
           PrintableText(LoggableData(Manager, MsgStruc)) + ")";
}

TZMTSendOutput::TZMTSendOutput(TZMTMessageManager& Manager, int32_t SendConnectionId,
                               const TZMTConnectionInfo& Transport, TZMTMessageStruc& Message, bool FirstSend)
        : manager_(Manager), sendConnectionId_(SendConnectionId), transportId_(Transport.ConnectionID()),
          message_(Message), firstSend_(FirstSend)
{
}

// True asks the caller to write the outgoing log. False means that nothing went out or that the
// caller must not log it.
bool TZMTSendOutput::Run()
{
    switch (Connection().ConnectionType) {
    case TZMTConnectiontype::ctMultiCast: return Multicast();
    case TZMTConnectiontype::ctTCPServer: return TcpServer();
    case TZMTConnectiontype::ctTCPClient: return TcpClient();
    case TZMTConnectiontype::ctUDPUnicast: return UdpUnicast();
    case TZMTConnectiontype::ctSerial: return Serial();
    }
    return false;
}

// ---- Shared steps ----

std::string TZMTSendOutput::Frame()
{
    // The handler may change the frame and may also disturb the connection, so callers fetch the
    // port they write to after this call. The message must have its final address and destination
    // before it.
    std::string frame;
    manager_.BuildSendString(message_, frame);
    if (manager_.OnBeforeDataOut) manager_.OnBeforeDataOut(transportId_, message_, frame);
    return frame;
}

TZMTConnectionInfo* TZMTSendOutput::FindConnection() const
{
    return manager_.Connections().ConnectionById(transportId_);
}

// For steps that cannot go on without the connection; FindConnection is the variant that lets the
// caller handle null.
TZMTConnectionInfo& TZMTSendOutput::Connection() const
{
    TZMTConnectionInfo* connection = FindConnection();
    if (!connection) throw EZMTException("Connection " + std::to_string(transportId_) + " was freed");
    return *connection;
}

// Null covers three cases alike: the connection is gone, it has no transport, or the transport has
// no port of this kind.
template <class Port>
Port* TZMTSendOutput::PortOrNull(Port* (TZMTTransport::*Accessor)() const) const
{
    const TZMTConnectionInfo* connection = FindConnection();
    const TZMTTransport* transport = connection ? connection->Transport() : nullptr;
    return transport ? (transport->*Accessor)() : nullptr;
}

template <class Port>
Port& TZMTSendOutput::RequirePort(Port* (TZMTTransport::*Accessor)() const) const
{
    Port* port = PortOrNull(Accessor);
    // Connection() throws its own error when the connection was freed, so this text is left for
    // one that exists without a port.
    if (!port) throw EZMTException("Connection " + Connection().Name + " has not been opened");
    return *port;
}

const TZMTMessagesCollectionItem* TZMTSendOutput::Definition() const
{
    return manager_.MessageGroups().MessageByTrigger(message_.MessageName);
}

void TZMTSendOutput::QueueCopyWithSerialOne()
{
    // The number is set on a copy, so message_ keeps its own serial number for the logs that
    // follow.
    TZMTMessageStruc copy = message_;
    copy.MessageSerialnumber = 1;
    manager_.QueueMessage(copy, true);
}

// A resend is not logged as a new message: the raw log alone shows that it went again.
void TZMTSendOutput::RawLogOfResend(const std::string& RemoteHost)
{
    // The frame is built directly instead of through Frame(), so the before-data-out handler does
    // not run a second time.
    if (!manager_.OnRawdataLog) return;
    std::string frame;
    manager_.BuildSendString(message_, frame);
    manager_.OnRawdataLog(TZMTDataDirection::ddOut, RemoteHost, message_.Port, manager_.MaskForLog(frame));
}

// ---- Multicast ----

bool TZMTSendOutput::Multicast()
{
    // Must come before Frame(), since it can change the destination id as well as the address.
    SetGroupAddress();
    const std::string frame = Frame();
    platform::McastLink& port = RequirePort(&TZMTTransport::Multicast);
    port.RemoteHost = message_.Address;
    // Group members share one port number, so the datagram goes to the port this link itself
    // listens on.
    port.RemotePort = port.LocalPort();
    ThrowOnFailure(port.Send(frame));
    // Only a first send queues a copy; a resend would otherwise add another one each time.
    if (firstSend_) {
        const TZMTMessagesCollectionItem* definition = Definition();
        if (definition && definition->CertifiedMessagingSettings.AutoResendOnMultiCast) QueueCopyWithSerialOne();
    }
    RelayToGateway(frame, RequirePort(&TZMTTransport::Multicast).LocalPort());
    return true;
}

// A message to every node goes to the sender's own group; one to a node whose group is known goes
// to that group.
void TZMTSendOutput::SetGroupAddress()
{
    const TZMTNetworkInfo* node = manager_.NetworkInfo().NetworkInfoById(message_.SenderNetworkId);
    if (message_.ClientNetworkId == kAll) {
        const TZMTApplicationDataInfo* own =
            node ? node->ApplicationData.ApplicationDataById(message_.SenderNetworkId) : nullptr;
        // Without an own group there is no address to send to, so the send ends as an error.
        if (!own) throw EZMTException("No multicast group known for " + message_.SenderNetworkId);
        message_.Address = own->MultiCastAddress;
        return;
    }
    const TZMTApplicationDataInfo* peer =
        node ? node->ApplicationData.ApplicationDataById(message_.ClientNetworkId) : nullptr;
    // An unknown peer leaves the address as the message brought it.
    if (!peer) return;
    message_.Address = peer->MultiCastAddress;
    // Outside psOvuce the frame names every node as its destination, although it goes to the
    // peer's group.
    if (manager_.Protocolstructure() != TZMTProtocolstructure::psOvuce) message_.ClientNetworkId = kAll;
}

// A gateway repeats the datagram to every node beyond it that joined the group, except its own nodes.
void TZMTSendOutput::RelayToGateway(const std::string& Frame, uint16_t GroupPort)
{
    const TZMTGatewaySettings& gateway = manager_.GatewaySettings();
    if (!gateway.IsGateway || gateway.Gatewayconnectionid == -1) return;
    TZMTConnectionInfo* relay = manager_.Connections().ConnectionById(gateway.Gatewayconnectionid);
    if (!relay) return;
    // Normalised once, ahead of the loop, for the comparison with the joined hosts' addresses.
    const std::string group = platform::NormalisedAddress(message_.Address);
    for (const auto& client : relay->ClientConnections) {
        const TZMTRemoteHostInfo* host = client->JoinedRemoteHosts.RemoteHostByAddressAndPort(group, GroupPort);
        if (!host || host->RemoteHostNetworkID == manager_.MasterNetworkId ||
            manager_.NetworkInfo().IndexOfNetworkId(host->RemoteHostNetworkID) >= 0)
            continue;
        // Looked up only when a client wants the group, so a relay that is not open is no error
        // while nobody beyond it has joined.
        platform::DatagramLink* udp = relay->Transport() ? relay->Transport()->Udp() : nullptr;
        if (!udp) throw EZMTException("Connection " + relay->Name + " has not been opened");
        udp->RemoteHost = client->Networkaddress;
        ThrowOnFailure(udp->Send(Frame));
    }
}

// ---- TCP ----

bool TZMTSendOutput::TcpServer()
{
    message_.Address = RequirePort(&TZMTTransport::TcpServer).LocalHost;
    std::string frame = Frame();
    const TZMTConnectionInfo& connection = Connection();
    const TZMTRemoteHostInfo* host = connection.RemoteHosts.RemoteHostByNetworkId(message_.ClientNetworkId);
    if (!host) return false;
    // The socket: the one the node announced itself on, else the one from its address and port.
    const TZMTClientConnectionInfo* socket = connection.TcpClients.ClientByNetworkId(message_.ClientNetworkId);
    if (!socket) {
        // Normalised only when needed: parsing the address is costly.
        const std::string address = platform::NormalisedAddress(host->RemoteHostAddress);
        if (!address.empty()) {
            socket = connection.TcpClients.ClientByNetworkId(address + "_" + std::to_string(host->RemoteHostPort));
            if (!socket) socket = connection.TcpClients.ClientByAddress(address);
        }
    }
    if (!socket) return false;

    const int socketId = socket->ClientConnectionID;
    platform::TcpServerLink* port = &RequirePort(&TZMTTransport::TcpServer);
    const auto write = [socketId](platform::TcpServerLink& server, const std::string& bytes) {
        return server.Send(socketId, bytes);
    };
    frame += frame::LineEnd;
    WriteTcpFrame(manager_, {port, socketId},
                  SocketSend(manager_, transportId_, port, &TZMTTransport::TcpServer, write), std::move(frame),
                  message_, sendConnectionId_, false);
    return false;
}

bool TZMTSendOutput::TcpClient()
{
    if (!PortOrNull(&TZMTTransport::TcpClient)) {
        manager_.ErrorLog("ERROR : Tcp Client connectie bestond nog niet, deze wordt aangemaakt !");
        try {
            manager_.OpenConnection(transportId_);
        } catch (const std::exception&) {
        }
        if (!PortOrNull(&TZMTTransport::TcpClient)) {
            manager_.ErrorLog("ERROR : Tcp Client connectie kon niet worden aangemaakt !");
            return false;
        }
    }
    platform::TcpClientLink& link = RequirePort(&TZMTTransport::TcpClient);
    TZMTConnectionInfo& connection = Connection();
    const std::string& server = connection.NetworkAddress;
    if (link.SocketHandle() < 1 && !server.empty() && connection.TakeSendConnect(platform::MonotonicMilliseconds())) {
        // Connects in the background: this send finds no link yet, a later one will.
        link.RemoteHost = server;
        link.Connect();
    }
    message_.Address = link.LocalHost();
    std::string frame = Frame();
    platform::TcpClientLink* port = &RequirePort(&TZMTTransport::TcpClient);
    if (!port->Connected()) return false;
    const auto write = [](platform::TcpClientLink& client, const std::string& bytes) { return client.Send(bytes); };
    frame += frame::LineEnd;
    WriteTcpFrame(manager_, {port, 0}, SocketSend(manager_, transportId_, port, &TZMTTransport::TcpClient, write),
                  std::move(frame), message_, sendConnectionId_, true);
    return false;
}

// ---- Unicast UDP ----

bool TZMTSendOutput::UdpUnicast()
{
    const TZMTGatewaySettings& gateway = manager_.GatewaySettings();
    const bool gatewayLink = gateway.IsGateway && gateway.Gatewayconnectionid == message_.ConnectionId;
    // On the gateway link an empty address stays empty; elsewhere it becomes this node's own
    // interface.
    if (!gatewayLink && message_.Address.empty()) message_.Address = manager_.NetworkInterface();
    // Runs before Frame(), so that what it sets in the message is part of the frame. A resend
    // keeps what it has.
    if (firstSend_) manager_.SetCertificationInfo(message_);
    const std::string frame = Frame();
    return message_.ClientNetworkId == kAll ? UdpToAll(frame) : UdpToOne(frame);
}

bool TZMTSendOutput::UdpToOne(const std::string& Frame)
{
    // A node behind a gateway is reached at the address of the location's first node.
    const TZMTLocationInfo* location = manager_.Locations().LocationByNetworkId(message_.ClientNetworkId);
    // If the location's first node is G1, a message for N7 looks up G1's address, while the
    // message itself still names N7.
    const std::string lookupId =
        location && !location->FirstNetworkid.empty() ? location->FirstNetworkid : message_.ClientNetworkId;
    const TZMTNetworkInfo* node = manager_.NetworkInfo().NetworkInfoById(message_.SenderNetworkId);
    const TZMTApplicationDataInfo* peer = node ? node->ApplicationData.ApplicationDataById(lookupId) : nullptr;
    if (!peer) return false;

    platform::DatagramLink& udp = RequirePort(&TZMTTransport::Udp);
    udp.RemoteHost = peer->IpAddress;
    udp.RemotePort = static_cast<uint16_t>(Connection().NetworkPort);
    const std::string remoteHost = udp.RemoteHost;
    // An empty address skips only the write; the queueing and logging below still take place.
    if (!remoteHost.empty()) ThrowOnFailure(udp.Send(Frame));

    if (const TZMTMessagesCollectionItem* definition = Definition()) {
        const TZMTCertifiedMessagingSettings& settings = definition->CertifiedMessagingSettings;
        // Acknowledgement goes first here and also queues on a resend, whereas the automatic
        // resend copy is queued on the first send only.
        if (settings.AckOnUniCastSend)
            manager_.QueueMessage(message_, false);
        else if (firstSend_ && settings.AutoResendonUniCast)
            QueueCopyWithSerialOne();
    }
    if (firstSend_) return true;
    RawLogOfResend(remoteHost);
    return false;
}

bool TZMTSendOutput::UdpToAll(const std::string& Frame)
{
    const TZMTClientConnectionInfo* entry = Connection().ClientConnections.ClientByNetworkId(message_.SenderNetworkId);
    if (!entry) return false;
    // Taken first: the log handlers that run per host may change the joined hosts.
    const std::vector<std::string> served = CommaItems(message_.ServedNetworkIds);
    std::vector<std::string> addresses;
    // With A, B and C joined and "B" already served, the frame goes to A and C.
    for (const auto& host : entry->JoinedRemoteHosts)
        if (!Contains(served, host->RemoteHostNetworkID)) addresses.push_back(host->RemoteHostAddress);

    for (const std::string& address : addresses) {
        // Required anew for each host, because the log handlers of the previous round may have
        // closed the port. A failure ends the loop, and the remaining hosts are not sent to.
        platform::DatagramLink& udp = RequirePort(&TZMTTransport::Udp);
        udp.RemoteHost = address;
        ThrowOnFailure(udp.Send(Frame));
        if (!firstSend_) {
            RawLogOfResend(address);
            continue;
        }
        if (const TZMTMessagesCollectionItem* definition = Definition()) {
            const TZMTCertifiedMessagingSettings& settings = definition->CertifiedMessagingSettings;
            // Automatic resend goes first here, the reverse of UdpToOne. One entry is queued for
            // each host sent to.
            if (settings.AutoResendonUniCast)
                QueueCopyWithSerialOne();
            else if (settings.AckOnUniCastSend)
                manager_.QueueMessage(message_, false);
        }
        manager_.DoDataOutLog(TZMTDataDirection::ddOut, message_);
    }
    // Each host was logged in the loop, so false keeps Send from logging once more.
    return false;
}

// ---- Serial ----

bool TZMTSendOutput::Serial()
{
    message_.Address = kSerialAddress;
    // The COM port number takes the place of the network port in the logs and in the error text
    // below.
    message_.Port = Connection().Comport;
    const std::string frame = Frame();
    platform::SerialLink* serial = PortOrNull(&TZMTTransport::Serial);
    // A missing port ends the send quietly, while a port that refuses the write raises an error.
    if (!serial) return false;
    if (!serial->Write(frame)) throw EZMTException("Serial port " + std::to_string(message_.Port) + " is not open");
    return true;
}

} // namespace zmt
