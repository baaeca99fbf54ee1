#pragma once
// The floor of a round trip on Qt's event loop: both ends of a loopback TCP link without Nagle's
// delay, plain non-blocking sockets, each watched by a read notifier on the calling thread's event
// loop. The server end answers every whole request with one send of the answer bytes; each
// notice takes one recv(), as the components' sockets do. What any code on the loop pays before
// its own work.

#include <cstddef>
#include <memory>
#include <string>

class QSocketNotifier;

namespace bench {

class NotifierPingPong {
public:
    // Throws std::runtime_error when the link cannot be made.
    NotifierPingPong(std::string request, std::string answer);
    ~NotifierPingPong();
    NotifierPingPong(const NotifierPingPong&) = delete;
    NotifierPingPong& operator=(const NotifierPingPong&) = delete;

    // Sends the request; Answered() turns true once the whole answer is back. A failed link
    // leaves it false.
    void Ping();
    bool Answered() const { return answered_; }

private:
    void ServerRead();
    void ClientRead();

    const std::string request_;
    const std::string answer_;
    int client_ = -1;
    int accepted_ = -1;
    std::unique_ptr<QSocketNotifier> serverNotifier_;
    std::unique_ptr<QSocketNotifier> clientNotifier_;
    std::size_t serverHas_ = 0;
    std::size_t clientHas_ = 0;
    bool answered_ = false;
};

} // namespace bench
