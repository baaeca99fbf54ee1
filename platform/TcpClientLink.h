#pragma once
// What a TCP client link offers its owner: the seam between the message manager and its socket,
// so that a test can put a link in memory in its place. TcpClientPort is the socket's.

#include "platform/SocketResult.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class TcpClientLink {
public:
    virtual ~TcpClientLink() = default;

    // The server: an address or a host name (resolved to IPv4); read when Connect starts.
    std::string RemoteHost;
    uint16_t RemotePort = 0;

    // Received data is cut at this text ("\r" at first); an empty line end hands data over as it comes.
    virtual void SetLineEnd(std::string lineEnd) = 0;
    virtual const std::string& LineEnd() const = 0;
    // The input buffer: the longest partial line held back, and the most handed over at once.
    virtual void SetInBufferSize(std::size_t bytes) = 0;
    virtual std::size_t InBufferSize() const = 0;
    // How many bytes may wait in the process for the network (see Send).
    virtual void SetOutBufferSize(std::size_t bytes) = 0;
    virtual std::size_t OutBufferSize() const = 0;
    // TCP no-delay: applied now when connected, and to every later link.
    virtual void SetNoDelay(bool on) = 0;
    virtual bool NoDelay() const = 0;

    // Starts connecting to RemoteHost:RemotePort and returns at once; does nothing while a link is
    // up or being made. A failure to connect arrives later through OnError.
    virtual SocketResult Connect() = 0;
    // Handles events until the link is up, the attempt has failed or ms milliseconds have passed;
    // true when connected. Other handlers run inside the wait.
    virtual bool WaitConnected(int ms) = 0;
    virtual bool Connected() const = 0;
    // Above 0 while the socket exists (being connected, connected or closing); else 0.
    virtual intptr_t SocketHandle() const = 0;
    // The local end of the link as dotted text; empty while not connected.
    virtual std::string LocalHost() const = 0;
    virtual uint16_t LocalPort() const = 0;
    // Closes the link; OnDataIn gets any partial line first.
    virtual void Disconnect() = 0;

    // Queues all of the data while fewer bytes than the output bound wait (one send may pass it);
    // at the bound it takes nothing and gives winsock::WouldBlock (process events, then send it
    // again), so a frame is never split; not connected: winsock::NotConnected.
    virtual SendResult Send(const std::string& data) = 0;

    // Received data (see SetLineEnd); lineEnd false for a piece that had none.
    std::function<void(const std::string& text, bool lineEnd)> OnDataIn;
    // A socket failure, numbered as Winsock numbers it (refused 10061, ...); the server closing
    // its end is not reported here: Connected() turns false.
    std::function<void(int code, const std::string& description)> OnError;
};

} // namespace platform
