// The data-in handlers of the transports: what arrives is cut into frames, each handed to
// ProcessData with the source that the transport names.

#include "ZMT_Messagemanager.h"
#include "ZMTTransport.h"
#include "ZMTUtil.h"
#include "platform/AddressText.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace zmt {
namespace {

using Scope = platform::CallbackGuard::Scope;

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char DLE = 0x10;
constexpr std::string_view kTaggedEnd{"\x10\xC6", 2};

// How one transport's bytes are cut.
struct Cutting {
    // A stream holds the bytes that finish no frame for its next event; a datagram drops them.
    bool stream;
    // The serial line always uses the tagged end mark, whatever the manager's layout.
    bool taggedMark;
    // TCP: the port takes out every "\r" as a line end. It is put back, so that a "\r" inside a
    // frame (or as its check byte) survives, and the "\r" that follows each frame is skipped.
    bool lineEnds;
    const char* procedure;
};

constexpr Cutting kMulticast{false, false, false, "TZMTConnectionInfo.MulticastDataIn"};
constexpr Cutting kUdp{false, false, false, "TZMTConnectionInfo.UDPDataIn"};
constexpr Cutting kTcpClient{true, false, true, "TZMTConnectionInfo.TCPClientDataIn"};
constexpr Cutting kTcpServer{true, false, true, "TZMTConenctionInfo.TCPServerDataIn"};
constexpr Cutting kSerial{true, true, false, "TZMTConnectionInfo.TriggerAvail"};

struct Source {
    std::string address;
    uint16_t port = 0;
};

// A stream's frame ends at the first end byte that stands on its own: before the start of text
// one that no 0x10 precedes, after it one that the escapes leave standing. The datagrams' rule
// (UnescapedPosition) would fall back to an escaped end byte when no other has come yet, while
// on a stream the rest of that frame is still on its way; so the cut depends only on the bytes
// up to the end, wherever the transport's pieces end. 0 while the end has not arrived.
std::size_t StreamEndPosition(std::string_view Text)
{
    // Before the start of text: short, read byte by byte.
    std::size_t i = 0;
    for (; i < Text.size() && Text[i] != STX; ++i)
        if (Text[i] == ETX && (i == 0 || Text[i - 1] != DLE)) return i + 1;
    if (i == Text.size()) return 0;
    // In the text each 0x10 escapes the byte after it, so an end byte stands when an even number
    // of 0x10 runs up to it.
    const std::size_t textStart = i + 1;
    for (auto p = Text.find(ETX, textStart); p != std::string_view::npos; p = Text.find(ETX, p + 1)) {
        std::size_t escapes = 0;
        while (p - escapes > textStart && Text[p - escapes - 1] == DLE) ++escapes;
        if (escapes % 2 == 0) return p + 1;
    }
    return 0;
}

bool TaggedLayout(const TZMTConnectionInfo& connection)
{
    const TZMTMessageManager* manager = connection.Manager();
    return manager && manager->Protocolstructure() != TZMTProtocolstructure::psOvuce;
}

// Length of the frame at the front of Text, through the check byte after its end mark; 0 when
// Text holds no whole frame. A datagram's frame may end at its mark; a stream's check byte may
// still be on its way.
std::size_t FrameLength(const TZMTConnectionInfo& connection, const Cutting& cutting, std::string_view Text)
{
    std::size_t markEnd = 0;
    if (cutting.taggedMark || TaggedLayout(connection)) {
        const auto at = Text.find(kTaggedEnd);
        if (at == std::string_view::npos) return 0;
        markEnd = at + kTaggedEnd.size();
    } else {
        markEnd = cutting.stream ? StreamEndPosition(Text) : UnescapedPosition(ETX, Text);
        if (markEnd == 0) return 0;
    }
    if (markEnd < Text.size()) return markEnd + 1;
    return cutting.stream ? 0 : markEnd;
}

// Hands every whole frame of Text to ProcessData and returns the length of what follows the last
// one; stops, returning 0, once a handler has freed the connection.
std::size_t CutFrames(TZMTConnectionInfo& connection, const Cutting& cutting, std::string_view Text,
                      const Source& source, const Scope& scope)
{
    for (;;) {
        if (cutting.lineEnds) Text.remove_prefix(std::min(Text.find_first_not_of('\r'), Text.size()));
        const std::size_t length = FrameLength(connection, cutting, Text);
        if (length == 0) return Text.size();
        const std::string_view frame = Text.substr(0, length);
        Text.remove_prefix(length);
        connection.ProcessData(frame, source.address, source.port);
        if (!scope.Alive()) return 0;
    }
}

void Report(const TZMTConnectionInfo& connection, const std::string& message, const char* procedure)
{
    if (TZMTMessageManager* manager = connection.Manager()) manager->ReportError(message, procedure);
}

// A datagram is complete in itself: whatever of it ends no frame is dropped.
void ReceiveDatagram(TZMTConnectionInfo& connection, const Cutting& cutting, const std::string& Datagram,
                     const Source& source)
{
    const Scope scope = connection.EnterCallback();
    try {
        CutFrames(connection, cutting, Datagram, source, scope);
    } catch (const std::exception& e) {
        if (scope.Alive()) Report(connection, e.what(), cutting.procedure);
    }
}

// The text to hold for the stream's next event: the unfinished rest, unless it has outgrown the
// bound. An error costs the rest of the text. The rest stays in the text's own room, so that the
// next event needs no fresh one.
std::string ReceiveStream(TZMTConnectionInfo& connection, const Cutting& cutting, std::string Text,
                          const Source& source, const Scope& scope)
{
    try {
        const std::size_t rest = CutFrames(connection, cutting, Text, source, scope);
        if (!scope.Alive()) return {};
        Text.erase(0, Text.size() - rest);
        if (rest <= TZMTConnectionInfo::MaxLeftover) return Text;
        Report(connection, "Unfinished frame of " + std::to_string(rest) + " bytes dropped", cutting.procedure);
    } catch (const std::exception& e) {
        if (scope.Alive()) Report(connection, e.what(), cutting.procedure);
    }
    return {};
}

// The held bytes and the new ones after them, with the line end that the port took out put back.
std::string Joined(std::string Held, const std::string& Text, bool EOL = false)
{
    Held.reserve(Held.size() + Text.size() + 1);
    Held += Text;
    if (EOL) Held += '\r';
    return Held;
}

} // namespace

