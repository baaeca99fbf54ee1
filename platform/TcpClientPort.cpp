#include "platform/TcpClientPort.h"

#include "platform/AddressText.h"
#include "platform/EventLoop.h"
#include "platform/SocketErrorCodes.h"
#include "platform/TcpStream.h"

namespace platform {

TcpClientPort::TcpClientPort() : stream_(std::make_unique<TcpStream>())
{
    // A value set before the link was up is held in noDelay_ alone; this passes it to the stream
    // at each new connection.
    stream_->OnConnected = [this] { stream_->SetNoDelay(noDelay_); };
    stream_->OnLine = [this](const std::string& text, bool lineEnd) {
        if (OnDataIn) OnDataIn(text, lineEnd);
    };
    stream_->OnFailure = [this](int code, const std::string& description) {
        if (OnError) OnError(code, description);
    };
}

TcpClientPort::~TcpClientPort() = default;

void TcpClientPort::SetLineEnd(std::string lineEnd) { stream_->Lines().SetLineEnd(std::move(lineEnd)); }
const std::string& TcpClientPort::LineEnd() const { return stream_->Lines().LineEnd(); }
void TcpClientPort::SetInBufferSize(std::size_t bytes) { stream_->SetInBufferSize(bytes); }
std::size_t TcpClientPort::InBufferSize() const { return stream_->Lines().MaxHeld(); }
void TcpClientPort::SetOutBufferSize(std::size_t bytes) { stream_->OutBufferSize = bytes; }
std::size_t TcpClientPort::OutBufferSize() const { return stream_->OutBufferSize; }

void TcpClientPort::SetNoDelay(bool on)
{
    noDelay_ = on;
    if (Connected()) stream_->SetNoDelay(on);
}

SocketResult TcpClientPort::Connect()
{
    if (RemoteHost.empty()) return Failure(winsock::DestinationRequired, "No remote host");
    if (Connected() || Connecting()) return {};
    // A link we are still closing ourselves gives way to the new one.
    stream_->Connect(NormalisedAddress(RemoteHost), RemotePort, LocalAddress);
    return {};
}

bool TcpClientPort::WaitConnected(int ms)
{
    const auto scope = guard_.Enter();
    // A handler run inside the wait may destroy this port. Alive() therefore stands first in both
    // tests: after that, Connecting() and Connected() would read a stream that is gone.
    ProcessEventsWhile([&] { return scope.Alive() && Connecting(); }, ms);
    return scope.Alive() && Connected();
}

bool TcpClientPort::Connected() const { return stream_->Connected(); }

bool TcpClientPort::Connecting() const { return stream_->Connecting(); }

intptr_t TcpClientPort::SocketHandle() const { return stream_->Handle(); }

std::string TcpClientPort::LocalHost() const { return Connected() ? stream_->LocalAddress() : std::string(); }

uint16_t TcpClientPort::LocalPort() const { return Connected() ? stream_->LocalPort() : 0; }

void TcpClientPort::Disconnect() { stream_->Disconnect(); }

SendResult TcpClientPort::Send(const std::string& data) { return stream_->Send(data); }

} // namespace platform
