/*
 * Plays client and server in turn on the calling thread. Each trip sends the request, counts bytes
 * at the accepted end until a whole request is there, sends the answer and counts that at the
 * client end. Content is not compared, and both kinds of trip share the two counters, so bytes
 * beyond a whole message carry over to the next trip.
 */
#include "bench/OneThreadPingPong.h"

#include "bench/TcpPair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace bench {
namespace {

// Lets a lost answer end the round trip instead of the run.
constexpr int kAnswerWaitMs = 2000;

// What one recv() gives, added to have; false when the link ended or failed.
bool ReceiveSome(int fd, std::size_t& have, int flags)
{
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, flags);
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
    return true;
}

} // namespace

OneThreadPingPong::OneThreadPingPong(std::string request, std::string answer)
        : request_(std::move(request)), answer_(std::move(answer))
{
    const TcpPair pair = ConnectedLoopbackPair("the one-thread baseline");
    client_ = pair.client;
    accepted_ = pair.accepted;
}

OneThreadPingPong::~OneThreadPingPong()
{
    close(client_);
    close(accepted_);
}

bool OneThreadPingPong::PollRoundTrip()
{
    if (!SendAll(client_, request_)) return false;
    pollfd ends[2] = {{accepted_, POLLIN, 0}, {client_, POLLIN, 0}};
    for (;;) {
        // The wait starts anew at each poll(), so it bounds a silence and not the whole trip; a
        // timeout (0) and an error (-1) both fail it.
        if (poll(ends, 2, kAnswerWaitMs) <= 0) return false;
        if (ends[0].revents != 0) {
            if (!ReceiveSome(accepted_, serverHas_, MSG_DONTWAIT)) return false;
            // A 5000-byte request needs at least two reads: a count of 4096 sends nothing, 5000
            // sends one answer and leaves 0.
            for (; serverHas_ >= request_.size(); serverHas_ -= request_.size())
                if (!SendAll(accepted_, answer_)) return false;
        }
        if (ends[1].revents != 0) {
            if (!ReceiveSome(client_, clientHas_, MSG_DONTWAIT)) return false;
            if (clientHas_ >= answer_.size()) {
                clientHas_ -= answer_.size();
                return true;
            }
        }
    }
}

bool OneThreadPingPong::BlockingRoundTrip()
{
    // No other thread can send what a recv() here waits for, so each send must precede the read of
    // its bytes.
    if (!SendAll(client_, request_)) return false;
    while (serverHas_ < request_.size())
        if (!ReceiveSome(accepted_, serverHas_, 0)) return false;
    serverHas_ -= request_.size();
    if (!SendAll(accepted_, answer_)) return false;
    while (clientHas_ < answer_.size())
        if (!ReceiveSome(client_, clientHas_, 0)) return false;
    clientHas_ -= answer_.size();
    return true;
}

} // namespace bench
