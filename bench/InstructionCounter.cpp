/*
 * Opens a kernel perf event for the calling thread on construction and reads its running total on
 * request, without stopping it.
 */
#include "bench/InstructionCounter.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace bench {

InstructionCounter::InstructionCounter()
{
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    // Process 0 with CPU -1 follows the calling thread on whichever CPU it runs. A refusal gives
    // -1, which Read turns into nullopt.
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd_ >= 0) {
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
}

InstructionCounter::~InstructionCounter()
{
    if (fd_ >= 0) close(fd_);
}

std::optional<uint64_t> InstructionCounter::Read() const
{
    uint64_t count = 0;
    if (fd_ < 0 || read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return std::nullopt;
    return count;
}

} // namespace bench
