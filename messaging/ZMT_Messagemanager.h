#pragma once
// The message manager: the component through which every message of the system travels.

#include "messaging/ZMTConnections.h"
#include "messaging/ZMTMessageDefinitions.h"
#include "messaging/ZMTTopology.h"
#include "messaging/ZMTTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class RegistryStore;
}

namespace zmt {

// The payload cipher's key and constants: the same at every node of one system.
struct TZMTCipherSettings {
    uint16_t Key = 0x5A3C;
    uint16_t C1 = 0x6B1D;
    uint16_t C2 = 0x2F47;
};

class TZMTMessageManager {
public:
    // The registry store defaults to the user's own; tests hand in an in-memory one.
    explicit TZMTMessageManager(platform::RegistryStore* registry = nullptr);
    virtual ~TZMTMessageManager();
    TZMTMessageManager(const TZMTMessageManager&) = delete;
    TZMTMessageManager& operator=(const TZMTMessageManager&) = delete;

    // The component's name, used only in name paths and reports.
    std::string ComponentName;

    // ---- Published properties ----
    TZMTMessageGroupCollection& MessageGroups() { return *messageGroups_; }
    virtual void SetmessageGroups(std::unique_ptr<TZMTMessageGroupCollection> Value);
    TZMTConnectionCollection& Connections() { return *connections_; }
    const std::string& MessageDelimiter() const { return messageDelimiter_; }
    void SetMessageDelimiter(const std::string& Value);
    TZMTAppTypeInfoCollection& ApplicationTypes() { return *applicationTypes_; }
    TZMTNetworkInfoCollection& NetworkInfo() { return *networkInfo_; }
    std::string MasterNetworkId;
    TZMTProtocolstructure Protocolstructure() const { return protocolstructure_; }
    void SetProtocolstructure(TZMTProtocolstructure Value) { protocolstructure_ = Value; }
    bool UseEncryption = false;
    bool UseCompression = false;
    bool UseUserLevelLogEvent() const { return useUserLevelLogEvent_; }
    void SetUseUserLevelLogEvent(bool Value) { useUserLevelLogEvent_ = Value; }
    bool IsConnectionInfoController = false;
    int32_t LocationId = 0;
    TZMTGatewaySettings& GatewaySettings() { return *gatewaySettings_; }
    // Cipher key and constants; a setting so that a system can choose its own.
    TZMTCipherSettings CipherSettings;
    // How long destroying a connection blocks after telling each joined peer that it leaves.
    int32_t LeaveWaitMs = 200;
    // How long opening a TCP client waits for the link to come up.
    int32_t ConnectWaitMs = 2000;
    // Makes a connection's transport on its first open; unset, or giving nullptr: the platform's
    // own ports for the connection's type. Tests hand in links in memory here.
    std::function<std::unique_ptr<TZMTTransport>(const TZMTConnectionInfo& Connection)> TransportFactory;

    // ---- Published events ----
    TZMTLogEvent OnErrorlog;
    TZMTLogEvent OnRawdataLog;
    TZMTLogEvent OnProcesseddataLog;
    TZMTNewUdpunicastConnectionEvent OnNewUdpunicastConnection;
    TZMTConnectionProblemEvent OnConnectionProblem;
    TZMTConnectionError OnConnectionError;
    TZMTOnBeforeDataOutEvent OnBeforeDataOut;
    TzmtGetLogNetworkidEvent OnGetLogNetworkid;
    void SetOnGetLogNetworkid(TzmtGetLogNetworkidEvent Value) { OnGetLogNetworkid = std::move(Value); }

    // ---- Unpublished state ----
    const std::string& NetworkInterface() const { return networkInterface_; }
    int32_t GlobalSerialnumber() const { return globalSerialnumber_; }
    int32_t SerialWrapLimit() const { return serialWrapLimit_; }
    TZMTLocationCollection& Locations() { return *locations_; }

    // ---- Core operations ----
    void StartScanning();
    void StopScanning();
    TZMTMessageGroupInfo* MessageGroupByName(const std::string& Name);
    void SetNetworkInterface(const std::string& Address);
    bool readRegistry();
    virtual void DoNewUdpunicastConnection(int32_t AConnectionID, const std::string& Hostnetworkid,
                                           const std::string& ClientNetworkid);
    virtual void DoConnectionProblem(int32_t Connectionid, const std::string& ProblemNetworkid, bool& TryAgain);
    void DoConnectionError(int32_t ConnectionId);

    // ---- Connections ----
    bool OpenConnection(int32_t ConnectionId);
    bool CloseConnection(int32_t ConnectionId);

    // ---- Sending ----
    void Send(int32_t ConnectionId, const std::string& SenderNetworkId, TZMTMessageStruc MsgStruc);
    void SendToLogNetwork(TZMTMessageStruc MsgStruc);
    void ReleaseNetworkId(int32_t ConnectionId, const std::string& NetworkId);
    void DoDataOutLog(TZMTDataDirection Direction, const TZMTMessageStruc& MsgStruc);

