#pragma once
// Keeps a fuzz target off the network: fuzzed peers can name any address, port or host, and a
// target must never send to them.

namespace fuzzing {

// From now on no thread of the process can create an IPv4 or IPv6 socket; every attempt fails
// with EACCES, so the code under test takes its ordinary socket-error paths. Ends the process when
// the kernel refuses the filter: a target does not run unguarded.
void ForbidNetworkSockets();

} // namespace fuzzing
