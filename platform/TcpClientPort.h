#pragma once
// A TCP client link: connects without blocking, hands received data over line by line (without
// the line end) and sends with a bounded output queue. Everything runs on the event loop's thread.
//
// Closing never blocks: Disconnect lets queued data leave in the background ("linger off").
// The local port is always chosen by the system.

#include "platform/CallbackGuard.h"
#include "platform/SocketResult.h"

#include <QHostAddress>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class TcpStream;

class TcpClientPort {
public:
    TcpClientPort();
    ~TcpClientPort();
    TcpClientPort(const TcpClientPort&) = delete;
    TcpClientPort& operator=(const TcpClientPort&) = delete;

    // The server: an address or a host name (resolved to IPv4); read when Connect starts.
    std::string RemoteHost;
    uint16_t RemotePort = 0;

    // Received data is cut at this text ("\r" at first); an empty line end hands data over as it comes.
    void SetLineEnd(std::string lineEnd);
    const std::string& LineEnd() const;
    // The longest partial line held back; a longer one goes out in pieces without line end.
    void SetInBufferSize(std::size_t bytes);
    std::size_t InBufferSize() const;
    // How many bytes may wait in the process for the network (see Send).
    void SetOutBufferSize(std::size_t bytes);
    std::size_t OutBufferSize() const;
    // TCP no-delay: applied now when connected, and to every later link.
    void SetNoDelay(bool on);
    bool NoDelay() const { return noDelay_; }

    // Starts connecting to RemoteHost:RemotePort and returns at once; does nothing while a link is
    // up or being made. A failure to connect arrives later through OnError.
    SocketResult Connect();
    // Handles events until the link is up, the attempt has failed or ms milliseconds have passed
    // on the performance counter; true when connected. Other handlers run inside the wait.
    bool WaitConnected(int ms);
    bool Connected() const;
    // Above 0 while the socket exists (being connected, connected or closing); else 0.
    intptr_t SocketHandle() const;
    // The local end of the link as dotted text; empty while not connected.
    std::string LocalHost() const;
    uint16_t LocalPort() const;
    // Closes the link; OnDataIn gets any partial line first.
    void Disconnect();

    // Queues all of the data while fewer bytes than the output bound wait (one send may pass it);
    // at the bound it takes nothing and gives winsock::WouldBlock (process events, then send it
    // again), so a frame is never split; not connected: winsock::NotConnected.
    SendResult Send(const std::string& data);

    // One received line without its line end; lineEnd false for a piece that had none (a line
    // longer than the input buffer, or the partial line left when the link ended).
    std::function<void(const std::string& text, bool lineEnd)> OnDataIn;
    // A socket failure, numbered as Winsock numbers it (refused 10061, ...); the server closing
    // its end is not reported here: Connected() turns false.
    std::function<void(int code, const std::string& description)> OnError;

private:
    bool Connecting() const;

    std::unique_ptr<TcpStream> stream_;
    bool noDelay_ = false;
    // The text of the last local address asked for: turning an address into text is costly, and
    // every send asks for it.
    mutable QHostAddress localAddress_;
    mutable std::string localText_;
    mutable bool localKnown_ = false;
    CallbackGuard guard_;
};

} // namespace platform
