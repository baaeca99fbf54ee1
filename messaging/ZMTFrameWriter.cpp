#include "messaging/ZMTFrameWriter.h"

#include "messaging/ZMTSendOutput.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/EventLoop.h"
#include "platform/SocketErrorCodes.h"

#include <exception>
#include <vector>

namespace zmt {
namespace {

constexpr int kAttempts = 4;

// A frame being written on one socket, with the frames of the sends started meanwhile.
struct ActiveWrite {
    TZMTTcpSocketKey socket;
    // In the order they came; a vector, as most writes have none and it allocates only when used.
    std::vector<TZMTTcpFrame> behind;
};

// The writes in progress, innermost last; everything runs on one thread.
std::vector<ActiveWrite*>& ActiveWrites()
{
    static std::vector<ActiveWrite*> writes;
    return writes;
}

ActiveWrite* WriteOn(const TZMTTcpSocketKey& socket)
{
    for (ActiveWrite* write : ActiveWrites())
        if (write->socket == socket) return write;
    return nullptr;
}

// Keeps a write in the list for as long as it runs, also when a handler throws through it.
class Registration {
public:
    explicit Registration(ActiveWrite& write) : write_(write) { ActiveWrites().push_back(&write_); }
    ~Registration() { std::erase(ActiveWrites(), &write_); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    ActiveWrite& write_;
};

// A frame as the writing reads it: its parts live elsewhere for as long as it is written.
struct FrameRef {
    const std::string& Bytes;
    const TZMTMessageStruc& Message;
    int32_t SendConnectionId;
    bool ReportWouldBlock;
};

FrameRef RefOf(const TZMTTcpFrame& frame)
{
    return {frame.Bytes, frame.Message, frame.SendConnectionId, frame.ReportWouldBlock};
}

// Up to four attempts; true when the frame went. The socket takes a frame whole or not at all,
// so a frame it still refuses after the last attempt has not gone in any part. Every failure
// that ends the attempts is reported, and so is that one.
bool WriteWhole(TZMTMessageManager& manager, TZMTTcpSocketSendRef send, const FrameRef& frame)
{
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1) platform::ProcessPendingEvents();
        const std::optional<platform::SendResult> result = send(frame.Bytes);
        if (!result) {
            manager.ErrorLog(SendingFailureText(manager, "The connection was closed", frame.Message));
            return false;
        }
        if (*result) return true;
        const bool wouldBlock = result->errorCode == platform::winsock::WouldBlock;
        if (!wouldBlock || frame.ReportWouldBlock)
            manager.ErrorLog(SendingFailureText(manager, result->errorText, frame.Message));
        if (!wouldBlock) return false;
    }
    manager.ErrorLog(SendingFailureText(manager, "Frame not sent: the socket stayed full", frame.Message));
    return false;
}

void Deliver(TZMTMessageManager& manager, TZMTTcpSocketSendRef send, const FrameRef& frame)
{
    try {
        if (WriteWhole(manager, send, frame)) manager.DoDataOutLog(TZMTDataDirection::ddOut, frame.Message);
    } catch (const std::exception& e) {
        // The frames queued behind must still go, so a failing log is reported here.
        manager.ErrorLog(SendFailureText(manager, e.what(), frame.SendConnectionId, frame.Message));
    }
}

// Writes the first frame, then the ones that were queued behind it meanwhile.
void WriteFirst(TZMTMessageManager& manager, TZMTTcpSocketKey socket, TZMTTcpSocketSendRef send, const FrameRef& first)
{
    ActiveWrite write{socket, {}};
    const Registration registration(write);
    Deliver(manager, send, first);
    // Taken out one at a time: the deliveries may queue further frames.
    for (std::size_t next = 0; next < write.behind.size(); ++next) {
        const TZMTTcpFrame frame = std::move(write.behind[next]);
        Deliver(manager, send, RefOf(frame));
    }
}

} // namespace

void WriteTcpFrame(TZMTMessageManager& Manager, TZMTTcpSocketKey Socket, TZMTTcpSocketSendRef Send, TZMTTcpFrame Frame)
{
    if (ActiveWrite* busy = WriteOn(Socket)) {
        busy->behind.push_back(std::move(Frame));
        return;
    }
    WriteFirst(Manager, Socket, Send, RefOf(Frame));
}

void WriteTcpFrame(TZMTMessageManager& Manager, TZMTTcpSocketKey Socket, TZMTTcpSocketSendRef Send, std::string Bytes,
                   const TZMTMessageStruc& Message, int32_t SendConnectionId, bool ReportWouldBlock)
{
    if (ActiveWrite* busy = WriteOn(Socket)) {
        busy->behind.push_back({std::move(Bytes), Message, SendConnectionId, ReportWouldBlock});
        return;
    }
    WriteFirst(Manager, Socket, Send, {Bytes, Message, SendConnectionId, ReportWouldBlock});
}

} // namespace zmt
