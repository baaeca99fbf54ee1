#pragma once
// Unicast UDP on a local port that this socket alone may hold: activating on a port that is in use
// (by any socket, shared or not) fails with winsock::AddressInUse.

#include "platform/DatagramPort.h"

namespace platform {

class UdpPort : public DatagramPort {
public:
    UdpPort();
};

} // namespace platform
