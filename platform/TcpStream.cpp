#include "platform/TcpStream.h"

#include "platform/AddressText.h"
#include "platform/Latin1.h"
#include "platform/SocketErrorCodes.h"

#include <QNetworkProxy>
#include <QVariant>

#include <algorithm>

namespace platform {
TcpStream::TcpStream(QTcpSocket* socket) : socket_(socket)
{
    socket_->setProxy(QNetworkProxy::NoProxy);
    SetInBufferSize(lines_.MaxHeld());
    QObject::connect(socket_, &QTcpSocket::connected, [this] { LinkUp(); });
    QObject::connect(socket_, &QTcpSocket::readyRead, [this] { Pump(); });
    QObject::connect(socket_, &QTcpSocket::disconnected, [this] {
        closePending_ = true;
        Pump();
    });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) { Failed(e); });
    if (Connected()) {
        peerAddress_ = AddressText(socket_->peerAddress());
        peerPort_ = socket_->peerPort();
    }
}

TcpStream::~TcpStream() { DisposeQObject(socket_, guard_.Busy()); }

void TcpStream::SetInBufferSize(std::size_t bytes)
{
    lines_.SetMaxHeld(bytes);
    socket_->setReadBufferSize(static_cast<qint64>(lines_.MaxHeld()));
}

void TcpStream::SetNoDelay(bool on) { socket_->setSocketOption(QAbstractSocket::LowDelayOption, on ? 1 : 0); }

SendResult TcpStream::Send(const std::string& data)
{
    SendResult result;
    if (!Connected()) {
        result.SetFailure(Failure(winsock::NotConnected, "Socket is not connected"));
        return result;
    }
    // A frame is taken whole or not at all: a part of one on the wire would merge with the next.
    // The bound may thus be passed by one send.
    const auto waiting = static_cast<std::size_t>(socket_->bytesToWrite());
    if (waiting >= OutBufferSize) {
        result.SetFailure(Failure(winsock::WouldBlock, "Operation would block"));
        return result;
    }
    const qint64 written = socket_->write(data.data(), static_cast<qint64>(data.size()));
    if (written < 0) {
        result.SetFailure(SocketFailure(*socket_));
        return result;
    }
    result.bytesSent = static_cast<std::size_t>(written);
    socket_->flush();
    return result;
}

void TcpStream::LinkUp()
{
    peerAddress_ = AddressText(socket_->peerAddress());
    peerPort_ = socket_->peerPort();
    const auto scope = guard_.Enter();
    if (OnConnected) OnConnected();
}

void TcpStream::Pump()
{
    const auto scope = guard_.Enter();
    if (pumping_) return; // the pass further up the stack takes what arrived
    pumping_ = true;
    for (;;) {
        // One read at a time, its lines handed over before the next: what waits in the process
        // stays within one input buffer, however the peer's lines fall.
        if (pending_.empty()) {
            if (ReadAvailable()) continue;
            if (!closePending_) break;
            if (!DeliverClose(scope)) return;
            continue;
        }
        const LineSplitter::Piece piece = std::move(pending_.front());
        pending_.pop_front();
        if (OnLine) OnLine(piece.text, piece.lineEnd);
        if (!scope.Alive()) return;
    }
    pumping_ = false;
}

bool TcpStream::ReadAvailable()
{
    // Read in pieces of one input buffer: the buffer keeps its room from one read to the next.
    const qint64 available =
        std::min<qint64>(socket_->bytesAvailable(), static_cast<qint64>(lines_.MaxHeld()));
    if (available <= 0) return false;
    readBuffer_.resize(static_cast<std::size_t>(available));
    const qint64 got = socket_->read(readBuffer_.data(), available);
    if (got <= 0) return false;
    readBuffer_.resize(static_cast<std::size_t>(got));
    for (auto& piece : lines_.Feed(readBuffer_)) pending_.push_back(std::move(piece));
    return true;
}

bool TcpStream::DeliverClose(const CallbackGuard::Scope& scope)
{
    closePending_ = false;
    const std::string rest = lines_.TakeRest();
    if (!rest.empty() && OnLine) {
        OnLine(rest, false);
        if (!scope.Alive()) return false;
    }
    if (OnClosed) OnClosed();
    return scope.Alive();
}

void TcpStream::Failed(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    const auto scope = guard_.Enter();
    if (OnFailure) OnFailure(WinsockErrorCode(error), ToLatin1(socket_->errorString()));
}

} // namespace platform
