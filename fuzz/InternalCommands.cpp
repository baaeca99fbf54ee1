// Fuzzes the handling of internal commands by a manager with an own node and a registered peer:
// a sequence of commands, each as the frame reader hands it on, from chosen senders to chosen
// destinations on any connection, with timer ticks between them so that the check-alive and
// retry bookkeeping sees what the commands left.
//
// Input: records of an operation byte (the command by its number in Commands, one more for a name
// taken from the input, one more for a tick), an addressing byte (bits 0-1 connection, 2-3 sender,
// 4-5 destination, 6-7 source address; bit 7 also answers a connection problem with "try again"),
// a length byte and that many bytes of data.

#include "fuzz/FuzzManager.h"
#include "fuzz/FuzzTarget.h"

#include <array>
#include <exception>

using namespace fuzzing;
using zmt::TZMTConnectionInfo;
using zmt::TZMTMessageStruc;

namespace {

const std::array<std::string, 14> Commands{"_UCI", "_UCC", "_UCO", "_CA",  "_CAR", "_CPI", "_CMI",
                                           "_ACK", "_ACI", "_ACC", "_ACO", "_GCI", "_GCO", "_RSD"};
constexpr std::size_t NamedOperation = Commands.size();
constexpr std::size_t TickOperation = Commands.size() + 1;
constexpr std::size_t MaxRecords = 32;

const std::array<std::string, 4> Senders{PeerNetworkId, "", "STRANGER", OwnNetworkId};
const std::array<std::string, 4> Destinations{OwnNetworkId, "ALL", PeerNetworkId, "NOBODY"};

struct Addressing {
    int32_t connection;
    std::string sender;
    std::string destination;
    std::string source;
    bool tryAgain;
};

Addressing ReadAddressing(uint8_t bits)
{
    return {ConnectionIds[(bits & 3u) % ConnectionIds.size()], Senders[(bits >> 2) & 3u],
            Destinations[(bits >> 4) & 3u], SourceAddresses[(bits >> 6) & 3u], (bits & 0x80u) != 0};
}

// As the frame reader hands a command on: serials 0, the source as address, and for an
// announcement the announced id as sender.
TZMTMessageStruc Command(const std::string& name, const std::string& data, const Addressing& a)
{
    TZMTMessageStruc message;
    message.ConnectionId = a.connection;
    message.MessageName = name;
    message.Data = data;
    message.SenderNetworkId = name == "_UCI" ? data : a.sender;
    message.ClientNetworkId = a.destination;
    message.Address = a.source;
    message.Port = 4000;
    return message;
}

// The ticks of every timer the commands can arm, driven directly.
void Tick(TZMTConnectionInfo& connection)
{
    connection.CheckAliveTimer();
    for (int i = 0; i < connection.RemoteHosts.Count(); ++i) connection.RemoteHosts.GetItem(i)->AliveTimer();
    connection.RetryTimer();
}

void Run(FuzzManager& fuzz, InputReader& input, bool& tryAgain)
{
    for (std::size_t record = 0; record < MaxRecords && input.Remaining() > 0; ++record) {
        const std::size_t operation = input.Choice(TickOperation + 1);
        const Addressing addressing = ReadAddressing(input.Byte());
        tryAgain = addressing.tryAgain;
        TZMTConnectionInfo* connection = fuzz.Manager().Connections().ConnectionById(addressing.connection);
        if (!connection) return;
        if (operation == TickOperation) {
            Tick(*connection);
            continue;
        }
        const std::string name = operation == NamedOperation ? input.Bytes(input.Byte()) : Commands[operation];
        TZMTMessageStruc message = Command(name, input.Bytes(input.Byte()), addressing);
        try {
            connection->ProcessInternalProtocol(message);
        } catch (const std::exception&) {
            // The receive path reports these and goes on with the next frame.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    // Outlives the manager, whose destruction may still ask about connection problems.
    bool tryAgain = false;
    {
        FuzzManager fuzz(zmt::TZMTProtocolstructure::psOvuce);
        // Low enough that a short sequence of announcements reaches it.
        fuzz.Manager().MaxAnnouncedPeers = 4;
        fuzz.Manager().OnConnectionProblem = [&tryAgain](int32_t, const std::string&, bool& TryAgain) {
            TryAgain = tryAgain;
        };
        Run(fuzz, input, tryAgain);
    }
    FreeDeferredObjects();
    return 0;
}
