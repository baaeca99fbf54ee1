#pragma once
// TCP links in memory for tests of message logic: no sockets, no event loop, no waits. The test
// plays the far end: it feeds bytes in, reads what was sent and ends sockets.

#include "platform/SocketErrorCodes.h"
#include "platform/TcpClientLink.h"
#include "platform/TcpServerLink.h"

#include <QCoreApplication>
#include <QObject>

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MemoryTcpClient;
class MemoryTcpServer;

// Joins client links to server links in memory, as loopback TCP would: a client connects to the
// server listening on its remote port, and bytes sent either way arrive through the event loop,
// in order, so that no handler runs inside the send that caused it.
class MemoryNetwork {
public:
    ~MemoryNetwork() { QCoreApplication::removePostedEvents(&context_); }

    uint16_t Listen(MemoryTcpServer* server)
    {
        const uint16_t port = nextPort_++;
        servers_[port] = server;
        return port;
    }
    void StopListening(const MemoryTcpServer* server)
    {
        for (auto at = servers_.begin(); at != servers_.end();)
            at = at->second == server ? servers_.erase(at) : std::next(at);
    }
    MemoryTcpServer* ServerAt(uint16_t port) const
    {
        const auto found = servers_.find(port);
        return found == servers_.end() ? nullptr : found->second;
    }
    uint16_t NextClientPort() { return nextPort_++; }
    // Runs the delivery later, on the event loop; dropped with the network.
    template <class Deliver>
    void Later(Deliver deliver)
    {
        QMetaObject::invokeMethod(&context_, std::move(deliver), Qt::QueuedConnection);
    }

private:
    QObject context_;
    std::map<uint16_t, MemoryTcpServer*> servers_;
    uint16_t nextPort_ = 41000;
};

// A client link that connects at once (or is refused at once).
class MemoryTcpClient : public platform::TcpClientLink {
public:
    // Connect succeeds; otherwise OnError reports 10061 and the link stays down.
    bool accepts = true;
    // Bytes Send may still take: a send is taken whole while any room is left, then WouldBlock.
    std::size_t room = std::numeric_limits<std::size_t>::max();
    // Everything sent, in order.
    std::string sent;
    std::string localHost = "127.0.0.1";
    uint16_t localPort = 40001;
    // Set: the link connects to the network's server on RemotePort, and what is sent goes there.
    MemoryNetwork* network = nullptr;

    explicit MemoryTcpClient(MemoryNetwork* on = nullptr) : network(on) {}
    ~MemoryTcpClient() override;

    // Hands bytes over as the socket would.
    void Deliver(const std::string& bytes)
    {
        if (OnDataIn) OnDataIn(bytes, false);
    }

    void SetLineEnd(std::string lineEnd) override { lineEnd_ = std::move(lineEnd); }
    const std::string& LineEnd() const override { return lineEnd_; }
    void SetInBufferSize(std::size_t bytes) override { inBuffer_ = bytes; }
    std::size_t InBufferSize() const override { return inBuffer_; }
    void SetOutBufferSize(std::size_t bytes) override { outBuffer_ = bytes; }
    std::size_t OutBufferSize() const override { return outBuffer_; }
    void SetNoDelay(bool on) override { noDelay_ = on; }
    bool NoDelay() const override { return noDelay_; }

    platform::SocketResult Connect() override;
    bool WaitConnected(int) override { return connected_; }
    bool Connected() const override { return connected_; }
    intptr_t SocketHandle() const override { return connected_ ? 1 : 0; }
    std::string LocalHost() const override { return connected_ ? localHost : std::string(); }
    uint16_t LocalPort() const override { return connected_ ? localPort : 0; }
    void Disconnect() override;

    platform::SendResult Send(const std::string& data) override;

    // The server's side of the link: the link ends (nothing more is sent or arrives).
    void PeerClosed()
    {
        connected_ = false;
        serverSocket_ = 0;
        server_ = nullptr;
    }

private:
    bool connected_ = false;
    MemoryTcpServer* server_ = nullptr;
    int serverSocket_ = 0;
    bool noDelay_ = false;
    std::string lineEnd_ = "\r";
    std::size_t inBuffer_ = 32768;
    std::size_t outBuffer_ = 32768;
};

// A listening server whose sockets the test opens, feeds and ends.
class MemoryTcpServer : public platform::TcpServerLink {
public:
    struct Socket {
        std::string address;
        uint16_t port = 0;
        std::string sent;
        // The client link at the other end, when the socket came through a network.
        MemoryTcpClient* client = nullptr;
    };
    std::map<int, Socket> sockets;
    // Set: listening takes a port of the network, and what a socket sends goes to its client.
    MemoryNetwork* network = nullptr;

    explicit MemoryTcpServer(MemoryNetwork* on = nullptr) : network(on) {}
    ~MemoryTcpServer() override
    {
        if (network) network->StopListening(this);
        for (auto& [id, socket] : sockets)
            if (socket.client) socket.client->PeerClosed();
    }

