#pragma once
// One TCP socket as both TCP transports use it: received data goes out line by line, sends are
// queued whole up to a bound, and the socket may be freed from inside any of its own events.

#include "platform/CallbackGuard.h"
#include "platform/LineSplitter.h"
#include "platform/SocketResult.h"

#include <QTcpSocket>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace platform {

class TcpStream {
public:
    // Takes the socket over (connected already, or to be connected through Socket()).
    explicit TcpStream(QTcpSocket* socket);
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    QTcpSocket& Socket() { return *socket_; }
    const QTcpSocket& Socket() const { return *socket_; }
    LineSplitter& Lines() { return lines_; }
    // The input buffer: the longest partial line held, the most read at once, and the most the
    // socket holds unread before the peer has to wait.
    void SetInBufferSize(std::size_t bytes);

    // Bytes that may wait in the process for the network: a send is taken whole while fewer wait
    // (so one send may pass the bound), and not at all once this many do.
    std::size_t OutBufferSize = 32768;

    bool Connected() const { return socket_->state() == QAbstractSocket::ConnectedState; }
    // The peer as it was when the link came up (still readable while its end is reported).
    const std::string& PeerAddress() const { return peerAddress_; }
    uint16_t PeerPort() const { return peerPort_; }
    void SetNoDelay(bool on);

    // Queues all of the data, or none of it while the output bound is reached (see SendResult).
    SendResult Send(const std::string& data);

    // Each received line (lineEnd false: a capped piece, or the partial line left at the end).
    std::function<void(const std::string& text, bool lineEnd)> OnLine;
    // The link came up.
    std::function<void()> OnConnected;
    // The link ended; the last partial line, if any, has gone to OnLine before.
    std::function<void()> OnClosed;
    // A failure of the socket; the peer closing its end is not one (OnClosed tells it).
    std::function<void(int code, const std::string& description)> OnFailure;

private:
    void LinkUp();
    void Pump();
    // Moves what the socket holds into pending_; false when it holds nothing.
    bool ReadAvailable();
    bool DeliverClose(const CallbackGuard::Scope& scope);
    void Failed(QAbstractSocket::SocketError error);

    QTcpSocket* socket_;
    LineSplitter lines_;
    // Lines read but not yet handed over: a handler that runs the event loop lets more data and the
    // end of the link arrive; they wait here so that everything goes out in the order it came.
    std::deque<LineSplitter::Piece> pending_;
    // Received bytes are read into this, so that a read costs no fresh buffers.
    std::string readBuffer_;
    bool pumping_ = false;
    bool closePending_ = false;
    std::string peerAddress_;
    uint16_t peerPort_ = 0;
    CallbackGuard guard_;
};

} // namespace platform
