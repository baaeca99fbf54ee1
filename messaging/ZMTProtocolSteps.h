#pragma once
// Steps shared by the internal node protocol's commands and by the operations built on them:
// reading and writing command fields, counting the joins of peers, sending a command.

#include "messaging/ZMT_Messagemanager.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zmt::internal {

// A decimal number and nothing else; anything else throws EZMTException.
int32_t Number(const std::string& Field);
// The same, reading 0 for anything that is not a number.
int32_t NumberOrZero(const std::string& Field);
// The fields of a command's data, cut at the delimiter.
std::vector<std::string> SplitFields(std::string Text, const std::string& Delimiter);
std::string JoinFields(std::initializer_list<std::string> Fields, const std::string& Delimiter);

// Counts up without ever overflowing.
void CountUp(int32_t& Count);
// The host (found by the caller, or nullptr) counts one more announcement or join; a new one starts at 1.
TZMTRemoteHostInfo& CountUpHost(TZMTRemoteHostCollection& Hosts, TZMTRemoteHostInfo* Found,
                                const std::string& NetworkId, const std::string& Address, int32_t Port);
// A node's entry among a connection's client connections, made when missing.
TZMTClientConnectionInfo& ClientEntry(TZMTClientConnectionCollection& Clients, const std::string& NetworkId,
                                      const std::string& Address);

TZMTNetworkInfo* OwnNode(TZMTMessageManager& Manager);
// The peer's serial bookkeeping under the own node starts again, so its next message is in order.
void ResetPeerSerials(TZMTMessageManager& Manager, const std::string& NetworkId);

// An internal command through the manager's Send, as a first send from Sender.
void SendCommand(TZMTMessageManager& Manager, int32_t ConnectionId, const std::string& Sender, const std::string& Name,
                 const std::string& Destination, const std::string& Data, const std::string& Served = {});

} // namespace zmt::internal
