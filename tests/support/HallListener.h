#pragma once
// The hall's display clocks as a test hears them: one socket per multicast group, bound to the
// group itself so that it hears only what is sent to that group, and joined on the loopback
// interface only. Each datagram is kept as its message text: the trigger, then the values, each
// followed by ";" (the two serial numbers of the frame left out).

#include "messaging/ZMT_Messagemanager.h"
#include "platform/RegistryStore.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HallListener {
public:
    HallListener(const std::vector<std::string>& Groups, uint16_t Port)
    {
        frames_.SetMessageDelimiter(";");
        const QNetworkInterface loopback = Loopback();
        for (const std::string& group : Groups) {
            auto& ear = ears_.emplace_back(std::make_unique<Ear>());
            const QHostAddress address(QString::fromStdString(group));
            if (!ear->socket.bind(address, Port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint) ||
                !ear->socket.joinMulticastGroup(address, loopback)) {
                problem_ = group + ": " + ear->socket.errorString().toStdString();
                continue;
            }
            QObject::connect(&ear->socket, &QUdpSocket::readyRead, [this, raw = ear.get()] { Read(*raw); });
        }
    }

    // Empty when every group could be joined on the loopback interface.
    const std::string& Problem() const { return problem_; }
    // What the group at that position heard, in order.
    const std::vector<std::string>& Heard(std::size_t Group) const { return ears_.at(Group)->heard; }
    std::size_t HeardInAll() const
    {
        std::size_t count = 0;
        for (const auto& ear : ears_) count += ear->heard.size();
        return count;
    }

    // A port that no socket of this machine uses just now.
    static uint16_t FreePort()
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }

private:
    struct Ear {
        QUdpSocket socket;
        std::vector<std::string> heard;
    };

    static QNetworkInterface Loopback()
    {
        for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces())
            if (candidate.flags().testFlag(QNetworkInterface::IsLoopBack)) return candidate;
        return {};
    }

    void Read(Ear& ear)
    {
        while (ear.socket.hasPendingDatagrams()) {
            QByteArray datagram(static_cast<int>(ear.socket.pendingDatagramSize()), '\0');
            ear.socket.readDatagram(datagram.data(), datagram.size());
            std::string text;
            frames_.DeleteControlChars(datagram.toStdString(), text);
            ear.heard.push_back(WithoutSerials(text));
        }
    }

    // "PR;7;3;2;1500;" is "PR;2;1500;".
    static std::string WithoutSerials(const std::string& Text)
    {
        std::size_t cut = Text.find(';');
        for (int serial = 0; serial < 2 && cut != std::string::npos; ++serial) cut = Text.find(';', cut + 1);
        const std::size_t name = Text.find(';');
        if (cut == std::string::npos || name == std::string::npos) return Text;
        return Text.substr(0, name + 1) + Text.substr(cut + 1);
    }

    std::unique_ptr<platform::RegistryStore> registry_ = platform::RegistryStore::InMemory();
    zmt::TZMTMessageManager frames_{registry_.get()};
    std::vector<std::unique_ptr<Ear>> ears_;
    std::string problem_;
};
