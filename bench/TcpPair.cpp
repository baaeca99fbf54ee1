/*
 * Builds both ends of a TCP connection in one thread through a temporary listener, and writes
 * whole buffers to such a socket. The caller owns the two descriptors of the returned pair and
 * closes them. On failure the sockets opened so far are closed before the throw.
 */
#include "bench/TcpPair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace bench {
namespace {

void NoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

TcpPair ConnectedLoopbackPair(const std::string& Who)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero at bind, so the kernel picks a free one; getsockname writes it back
    // into the address that connect uses below.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) close(listener);
        throw std::runtime_error(Who + " cannot listen");
    }
    TcpPair pair;
    pair.client = socket(AF_INET, SOCK_STREAM, 0);
    if (pair.client < 0 || connect(pair.client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        if (pair.client >= 0) close(pair.client);
        throw std::runtime_error(Who + " cannot connect");
    }
    // The kernel completes the connection in the listen queue, so connect returns before accept is
    // called.
    pair.accepted = accept(listener, nullptr, nullptr);
    close(listener);
    if (pair.accepted < 0) {
        close(pair.client);
        throw std::runtime_error(Who + " cannot accept");
    }
    NoDelay(pair.client);
    NoDelay(pair.accepted);
    return pair;
}

bool SendAll(int Fd, const std::string& Bytes)
{
    for (std::size_t at = 0; at < Bytes.size();) {
        // send may take only part: of 10 bytes with 6 taken, the next call offers the last 4.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t sent = send(Fd, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace bench
