#include "platform/TcpStream.h"

#include "platform/Latin1.h"
#include "platform/SocketErrorCodes.h"

#include <QHostInfo>
#include <QObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The peer's end of the link going away is no failure: the link just ends.
bool PeerGone(int error) { return error == ECONNRESET || error == EPIPE; }

std::string Dotted(const sockaddr_in& address)
{
    // Starts empty, so a failed conversion gives an empty text.
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// 0, or the error of binding the socket's local end to a dotted IPv4 address; the port is the
// system's choice.
int BindLocal(int descriptor, const std::string& address)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return EADDRNOTAVAIL;
    return bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : errno;
}

} // namespace

TcpStream::TcpStream() : context_(new QObject) { SetInBufferSize(lines_.MaxHeld()); }

TcpStream::TcpStream(int descriptor) : TcpStream()
{
    Adopt(descriptor, State::Connected);
    LearnEnds();
}

TcpStream::~TcpStream()
{
    // The lookup's callback uses this object, so a running lookup has to be called off first.
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    CloseDescriptor();
    DisposeQObject(context_, guard_.Busy());
}

void TcpStream::SetInBufferSize(std::size_t bytes) { lines_.SetMaxHeld(bytes); }

void TcpStream::SetNoDelay(bool on)
{
    // Kept without a socket too: ConnectDone applies it to the next link.
    noDelay_ = on;
    if (descriptor_ < 0) return;
    const int value = on ? 1 : 0;
    setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

void TcpStream::Adopt(int descriptor, State state)
{
    descriptor_ = descriptor;
    state_ = state;
    fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    reader_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read);
    writer_ = new QSocketNotifier(descriptor_, QSocketNotifier::Write);
    QObject::connect(reader_, &QSocketNotifier::activated, [this] { Pump(); });
    QObject::connect(writer_, &QSocketNotifier::activated, [this] { Writable(); });
    ArmReader(true);
    writer_->setEnabled(state == State::Connecting);
}

void TcpStream::Connect(const std::string& host, uint16_t port, const std::string& localAddress)
{
    Abort();
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
        StartConnect(address.s_addr, port, localAddress);
        return;
    }
    state_ = State::LookingUp;
    lookupId_ = QHostInfo::lookupHost(FromLatin1(host), context_, [this, port, localAddress](const QHostInfo& info) {
        lookupId_ = -1;
        if (state_ != State::LookingUp) return;
        for (const QHostAddress& found : info.addresses())
            if (found.protocol() == QAbstractSocket::IPv4Protocol) {
                StartConnect(htonl(found.toIPv4Address()), port, localAddress);
                return;
            }
        state_ = State::Unconnected;
        const auto scope = guard_.Enter();
        if (OnFailure) OnFailure(winsock::HostNotFound, "Host not found");
    });
}

void TcpStream::StartConnect(uint32_t address, uint16_t port, const std::string& localAddress)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = descriptor < 0 ? errno : 0;
    if (error == 0 && !localAddress.empty()) error = BindLocal(descriptor, localAddress);
    if (error == 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = htons(port);
        if (connect(descriptor, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
            error = errno;
    }
    if (error == 0) {
        // Whether it is up already or still on its way, the outcome comes from the event loop.
        Adopt(descriptor, State::Connecting);
        return;
    }
    if (descriptor >= 0) close(descriptor);
    state_ = State::Connecting;
    // Reported later, as a failure on the way would be.
    QMetaObject::invokeMethod(
        context_,
        [this, error] {
            state_ = State::Unconnected;
            const auto scope = guard_.Enter();
            if (OnFailure) OnFailure(WinsockSystemErrorCode(error), std::strerror(error));
        },
        Qt::QueuedConnection);
}

void TcpStream::Writable()
{
    if (state_ == State::Connecting)
        ConnectDone();
    else
        Flush();
}

void TcpStream::ConnectDone()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    const auto scope = guard_.Enter();
    if (error != 0) {
        CloseDescriptor();
        state_ = State::Unconnected;
        if (OnFailure) OnFailure(WinsockSystemErrorCode(error), std::strerror(error));
        return;
    }
    state_ = State::Connected;
    writer_->setEnabled(!output_.empty());
    ArmReader(true);
    SetNoDelay(noDelay_);
    LearnEnds();
    if (OnConnected) OnConnected();
}

