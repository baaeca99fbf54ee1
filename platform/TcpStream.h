#pragma once
// One TCP socket as both TCP transports use it, on the socket itself: a notifier on the event loop
// and plain non-blocking send and recv, no buffered socket in between. Received data goes out line
// by line, one input buffer read at a time; sends go straight to the socket and only what it does
// not take waits, whole frames up to a bound; the socket may be freed from inside any of its own
// events.

#include "platform/CallbackGuard.h"
#include "platform/LineSplitter.h"
#include "platform/SocketResult.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QObject;
class QSocketNotifier;

namespace platform {

class TcpStream {
public:
    // A socket still to be connected (Connect).
    TcpStream();
    // Takes over the descriptor of an accepted, connected socket.
    explicit TcpStream(int descriptor);
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    LineSplitter& Lines() { return lines_; }
    // The input buffer: the longest partial line held, and the most read at once.
    void SetInBufferSize(std::size_t bytes);

    // Bytes that may wait in the process for the network: a send is taken whole while fewer wait
    // (so one send may pass the bound), and not at all once this many do.
    std::size_t OutBufferSize = 32768;

    // Starts connecting to an IPv4 address or a host name and returns at once; the outcome comes
    // through OnConnected or OnFailure. A link up or being made is dropped first. The local end
    // takes localAddress (dotted IPv4); empty, the system chooses it.
    void Connect(const std::string& host, uint16_t port, const std::string& localAddress);
    bool Connecting() const { return state_ == State::LookingUp || state_ == State::Connecting; }
    bool Connected() const { return state_ == State::Connected; }
    // Above 0 while the socket exists; else 0.
    intptr_t Handle() const { return descriptor_ >= 0 ? descriptor_ : 0; }
    // The ends of the link as dotted text; the peer as it was when the link came up (still
    // readable while its end is reported).
    const std::string& PeerAddress() const { return peerAddress_; }
    uint16_t PeerPort() const { return peerPort_; }
    const std::string& LocalAddress() const { return localAddress_; }
    uint16_t LocalPort() const { return localPort_; }
    void SetNoDelay(bool on);

    // Lets the queued data leave, then closes; OnClosed follows.
    void Disconnect();
    // Closes at once, dropping what waits; nothing is reported.
    void Abort();

    // Sends all of the data, or none of it while the output bound is reached (see SendResult).
    SendResult Send(const std::string& data);
    // Bytes sent that still wait in the process for the network.
    std::size_t Waiting() const { return output_.size(); }
    // Held input is left in the socket, so that the peer's sending waits too; what was read
    // already still goes out.
    void HoldInput(bool held);

    // Each received line (lineEnd false: a capped piece, or the partial line left at the end).
    std::function<void(const std::string& text, bool lineEnd)> OnLine;
    // The link came up.
    std::function<void()> OnConnected;
    // The link ended; the last partial line, if any, has gone to OnLine before.
    std::function<void()> OnClosed;
    // What waited in the process has all gone to the network.
    std::function<void()> OnDrained;
    // A failure of the socket; the peer closing its end is not one (OnClosed tells it).
    std::function<void(int code, const std::string& description)> OnFailure;

private:
    enum class State { Unconnected, LookingUp, Connecting, Connected, Closing };

    void Adopt(int descriptor, State state);
    void StartConnect(uint32_t address, uint16_t port, const std::string& localAddress);
    void Writable();
    void ConnectDone();
    void Flush();
    void Pump();
    // The reader listens while the link is up, its input is not held and room is left.
    void ArmReader(bool room);
    // Reads once into the read room; the bytes read, 0 when nothing came.
    std::size_t ReadOnce();
    // Cuts the bytes read into lines that wait to be handed over.
    void QueueLines(std::size_t got);
    bool DeliverClose(const CallbackGuard::Scope& scope);
    void Fail(int error);
    // The socket goes at once; the end is told after the lines read before it (see Pump).
    void EndLink();
    void LearnEnds();
    void CloseDescriptor();

    State state_ = State::Unconnected;
    int descriptor_ = -1;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    // Runs the host look-ups and the reports that must come later than the call.
    QObject* context_ = nullptr;
    int lookupId_ = -1;
    LineSplitter lines_;
    // Lines read but not yet handed over: a handler that runs the event loop lets more data and the
    // end of the link arrive; they wait here so that everything goes out in the order it came.
    std::deque<LineSplitter::Piece> pending_;
    std::size_t pendingBytes_ = 0;
    // Received bytes are read into this, so that a read costs no fresh buffers; handed over as
    // they are through readText_.
    std::vector<char> readRoom_;
    std::string readText_;
    // What the socket has not taken yet.
    std::string output_;
    bool pumping_ = false;
    bool closePending_ = false;
    bool inputHeld_ = false;
    bool noDelay_ = false;
    std::string peerAddress_;
    uint16_t peerPort_ = 0;
    std::string localAddress_;
    uint16_t localPort_ = 0;
    CallbackGuard guard_;
};

} // namespace platform
