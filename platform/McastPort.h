#pragma once
// Multicast UDP: a datagram socket that several sockets and processes on one machine can bind on
// the same port, joins and leaves groups on a chosen interface and sends from a chosen interface.
// Activation joins no group. Datagrams sent are also delivered to receivers on this machine
// unless the loopback is switched off. While it hears no group, a socket with a receive
// interface is bound to that interface's address alone, so no other network reaches it; the
// first group it joins binds it to every address, since only such a socket gets group datagrams.

#include "platform/DatagramPort.h"

#include <string>

namespace platform {

class McastPort : public DatagramPort, public McastLink {
public:
    McastPort();

    // The interface to send from and the one to receive (join groups) on, each named by one of the
    // machine's IPv4 addresses; empty: the system's choice. An address that is not the machine's
    // fails with winsock::AddressNotAvailable (here while active, else on activation).
    SocketResult SetSendInterface(std::string address) override;
    const std::string& SendInterface() const override { return sendInterface_; }
    SocketResult SetReceiveInterface(std::string address) override;
    const std::string& ReceiveInterface() const override { return receiveInterface_; }

    // Hops a sent datagram lives; applied now while active, and on every activation.
    void SetTimeToLive(int hops) override;
    int TimeToLive() const override { return timeToLive_; }
    // Whether sent datagrams reach receivers on this machine too (on at first); applied as above.
    // Time to live 0 with the loopback on keeps every datagram on this machine.
    void SetLoopback(bool on) override;
    bool Loopback() const override { return loopback_; }

    // "+" followed by a group address joins the group on the receive interface, "-" followed by it
    // leaves it; only while active.
    SocketResult SetMulticastGroup(const std::string& command) override;

    SocketResult SetActive(bool on) override;

protected:
    SocketResult Configure() override;
    QHostAddress BindAddress() const override;

private:
    SocketResult ApplySendInterface();

    std::string sendInterface_;
    std::string receiveInterface_;
    int timeToLive_ = 25;
    bool loopback_ = true;
    bool hearsGroups_ = false;
};

} // namespace platform
