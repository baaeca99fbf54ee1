#pragma once
// Connections of a message manager and the bookkeeping each keeps about its peers.

#include "messaging/ZMTCollection.h"
#include "messaging/ZMTStreamRest.h"
#include "messaging/ZMTTypes.h"
#include "messaging/frame/TaggedLayout.h"
#include "platform/CallbackGuard.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class ZMTTimer;
}

namespace zmt {

class TZMTMessageManager;
class TZMTConnectionInfo;
class TZMTConnectionServerSettingsCollection;
class TZMTTransport;

class TZMTRemoteHostCollection;

// One peer of a connection or of a client-connection entry.
class TZMTRemoteHostInfo {
public:
    explicit TZMTRemoteHostInfo(TZMTRemoteHostCollection& owner);
    ~TZMTRemoteHostInfo();

    std::string RemoteHostNetworkID;
    int32_t GlobalSerialnumber = 0;
    std::string RemoteHostAddress;
    int32_t RemoteHostPort = 0;
    int32_t OldRemoteHostPort = 0;

    bool IsJoined = false;
    int32_t JoinCount = 0;
    int32_t MissedCheckAlives = 0;
    bool IsDead = false;
    // This node announced itself to the peer here ("_UCI"): a peer it chose, whose confirmation
    // and settings it takes.
    bool AnnouncedTo = false;

    // 1 ... 99999, then 1 again.
    int32_t GetNextGlobalSerialnumber();
    // Tick of the answer timer.
    void AliveTimer();
    // The answer timer (interval 10 ms, disabled), created on first use.
    platform::ZMTTimer& AnswerTimer();

    TZMTRemoteHostCollection& Collection() const { return owner_; }
    TZMTMessageManager* Manager() const;

private:
    TZMTRemoteHostCollection& owner_;
    std::unique_ptr<platform::ZMTTimer> answerTimer_;
    // A tick's event handler may free the host.
    platform::CallbackGuard guard_;
};

class TZMTRemoteHostCollection : public TZMTOwnedCollection<TZMTRemoteHostInfo> {
public:
    explicit TZMTRemoteHostCollection(TZMTMessageManager* manager) : manager_(manager) {}

    TZMTRemoteHostInfo* Add();
    TZMTRemoteHostInfo* RemoteHostByNetworkId(const std::string& NetworkId) const;
    TZMTRemoteHostInfo* RemoteHostByAddressAndPort(const std::string& Address, int32_t Port) const;

    // The owning connection's number (0 for a client entry's collection).
    int32_t ConnectionID = 0;
    TZMTMessageManager* Manager() const { return manager_; }

private:
    TZMTMessageManager* manager_;
};

class TZMTClientConnectionCollection;

// One node that uses a connection, with the remote hosts joined to it.
class TZMTClientConnectionInfo {
public:
    explicit TZMTClientConnectionInfo(TZMTClientConnectionCollection& owner);

    int32_t ClientConnectionID = 0;
    std::string NetworkID;
    int32_t LocationId = 0;
    std::string Networkaddress;
    int32_t NetworkPort = 0;
    TZMTRemoteHostCollection JoinedRemoteHosts;
};

class TZMTClientConnectionCollection : public TZMTOwnedCollection<TZMTClientConnectionInfo> {
public:
    explicit TZMTClientConnectionCollection(TZMTMessageManager* manager) : manager_(manager) {}

    TZMTClientConnectionInfo* Add();
    TZMTClientConnectionInfo* ClientByConnectionId(int32_t Id) const;
    TZMTClientConnectionInfo* ClientByNetworkId(const std::string& NetworkId) const;
    TZMTClientConnectionInfo* ClientByAddress(const std::string& Address) const;
    TZMTClientConnectionInfo* ClientByAddressAndPort(const std::string& Address, int32_t Port) const;
    // 1 ... 9998, then 1 again.
    int32_t NextClientConnectionId();

    TZMTMessageManager* Manager() const { return manager_; }

private:
    TZMTMessageManager* manager_;
    int32_t nextId_ = 0;
};

class TZMTConnectionCollection;

// One connection: its settings, its transport and its peer bookkeeping.
class TZMTConnectionInfo {
public:
    explicit TZMTConnectionInfo(TZMTConnectionCollection& owner);
    ~TZMTConnectionInfo();

    // Tells every joined remote host that this node leaves ("_UCO"), waiting after each; run by
    // the collection just before the connection is freed.
    void LeaveJoinedHosts();

    int32_t ConnectionID() const { return connectionId_; }
    // Also gives the number to the remote-host collection.
    void SetConnectionID(int32_t Value);

    TZMTConnectiontype ConnectionType = TZMTConnectiontype::ctMultiCast;
    std::string Name;
    std::string NetworkAddress;
    int32_t NetworkPort = 0;
    TZMTControlChars ControlChars;
    int32_t CheckaliveInterval = 0;
    std::string HostNetworkId;
    int32_t RemoteLocationId = 0;
    TZMTDataInEvent OnDataIn;
    int32_t Comport = 0;
    int32_t Baud = 0;
    bool AutoOpen = false;
    int32_t MinDelayonSend = 0;
    std::unique_ptr<TZMTConnectionServerSettingsCollection> UdpServerSettings;
    int32_t ConnectionTimeout = 0;

    // The collection editor's rename: refuses a name another connection has (ignoring case).
    void SetDisplayName(const std::string& Value);
    std::string GetDisplayName() const { return Name; }

