#include "bench/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

void Check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("loopback sockets: ") + what + " failed");
}

sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on a port of the system's choice, closed when it goes.
class Listener {
public:
    Listener() : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        Check(socket_ >= 0, "socket");
        sockaddr_in address = LoopbackAddress(0);
        Check(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
        Check(::listen(socket_, 1) == 0, "listen");
        socklen_t length = sizeof address;
        // The bind asked for port 0, so the port the system chose has to be read back from the
        // socket, in network byte order.
        Check(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(socket_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return port_; }
    int Accept() const { return ::accept(socket_, nullptr, nullptr); }

private:
    int socket_;
    uint16_t port_ = 0;
};

} // namespace

LoopbackSockets::LoopbackSockets()
{
    const Listener listener;
    sender_ = ::socket(AF_INET, SOCK_STREAM, 0);
    Check(sender_ >= 0, "socket");
    sockaddr_in address = LoopbackAddress(listener.Port());
    Check(::connect(sender_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
    receiver_ = listener.Accept();
    Check(receiver_ >= 0, "accept");
    const int on = 1;
    Check(::setsockopt(sender_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0, "TCP_NODELAY");
    reader_ = std::thread([this] { Read(); });
}

LoopbackSockets::~LoopbackSockets()
{
    // The peer reads the end of the link and stops.
    ::shutdown(sender_, SHUT_WR);
    reader_.join();
    ::close(sender_);
    ::close(receiver_);
}

bool LoopbackSockets::Send(const std::string& bytes)
{
    const ssize_t sent = ::send(sender_, bytes.data(), bytes.size(), 0);
    return sent == static_cast<ssize_t>(bytes.size());
}

bool LoopbackSockets::Drain(std::size_t bytes)
{
    std::unique_lock lock(mutex_);
    drained_ += bytes;
    arrived_.wait(lock, [this] { return ended_ || received_ >= drained_; });
    return received_ >= drained_;
}

void LoopbackSockets::Read()
{
    std::vector<char> buffer(65536);
    for (;;) {
        pollfd end{receiver_, POLLIN, 0};
        const ssize_t got = ::poll(&end, 1, -1) == 1 ? ::recv(receiver_, buffer.data(), buffer.size(), 0) : -1;
        const std::lock_guard lock(mutex_);
        if (got <= 0) {
            ended_ = true;
            arrived_.notify_all();
            return;
        }
        received_ += static_cast<std::size_t>(got);
        if (received_ >= drained_) arrived_.notify_all();
    }
}

} // namespace bench
