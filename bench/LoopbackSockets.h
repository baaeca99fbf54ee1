#pragma once
// Two connected POSIX TCP sockets on 127.0.0.1, without Nagle's delay: what the kernel costs for
// a send, with nothing of Qt or the message manager around it. A peer thread waits in poll() on
// the receiving end and reads what comes, so that every send wakes a reader, as a send to a
// listening peer's event loop does.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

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
    // Waits until the peer has read that many bytes more; false when the link fails.
    bool Drain(std::size_t bytes);

private:
    void Read();

    int sender_ = -1;
    int receiver_ = -1;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::size_t received_ = 0;
    std::size_t drained_ = 0;
    bool ended_ = false;
    std::thread reader_;
};

} // namespace bench