    // The unfinished rest of a TCP client's link or a serial line.
    TZMTStreamRest Leftover;
    // TCP server: the unfinished rest per accepted socket, so that one peer's unfinished frame
    // never runs into another's; a socket without one has no entry.
    std::map<int, TZMTStreamRest> SocketLeftovers;
    // More held bytes than this are dropped: a peer that never ends a frame cannot fill the memory.
    static constexpr std::size_t MaxLeftover = TZMTStreamRest::Bound;
    TZMTClientConnectionCollection ClientConnections;
    TZMTClientConnectionCollection TcpClients;
    TZMTRemoteHostCollection RemoteHosts;
    std::string NetworkInterface;
    int32_t OwnClientConnectionId = 0;
    int32_t RemoteConnectionId = -1;
    bool ViaGateway = false;
    int32_t MulticastSerial = 0;

    // 1 ... 99998, then 1 again: the wrap limit itself is never given out.
    int32_t NextSerial();

    platform::ZMTTimer& RetryTimerObject() { return *retryTimer_; }
    platform::ZMTTimer& CheckAliveTimerObject() { return *checkAliveTimer_; }
    // Tick of the retry timer.
    void RetryTimer();
    // Tick of the check-alive timer.
    void CheckAliveTimer();

    // Internal node protocol on this connection.
    void ProcessInternalProtocol(TZMTMessageStruc& Message);
    void SendUCI(const std::string& NetworkId);
    void SendUCIOnConnect(const std::string& NetworkId);
    void SendUCO(const std::string& NetworkId);
    // True when this connection announced the node ("_UCI") since it was last closed and Address
    // is the connection's own remote address: the peer this node chose to announce itself to.
    bool AnnouncedToAddress(const std::string& Address) const;
    // Closing forgets the announcement: a later link announces again.
    void ForgetAnnouncement() { announced_ = false; }

    // TCP client: whether a send may start a connect in the background at NowMs (monotonic);
    // true marks the start. A server that is gone would otherwise be tried at every send, as
    // often as the price steps: one try per ConnectionTimeout is enough.
    bool TakeSendConnect(int64_t NowMs);

    // Receive path: one frame, and the frame-end search.
    void ProcessData(std::string_view Frame, const std::string& SourceAddress, uint16_t SourcePort);
    int FindFrameEnd(char Character, const std::string& Text) const;
    std::string MessageText(const TZMTMessageStruc& Message) const;
    // The gateway's relay of a received message.
    void ForwardToGateway(const TZMTMessageStruc& Message, const std::string& SourceAddress, uint16_t SourcePort);

    // Data-in handlers of the transports: each cuts what arrived into frames for ProcessData.
    void MulticastDataIn(const std::string& Datagram, const std::string& SourceAddress, uint16_t SourcePort);
    void UDPDataIn(const std::string& Datagram, const std::string& SourceAddress, uint16_t SourcePort);
    void TCPClientDataIn(const std::string& Text, bool EOL);
    void TCPServerDataIn(int ConnectionId, const std::string& Text, bool EOL);
    void TriggerAvail(std::size_t Count);
    // The TCP server's accepted sockets, kept in TcpClients.
    void TCPServerConnected(int ConnectionId);
    void TCPServerDisconnected(int ConnectionId);

    // Marks a call that runs event handlers: Alive() turns false once a handler has freed the connection.
    platform::CallbackGuard::Scope EnterCallback() const { return guard_.Enter(); }

    // The transport component: created on the first open, lives as long as the connection.
    TZMTTransport* Transport() const { return transport_.get(); }
    void SetTransport(std::unique_ptr<TZMTTransport> transport);

    TZMTConnectionCollection& Collection() const { return owner_; }
    TZMTMessageManager* Manager() const;

private:
    TZMTConnectionCollection& owner_;
    int32_t connectionId_ = 0;
    std::unique_ptr<platform::ZMTTimer> retryTimer_;
    std::unique_ptr<platform::ZMTTimer> checkAliveTimer_;
    std::unique_ptr<TZMTTransport> transport_;
    bool announced_ = false;
    // When a send last started a TCP client connect; empty before the first.
    std::optional<int64_t> sendConnectMs_;
    // The TCP server's spare decoder for a socket that holds no rest (see TCPServerDataIn).
    TZMTStreamRest serverScratch_;
    bool serverScratchBusy_ = false;
    // The TCP server's sockets whose frames are being handed out, with the decoder that holds them.
    // A vector, not a map: it keeps its room, so a message costs no allocation here.
    std::vector<std::pair<int, frame::StreamDecoder*>> serverDrains_;
    std::vector<std::pair<int, frame::StreamDecoder*>>::iterator ServerDrain(int ConnectionId);
    // The record ProcessData reads frames into (see there).
    std::unique_ptr<TZMTMessageStruc> spareRecord_;
    // TCP client: the server's address as the port names it, and as its data-in handler gives it.
    std::string linkHost_;
    std::string linkAddress_;
    // A tick's event handler may free the connection.
    platform::CallbackGuard guard_;
};

class TZMTConnectionCollection : public TZMTOwnedCollection<TZMTConnectionInfo> {
public:
    explicit TZMTConnectionCollection(TZMTMessageManager* manager) : manager_(manager) {}
    // Frees the connections while the collection is still whole: they reach the manager through it.
    ~TZMTConnectionCollection() override;

    TZMTConnectionInfo* Add();
    TZMTConnectionInfo* ConnectionById(int32_t ConnectionId) const;
    TZMTConnectionInfo* ConnectionByName(const std::string& Name) const;
    TZMTConnectionInfo* ConnectionByPortandType(int32_t Port, TZMTConnectiontype ConnectionType) const;
    TZMTConnectionInfo* getConnectionInfo(int Index) const { return GetItem(Index); }

    TZMTMessageManager* Manager() const { return manager_; }

protected:
    void BeforeDelete(TZMTConnectionInfo& connection) override;

private:
    TZMTMessageManager* manager_;
};

} // namespace zmt