void TcpStream::LearnEnds()
{
    // Both ends are stored now because the descriptor is already closed when OnClosed runs, and
    // could not be asked then.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getpeername(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        peerAddress_ = Dotted(address);
        peerPort_ = ntohs(address.sin_port);
    }
    // getpeername has overwritten length, which must hold the room available again.
    length = sizeof address;
    if (getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        localAddress_ = Dotted(address);
        localPort_ = ntohs(address.sin_port);
    }
}

SendResult TcpStream::Send(const std::string& data)
{
    SendResult result;
    if (!Connected()) {
        result.SetFailure(Failure(winsock::NotConnected, "Socket is not connected"));
        return result;
    }
    // A frame is taken whole or not at all: a part of one on the wire would merge with the next.
    // The bound may thus be passed by one send.
    if (output_.size() >= OutBufferSize) {
        result.SetFailure(Failure(winsock::WouldBlock, "Operation would block"));
        return result;
    }
    std::size_t sent = 0;
    if (output_.empty()) {
        const ssize_t written = send(descriptor_, data.data(), data.size(), MSG_NOSIGNAL);
        if (written >= 0) {
            sent = static_cast<std::size_t>(written);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            result.SetFailure(Failure(PeerGone(error) ? winsock::ConnectionReset : WinsockSystemErrorCode(error),
                                      std::strerror(error)));
            return result;
        }
    }
    if (sent < data.size()) {
        output_.append(data, sent, std::string::npos);
        writer_->setEnabled(true);
    }
    result.bytesSent = data.size();
    return result;
}

void TcpStream::Flush()
{
    while (!output_.empty()) {
        const ssize_t written = send(descriptor_, output_.data(), output_.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            const int error = errno;
            output_.clear();
            if (PeerGone(error)) break;
            return Fail(error);
        }
        output_.erase(0, static_cast<std::size_t>(written));
    }
    writer_->setEnabled(false);
    if (state_ != State::Closing) {
        const auto scope = guard_.Enter();
        if (OnDrained) OnDrained();
        return;
    }
    // Everything has left: the close asked for ends the link now.
    EndLink();
    Pump();
}

void TcpStream::Disconnect()
{
    if (state_ == State::LookingUp || state_ == State::Connecting) return Abort();
    if (state_ != State::Connected) return;
    state_ = State::Closing;
    ArmReader(false);
    if (output_.empty()) Flush();
}

void TcpStream::Abort()
{
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    CloseDescriptor();
    state_ = State::Unconnected;
    output_.clear();
    pending_.clear();
    pendingBytes_ = 0;
    // Empties the splitter, so that half a line of the old link does not end up in front of the
    // next link's first line.
    lines_.TakeRest();
    closePending_ = false;
}

