// The data-in handlers of the transports: what arrives is cut into frames, each handed to
// ProcessData with the source that the transport names.

#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"
#include "messaging/frame/ControlBytes.h"
#include "messaging/frame/FrameEnd.h"
#include "platform/AddressText.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace zmt {
namespace {

using Scope = platform::CallbackGuard::Scope;
using frame::EndMark;

constexpr const char* kMulticast = "TZMTConnectionInfo.MulticastDataIn";
constexpr const char* kUdp = "TZMTConnectionInfo.UDPDataIn";
constexpr const char* kTcpClient = "TZMTConnectionInfo.TCPClientDataIn";
constexpr const char* kTcpServer = "TZMTConenctionInfo.TCPServerDataIn";
constexpr const char* kSerial = "TZMTConnectionInfo.TriggerAvail";

struct Source {
    std::string address;
    uint16_t port = 0;
};

EndMark LayoutMark(const TZMTConnectionInfo& connection)
{
    const TZMTMessageManager* manager = connection.Manager();
    return manager && manager->Protocolstructure() != TZMTProtocolstructure::psOvuce ? EndMark::Tagged
                                                                                     : EndMark::Compact;
}

void Report(const TZMTConnectionInfo& connection, const std::string& message, const char* procedure)
{
    if (TZMTMessageManager* manager = connection.Manager()) manager->ReportError(message, procedure);
}

// A datagram is complete in itself: whatever of it ends no frame is dropped.
void ReceiveDatagram(TZMTConnectionInfo& connection, std::string_view Datagram, const Source& source,
                     const char* procedure)
{
    const Scope scope = connection.EnterCallback();
    try {
        const EndMark mark = LayoutMark(connection);
        while (const std::size_t length = frame::FrameLength(Datagram, mark, frame::Medium::Datagram)) {
            const std::string_view piece = Datagram.substr(0, length);
            Datagram.remove_prefix(length);
            connection.ProcessData(piece, source.address, source.port);
            if (!scope.Alive()) return;
        }
    } catch (const std::exception& e) {
        if (scope.Alive()) Report(connection, e.what(), procedure);
    }
}

// Hands every whole frame the stream's decoder holds to ProcessData. A rest past the bound is
// dropped, and an error costs the rest. False once a handler has freed the connection.
bool DrainStream(TZMTConnectionInfo& connection, frame::StreamDecoder& decoder, const Source& source,
                 const char* procedure, const Scope& scope)
{
    try {
        while (const std::optional<std::string_view> piece = decoder.Next()) {
            connection.ProcessData(*piece, source.address, source.port);
            if (!scope.Alive()) return false;
        }
        if (!decoder.OverBound()) return true;
        const std::size_t held = decoder.Held().size();
        decoder.Clear();
        Report(connection, "Unfinished frame of " + std::to_string(held) + " bytes dropped", procedure);
    } catch (const std::exception& e) {
        if (!scope.Alive()) return false;
        decoder.Clear();
        Report(connection, e.what(), procedure);
    }
    return scope.Alive();
}

// The bytes of one event; a line end that the port took out is put back, so that a "\r" inside
// a frame (or as its check byte) survives.
void Feed(frame::StreamDecoder& decoder, std::string_view Text, bool EOL)
{
    decoder.Feed(Text);
    if (EOL) decoder.Feed(std::string_view(&frame::LineEnd, 1));
}

} // namespace

int TZMTConnectionInfo::FindFrameEnd(char Character, const std::string& Text) const
{
    return static_cast<int>(frame::UnescapedPosition(Character, Text));
}

void TZMTConnectionInfo::MulticastDataIn(const std::string& Datagram, const std::string& SourceAddress,
                                         uint16_t SourcePort)
{
    ReceiveDatagram(*this, Datagram, {SourceAddress, SourcePort}, kMulticast);
}

void TZMTConnectionInfo::UDPDataIn(const std::string& Datagram, const std::string& SourceAddress, uint16_t SourcePort)
{
    ReceiveDatagram(*this, Datagram, {SourceAddress, SourcePort}, kUdp);
}

