#pragma once
// A listening TCP server: every accepted socket gets a connection id (1, 2, ... never reused while
// the server lives) and its own line end; received data goes out line by line (without the line
// end) per socket. Everything runs on the event loop's thread.
//
// Closing never blocks: a socket closed by the server lets queued data leave in the background.
// At the descriptor limit accepting waits, without polling, until one of its sockets closes: the
// listening socket is its own, as Qt's server tries such an accept again and again.

#include "platform/CallbackGuard.h"
#include "platform/SocketResult.h"
#include "platform/TcpServerLink.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace platform {

class TcpStream;

class TcpServerPort : public TcpServerLink {
public:
    TcpServerPort();
    ~TcpServerPort() override;
    TcpServerPort(const TcpServerPort&) = delete;
    TcpServerPort& operator=(const TcpServerPort&) = delete;

    void SetLocalPort(uint16_t port) override { localPort_ = port; }
    uint16_t LocalPort() const override;
    SocketResult SetListening(bool on) override;
    bool Listening() const override;
    void DisconnectAll() override;
    std::vector<int> ConnectionIds() const override;
    void SetLineEnd(int id, std::string lineEnd) override;
    void SetNoDelay(int id, bool on) override;
    std::string RemoteAddress(int id) const override;
    uint16_t RemotePort(int id) const override;
    SendResult Send(int id, const std::string& data) override;
    // Lets the socket's queued data leave, then closes it (OnDisconnected follows).
    void Disconnect(int id);
    // Bytes sent on the socket that still wait in the process; OnDrained tells when they have gone.
    std::size_t Waiting(int id) const;
    // Leaves the socket's further input in the socket while held.
    void HoldInput(int id, bool held);
    std::function<void(int id)> OnDrained;

private:
    static constexpr int kBacklog = 50;

    void StopListening();
    void Accept();
    void Adopt(int descriptor);
    void Closed(int id);
    TcpStream* Stream(int id) const;

    int listener_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    uint16_t localPort_ = 0;
    uint16_t listeningPort_ = 0;
    // Accepting stopped at the descriptor limit; a socket that closes lets it go on.
    bool acceptPaused_ = false;
    int lastId_ = 0;
    std::map<int, std::unique_ptr<TcpStream>> streams_;
    CallbackGuard guard_;
};

} // namespace platform
