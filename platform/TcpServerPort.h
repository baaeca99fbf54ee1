#pragma once
// A listening TCP server: every accepted socket gets a connection id (1, 2, ... never reused while
// the server lives) and its own line end; received data goes out line by line (without the line
// end) per socket. Everything runs on the event loop's thread.
//
// Closing never blocks: a socket closed by the server lets queued data leave in the background.

#include "platform/CallbackGuard.h"
#include "platform/SocketResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace platform {

class TcpStream;

class TcpServerPort {
public:
    TcpServerPort();
    ~TcpServerPort();
    TcpServerPort(const TcpServerPort&) = delete;
    TcpServerPort& operator=(const TcpServerPort&) = delete;

    // The local address to listen on (empty: every IPv4 interface) and port (0: any); read when
    // listening starts.
    std::string LocalHost;
    void SetLocalPort(uint16_t port) { localPort_ = port; }
    // The port listened on while listening, else the one set.
    uint16_t LocalPort() const;

    // Sizes given to every socket accepted from now on (see TcpClientPort for their meaning).
    std::size_t InBufferSize = 32768;
    std::size_t OutBufferSize = 32768;

    // Starts or stops accepting sockets; the sockets already accepted stay connected.
    SocketResult SetListening(bool on);
    bool Listening() const;
    // Closes every accepted socket (each reports OnDisconnected).
    void DisconnectAll();

    // Per socket; an unknown id is passed over (getters give empty and 0).
    std::vector<int> ConnectionIds() const;
    // "\r" for a new socket; an empty line end hands data over as it comes.
    void SetLineEnd(int id, std::string lineEnd);
    void SetNoDelay(int id, bool on);
    std::string RemoteAddress(int id) const;
    uint16_t RemotePort(int id) const;
    // As TcpClientPort::Send (all of the data or, at the output bound, none of it); an unknown id
    // gives winsock::NotASocket.
    SendResult Send(int id, const std::string& data);

    std::function<void(int id)> OnConnected;
    // The socket's last partial line has gone to OnDataIn before; its address is still readable.
    std::function<void(int id)> OnDisconnected;
    std::function<void(int id, const std::string& text, bool lineEnd)> OnDataIn;
    std::function<void(int code, const std::string& description)> OnError;

private:
    void Accept();
    void Adopt(QTcpSocket* socket);
    void Closed(int id);
    TcpStream* Stream(int id) const;

    QTcpServer* server_;
    uint16_t localPort_ = 0;
    int lastId_ = 0;
    std::map<int, std::unique_ptr<TcpStream>> streams_;
    CallbackGuard guard_;
};

} // namespace platform
