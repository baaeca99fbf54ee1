// Fuzzes the cutting of a TCP byte stream into frames by the TCP client's and the TCP server's
// data-in handlers, with the unfinished rest held between events. The frames, the line ends
// between them and the rest held back must make up the stream, byte for byte; however the stream
// is cut into events, the handlers must hand on the same frames and hold back the same rest as
// when it arrives in one piece; and they never hold more than their bound.
//
// Input: a settings byte (bit 0 the server's handler, bit 1 the tagged layout), a piece count
// byte (1 to 16 pieces), a length byte for each piece but the last, then the stream. Each piece
// reaches the handler as the TCP port hands it over: line by line, without the "\r".

#include "fuzz/FuzzManager.h"
#include "fuzz/FuzzTarget.h"

#include "messaging/ZMTTransport.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

using namespace fuzzing;
using zmt::TZMTConnectionInfo;

namespace {

constexpr int ServerSocket = 5;

struct Delivery {
    bool server;
    zmt::TZMTProtocolstructure layout;
};

struct Outcome {
    std::vector<std::string> frames;
    std::string held;
    bool cuttingFailed = false;
};

void HandOver(TZMTConnectionInfo& connection, const Delivery& delivery, const std::string& text, bool lineEnd)
{
    if (delivery.server)
        connection.TCPServerDataIn(ServerSocket, text, lineEnd);
    else
        connection.TCPClientDataIn(text, lineEnd);
}

// Each piece as the port hands it on: one event per "\r"-ended line, the line end taken out.
void Deliver(TZMTConnectionInfo& connection, const Delivery& delivery, std::string_view piece)
{
    for (auto end = piece.find('\r'); end != std::string_view::npos; end = piece.find('\r')) {
        HandOver(connection, delivery, std::string(piece.substr(0, end)), true);
        piece.remove_prefix(end + 1);
    }
    if (!piece.empty()) HandOver(connection, delivery, std::string(piece), false);
}

std::string Held(TZMTConnectionInfo& connection, const Delivery& delivery)
{
    if (!delivery.server) return connection.Leftover;
    const auto found = connection.SocketLeftovers.find(ServerSocket);
    return found == connection.SocketLeftovers.end() ? std::string() : found->second;
}

// Whether a handler reported a failure that cost it the rest of its text (or its held bytes);
// the other reports, of replies that cannot go out on a closed link, leave the cutting alone.
bool CuttingFailed(const std::vector<std::string>& errors)
{
    return std::any_of(errors.begin(), errors.end(),
                       [](const std::string& text) {
                           return text.find("TCPClientDataIn") != std::string::npos ||
                                  text.find("TCPServerDataIn") != std::string::npos;
                       });
}

Outcome Receive(const Delivery& delivery, const std::vector<std::string_view>& pieces, bool asLines)
{
    Outcome outcome;
    FuzzManager fuzz(delivery.layout);
    fuzz.Manager().OnRawdataLog = [&outcome](zmt::TZMTDataDirection, const std::string&, int32_t,
                                             const std::string& frame) { outcome.frames.push_back(frame); };
    // The frames are compared with the stream byte for byte, so the raw log must show them unmasked.
    fuzz.Manager().SecretParts.clear();
    TZMTConnectionInfo& connection = fuzz.Connection(delivery.server ? TcpServerId : TcpClientId);
    if (!delivery.server) {
        connection.SetTransport(std::make_unique<zmt::TZMTTransport>(zmt::TZMTConnectiontype::ctTCPClient));
        connection.Transport()->TcpClient()->RemoteHost = PeerAddress;
    }
    for (std::string_view piece : pieces) {
        if (asLines)
            Deliver(connection, delivery, piece);
        else
            HandOver(connection, delivery, std::string(piece), false);
        if (Held(connection, delivery).size() > TZMTConnectionInfo::MaxLeftover)
            Fail("the bytes held back between events stay within their bound");
    }
    outcome.held = Held(connection, delivery);
    outcome.cuttingFailed = CuttingFailed(fuzz.Errors());
    return outcome;
}

// Checks that the frames, the line ends skipped between them and the rest are the stream's own
// bytes, in order.
void CheckMadeOfTheStream(std::string_view stream, const Outcome& outcome)
{
    std::size_t at = 0;
    const auto skipLineEnds = [&] {
        while (at < stream.size() && stream[at] == '\r') ++at;
    };
    for (const std::string& frame : outcome.frames) {
        skipLineEnds();
        if (stream.substr(at, frame.size()) != frame) Fail("every frame handed on is the next piece of the stream");
        at += frame.size();
    }
    skipLineEnds();
    if (stream.substr(at) != outcome.held) Fail("what is held back is the rest of the stream");
}

std::vector<std::size_t> PieceLengths(InputReader& input)
{
    const std::size_t count = 1 + input.Choice(16);
    std::vector<std::size_t> lengths;
    for (std::size_t i = 1; i < count; ++i) lengths.push_back(input.Byte());
    return lengths;
}

// The stream cut at the given lengths; the last piece takes what is left.
std::vector<std::string_view> Pieces(std::string_view stream, const std::vector<std::size_t>& lengths)
{
    std::vector<std::string_view> pieces;
    for (std::size_t length : lengths) {
        pieces.push_back(stream.substr(0, length));
        stream.remove_prefix(std::min(length, stream.size()));
    }
    pieces.push_back(stream);
    return pieces;
}

void Check(const Delivery& delivery, std::string_view stream, const std::vector<std::string_view>& pieces)
{
    const Outcome whole = Receive(delivery, {stream}, false);
    const Outcome cut = Receive(delivery, pieces, true);
    // A failure costs the rest of its event's text, so what is lost depends on the events.
    if (whole.cuttingFailed || cut.cuttingFailed) return;
    CheckMadeOfTheStream(stream, whole);
    CheckMadeOfTheStream(stream, cut);
    if (whole.frames != cut.frames || whole.held != cut.held)
        Fail("a stream gives the same frames however it is cut into events");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    const uint8_t settings = input.Byte();
    const Delivery delivery{(settings & 1u) != 0, (settings & 2u) != 0 ? zmt::TZMTProtocolstructure::psKRTNormal
                                                                         : zmt::TZMTProtocolstructure::psOvuce};
    const std::vector<std::size_t> lengths = PieceLengths(input);
    const std::string stream = input.Rest();
    const std::vector<std::string_view> pieces = Pieces(stream, lengths);

    Check(delivery, stream, pieces);
    FreeDeferredObjects();
    return 0;
}
