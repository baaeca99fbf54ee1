#pragma once
// Writes whole frames onto one TCP socket. The socket takes a frame whole or not at all; a frame it
// refuses because it is full is tried up to four times, with a pass of the event loop before each
// further one, and is not sent at all when it stays full. A send that a handler starts during such
// a pass on the same socket waits behind the frame being written, so frames never interleave on
// the wire.

#include "messaging/ZMTTypes.h"
#include "platform/SocketResult.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace zmt {

class TZMTMessageManager;

// One frame for the wire and the message it carries.
struct TZMTTcpFrame {
    // The frame with its carriage return.
    std::string Bytes;
    // Logged as sent once the frame has gone.
    TZMTMessageStruc Message;
    // The connection the send named, for the report of a failing log.
    int32_t SendConnectionId = 0;
    // A client link reports every failed attempt, the would-block included.
    bool ReportWouldBlock = false;
};

// The socket a frame goes to: the port object and the socket's id on it (0 for a client link).
struct TZMTTcpSocketKey {
    const void* Port = nullptr;
    int SocketId = 0;
    bool operator==(const TZMTTcpSocketKey&) const = default;
};

// Hands bytes to the socket; nullopt once the socket's connection has gone (a handler that runs
// during a wait may free it).
using TZMTTcpSocketSend = std::function<std::optional<platform::SendResult>(const std::string& Bytes)>;

// A callable of that kind, borrowed for one call: it stores nothing and allocates nothing.
class TZMTTcpSocketSendRef {
public:
    template <class Callable>
    requires(!std::is_same_v<std::remove_cvref_t<Callable>, TZMTTcpSocketSendRef>)
        TZMTTcpSocketSendRef(const Callable& callable)
            : callable_(&callable),
              call_([](const void* c, const std::string& bytes) -> std::optional<platform::SendResult> {
                  return (*static_cast<const Callable*>(c))(bytes);
              })
    {
    }
    std::optional<platform::SendResult> operator()(const std::string& Bytes) const { return call_(callable_, Bytes); }

private:
    const void* callable_;
    std::optional<platform::SendResult> (*call_)(const void*, const std::string&);
};

// Writes the frame and logs it once it has gone whole; queues it instead when a frame is being
// written on that socket further up the stack. Send is used only during the call.
void WriteTcpFrame(TZMTMessageManager& Manager, TZMTTcpSocketKey Socket, TZMTTcpSocketSendRef Send, TZMTTcpFrame Frame);
// The same for a message that outlives the call: it is copied only when the frame has to wait.
void WriteTcpFrame(TZMTMessageManager& Manager, TZMTTcpSocketKey Socket, TZMTTcpSocketSendRef Send, std::string Bytes,
                   const TZMTMessageStruc& Message, int32_t SendConnectionId, bool ReportWouldBlock);

} // namespace zmt
