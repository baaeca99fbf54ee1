#pragma once
// A TCP client link: connects without blocking, hands received data over line by line (without
// the line end) and sends with a bounded output queue. Everything runs on the event loop's thread.
//
// Closing never blocks: Disconnect lets queued data leave in the background ("linger off").
// The local port is always chosen by the system, and so is the local address unless LocalAddress
// names one.

#include "platform/CallbackGuard.h"
#include "platform/SocketResult.h"
#include "platform/TcpClientLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class TcpStream;

class TcpClientPort : public TcpClientLink {
public:
    TcpClientPort();
    ~TcpClientPort() override;
    TcpClientPort(const TcpClientPort&) = delete;
    TcpClientPort& operator=(const TcpClientPort&) = delete;

    // The address the local end takes (dotted IPv4), read when Connect starts; empty: any.
    std::string LocalAddress;

    void SetLineEnd(std::string lineEnd) override;
    const std::string& LineEnd() const override;
    void SetInBufferSize(std::size_t bytes) override;
    std::size_t InBufferSize() const override;
    void SetOutBufferSize(std::size_t bytes) override;
    std::size_t OutBufferSize() const override;
    void SetNoDelay(bool on) override;
    bool NoDelay() const override { return noDelay_; }

    SocketResult Connect() override;
    // Waits on the performance counter.
    bool WaitConnected(int ms) override;
    bool Connected() const override;
    intptr_t SocketHandle() const override;
    std::string LocalHost() const override;
    uint16_t LocalPort() const override;
    void Disconnect() override;
    SendResult Send(const std::string& data) override;

private:
    bool Connecting() const;

    std::unique_ptr<TcpStream> stream_;
    bool noDelay_ = false;
    CallbackGuard guard_;
};

} // namespace platform
