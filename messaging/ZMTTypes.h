#pragma once
// Shared types of the message manager: enumerations, the message record and the event signatures.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace zmt {

// The framework's own failure class; operations that follow the error-log convention catch
// std::exception, of which this is one.
class EZMTException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EZMTProtocolException : public EZMTException {
public:
    using EZMTException::EZMTException;
};

enum class TZMTConnectiontype { ctMultiCast, ctTCPServer, ctTCPClient, ctUDPUnicast, ctSerial };
enum class TZMTProtocolstructure { psOvuce, psKRTNormal, psKRTCompact };
enum class TZMTDataDirection { ddIn = 0, ddOut = 1, ddIntern = 2 };
enum class TZMTQueueCapacityType { ctDeleteFirst, ctDeleteLast, ctDeleteNew };
enum class TZMTCertificationLevel { clnone, clIgnoreold, clSerialized, clSerializedwithNack, clSerializedwithAck };
// The data layer's field types as the generated components use them.
enum class TFieldType { ftString, ftInteger, ftBoolean, ftFloat };

// One message in transit; a value type, copied whenever it is handed on.
struct TZMTMessageStruc {
    int32_t ConnectionId = 0;
    int32_t RemoteConnectionId = 0;
    uint8_t Flags = 0; // bit 0 compressed, bit 1 encrypted
    std::string SenderNetworkId;
    std::string ClientNetworkId;
    int32_t GlobalSerialnumber = 0;
    uint8_t Priority = 0;
    int32_t MessageSerialnumber = 0;
    std::string MessageName;
    std::string Data;
    std::string ServedNetworkIds;
    std::string Address;
    int32_t Port = 0;

    bool operator==(const TZMTMessageStruc&) const = default;
};

class TZMTMessagePartsCollection;

using TZMTLogEvent = std::function<void(TZMTDataDirection Direction, const std::string& SourceAddress,
                                        int32_t sourceport, const std::string& msg)>;
using TZMTDataInEvent = std::function<void(int32_t Aconnectionid, const std::string& SenderNetworkId,
                                           const std::string& ClientNetworkId, const std::string& Datagram,
                                           const std::string& SourceAddress, uint16_t SourcePort, bool& Handled)>;
using TZMTTriggerEvent =
    std::function<void(int32_t Aconnectionid, const std::string& SenderNetworkId, const std::string& ClientNetworkid,
                       TZMTMessagePartsCollection& MsgStruc, const std::string& TriggerName,
                       const std::string& sourceAddress, int32_t SourcePort)>;
using TZMTOnBeforeDataOutEvent =
    std::function<void(int32_t Aconnectionid, TZMTMessageStruc AmessageStruc, std::string& SendString)>;
using TZMTNewUdpunicastConnectionEvent =
    std::function<void(int32_t AConnectionID, const std::string& Hostnetworkid, const std::string& ClientNetworkid)>;
using TZMTUserlevelLogEvent =
    std::function<void(const std::string& Ipaddress, TZMTDataDirection Direction, const std::string& logmsg)>;
using TZMTConnectionError = std::function<void(int32_t AconnectionId)>;
using TZMTConnectionProblemEvent =
    std::function<void(int32_t Connectionid, const std::string& ProblemNetworkid, bool& TryAgain)>;
using TzmtGetLogNetworkidEvent = std::function<void(int32_t& ConnectionId, std::string& aLogNetworkid)>;

} // namespace zmt