    // ---- Frames ----
    void BuildSendString(const TZMTMessageStruc& MsgStruc, std::string& Frame);
    // Reads one frame into MsgStruc and carries out an internal command (see ReadMessage).
    void ParseMessage(int32_t ConnectionId, std::string_view Frame, const std::string& SourceAddress,
                      int32_t SourcePort, TZMTMessageStruc& MsgStruc);
    // Only reads: the record of the frame, the sender found by the source address. True when it
    // holds an internal command, which CarryOutInternalCommand then carries out on the connection.
    bool ReadMessage(int32_t ConnectionId, std::string_view Frame, const std::string& SourceAddress, int32_t SourcePort,
                     TZMTMessageStruc& MsgStruc);
    void CarryOutInternalCommand(TZMTConnectionInfo& Connection, const std::string& SourceAddress, int32_t SourcePort,
                                 TZMTMessageStruc& MsgStruc);
    void AddDLE(const std::string& Text, std::string& Result);
    void AddControlChars(const std::string& Text, std::string& Result);
    void DeleteControlChars(std::string_view Frame, std::string& Result);
    int GetRealPos(char Character, const std::string& Text);
    void CheckSerialNumbers(std::string& Text, TZMTMessageStruc& MsgStruc);
    int32_t GetClientConenctionId(std::string& Text);
    static uint8_t Checksum(const std::string& Text);
    void Encrypt(const std::string& Text, uint16_t Key, std::string& Result);
    void Decrypt(const std::string& Text, uint16_t Key, std::string& Result);

    // ---- Certified messaging ----
    void SetCertificationInfo(TZMTMessageStruc& MsgStruc);
    void QueueMessage(const TZMTMessageStruc& MsgStruc, bool DeleteAfterResend);
    bool CheckSerialGap(const TZMTMessageStruc& MsgStruc);
    // Receive path: runs the duplicate and serial-gap tests for a message from a sender (nullptr
    // when unknown) of a definition (nullptr when none) and records it; true: drop it as a duplicate.
    bool IsDuplicateReceipt(const TZMTConnectionInfo& connection, TZMTApplicationDataInfo* sender,
                            const TZMTMessagesCollectionItem* definition, const TZMTMessageStruc& message);

    // ---- Internal node protocol ----
    // Most entries that peers' announcements may create in one list (a connection's remote hosts
    // or client entries, a client entry's joined hosts, the own node's application data, the
    // locations); an announcement past it is dropped with an error-log line.
    int32_t MaxAnnouncedPeers = 1024;
    int32_t JoinConnection(const std::string& NetworkId, const std::string& RelayNetworkId,
                           const std::string& RelayAddress, TZMTConnectiontype ConnectionType, int32_t LocationId,
                           const std::string& Address, int32_t Port, bool PeerCanMultiCast, int32_t CheckaliveInterval);

    // ---- Error-log convention ----
    // Raises OnErrorlog (when set) with "ERROR : " + Message + " Module : ZMTMessageManager!  //  Procedure : "
    // + Procedure.
    void ReportError(const std::string& Message, const std::string& Procedure);
    // Raises OnErrorlog (when set) with ddIntern, empty source, port 0 and the text as it stands.
    void ErrorLog(const std::string& Text);
    // Raises OnProcesseddataLog (when set) with ddIntern, source "INTERN", port 0.
    void InternLog(const std::string& Text);

    // ---- Secrets in logs ----
    // Parts whose values never reach a log: by trigger (exact) the part positions, counted from 0.
    // The protocol components set them from their catalogue.
    std::map<std::string, std::vector<int>> SecretParts;
    // Every log text built from message data passes through here before it is raised: a message
    // text (trigger, delimiter, values), its printable form or a frame of the manager's layout comes
    // back with the values of secret parts as "*****"; in any text, the current values of the
    // secret parts are masked as well.
    std::string MaskForLog(const std::string& messageText) const;

    platform::RegistryStore& Registry() { return *registry_; }

private:
    std::unique_ptr<TZMTMessageGroupCollection> messageGroups_;
    std::unique_ptr<TZMTLocationCollection> locations_;
    std::unique_ptr<TZMTConnectionCollection> connections_;
    std::unique_ptr<TZMTGatewaySettings> gatewaySettings_;
    std::unique_ptr<TZMTAppTypeInfoCollection> applicationTypes_;
    std::unique_ptr<TZMTNetworkInfoCollection> networkInfo_;
    std::unique_ptr<platform::RegistryStore> ownRegistry_;
    platform::RegistryStore* registry_ = nullptr;

    std::string messageDelimiter_;
    TZMTProtocolstructure protocolstructure_ = TZMTProtocolstructure::psKRTNormal;
    bool useUserLevelLogEvent_ = false;
    std::string networkInterface_;
    int32_t globalSerialnumber_ = 0;
    int32_t serialWrapLimit_ = 99999;
};

} // namespace zmt
