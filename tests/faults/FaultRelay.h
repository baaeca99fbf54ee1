#pragma once
// Sits between one link of the buyer and the house and passes every byte on, both ways, until a
// test makes the link fail: it can drop both sockets, stop reading what the buyer writes (a
// reader that has fallen behind), and write bytes of its own to the buyer.

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class FaultRelay {
public:
    // Listens on Address at a port of the system's choice; each buyer socket it accepts is
    // linked to the house at Address:HousePort, from 127.0.0.1 (where the house knows the buyer).
    FaultRelay(const std::string& Address, uint16_t HousePort)
            : address_(QString::fromStdString(Address)), housePort_(HousePort)
    {
        listener_.setProxy(QNetworkProxy::NoProxy);
        listener_.listen(address_, 0);
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] { Accept(); });
    }
    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;
    ~FaultRelay() { Drop(); }

    uint16_t Port() const { return listener_.serverPort(); }
    bool Linked() const { return buyer_ && buyer_->state() == QAbstractSocket::ConnectedState; }

    // Both sockets closed; Refuse closes the port (a connect is refused) until Accepting.
    void Drop()
    {
        for (std::unique_ptr<QTcpSocket>* socket : {&buyer_, &house_})
            if (*socket) {
                QObject::disconnect(socket->get(), nullptr, nullptr, nullptr);
                (*socket)->abort();
                socket->release()->deleteLater();
            }
    }
    void Refuse()
    {
        port_ = listener_.serverPort();
        listener_.close();
    }
    void Accepting() { listener_.listen(address_, port_); }

    // Reading from the buyer stops: what it writes waits in the sockets' buffers until they fill.
    void StopReading()
    {
        stalled_ = true;
        if (!buyer_) return;
        buyer_->setReadBufferSize(1);
        // A small window, so that the buyer's side fills in a few hundred frames.
        buyer_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    void Write(const std::string& Bytes)
    {
        if (buyer_) buyer_->write(Bytes.data(), static_cast<qint64>(Bytes.size()));
    }
    // Bytes the house sent the buyer, as they passed.
    std::string fromHouse;

private:
    void Accept()
    {
        Drop();
        buyer_.reset(listener_.nextPendingConnection());
        buyer_->setParent(nullptr);
        house_ = std::make_unique<QTcpSocket>();
        house_->setProxy(QNetworkProxy::NoProxy);
        house_->bind(QHostAddress::LocalHost);
        house_->connectToHost(address_, housePort_);
        QObject::connect(buyer_.get(), &QTcpSocket::readyRead, [this] {
            if (!stalled_) house_->write(buyer_->readAll());
        });
        QObject::connect(house_.get(), &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = house_->readAll();
            fromHouse.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            buyer_->write(bytes);
        });
        QObject::connect(house_.get(), &QTcpSocket::connected, [this] { house_->write(buyer_->readAll()); });
        for (QTcpSocket* socket : {buyer_.get(), house_.get()})
            QObject::connect(socket, &QTcpSocket::disconnected, [this] { Drop(); });
    }

    QHostAddress address_;
    uint16_t housePort_;
    // The port listened on before a Refuse, taken again by Accepting.
    uint16_t port_ = 0;
    QTcpServer listener_;
    std::unique_ptr<QTcpSocket> buyer_;
    std::unique_ptr<QTcpSocket> house_;
    bool stalled_ = false;
};