int TZMTConnectionInfo::FindFrameEnd(char Character, const std::string& Text) const
{
    return static_cast<int>(UnescapedPosition(Character, Text));
}

void TZMTConnectionInfo::MulticastDataIn(const std::string& Datagram, const std::string& SourceAddress,
                                         uint16_t SourcePort)
{
    ReceiveDatagram(*this, kMulticast, Datagram, {SourceAddress, SourcePort});
}

void TZMTConnectionInfo::UDPDataIn(const std::string& Datagram, const std::string& SourceAddress, uint16_t SourcePort)
{
    ReceiveDatagram(*this, kUdp, Datagram, {SourceAddress, SourcePort});
}

void TZMTConnectionInfo::TCPClientDataIn(const std::string& Text, bool EOL)
{
    const Scope scope = guard_.Enter();
    const platform::TcpClientPort* port = Transport() ? Transport()->TcpClient() : nullptr;
    const Source source = port ? Source{platform::NormalisedAddress(port->RemoteHost), port->RemotePort} : Source{};
    std::string rest = ReceiveStream(*this, kTcpClient, Joined(std::exchange(Leftover, {}), Text, EOL), source, scope);
    if (scope.Alive()) Leftover = std::move(rest);
}

void TZMTConnectionInfo::TCPServerDataIn(int ConnectionId, const std::string& Text, bool EOL)
{
    const Scope scope = guard_.Enter();
    const platform::TcpServerPort* port = Transport() ? Transport()->TcpServer() : nullptr;
    const Source source = port ? Source{port->RemoteAddress(ConnectionId), port->RemotePort(ConnectionId)} : Source{};
    std::string held;
    if (const auto found = SocketLeftovers.find(ConnectionId); found != SocketLeftovers.end()) {
        held = std::move(found->second);
        SocketLeftovers.erase(found);
    }
    std::string rest = ReceiveStream(*this, kTcpServer, Joined(std::move(held), Text, EOL), source, scope);
    if (scope.Alive() && !rest.empty()) SocketLeftovers[ConnectionId] = std::move(rest);
}

void TZMTConnectionInfo::TriggerAvail(std::size_t Count)
{
    const Scope scope = guard_.Enter();
    platform::SerialPort* port = Transport() ? Transport()->Serial() : nullptr;
    if (!port) return;
    std::string received;
    for (std::size_t i = 0; i < Count; ++i) {
        const std::optional<char> c = port->ReadChar();
        if (!c) break;
        received += *c;
    }
    std::string rest = ReceiveStream(*this, kSerial, Joined(std::exchange(Leftover, {}), received),
                                     {"SERIAL", static_cast<uint16_t>(Comport)}, scope);
    if (scope.Alive()) Leftover = std::move(rest);
}

} // namespace zmt
