#pragma once
// The floors of a round trip on one thread, as an event loop has it: both ends of a loopback TCP
// link without Nagle's delay on the calling thread (and so on its CPU pinning). PollRoundTrip
// waits in poll() on both ends and reads what it reports, as an event loop does; BlockingRoundTrip
// reads each end with a blocking recv(), which the loopback's in-line delivery never lets wait.

#include <cstddef>
#include <string>

namespace bench {

class OneThreadPingPong {
public:
    // Throws std::runtime_error when the link cannot be made.
    OneThreadPingPong(std::string request, std::string answer);
    ~OneThreadPingPong();
    OneThreadPingPong(const OneThreadPingPong&) = delete;
    OneThreadPingPong& operator=(const OneThreadPingPong&) = delete;

    // One whole round trip each; false when the link failed or an answer did not come in time.
    bool PollRoundTrip();
    bool BlockingRoundTrip();

private:
    const std::string request_;
    const std::string answer_;
    int client_ = -1;
    int accepted_ = -1;
    std::size_t serverHas_ = 0;
    std::size_t clientHas_ = 0;
};

} // namespace bench
