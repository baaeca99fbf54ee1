#pragma once
// Counts the allocations of the whole benchmark binary: it replaces the global operator new, so
// every allocation of a std::string or a container is counted. Qt's own byte arrays allocate with
// malloc and are not.

#include <cstdint>

namespace bench {

// Allocations made through operator new so far, in every thread.
uint64_t AllocationCount();

} // namespace bench
