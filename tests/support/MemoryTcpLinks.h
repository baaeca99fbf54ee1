#pragma once
// TCP links in memory for tests of message logic: no sockets, no event loop, no waits. The test
// plays the far end: it feeds bytes in, reads what was sent and ends sockets.

#include "platform/SocketErrorCodes.h"
#include "platform/TcpClientLink.h"
#include "platform/TcpServerLink.h"

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <vector>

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

    platform::SocketResult Connect() override
    {
        if (RemoteHost.empty()) return platform::Failure(platform::winsock::DestinationRequired, "No remote host");
        if (accepts)
            connected_ = true;
        else if (OnError)
            OnError(platform::winsock::ConnectionRefused, "Connection refused");
        return {};
    }
    bool WaitConnected(int) override { return connected_; }
    bool Connected() const override { return connected_; }
    intptr_t SocketHandle() const override { return connected_ ? 1 : 0; }
    std::string LocalHost() const override { return connected_ ? localHost : std::string(); }
    uint16_t LocalPort() const override { return connected_ ? localPort : 0; }
    void Disconnect() override { connected_ = false; }

    platform::SendResult Send(const std::string& data) override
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
        }
        return result;
    }

private:
    bool connected_ = false;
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
    };
    std::map<int, Socket> sockets;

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

    void SetLocalPort(uint16_t port) override { port_ = port; }
    uint16_t LocalPort() const override { return port_; }
    platform::SocketResult SetListening(bool on) override
    {
        listening_ = on;
        return {};
    }
    bool Listening() const override { return listening_; }
    void DisconnectAll() override
    {
        std::vector<int> ids;
        for (const auto& entry : sockets) ids.push_back(entry.first);
        for (const int id : ids) Close(id);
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
        return result;
    }

private:
    int lastId_ = 0;
    uint16_t port_ = 0;
    bool listening_ = false;
};
