#include "messaging/ZMTProtocolSteps.h"

#include "messaging/ZMTUtil.h"

#include <limits>

namespace zmt::internal {

int32_t Number(const std::string& Field)
{
    int32_t value = 0;
    if (!ReadDecimal(Field, value)) throw EZMTException("'" + Field + "' is not a valid integer value");
    return value;
}

int32_t NumberOrZero(const std::string& Field)
{
    int32_t value = 0;
    return ReadDecimal(Field, value) ? value : 0;
}

// Takes its text by value because cutting consumes it.
std::vector<std::string> SplitFields(std::string Text, const std::string& Delimiter)
{
    std::vector<std::string> fields;
    // Empty text gives no fields at all, not one empty field.
    bool done = Text.empty();
    while (!done) {
        std::string field;
        CutToken(Text, Delimiter, done, field);
        fields.push_back(std::move(field));
    }
    return fields;
}

std::string JoinFields(std::initializer_list<std::string> Fields, const std::string& Delimiter)
{
    std::string text;
    // A flag, not a test for empty text, since the first field may be empty: "" and "b" joined
    // with ";" give ";b".
    bool first = true;
    for (const std::string& field : Fields) {
        if (!first) text += Delimiter;
        text += field;
        first = false;
    }
    return text;
}

void CountUp(int32_t& Count)
{
    // At 2147483647 the count stays put.
    if (Count < std::numeric_limits<int32_t>::max()) ++Count;
}

TZMTRemoteHostInfo& CountUpHost(TZMTRemoteHostCollection& Hosts, TZMTRemoteHostInfo* Found,
                                const std::string& NetworkId, const std::string& Address, int32_t Port)
{
    // A known host only gains a count; the address and port passed in are ignored.
    if (Found) {
        CountUp(Found->JoinCount);
        return *Found;
    }
    TZMTRemoteHostInfo& host = *Hosts.Add();
    host.RemoteHostAddress = Address;
    host.RemoteHostNetworkID = NetworkId;
    host.RemoteHostPort = Port;
    host.JoinCount = 1;
    return host;
}

TZMTClientConnectionInfo& ClientEntry(TZMTClientConnectionCollection& Clients, const std::string& NetworkId,
                                      const std::string& Address)
{
    // A node already listed keeps its stored address, even when Address differs.
    if (TZMTClientConnectionInfo* found = Clients.ClientByNetworkId(NetworkId)) return *found;
    TZMTClientConnectionInfo& entry = *Clients.Add();
    entry.ClientConnectionID = Clients.NextClientConnectionId();
    entry.NetworkID = NetworkId;
    entry.Networkaddress = Address;
    return entry;
}

// Gives nullptr when no node is registered under MasterNetworkId.
TZMTNetworkInfo* OwnNode(TZMTMessageManager& Manager)
{
    return Manager.NetworkInfo().NetworkInfoById(Manager.MasterNetworkId);
}

void ResetPeerSerials(TZMTMessageManager& Manager, const std::string& NetworkId)
{
    TZMTNetworkInfo* own = OwnNode(Manager);
    TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(NetworkId) : nullptr;
    if (!peer) return;
    peer->ResetSerials();
    // The remembered global serials go as well, so none from before the reset remain to be
    // compared with.
    peer->lastGlobalSerialnumbers.Clear();
}

void SendCommand(TZMTMessageManager& Manager, int32_t ConnectionId, const std::string& Sender, const std::string& Name,
                 const std::string& Destination, const std::string& Data, const std::string& Served)
{
    TZMTMessageStruc command;
    command.MessageName = Name;
    command.ClientNetworkId = Destination;
    command.Data = Data;
    command.ServedNetworkIds = Served;
    // Copied: the sender text may belong to something that a handler run by the send changes.
    const std::string sender = Sender; // NOLINT(performance-unnecessary-copy-initialization): see above
    Manager.Send(ConnectionId, sender, command);
}

} // namespace zmt::internal
