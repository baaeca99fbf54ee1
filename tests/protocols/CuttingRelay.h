#pragma once
// Sits between a TCP client and its server and passes every byte on, both ways, in cuts of random
// size with a pass of the event loop between two cuts: the reader at either end gets its frames
// cut anywhere, as a slow or busy network hands them over.

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

class CuttingRelay {
public:
    // Listens on 127.0.0.1 at a port of the system's choice; the one client it accepts is linked
    // to the server at 127.0.0.1:serverPort.
    CuttingRelay(uint16_t serverPort, uint64_t seed) : serverPort_(serverPort), random_(seed)
    {
        listener_.setProxy(QNetworkProxy::NoProxy);
        listener_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] { Accept(); });
        QObject::connect(&tick_, &QTimer::timeout, [this] { PassCuts(); });
    }
    ~CuttingRelay()
    {
        if (client_) QObject::disconnect(client_.get(), nullptr, nullptr, nullptr);
        QObject::disconnect(&server_, nullptr, nullptr, nullptr);
    }
    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    uint16_t Port() const { return listener_.serverPort(); }
    // Bytes taken in and not passed on yet, both ways together.
    std::size_t Held() const { return up_.Held() + down_.Held(); }

private:
    // One direction: what was read from one socket and is still to be written to the other.
    struct Pipe {
        QTcpSocket* from = nullptr;
        QTcpSocket* to = nullptr;
        std::string bytes;
        std::size_t passed = 0;
        std::size_t Held() const { return bytes.size() - passed; }
    };

    void Accept()
    {
        client_.reset(listener_.nextPendingConnection());
        client_->setParent(nullptr);
        server_.setProxy(QNetworkProxy::NoProxy);
        server_.connectToHost(QHostAddress::LocalHost, serverPort_);
        up_.from = down_.to = client_.get();
        up_.to = down_.from = &server_;
        for (QTcpSocket* socket : {client_.get(), &server_}) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::readyRead, [this] { TakeIn(); });
        }
        QObject::connect(&server_, &QTcpSocket::connected, [this] { TakeIn(); });
    }

    void TakeIn()
    {
        for (Pipe* pipe : {&up_, &down_}) {
            const QByteArray read = pipe->from->readAll();
            pipe->bytes.append(read.constData(), static_cast<std::size_t>(read.size()));
        }
        if (Held() > 0 && !tick_.isActive()) tick_.start(0);
    }

    // Mostly short cuts, down to single bytes, now and then one of several frames.
    std::size_t CutSize()
    {
        const auto between = [this](std::size_t low, std::size_t high) {
            return std::uniform_int_distribution<std::size_t>(low, high)(random_);
        };
        const std::size_t kind = between(0, 9);
        return kind < 4 ? between(1, 16) : kind < 9 ? between(17, 700) : between(701, 8000);
    }

    // One cut per direction; the timer stops once nothing is held.
    void PassCuts()
    {
        for (Pipe* pipe : {&up_, &down_}) {
            if (pipe->Held() == 0 || pipe->to->state() != QAbstractSocket::ConnectedState) continue;
            const std::size_t cut = std::min(CutSize(), pipe->Held());
            pipe->to->write(pipe->bytes.data() + pipe->passed, static_cast<qint64>(cut));
            pipe->to->flush();
            pipe->passed += cut;
            if (pipe->passed == pipe->bytes.size()) {
                pipe->bytes.clear();
                pipe->passed = 0;
            }
        }
        if (Held() == 0) tick_.stop();
    }

    const uint16_t serverPort_;
    std::mt19937_64 random_;
    QTcpServer listener_;
    std::unique_ptr<QTcpSocket> client_;
    QTcpSocket server_;
    Pipe up_;
    Pipe down_;
    QTimer tick_;
};
