#pragma once
// Two connected POSIX TCP sockets on 127.0.0.1 without Nagle's delay, and a whole send on them, for
// the plain baselines that drive the bytes themselves.

#include <string>

namespace bench {

struct TcpPair {
    int client = -1;
    int accepted = -1;
};

// Throws std::runtime_error naming Who when the pair cannot be made.
TcpPair ConnectedLoopbackPair(const std::string& Who);

// Sends every byte, in as many send() calls as it takes; false when the link fails.
bool SendAll(int Fd, const std::string& Bytes);

} // namespace bench
