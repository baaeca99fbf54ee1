#pragma once
// The machine's own IPv4 address, as the gateway relay names this machine.

#include <string>

namespace platform {

// The first IPv4 address of the machine that is not a loopback address, as dotted text;
// "127.0.0.1" when the machine has none.
std::string LocalIPv4Address();

} // namespace platform
