#include "bench/PlainPingPong.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace bench {
namespace {

cpu_set_t CurrentCpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    return set;
}

void NoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool SendAll(int fd, const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t sent = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int fd, std::size_t length)
{
    char buffer[4096];
    for (std::size_t have = 0; have < length;) {
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, length - have), 0);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

PlainPingPong::PlainPingPong(std::string request, std::string answer)
        : request_(std::move(request)), answer_(std::move(answer))
{
    const cpu_set_t cpu = CurrentCpu();
    pthread_setaffinity_np(pthread_self(), sizeof cpu, &cpu);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) close(listener);
        throw std::runtime_error("the plain baseline cannot listen");
    }
    client_ = socket(AF_INET, SOCK_STREAM, 0);
    if (client_ < 0 || connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        throw std::runtime_error("the plain baseline cannot connect");
    }
    accepted_ = accept(listener, nullptr, nullptr);
    close(listener);
    if (accepted_ < 0) throw std::runtime_error("the plain baseline cannot accept");
    NoDelay(client_);
    NoDelay(accepted_);
    peer_ = std::thread([this, cpu] {
        pthread_setaffinity_np(pthread_self(), sizeof cpu, &cpu);
        Answer();
    });
}

PlainPingPong::~PlainPingPong()
{
    shutdown(client_, SHUT_RDWR);
    if (peer_.joinable()) peer_.join();
    close(client_);
    close(accepted_);
}

bool PlainPingPong::RoundTrip() { return SendAll(client_, request_) && ReceiveAll(client_, answer_.size()); }

void PlainPingPong::Answer()
{
    while (ReceiveAll(accepted_, request_.size()))
        if (!SendAll(accepted_, answer_)) return;
}

} // namespace bench
