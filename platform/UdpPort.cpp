/*
 * Adds only an exclusive bind mode to what DatagramPort does.
 */
#include "platform/UdpPort.h"

namespace platform {

UdpPort::UdpPort() : DatagramPort(QAbstractSocket::DontShareAddress) {}

} // namespace platform
