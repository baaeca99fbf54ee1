#pragma once
// Two connected POSIX TCP sockets on 127.0.0.1, without Nagle's delay: what the kernel costs for
// a send, with nothing of Qt or the message manager around it.

#include <cstddef>
#include <string>

namespace bench {

class LoopbackSockets {
public:
    // Throws std::runtime_error when the pair cannot be made.
    LoopbackSockets();
    ~LoopbackSockets();
    LoopbackSockets(const LoopbackSockets&) = delete;
    LoopbackSockets& operator=(const LoopbackSockets&) = delete;

    // One send() call; false unless the kernel took every byte.
    bool Send(const std::string& bytes);
    // Reads at the other end until that many bytes have arrived; false when the link fails.
    bool Drain(std::size_t bytes);

private:
    int sender_ = -1;
    int receiver_ = -1;
};

} // namespace bench
