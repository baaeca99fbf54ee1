#include "platform/TcpServerPort.h"

#include "platform/AddressText.h"
#include "platform/SocketErrorCodes.h"
#include "platform/TcpStream.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

TcpServerPort::TcpServerPort() = default;

TcpServerPort::~TcpServerPort()
{
    streams_.clear();
    StopListening();
}

bool TcpServerPort::Listening() const { return listener_ >= 0; }

uint16_t TcpServerPort::LocalPort() const { return Listening() ? listeningPort_ : localPort_; }

SocketResult TcpServerPort::SetListening(bool on)
{
    if (!on) {
        StopListening();
        return {};
    }
    if (Listening()) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(localPort_);
    if (!LocalHost.empty()) {
        const QHostAddress host = ParseAddress(LocalHost);
        if (host.protocol() != QAbstractSocket::IPv4Protocol)
            return Failure(winsock::AddressNotAvailable, "Not a local address: " + LocalHost);
        address.sin_addr.s_addr = htonl(host.toIPv4Address());
    }
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (descriptor < 0 || setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(descriptor, kBacklog) != 0) {
        const int error = errno;
        if (descriptor >= 0) ::close(descriptor);
        return Failure(WinsockSystemErrorCode(error), std::strerror(error));
    }
    socklen_t length = sizeof address;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    listener_ = descriptor;
    listeningPort_ = ntohs(address.sin_port);
    accepting_ = new QSocketNotifier(listener_, QSocketNotifier::Read);
    QObject::connect(accepting_, &QSocketNotifier::activated, [this] { Accept(); });
    acceptPaused_ = false;
    return {};
}

void TcpServerPort::StopListening()
{
    if (!Listening()) return;
    DisposeQObject(accepting_, guard_.Busy());
    accepting_ = nullptr;
    ::close(listener_);
    listener_ = -1;
}

void TcpServerPort::Accept()
{
    const auto scope = guard_.Enter();
    while (Listening()) {
        const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) {
            Adopt(descriptor);
            if (!scope.Alive()) return;
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // The waiting link keeps the socket readable: trying again at once would never end. It
        // is tried again once one of the sockets closes.
        const int error = errno;
        acceptPaused_ = true;
        accepting_->setEnabled(false);
        if (OnError) OnError(WinsockSystemErrorCode(error), std::strerror(error));
        return;
    }
}

void TcpServerPort::DisconnectAll()
{
    // Walks a copy of the ids and looks each one up anew: a stream with no queued output ends
    // inside Disconnect, and Closed then erases it from streams_.
    for (const int id : ConnectionIds())
        if (TcpStream* stream = Stream(id)) stream->Disconnect();
}

std::vector<int> TcpServerPort::ConnectionIds() const
{
    std::vector<int> ids;
    for (const auto& entry : streams_) ids.push_back(entry.first);
    return ids;
}

void TcpServerPort::SetLineEnd(int id, std::string lineEnd)
{
    if (TcpStream* stream = Stream(id)) stream->Lines().SetLineEnd(std::move(lineEnd));
}

void TcpServerPort::SetNoDelay(int id, bool on)
{
    if (TcpStream* stream = Stream(id)) stream->SetNoDelay(on);
}

std::string TcpServerPort::RemoteAddress(int id) const
{
    const TcpStream* stream = Stream(id);
    return stream ? stream->PeerAddress() : std::string();
}

uint16_t TcpServerPort::RemotePort(int id) const
{
    const TcpStream* stream = Stream(id);
    return stream ? stream->PeerPort() : 0;
}

SendResult TcpServerPort::Send(int id, const std::string& data)
{
    if (TcpStream* stream = Stream(id)) return stream->Send(data);
    SendResult result;
    result.SetFailure(Failure(winsock::NotASocket, "No socket with connection id " + std::to_string(id)));
    return result;
}

void TcpServerPort::Disconnect(int id)
{
    if (TcpStream* stream = Stream(id)) stream->Disconnect();
}

std::size_t TcpServerPort::Waiting(int id) const
{
    const TcpStream* stream = Stream(id);
    return stream ? stream->Waiting() : 0;
}

void TcpServerPort::HoldInput(int id, bool held)
{
    if (TcpStream* stream = Stream(id)) stream->HoldInput(held);
}

void TcpServerPort::Adopt(int descriptor)
{
    const auto scope = guard_.Enter();
    const int id = ++lastId_;
    auto stream = std::make_unique<TcpStream>(descriptor);
    stream->SetInBufferSize(InBufferSize);
    stream->OutBufferSize = OutBufferSize;
    stream->OnLine = [this, id](const std::string& text, bool lineEnd) {
        if (OnDataIn) OnDataIn(id, text, lineEnd);
    };
    stream->OnClosed = [this, id] { Closed(id); };
    stream->OnDrained = [this, id] {
        if (OnDrained) OnDrained(id);
    };
    stream->OnFailure = [this](int code, const std::string& description) {
        if (OnError) OnError(code, description);
    };
    streams_.emplace(id, std::move(stream));
    if (OnConnected) OnConnected(id);
}

void TcpServerPort::Closed(int id)
{
    const auto scope = guard_.Enter();
    if (OnDisconnected) OnDisconnected(id);
    if (!scope.Alive()) return;
    streams_.erase(id);
    if (std::exchange(acceptPaused_, false) && accepting_) accepting_->setEnabled(true);
}

TcpStream* TcpServerPort::Stream(int id) const
{
    const auto found = streams_.find(id);
    return found == streams_.end() ? nullptr : found->second.get();
}

} // namespace platform