void TZMTConnectionInfo::TCPClientDataIn(const std::string& Text, bool EOL)
{
    const Scope scope = guard_.Enter();
    frame::StreamDecoder& decoder = Leftover.Decoder();
    decoder.SetEndMark(LayoutMark(*this));
    decoder.SetLineEnds(true);
    Feed(decoder, Text, EOL);
    // A handler further up the stack is taking this stream's frames: these wait behind them.
    if (decoder.Busy()) return;
    const platform::TcpClientLink* port = Transport() ? Transport()->TcpClient() : nullptr;
    Source source;
    if (port) {
        // The text of the server's address, kept until the address changes.
        if (port->RemoteHost != linkHost_) {
            linkHost_ = port->RemoteHost;
            linkAddress_ = platform::NormalisedAddress(linkHost_);
        }
        source = {linkAddress_, port->RemotePort};
    }
    DrainStream(*this, decoder, source, kTcpClient, scope);
}

std::vector<std::pair<int, frame::StreamDecoder*>>::iterator TZMTConnectionInfo::ServerDrain(int ConnectionId)
{
    return std::find_if(serverDrains_.begin(), serverDrains_.end(),
                        [ConnectionId](const auto& drain) { return drain.first == ConnectionId; });
}

void TZMTConnectionInfo::TCPServerDataIn(int ConnectionId, const std::string& Text, bool EOL)
{
    // A handler further up the stack is taking this socket's frames: these bytes wait behind them.
    if (const auto draining = ServerDrain(ConnectionId); draining != serverDrains_.end()) {
        Feed(*draining->second, Text, EOL);
        return;
    }
    const Scope scope = guard_.Enter();
    const platform::TcpServerLink* port = Transport() ? Transport()->TcpServer() : nullptr;
    const Source source = port ? Source{port->RemoteAddress(ConnectionId), port->RemotePort(ConnectionId)} : Source{};
    // The socket's rest is taken out while its frames are handled: a handler may end the socket.
    // A spare decoder keeps its room from one event to the next, unless a handler's events use it.
    TZMTStreamRest local;
    TZMTStreamRest& rest = serverScratchBusy_ ? local : serverScratch_;
    const bool usesScratch = &rest == &serverScratch_;
    serverScratchBusy_ = true;
    if (const auto found = SocketLeftovers.find(ConnectionId); found != SocketLeftovers.end()) {
        std::swap(rest, found->second);
        SocketLeftovers.erase(found);
    }
    frame::StreamDecoder& decoder = rest.Decoder();
    decoder.SetEndMark(LayoutMark(*this));
    decoder.SetLineEnds(true);
    Feed(decoder, Text, EOL);
    serverDrains_.emplace_back(ConnectionId, &decoder);
    if (!DrainStream(*this, decoder, source, kTcpServer, scope)) return;
    serverDrains_.erase(ServerDrain(ConnectionId));
    if (usesScratch) serverScratchBusy_ = false;
    if (!rest.empty()) SocketLeftovers.emplace(ConnectionId, std::move(rest));
    rest.clear(); // NOLINT(bugprone-use-after-move): empties the moved-from rest for the next event
}

void TZMTConnectionInfo::TriggerAvail(std::size_t Count)
{
    const Scope scope = guard_.Enter();
    platform::SerialLink* port = Transport() ? Transport()->Serial() : nullptr;
    if (!port) return;
    frame::StreamDecoder& decoder = Leftover.Decoder();
    // The serial line always uses the tagged end mark, whatever the manager's layout.
    decoder.SetEndMark(EndMark::Tagged);
    decoder.SetLineEnds(false);
    for (std::size_t i = 0; i < Count; ++i) {
        const std::optional<char> c = port->ReadChar();
        if (!c) break;
        decoder.Feed(std::string_view(&*c, 1));
    }
    if (decoder.Busy()) return;
    DrainStream(*this, decoder, {"SERIAL", static_cast<uint16_t>(Comport)}, kSerial, scope);
}

} // namespace zmt
