// Opening and closing a connection's transport, and the TCP server's bookkeeping of its sockets.

#include "messaging/ZMTSocketErrors.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/ZMTTimer.h"

#include <exception>
#include <limits>
#include <utility>

namespace zmt {
namespace {

using Scope = platform::CallbackGuard::Scope;

constexpr std::size_t kBufferBytes = 32768;
constexpr std::size_t kLargestPacket = 16384;
constexpr int kTimeToLive = 25;
constexpr int32_t kHighestPort = std::numeric_limits<uint16_t>::max();

// The error handler of the TCP and unicast UDP ports: the user is shown the error number's text.
void SocketErrorText(int code, const std::string&) { ShowSocketError(code); }

void Require(const platform::SocketResult& result)
{
    if (!result) throw EZMTException(result.errorText);
}

// A bind that fails is the open's own failure, not one to show the user: the error handler is
// kept out of the activation.
platform::SocketResult Activate(platform::DatagramLink& port)
{
    auto onError = std::exchange(port.OnError, nullptr);
    platform::SocketResult result = port.SetActive(true);
    port.OnError = std::move(onError);
    return result;
}

template <class Port>
Port& Need(Port* port)
{
    if (!port) throw EZMTException("The connection's transport is not of its connection type");
    return *port;
}

uint16_t PortNumber(int32_t port)
{
    if (port < 0 || port > kHighestPort) throw EZMTException("Port " + std::to_string(port) + " is out of range");
    return static_cast<uint16_t>(port);
}

std::string Decimal(int32_t value) { return std::to_string(value); }

// ---- Multicast ----

void ActiveLog(TZMTMessageManager& manager, const TZMTConnectionInfo& connection)
{
    manager.InternLog(connection.Name + " -> Active = true,Networkinterface = " + connection.NetworkInterface);
}

void OpenMulticast(TZMTMessageManager& manager, TZMTConnectionInfo& connection, TZMTTransport& transport)
{
    platform::McastLink& port = Need(transport.Multicast());
    if (!connection.NetworkInterface.empty()) {
        Require(port.SetSendInterface(connection.NetworkInterface));
        Require(port.SetReceiveInterface(connection.NetworkInterface));
    }
    if (port.OnDataIn) {
        if (!port.Active()) Require(port.SetActive(true));
        ActiveLog(manager, connection);
        return;
    }
    port.InBufferSize = kBufferBytes;
    port.LargestPacket = kLargestPacket;
    port.OutBufferSize = kBufferBytes;
    port.RemotePort = PortNumber(connection.NetworkPort);
    port.SetTimeToLive(kTimeToLive);
    port.OnDataIn = [&connection](const std::string& datagram, const std::string& address, uint16_t sourcePort) {
        connection.MulticastDataIn(datagram, address, sourcePort);
    };
    ActiveLog(manager, connection);
    port.SetLocalPort(PortNumber(connection.NetworkPort));
    Require(port.SetActive(true));
}

// ---- TCP server ----

void OpenTcpServer(TZMTConnectionInfo& connection, TZMTTransport& transport)
{
    platform::TcpServerLink& port = Need(transport.TcpServer());
    if (!port.OnDataIn) {
        port.OutBufferSize = kBufferBytes;
        port.InBufferSize = kBufferBytes;
        port.SetLocalPort(PortNumber(connection.NetworkPort));
        port.LocalHost = connection.NetworkAddress;
        port.OnDataIn = [&connection](int id, const std::string& text, bool lineEnd) {
            connection.TCPServerDataIn(id, text, lineEnd);
        };
        port.OnError = SocketErrorText;
        port.OnConnected = [&connection](int id) { connection.TCPServerConnected(id); };
        port.OnDisconnected = [&connection](int id) { connection.TCPServerDisconnected(id); };
    }
    if (!port.Listening()) Require(port.SetListening(true));
}

// ---- TCP client ----

// Waits for the link; a failure while connecting is the attempt's own error, for the error log
// rather than the user's socket-error box. False when a handler freed the connection meanwhile.
bool WaitForLink(TZMTMessageManager& manager, platform::TcpClientLink& port, const Scope& scope, bool& connected)
{
    std::string failure;
    port.OnError = [&failure](int, const std::string& description) { failure = description; };
    connected = port.WaitConnected(manager.ConnectWaitMs);
    if (!scope.Alive()) return false;
    port.OnError = SocketErrorText;
    if (!failure.empty()) throw EZMTException(failure);
    return true;
}

// False when a handler freed the connection while the link was being made.
bool ConnectTcpClient(TZMTMessageManager& manager, TZMTConnectionInfo& connection, platform::TcpClientLink& port,
                      const Scope& scope)
{
    if (port.SocketHandle() > 0 || port.RemoteHost.empty()) return true;
    bool connected = false;
    try {
        port.RemoteHost = connection.NetworkAddress;
        // A new link starts a new byte stream: nothing of the last one may run into it.
        connection.Leftover.clear();
        Require(port.Connect());
        if (!WaitForLink(manager, port, scope, connected)) return false;
        if (connected) port.SetNoDelay(true);
    } catch (const std::exception& e) {
        if (!scope.Alive()) return false;
        port.OnError = SocketErrorText;
        manager.ErrorLog(e.what());
        if (!scope.Alive()) return false;
    }
    if (connected) {
        connection.SendUCIOnConnect(manager.MasterNetworkId);
        return scope.Alive();
    }
    // The port is the one the client was created with: a later open never re-reads NetworkPort.
    const std::string text = "Can't connect to " + connection.Name + " at address " + connection.NetworkAddress +
                             " on port " + Decimal(port.RemotePort) + " !";
    if (!manager.OnErrorlog) throw EZMTException(text);
    manager.ErrorLog(text);
    return scope.Alive();
}

bool OpenTcpClient(TZMTMessageManager& manager, TZMTConnectionInfo& connection, TZMTTransport& transport,
                   const Scope& scope)
{
    platform::TcpClientLink& port = Need(transport.TcpClient());
    if (!port.OnDataIn) {
        // Bytes are handed over as they come: the stream's decoder skips the carriage return
        // after each frame itself, so a "\r" inside a frame needs no mending.
        port.SetLineEnd("");
        port.SetOutBufferSize(kBufferBytes);
        port.SetInBufferSize(kBufferBytes);
        port.OnDataIn = [&connection](const std::string& text, bool lineEnd) {
            connection.TCPClientDataIn(text, lineEnd);
        };
        port.RemoteHost = connection.NetworkAddress;
        port.RemotePort = PortNumber(connection.NetworkPort);
        port.OnError = SocketErrorText;
    }
    return ConnectTcpClient(manager, connection, port, scope);
}

// ---- Unicast UDP ----

// The own node's UDP settings for the connection; nullptr: the connection is a server.
const TZMTConnectionServerSettingsInfo* OwnUdpSettings(TZMTMessageManager& manager,
                                                       const TZMTConnectionInfo& connection)
{
    const TZMTNetworkInfo* own = manager.NetworkInfo().NetworkInfoById(manager.MasterNetworkId);
    if (!own) throw EZMTException("Own network id \"" + manager.MasterNetworkId + "\" is not registered");
    return connection.UdpServerSettings->ServerSettingsByType(own->Applicationtype);
}

// The end test looks at the port tried last, so the last port tried is maxlocalport + 1; no port
// found leaves the connection inactive without a report.
void SearchLocalPort(platform::DatagramLink& port, int32_t MinLocalport, int32_t maxlocalport)
{
    for (int32_t candidate = MinLocalport; port.LocalPort() <= maxlocalport; ++candidate) {
        if (candidate < 0 || candidate > kHighestPort) return;
        port.SetLocalPort(static_cast<uint16_t>(candidate));
        if (Activate(port)) return;
    }
}

void OpenUdp(TZMTMessageManager& manager, TZMTConnectionInfo& connection, TZMTTransport& transport)
{
    platform::DatagramLink& port = Need(transport.Udp());
    if (port.OnDataIn) {
        if (!port.Active()) Require(Activate(port));
        return;
    }
    const TZMTConnectionServerSettingsInfo* settings = OwnUdpSettings(manager, connection);
    const bool server = !settings || settings->IsServer;
    port.InBufferSize = kBufferBytes;
    if (server) port.SetLocalPort(PortNumber(connection.NetworkPort));
    port.LargestPacket = kLargestPacket;
    port.OutBufferSize = kBufferBytes;
    port.RemotePort = PortNumber(connection.NetworkPort);
    port.OnDataIn = [&connection](const std::string& datagram, const std::string& address, uint16_t sourcePort) {
        connection.UDPDataIn(datagram, address, sourcePort);
    };
    port.OnError = SocketErrorText;
    if (server)
        Require(Activate(port));
    else
        SearchLocalPort(port, settings->MinLocalport, settings->maxlocalport);
}

// ---- Serial ----

void OpenSerial(TZMTConnectionInfo& connection, TZMTTransport& transport)
{
    platform::SerialLink& port = Need(transport.Serial());
    if (!port.OnTriggerAvail) {
        port.PortNumber = connection.Comport;
        port.Baud = connection.Baud;
        port.AutoOpen = connection.AutoOpen;
        port.OnTriggerAvail = [&connection](std::size_t count) { connection.TriggerAvail(count); };
    }
    if (port.IsOpen()) return;
    if (!port.Open()) throw EZMTException("Serial port " + Decimal(connection.Comport) + " cannot be opened");
    port.Write("\r");
}

// False when a handler freed the connection while it was being opened.
bool OpenTransport(TZMTMessageManager& manager, TZMTConnectionInfo& connection, const Scope& scope)
{
    if (!connection.Transport()) {
        std::unique_ptr<TZMTTransport> made = manager.TransportFactory ? manager.TransportFactory(connection) : nullptr;
        connection.SetTransport(made ? std::move(made) : std::make_unique<TZMTTransport>(connection.ConnectionType));
    }
    TZMTTransport& transport = *connection.Transport();
    switch (connection.ConnectionType) {
    case TZMTConnectiontype::ctMultiCast: OpenMulticast(manager, connection, transport); break;
    case TZMTConnectiontype::ctTCPServer: OpenTcpServer(connection, transport); break;
    case TZMTConnectiontype::ctTCPClient: return OpenTcpClient(manager, connection, transport, scope);
    case TZMTConnectiontype::ctUDPUnicast: OpenUdp(manager, connection, transport); break;
    case TZMTConnectiontype::ctSerial: OpenSerial(connection, transport); break;
    }
    return true;
}

// ---- Closing ----

// Every joined peer is told that this node leaves before the port goes.
void LeaveJoinedHosts(TZMTConnectionInfo& connection, const Scope& scope)
{
    for (int i = 0; i < connection.RemoteHosts.Count(); ++i) {
        if (!connection.RemoteHosts.GetItem(i)->IsJoined) continue;
        const std::string networkId = connection.RemoteHosts.GetItem(i)->RemoteHostNetworkID;
        connection.SendUCO(networkId);
        if (!scope.Alive()) return;
        // Looked up again: sending may have changed the hosts.
        if (TZMTRemoteHostInfo* same = connection.RemoteHosts.RemoteHostByNetworkId(networkId)) same->IsJoined = false;
    }
}

void CloseTransport(TZMTMessageManager& manager, TZMTConnectionInfo& connection, const Scope& scope)
{
    TZMTTransport* transport = connection.Transport();
    if (!transport) return;
    switch (connection.ConnectionType) {
    case TZMTConnectiontype::ctMultiCast:
        if (platform::McastLink* port = transport->Multicast()) {
            port->SetActive(false);
            manager.InternLog(connection.Name + " -> Active = false");
        }
        break;
    case TZMTConnectiontype::ctTCPServer:
        if (platform::TcpServerLink* port = transport->TcpServer()) {
            port->SetListening(false);
            // The accepted sockets go too: a closed server would otherwise keep its peers.
            port->DisconnectAll();
        }
        break;
    case TZMTConnectiontype::ctTCPClient:
        if (platform::TcpClientLink* port = transport->TcpClient()) port->Disconnect();
        break;
    case TZMTConnectiontype::ctUDPUnicast:
        if (platform::DatagramLink* port = transport->Udp()) {
            LeaveJoinedHosts(connection, scope);
            if (scope.Alive()) port->SetActive(false);
        }
        break;
    case TZMTConnectiontype::ctSerial:
        if (platform::SerialLink* port = transport->Serial()) port->Close();
        break;
    }
}

} // namespace

bool TZMTMessageManager::OpenConnection(int32_t ConnectionId)
{
    TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection) return false;
    const Scope scope = connection->EnterCallback();
    return LookUpOr(false, [&] {
        if (!OpenTransport(*this, *connection, scope)) return false;
        if (connection->CheckaliveInterval > 0) {
            // An interval of 0 would never fire; only a positive one is ever set.
            platform::ZMTTimer& timer = connection->CheckAliveTimerObject();
            timer.SetInterval(connection->CheckaliveInterval);
            timer.Stop();
            timer.Start();
        }
        return true;
    });
}

