#pragma once
// What a datagram socket offers its owner, and what a multicast socket offers besides: the seam
// between the message manager and its sockets, so that a test can put a socket in memory in its
// place. DatagramPort, UdpPort and McastPort are the sockets'.

#include "platform/SocketResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class DatagramLink {
public:
    virtual ~DatagramLink() = default;

    // The system's socket buffers, each way, set when the socket is bound.
    std::size_t InBufferSize = 32768;
    std::size_t OutBufferSize = 32768;
    // The largest datagram sent; a longer received one is cut to this length.
    std::size_t LargestPacket = 16384;

    // Where Send goes: an IPv4 address as text.
    std::string RemoteHost;
    uint16_t RemotePort = 0;

    // The port to bind (0: any); while active, the port bound.
    virtual void SetLocalPort(uint16_t port) = 0;
    virtual uint16_t LocalPort() const = 0;

    // Binds (on) or closes (off) the socket; a failed bind leaves the port inactive.
    virtual SocketResult SetActive(bool on) = 0;
    virtual bool Active() const = 0;

    // Sends one datagram to RemoteHost:RemotePort. Fails with winsock::NotConnected while inactive,
    // winsock::MessageTooLong beyond LargestPacket, winsock::DestinationRequired without a remote
    // host and winsock::HostNotFound for a remote host that is no IPv4 address.
    virtual SendResult Send(const std::string& datagram) = 0;

    // One received datagram with its source, the address as dotted IPv4 text.
    std::function<void(const std::string& datagram, const std::string& sourceAddress, uint16_t sourcePort)> OnDataIn;
    // A failure the socket reports by itself, numbered as Winsock numbers it.
    std::function<void(int code, const std::string& description)> OnError;
};

class McastLink : public virtual DatagramLink {
public:
    // The interfaces to send from and to receive (join groups) on, each named by one of the
    // machine's IPv4 addresses; empty: the system's choice.
    virtual SocketResult SetSendInterface(std::string address) = 0;
    virtual const std::string& SendInterface() const = 0;
    virtual SocketResult SetReceiveInterface(std::string address) = 0;
    virtual const std::string& ReceiveInterface() const = 0;
    // Hops a sent datagram lives, and whether receivers on this machine get it too.
    virtual void SetTimeToLive(int hops) = 0;
    virtual int TimeToLive() const = 0;
    virtual void SetLoopback(bool on) = 0;
    virtual bool Loopback() const = 0;
    // "+" followed by a group address joins the group, "-" followed by it leaves it.
    virtual SocketResult SetMulticastGroup(const std::string& command) = 0;
};

} // namespace platform
