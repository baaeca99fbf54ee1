#pragma once
// Who sent a frame, told by the link it came on rather than by an address alone: the far end of
// a TCP client is the node the link was opened to, and a datagram speaks for a registered peer
// only on a connection that the own node's type uses for peers of that type.

#include "messaging/ZMT_Messagemanager.h"

#include <string>

namespace zmt::internal {

// A peer the application registered itself: only the application gives an application type;
// entries recorded from received traffic have none.
bool IsRegistered(const TZMTApplicationDataInfo& Peer);

// The entry of Node's peers that sent a frame from SourceAddress over Connection; nullptr when
// the link names none.
TZMTApplicationDataInfo* LinkPeer(TZMTMessageManager& Manager, const TZMTNetworkInfo& Node,
                                  const TZMTConnectionInfo& Connection, const std::string& SourceAddress);

} // namespace zmt::internal