bool TZMTMessageManager::CloseConnection(int32_t ConnectionId)
{
    TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection) return false;
    const Scope scope = connection->EnterCallback();
    return LookUpOr(false, [&] {
        CloseTransport(*this, *connection, scope);
        // Closing can hand a TCP link's last bytes to the handlers, which may free the connection.
        if (!scope.Alive()) return false;
        connection->RemoteHosts.Clear();
        connection->ForgetAnnouncement();
        connection->ClientConnections.Clear();
        connection->TcpClients.Clear();
        connection->Leftover.clear();
        connection->SocketLeftovers.clear();
        return true;
    });
}

// ---- TCP server sockets ----

void TZMTConnectionInfo::TCPServerConnected(int ConnectionId)
{
    platform::TcpServerLink* port = Transport() ? Transport()->TcpServer() : nullptr;
    if (!port) return;
    // As the client link: bytes as they come, cut by the socket's decoder.
    port->SetLineEnd(ConnectionId, "");
    port->SetNoDelay(ConnectionId, true);
    TZMTClientConnectionInfo* client = TcpClients.Add();
    client->ClientConnectionID = ConnectionId;
    client->Networkaddress = port->RemoteAddress(ConnectionId);
    client->NetworkPort = port->RemotePort(ConnectionId);
    client->NetworkID = client->Networkaddress + "_" + Decimal(client->NetworkPort);
}

void TZMTConnectionInfo::TCPServerDisconnected(int ConnectionId)
{
    SocketLeftovers.erase(ConnectionId);
    if (TZMTClientConnectionInfo* client = TcpClients.ClientByConnectionId(ConnectionId)) TcpClients.Remove(client);
    platform::TcpServerLink* port = Transport() ? Transport()->TcpServer() : nullptr;
    if (!port) return;
    // A failure is ignored: the socket is gone either way.
    LookUpOr(false, [&] {
        const TZMTRemoteHostInfo* host =
            RemoteHosts.RemoteHostByAddressAndPort(port->RemoteAddress(ConnectionId), port->RemotePort(ConnectionId));
        if (host) RemoteHosts.Remove(host);
        return host != nullptr;
    });
}

} // namespace zmt
