#pragma once
// The instructions this thread retires in user space, read from the processor's counter; absent
// where the system does not let a process count (the figures then go without them).

#include <cstdint>
#include <optional>

namespace bench {

class InstructionCounter {
public:
    InstructionCounter();
    ~InstructionCounter();
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    // Instructions since the counter was made; nullopt without a counter.
    std::optional<uint64_t> Read() const;

private:
    int fd_ = -1;
};

} // namespace bench
