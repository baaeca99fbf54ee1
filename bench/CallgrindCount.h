#pragma once
// Where the processor's counter cannot be read: the instructions of reading LA, counted by running
// parse_bench (next to this binary) under callgrind.

#include <cstdint>
#include <optional>

namespace bench {

// Instructions per read of LA; nullopt when valgrind or parse_bench is missing or failed.
std::optional<double> CallgrindParseInstructions(int reads);

} // namespace bench
