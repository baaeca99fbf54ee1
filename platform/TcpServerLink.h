#pragma once
// What a listening TCP server offers its owner: the seam between the message manager and its
// sockets, so that a test can put a server in memory in its place. TcpServerPort is the sockets'.

#include "platform/SocketResult.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class TcpServerLink {
public:
    virtual ~TcpServerLink() = default;

    // The local address to listen on (empty: every IPv4 interface); read when listening starts.
    std::string LocalHost;
    // Sizes given to every socket accepted from now on (see TcpClientLink for their meaning).
    std::size_t InBufferSize = 32768;
    std::size_t OutBufferSize = 32768;

    // The port to listen on (0: any); while listening, the port listened on.
    virtual void SetLocalPort(uint16_t port) = 0;
    virtual uint16_t LocalPort() const = 0;

    // Starts or stops accepting sockets; the sockets already accepted stay connected.
    virtual SocketResult SetListening(bool on) = 0;
    virtual bool Listening() const = 0;
    // Closes every accepted socket (each reports OnDisconnected).
    virtual void DisconnectAll() = 0;

    // Per socket; an unknown id is passed over (getters give empty and 0).
    virtual std::vector<int> ConnectionIds() const = 0;
    // "\r" for a new socket; an empty line end hands data over as it comes.
    virtual void SetLineEnd(int id, std::string lineEnd) = 0;
    virtual void SetNoDelay(int id, bool on) = 0;
    virtual std::string RemoteAddress(int id) const = 0;
    virtual uint16_t RemotePort(int id) const = 0;
    // As TcpClientLink::Send (all of the data or, at the output bound, none of it); an unknown id
    // gives winsock::NotASocket.
    virtual SendResult Send(int id, const std::string& data) = 0;

    std::function<void(int id)> OnConnected;
    // The socket's last partial line has gone to OnDataIn before; its address is still readable.
    std::function<void(int id)> OnDisconnected;
    std::function<void(int id, const std::string& text, bool lineEnd)> OnDataIn;
    std::function<void(int code, const std::string& description)> OnError;
};

} // namespace platform
