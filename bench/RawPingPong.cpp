/*
 * Drives a ping-pong through Qt sockets whose two ends share one event loop. Ping() only writes
 * the request; the readyRead handlers answer it and set answered_ while the caller runs the loop.
 * Both handlers count bytes, as TCP may split or join messages.
 */
#include "bench/RawPingPong.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkProxy>

#include <stdexcept>

namespace bench {
namespace {

constexpr int kConnectWaitMs = 5000;

void Write(QTcpSocket& socket, const std::string& bytes)
{
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Tries to send now instead of leaving the buffered bytes to a later pass of the event loop.
    socket.flush();
}

} // namespace

RawPingPong::RawPingPong(std::string request, std::string answer)
        : request_(std::move(request)), answer_(std::move(answer))
{
    listener_.setProxy(QNetworkProxy::NoProxy);
    client_.setProxy(QNetworkProxy::NoProxy);
    if (!listener_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the raw server cannot listen");
    client_.connectToHost(QHostAddress::LocalHost, listener_.serverPort());
    const QDeadlineTimer deadline(kConnectWaitMs);
    // The client can be connected before the listener has taken the link in, so both are awaited;
    // both need this thread's events handled.
    while (!(client_.state() == QAbstractSocket::ConnectedState && listener_.hasPendingConnections()) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!listener_.hasPendingConnections()) throw std::runtime_error("the raw sockets did not connect");
    accepted_.reset(listener_.nextPendingConnection());
    // The listener is the parent of a socket it hands out; clearing that leaves accepted_ as its
    // only owner.
    accepted_->setParent(nullptr);
    for (QTcpSocket* socket : {&client_, accepted_.get()}) socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(accepted_.get(), &QTcpSocket::readyRead, [this] { ServerRead(); });
    QObject::connect(&client_, &QTcpSocket::readyRead, [this] { ClientRead(); });
}

RawPingPong::~RawPingPong()
{
    // The handlers capture this, so they are detached before the members they use are destroyed.
    QObject::disconnect(accepted_.get(), nullptr, nullptr, nullptr);
    QObject::disconnect(&client_, nullptr, nullptr, nullptr);
}

void RawPingPong::Ping()
{
    answered_ = false;
    Write(client_, request_);
}

void RawPingPong::ServerRead()
{
    serverHas_ += static_cast<std::size_t>(accepted_->readAll().size());
    // With 10-byte requests, 25 counted bytes send two answers and keep 5 for the next read.
    while (serverHas_ >= request_.size()) {
        serverHas_ -= request_.size();
        Write(*accepted_, answer_);
    }
}

void RawPingPong::ClientRead()
{
    clientHas_ += static_cast<std::size_t>(client_.readAll().size());
    if (clientHas_ < answer_.size()) return;
    clientHas_ -= answer_.size();
    answered_ = true;
}

} // namespace bench
