#include "ZMT_Messagemanager.h"

namespace zmt {

// Stamps a copy of the message and sends it along the own node's routes.
void TZMTMessageManager::Send(int32_t, const std::string&, TZMTMessageStruc) {}

// Sends a serial-gap report to the node the owner names.
void TZMTMessageManager::SendToLogNetwork(TZMTMessageStruc) {}

// Releases a node from a connection.
void TZMTMessageManager::ReleaseNetworkId(int32_t, const std::string&) {}

// Logs a sent message.
void TZMTMessageManager::DoDataOutLog(TZMTDataDirection, const TZMTMessageStruc&) {}

} // namespace zmt
