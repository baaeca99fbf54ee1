#pragma once
// A plain Qt socket ping-pong on 127.0.0.1, arranged as the components' link is: a client socket
// and the server's accepted socket on the calling thread's event loop, without Nagle's delay. The
// server end answers every whole request with the answer bytes; nothing else is done with them.

#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <memory>
#include <string>

namespace bench {

class RawPingPong {
public:
    // Returns once both ends are connected; throws std::runtime_error when they do not connect.
    RawPingPong(std::string request, std::string answer);
    ~RawPingPong();
    RawPingPong(const RawPingPong&) = delete;
    RawPingPong& operator=(const RawPingPong&) = delete;

    // Writes the request; Answered() turns true once the whole answer is back.
    void Ping();
    bool Answered() const { return answered_; }

private:
    void ServerRead();
    void ClientRead();

    const std::string request_;
    const std::string answer_;
    QTcpServer listener_;
    QTcpSocket client_;
    std::unique_ptr<QTcpSocket> accepted_;
    std::size_t serverHas_ = 0;
    std::size_t clientHas_ = 0;
    bool answered_ = false;
};

} // namespace bench
