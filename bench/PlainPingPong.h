#pragma once
// The floor of a round trip: two threads doing blocking send and recv on a loopback TCP link
// without Nagle's delay, both pinned to the calling thread's CPU. The peer thread answers every
// whole request with the answer bytes.

#include <cstddef>
#include <string>
#include <thread>

namespace bench {

class PlainPingPong {
public:
    // Pins the calling thread to the CPU it runs on and starts the peer there; throws
    // std::runtime_error when the link cannot be made.
    PlainPingPong(std::string request, std::string answer);
    ~PlainPingPong();
    PlainPingPong(const PlainPingPong&) = delete;
    PlainPingPong& operator=(const PlainPingPong&) = delete;

    // One whole round trip; false when the link failed.
    bool RoundTrip();

private:
    void Answer();

    const std::string request_;
    const std::string answer_;
    int client_ = -1;
    int accepted_ = -1;
    std::thread peer_;
};

} // namespace bench
