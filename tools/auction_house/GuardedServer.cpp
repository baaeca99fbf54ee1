#include "tools/auction_house/GuardedServer.h"

#include "messaging/frame/ControlBytes.h"
#include "platform/SocketErrorCodes.h"

#include <algorithm>
#include <utility>

namespace auction_house {

namespace {

// A compact frame's name and its text with the escapes taken out; both empty when the bytes are
// no such frame (the manager reports those itself).
std::pair<std::string, std::string> NameAndText(std::string_view Frame)
{
    const std::size_t start = Frame.find(zmt::frame::SOH);
    const std::size_t middle = Frame.find(zmt::frame::STX, start == std::string_view::npos ? 0 : start);
    if (start == std::string_view::npos || middle == std::string_view::npos) return {};
    std::string text;
    for (std::size_t i = middle + 1; i < Frame.size() && Frame[i] != zmt::frame::ETX; ++i) {
        if (Frame[i] == zmt::frame::DLE && i + 1 < Frame.size()) ++i;
        text += Frame[i];
    }
    return {std::string(Frame.substr(start + 1, middle - start - 1)), text};
}

} // namespace

struct TGuardedServer::Socket {
    explicit Socket(std::size_t Bound) : decoder(zmt::frame::EndMark::Compact, true, Bound) {}
    zmt::frame::StreamDecoder decoder;
    std::string peer;
    int64_t lastInput = 0;
    int64_t holdUntil = 0;
    std::size_t heldBytes = 0;
    std::size_t logged = 0;
    bool suppressed = false;
    bool pumping = false;
    // Its answers wait in the house for the network: its input waits in the socket meanwhile.
    bool backedUp = false;
};

TGuardedServer::TGuardedServer(std::string Role, THouseTime& Time, const TLinkLimits& Limits, std::ostream& ErrorLog)
        : role_(std::move(Role)), time_(Time), limits_(Limits), errorLog_(ErrorLog)
{
    inner_.OnConnected = [this](int id) { Connected(id); };
    inner_.OnDataIn = [this](int id, const std::string& text, bool lineEnd) { Arrived(id, text, lineEnd); };
    inner_.OnDisconnected = [this](int id) { Gone(id); };
    inner_.OnDrained = [this](int id) { Drained(id); };
    // The house runs on a console: its socket errors go to its error log, not to message boxes.
    inner_.OnError = [this](int code, const std::string& description) {
        if (code == platform::winsock::NoBufferSpace)
            LogFor(0, role_ + " has no descriptor left: no link is taken until one closes");
        else
            LogFor(0, role_ + " socket error " + std::to_string(code) + ": " + description);
    };
}

TGuardedServer::~TGuardedServer() = default;

platform::SocketResult TGuardedServer::SetListening(bool on)
{
    inner_.LocalHost = LocalHost;
    inner_.InBufferSize = InBufferSize;
    inner_.OutBufferSize = OutBufferSize;
    return inner_.SetListening(on);
}

std::string TGuardedServer::PeerText(int id) const
{
    return inner_.RemoteAddress(id) + ":" + std::to_string(inner_.RemotePort(id));
}

void TGuardedServer::HoldUntil(int id, int64_t Until)
{
    const auto found = sockets_.find(id);
    if (found == sockets_.end()) return;
    Socket& socket = *found->second;
    socket.holdUntil = std::max(socket.holdUntil, Until);
    socket.heldBytes = 0;
    time_.At(Until, [this, id, weak = std::weak_ptr<Socket>(found->second)] {
        if (weak.lock()) Pump(id);
    });
}

void TGuardedServer::LogFor(int id, const std::string& Line)
{
    const auto found = sockets_.find(id);
    if (found == sockets_.end()) {
        errorLog_ << Line << std::endl;
        return;
    }
    Socket& socket = *found->second;
    if (socket.suppressed) return;
    if (socket.logged + Line.size() > limits_.LogBudget) {
        socket.suppressed = true;
        errorLog_ << role_ << " " << socket.peer << ": further errors of this link suppressed" << std::endl;
        return;
    }
    socket.logged += Line.size() + 1;
    errorLog_ << Line << std::endl;
}

void TGuardedServer::Connected(int id)
{
    auto socket = std::make_shared<Socket>(limits_.HeldBytes);
    socket->peer = PeerText(id);
    socket->lastInput = time_.Now();
    sockets_[id] = socket;
    WatchIdle(id, socket->lastInput);
    if (OnConnected) OnConnected(id);
}

void TGuardedServer::Arrived(int id, const std::string& text, bool lineEnd)
{
    const auto found = sockets_.find(id);
    if (found == sockets_.end()) return;
    Socket& socket = *found->second;
    socket.lastInput = time_.Now();
    if (Held(socket)) {
        socket.heldBytes += text.size();
        if (socket.heldBytes > limits_.HeldBytes) {
            LogFor(id, role_ + " " + socket.peer + " closed: it sent more than " + std::to_string(limits_.HeldBytes) +
                           " bytes while its answer was held");
            Close(id);
            return;
        }
    }
    socket.decoder.Feed(text);
    if (lineEnd) socket.decoder.Feed(std::string_view(&zmt::frame::LineEnd, 1));
    Pump(id);
}

void TGuardedServer::Gone(int id)
{
    const auto scope = guard_.Enter();
    if (OnDisconnected) OnDisconnected(id);
    if (!scope.Alive()) return;
    sockets_.erase(id);
    if (OnGone) OnGone(id);
}

void TGuardedServer::Drained(int id)
{
    const auto found = sockets_.find(id);
    if (found == sockets_.end() || !std::exchange(found->second->backedUp, false)) return;
    inner_.HoldInput(id, false);
    Pump(id);
}

bool TGuardedServer::Held(const Socket& socket) const { return socket.holdUntil > time_.Now(); }

// Frames go on one at a time: a handler that lets events run (a full socket's wait) gets the
// socket's later bytes queued behind the frame it handles, never handed on before it. A peer that
// sends faster than it reads gets no further frame handled while its answers wait, so that none
// has to be dropped at the output bound.
void TGuardedServer::Pump(int id)
{
    const auto found = sockets_.find(id);
    if (found == sockets_.end() || found->second->pumping) return;
    const std::shared_ptr<Socket> socket = found->second;
    const auto scope = guard_.Enter();
    const auto stillHere = [&] { return scope.Alive() && sockets_.count(id) && sockets_.at(id) == socket; };
    socket->pumping = true;
    while (!Held(*socket)) {
        if (inner_.Waiting(id) > 0) {
            socket->backedUp = true;
            inner_.HoldInput(id, true);
            socket->pumping = false;
            if (OnInputHeld) OnInputHeld(id);
            return;
        }
        const std::optional<std::string_view> next = socket->decoder.Next();
        if (!next) break;
        std::string frame(*next);
        const auto [name, text] = NameAndText(frame);
        if (Screen && !Screen(id, name, text)) {
            if (!stillHere()) return;
            continue;
        }
        frame += zmt::frame::LineEnd;
        const int outer = std::exchange(current_, id);
        if (OnDataIn) OnDataIn(id, frame, false);
        if (!scope.Alive()) return;
        current_ = outer;
        if (!stillHere()) return;
    }
    socket->pumping = false;
    if (!socket->decoder.OverBound()) return;
    LogFor(id, role_ + " " + socket->peer + ": " + std::to_string(socket->decoder.Held().size()) +
                   " bytes that end no frame dropped");
    socket->decoder.Clear();
}

void TGuardedServer::WatchIdle(int id, int64_t From)
{
    time_.At(From + limits_.IdleMs, [this, id, weak = std::weak_ptr<Socket>(sockets_.at(id))] {
        const std::shared_ptr<Socket> socket = weak.lock();
        if (!socket) return;
        if (time_.Now() - socket->lastInput < limits_.IdleMs) return WatchIdle(id, socket->lastInput);
        LogFor(id, role_ + " " + socket->peer + " closed: silent for " + std::to_string(limits_.IdleMs) + " ms");
        Close(id);
    });
}

} // namespace auction_house
