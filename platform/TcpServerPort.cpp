#include "platform/TcpServerPort.h"

#include "platform/AddressText.h"
#include "platform/Latin1.h"
#include "platform/SocketErrorCodes.h"
#include "platform/TcpStream.h"

#include <QNetworkProxy>
#include <QTcpServer>

#include <unistd.h>

#include <utility>

namespace platform {
namespace {

// Hands every accepted socket's descriptor on as it is, with no buffered socket around it.
class DescriptorServer : public QTcpServer {
public:
    std::function<void(int)> OnAccepted;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (OnAccepted)
            OnAccepted(static_cast<int>(descriptor));
        else
            ::close(static_cast<int>(descriptor));
    }
};

} // namespace

TcpServerPort::TcpServerPort() : server_(new DescriptorServer)
{
    server_->setProxy(QNetworkProxy::NoProxy);
    static_cast<DescriptorServer*>(server_)->OnAccepted = [this](int descriptor) { Adopt(descriptor); };
    QObject::connect(server_, &QTcpServer::acceptError, [this](QAbstractSocket::SocketError error) {
        const auto scope = guard_.Enter();
        // The server stops accepting on such an error; it goes on once a descriptor is free.
        if (error == QAbstractSocket::SocketResourceError) acceptPaused_ = true;
        if (OnError) OnError(WinsockErrorCode(error), ToLatin1(server_->errorString()));
    });
}

TcpServerPort::~TcpServerPort()
{
    streams_.clear();
    DisposeQObject(server_, guard_.Busy());
}

bool TcpServerPort::Listening() const { return server_->isListening(); }

uint16_t TcpServerPort::LocalPort() const { return Listening() ? server_->serverPort() : localPort_; }

SocketResult TcpServerPort::SetListening(bool on)
{
    if (!on) {
        server_->close();
        return {};
    }
    if (Listening()) return {};
    const QHostAddress address = LocalHost.empty() ? QHostAddress(QHostAddress::AnyIPv4) : ParseAddress(LocalHost);
    if (address.isNull()) return Failure(winsock::AddressNotAvailable, "Not a local address: " + LocalHost);
    if (!server_->listen(address, localPort_))
        return Failure(WinsockErrorCode(server_->serverError()), ToLatin1(server_->errorString()));
    return {};
}

void TcpServerPort::DisconnectAll()
{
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
    if (std::exchange(acceptPaused_, false) && Listening()) server_->resumeAccepting();
}

TcpStream* TcpServerPort::Stream(int id) const
{
    const auto found = streams_.find(id);
    return found == streams_.end() ? nullptr : found->second.get();
}

} // namespace platform
