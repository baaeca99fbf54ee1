#pragma once
// The listening socket of a house link, between the sockets and the message manager. It hands the
// manager one whole frame at a time per socket, in order, and holds a socket's input while the
// house delays its answer or while its answers wait for the network; it closes sockets that stay silent, keeps what one socket can make the
// house log within a budget, and tells when the descriptor limit stops it accepting.

#include "tools/auction_house/HouseTime.h"

#include "messaging/frame/StreamDecoder.h"
#include "platform/CallbackGuard.h"
#include "platform/TcpServerLink.h"
#include "platform/TcpServerPort.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace auction_house {

struct TLinkLimits {
    // Three of the program's 30 s keep-alives may go missing before its link is closed.
    int64_t IdleMs = 95000;
    // Bytes of error-log lines one socket may cause before the rest are suppressed.
    std::size_t LogBudget = 65536;
    // Bytes a socket may send while its input is held.
    std::size_t HeldBytes = 65536;
};

class TGuardedServer : public platform::TcpServerLink {
public:
    TGuardedServer(std::string Role, THouseTime& Time, const TLinkLimits& Limits, std::ostream& ErrorLog);
    ~TGuardedServer() override;
    TGuardedServer(const TGuardedServer&) = delete;
    TGuardedServer& operator=(const TGuardedServer&) = delete;

    void SetLocalPort(uint16_t port) override { inner_.SetLocalPort(port); }
    uint16_t LocalPort() const override { return inner_.LocalPort(); }
    platform::SocketResult SetListening(bool on) override;
    bool Listening() const override { return inner_.Listening(); }
    void DisconnectAll() override { inner_.DisconnectAll(); }
    std::vector<int> ConnectionIds() const override { return inner_.ConnectionIds(); }
    void SetLineEnd(int id, std::string lineEnd) override { inner_.SetLineEnd(id, std::move(lineEnd)); }
    void SetNoDelay(int id, bool on) override { inner_.SetNoDelay(id, on); }
    std::string RemoteAddress(int id) const override { return inner_.RemoteAddress(id); }
    uint16_t RemotePort(int id) const override { return inner_.RemotePort(id); }
    platform::SendResult Send(int id, const std::string& data) override { return inner_.Send(id, data); }

    // The socket whose frame the manager is handling; 0 outside.
    int Current() const { return current_; }
    // The socket's next frames wait until the time reaches Until.
    void HoldUntil(int id, int64_t Until);
    // Lets what was sent leave, then closes the socket.
    void Close(int id) { inner_.Disconnect(id); }
    // "<address>:<port>" of a socket.
    std::string PeerText(int id) const;
    // An error-log line caused by a socket, within its budget; id 0 is the house's own.
    void LogFor(int id, const std::string& Line);

    // Asked before each frame goes to the manager, with the frame's name and its unescaped text;
    // false drops the frame.
    std::function<bool(int id, const std::string& Name, const std::string& Text)> Screen;
    // After a socket has gone and the manager has been told.
    std::function<void(int id)> OnGone;
    // The socket's input is left waiting until its answers have gone to the network.
    std::function<void(int id)> OnInputHeld;

private:
    struct Socket;

    void Connected(int id);
    void Arrived(int id, const std::string& text, bool lineEnd);
    void Gone(int id);
    void Drained(int id);
    void Pump(int id);
    bool Held(const Socket& socket) const;
    void WatchIdle(int id, int64_t From);

    std::string role_;
    THouseTime& time_;
    TLinkLimits limits_;
    std::ostream& errorLog_;
    platform::TcpServerPort inner_;
    std::map<int, std::shared_ptr<Socket>> sockets_;
    int current_ = 0;
    platform::CallbackGuard guard_;
};

} // namespace auction_house
