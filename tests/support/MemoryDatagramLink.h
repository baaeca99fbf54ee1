/*
 * Stands in for a UDP socket without opening one. Send appends to a list the test reads, using the
 * remote host and port set on the link at that moment, and Deliver calls the receive handler
 * directly, inside the test's own call. No event loop is involved.
 */
#pragma once
// A datagram socket in memory for tests of message logic: what is sent is recorded with where it
// went, and the test hands datagrams in from any source.

#include "platform/DatagramLink.h"
#include "platform/SocketErrorCodes.h"

#include <string>
#include <vector>

class MemoryDatagramLink : public platform::DatagramLink {
public:
    struct Sent {
        std::string host;
        uint16_t port = 0;
        std::string datagram;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;

    void Deliver(const std::string& datagram, const std::string& address, uint16_t port)
    {
        // Without a handler the datagram is dropped; whether the link is active plays no part.
        if (OnDataIn) OnDataIn(datagram, address, port);
    }

    void SetLocalPort(uint16_t port) override { port_ = port; }
    uint16_t LocalPort() const override { return port_; }
    platform::SocketResult SetActive(bool on) override
    {
        active_ = on;
        return {};
    }
    bool Active() const override { return active_; }
    platform::SendResult Send(const std::string& datagram) override
    {
        platform::SendResult result;
        // Inactive is tested before the missing host, so a link with both faults reports
        // NotConnected. A refused send is not recorded.
        if (!active_)
            result.SetFailure(platform::Failure(platform::winsock::NotConnected, "The socket is not active"));
        else if (RemoteHost.empty())
            result.SetFailure(platform::Failure(platform::winsock::DestinationRequired, "No remote host"));
        else {
            sent.push_back({RemoteHost, RemotePort, datagram});
            result.bytesSent = datagram.size();
        }
        return result;
    }

private:
    uint16_t port_ = 0;
    bool active_ = false;
};
