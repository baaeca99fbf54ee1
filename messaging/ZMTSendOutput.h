#pragma once
// The output of one stamped message over its transport connection: the connection the send names,
// or the gateway connection through which that one is reached.

#include "messaging/ZMTTypes.h"

#include <cstdint>
#include <string>

namespace zmt {

class TZMTMessageManager;
class TZMTConnectionInfo;
class TZMTMessagesCollectionItem;
class TZMTTransport;

// The message's data as a log may show it: the values of secret parts masked.
std::string LoggableData(const TZMTMessageManager& Manager, const TZMTMessageStruc& MsgStruc);
// A socket failure while writing a frame: "ERROR : " + Message + " sending " + printable text + ")".
std::string SendingFailureText(const TZMTMessageManager& Manager, const std::string& Message,
                               const TZMTMessageStruc& MsgStruc);
// A send that failed: the report names the connection of the send, the trigger and the data.
std::string SendFailureText(const TZMTMessageManager& Manager, const std::string& Message, int32_t ConnectionId,
                            const TZMTMessageStruc& MsgStruc);

class TZMTSendOutput {
public:
    // Message is the send's own stamped copy; the branches fill in its address and port.
    TZMTSendOutput(TZMTMessageManager& Manager, int32_t SendConnectionId, const TZMTConnectionInfo& Transport,
                   TZMTMessageStruc& Message, bool FirstSend);

    // Puts the message on the transport. True: log it as sent now. The branches that write per
    // host or per frame log by themselves and give false. A failure throws.
    bool Run();

private:
    bool Multicast();
    void SetGroupAddress();
    void RelayToGateway(const std::string& Frame, uint16_t GroupPort);
    bool TcpServer();
    bool TcpClient();
    bool UdpUnicast();
    bool UdpToOne(const std::string& Frame);
    bool UdpToAll(const std::string& Frame);
    bool Serial();

    // The frame of the message, as the before-data-out handler leaves it.
    std::string Frame();
    // The transport connection, found again by its number: a handler may have freed it.
    TZMTConnectionInfo* FindConnection() const;
    TZMTConnectionInfo& Connection() const;
    // The connection's port of one kind; nullptr when it has none (yet).
    template <class Port>
    Port* PortOrNull(Port* (TZMTTransport::*Accessor)() const) const;
    template <class Port>
    Port& RequirePort(Port* (TZMTTransport::*Accessor)() const) const;

    const TZMTMessagesCollectionItem* Definition() const;
    void QueueCopyWithSerialOne();
    void RawLogOfResend(const std::string& RemoteHost);

    TZMTMessageManager& manager_;
    const int32_t sendConnectionId_;
    const int32_t transportId_;
    TZMTMessageStruc& message_;
    const bool firstSend_;
};

} // namespace zmt
