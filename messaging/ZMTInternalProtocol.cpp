#include "ZMT_Messagemanager.h"

namespace zmt {

// Answers the internal commands ("_UCI", "_UCC", "_CA", ...) received on this connection.
void TZMTConnectionInfo::ProcessInternalProtocol(TZMTMessageStruc&) {}

// Announces the own node to a peer and starts the retry timer.
void TZMTConnectionInfo::SendUCI(const std::string&) {}

// Announces the own node once a TCP client has connected.
void TZMTConnectionInfo::SendUCIOnConnect(const std::string&) {}

// Tells a peer that the own node leaves.
void TZMTConnectionInfo::SendUCO(const std::string&) {}

// Sends "_CA" to every joined peer and counts the missed answers.
void TZMTConnectionInfo::CheckAliveTimer() {}

// Joins a peer to a connection, creating the connection when needed; the connection's number or -1.
int32_t TZMTMessageManager::JoinConnection(const std::string&, const std::string&, const std::string&,
                                           TZMTConnectiontype, int32_t, const std::string&, int32_t, bool, int32_t)
{
    return -1;
}

} // namespace zmt