void TcpStream::Pump()
{
    const auto scope = guard_.Enter();
    if (pumping_) {
        // The pass further up the stack hands over what arrives. Meanwhile the socket is read,
        // as far as one input buffer, so that the end of the link shows.
        while (pendingBytes_ < lines_.MaxHeld()) {
            const std::size_t got = ReadOnce();
            if (got == 0) break;
            QueueLines(got);
        }
        ArmReader(pendingBytes_ < lines_.MaxHeld());
        return;
    }
    pumping_ = true;
    ArmReader(true);
    // A read that did not fill the buffer took all there was: the notifier tells of more.
    bool drained = false;
    for (;;) {
        // One read at a time, its lines handed over before the next: what waits in the process
        // stays within one input buffer, however the peer's lines fall.
        if (pending_.empty()) {
            if (const std::size_t got = drained ? 0 : ReadOnce()) {
                drained = got < readRoom_.size();
                if (!lines_.LineEnd().empty()) {
                    QueueLines(got);
                    continue;
                }
                // Without a line end the read goes on as it is, with no copy kept.
                readText_.assign(readRoom_.data(), got);
                if (OnLine) OnLine(readText_, false);
                if (!scope.Alive()) return;
                continue;
            }
            if (!scope.Alive()) return;
            if (!closePending_) break;
            if (!DeliverClose(scope)) return;
            continue;
        }
        const LineSplitter::Piece piece = std::move(pending_.front());
        pending_.pop_front();
        pendingBytes_ -= piece.text.size();
        if (OnLine) OnLine(piece.text, piece.lineEnd);
        if (!scope.Alive()) return;
    }
    // A pass inside a handler may have stopped the reading at a full buffer: what it left in the
    // socket is told of again, or the link would go deaf.
    ArmReader(true);
    pumping_ = false;
}

void TcpStream::QueueLines(std::size_t got)
{
    for (auto& piece : lines_.Feed(std::string_view(readRoom_.data(), got))) {
        // Counts the text of the pieces as Pump subtracts it: pieces of 2 and 3 bytes add 5, and
        // the sum is back at 0 when both are handed over.
        pendingBytes_ += piece.text.size();
        pending_.push_back(std::move(piece));
    }
}

void TcpStream::HoldInput(bool held)
{
    inputHeld_ = held;
    ArmReader(true);
}

void TcpStream::ArmReader(bool room)
{
    if (reader_) reader_->setEnabled(room && state_ == State::Connected && !inputHeld_);
}

std::size_t TcpStream::ReadOnce()
{
    if (descriptor_ < 0 || state_ != State::Connected || inputHeld_) return 0;
    if (readRoom_.size() != lines_.MaxHeld()) readRoom_.resize(lines_.MaxHeld());
    const ssize_t got = recv(descriptor_, readRoom_.data(), readRoom_.size(), 0);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    const int error = got < 0 ? errno : 0;
    if (error != 0 && !PeerGone(error)) {
        Fail(error);
        return 0;
    }
    // The peer ended the link: what it sent goes out first, then the end.
    EndLink();
    return 0;
}

bool TcpStream::DeliverClose(const CallbackGuard::Scope& scope)
{
    // Cleared before the handlers run, so that one end is not reported twice.
    closePending_ = false;
    // If "abc" came after the last line end, it goes out now as a piece without one.
    const std::string rest = lines_.TakeRest();
    if (!rest.empty() && OnLine) {
        OnLine(rest, false);
        if (!scope.Alive()) return false;
    }
    if (OnClosed) OnClosed();
    return scope.Alive();
}

void TcpStream::Fail(int error)
{
    EndLink();
    const auto scope = guard_.Enter();
    if (OnFailure) OnFailure(WinsockSystemErrorCode(error), std::strerror(error));
    if (scope.Alive() && !pumping_) Pump();
}

void TcpStream::EndLink()
{
    CloseDescriptor();
    state_ = State::Unconnected;
    // Unlike Abort, this keeps the queued pieces and the partial line, which Pump still has to
    // hand over before the close.
    closePending_ = true;
}

void TcpStream::CloseDescriptor()
{
    if (descriptor_ < 0) return;
    const bool busy = guard_.Busy();
    // A notifier left to the event loop stays registered until then, and an event loop of a box
    // opened meanwhile would poll the closed descriptor (or its next owner) without pause.
    reader_->setEnabled(false);
    writer_->setEnabled(false);
    DisposeQObject(reader_, busy);
    DisposeQObject(writer_, busy);
    reader_ = writer_ = nullptr;
    close(descriptor_);
    descriptor_ = -1;
}

} // namespace platform