    // A peer connects from the address and port; its connection id.
    int Accept(const std::string& address, uint16_t port)
    {
        const int id = ++lastId_;
        sockets[id] = {address, port, {}};
        if (OnConnected) OnConnected(id);
        return id;
    }
    void Deliver(int id, const std::string& bytes)
    {
        if (OnDataIn) OnDataIn(id, bytes, false);
    }
    // The peer ends its socket.
    void Close(int id)
    {
        if (OnDisconnected) OnDisconnected(id);
        sockets.erase(id);
    }
    // The client at the other end of a socket is gone.
    void ClientGone(const MemoryTcpClient* client)
    {
        for (auto& [id, socket] : sockets)
            if (socket.client == client) socket.client = nullptr;
    }

    void SetLocalPort(uint16_t port) override { port_ = port; }
    uint16_t LocalPort() const override { return port_; }
    platform::SocketResult SetListening(bool on) override
    {
        if (network && on && !listening_) port_ = network->Listen(this);
        if (network && !on) network->StopListening(this);
        listening_ = on;
        return {};
    }
    bool Listening() const override { return listening_; }
    void DisconnectAll() override
    {
        for (const int id : ConnectionIds()) {
            if (MemoryTcpClient* client = sockets[id].client) client->PeerClosed();
            Close(id);
        }
    }
    std::vector<int> ConnectionIds() const override
    {
        std::vector<int> ids;
        for (const auto& entry : sockets) ids.push_back(entry.first);
        return ids;
    }
    void SetLineEnd(int, std::string) override {}
    void SetNoDelay(int, bool) override {}
    std::string RemoteAddress(int id) const override
    {
        const auto found = sockets.find(id);
        return found == sockets.end() ? std::string() : found->second.address;
    }
    uint16_t RemotePort(int id) const override
    {
        const auto found = sockets.find(id);
        return found == sockets.end() ? 0 : found->second.port;
    }
    platform::SendResult Send(int id, const std::string& data) override
    {
        platform::SendResult result;
        const auto found = sockets.find(id);
        if (found == sockets.end()) {
            result.SetFailure(platform::Failure(platform::winsock::NotASocket, "No socket"));
            return result;
        }
        found->second.sent += data;
        result.bytesSent = data.size();
        if (network && found->second.client) {
            MemoryNetwork* on = network;
            MemoryTcpClient* client = found->second.client;
            on->Later([this, on, id, client, data, port = port_] {
                if (on->ServerAt(port) != this) return;
                const auto socket = sockets.find(id);
                if (socket != sockets.end() && socket->second.client == client) client->Deliver(data);
            });
        }
        return result;
    }

private:
    int lastId_ = 0;
    uint16_t port_ = 0;
    bool listening_ = false;
};

inline MemoryTcpClient::~MemoryTcpClient()
{
    if (server_) server_->ClientGone(this);
}

inline platform::SocketResult MemoryTcpClient::Connect()
{
    if (RemoteHost.empty()) return platform::Failure(platform::winsock::DestinationRequired, "No remote host");
    MemoryTcpServer* server = network ? network->ServerAt(RemotePort) : nullptr;
    if (network && !server) accepts = false;
    if (!accepts) {
        if (OnError) OnError(platform::winsock::ConnectionRefused, "Connection refused");
        return {};
    }
    connected_ = true;
    if (server) {
        localPort = network->NextClientPort();
        server_ = server;
        serverSocket_ = server->Accept(localHost, localPort);
        server->sockets[serverSocket_].client = this;
    }
    return {};
}

inline void MemoryTcpClient::Disconnect()
{
    connected_ = false;
    if (!server_) return;
    MemoryTcpServer* server = std::exchange(server_, nullptr);
    const int socket = std::exchange(serverSocket_, 0);
    server->ClientGone(this);
    MemoryNetwork* on = network;
    on->Later([on, server, socket, port = server->LocalPort()] {
        if (on->ServerAt(port) == server && server->sockets.count(socket)) server->Close(socket);
    });
}

inline platform::SendResult MemoryTcpClient::Send(const std::string& data)
{
    platform::SendResult result;
    if (!connected_) {
        result.SetFailure(platform::Failure(platform::winsock::NotConnected, "Socket is not connected"));
    } else if (room == 0) {
        result.SetFailure(platform::Failure(platform::winsock::WouldBlock, "Operation would block"));
    } else {
        sent += data;
        room = data.size() >= room ? 0 : room - data.size();
        result.bytesSent = data.size();
        if (server_) {
            MemoryNetwork* on = network;
            MemoryTcpServer* server = server_;
            const int socket = serverSocket_;
            on->Later([on, server, socket, port = server->LocalPort(), data, this] {
                const auto found = server->sockets.find(socket);
                if (on->ServerAt(port) == server && found != server->sockets.end() && found->second.client == this)
                    server->Deliver(socket, data);
            });
        }
    }
    return result;
}
