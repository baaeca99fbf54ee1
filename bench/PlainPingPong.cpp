/*
 * Bounces a fixed request and answer between two threads over blocking sockets. The calling thread
 * sends and reads on client_, while peer_ loops on accepted_ until a read or send fails, which is
 * also how the destructor ends it.
 */
#include "bench/PlainPingPong.h"

#include "bench/TcpPair.h"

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

bool ReceiveAll(int fd, std::size_t length)
{
    char buffer[4096];
    for (std::size_t have = 0; have < length;) {
        // The limit keeps a read from taking bytes of the next message, so no count has to survive
        // between calls.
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
    const TcpPair pair = ConnectedLoopbackPair("the plain baseline");
    client_ = pair.client;
    accepted_ = pair.accepted;
    // Started last, as the peer reads accepted_ at once.
    peer_ = std::thread([this, cpu] {
        pthread_setaffinity_np(pthread_self(), sizeof cpu, &cpu);
        Answer();
    });
}

PlainPingPong::~PlainPingPong()
{
    // Shutting the link down ends the peer's blocking recv(), without which join() could wait
    // forever. The descriptors close after the join because the peer uses accepted_ until then.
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
