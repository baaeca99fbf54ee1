#pragma once
// The message manager every target fuzzes, set up as the program runs it: an own node with a
// registered peer, TCP and unicast UDP connections that never reach beyond this machine, and a
// definition "AB" whose second part is secret.

#include "messaging/ZMT_Messagemanager.h"

#include "platform/RegistryStore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fuzzing {

inline const std::string OwnNetworkId = "BUYER01";
inline const std::string PeerNetworkId = "2201GE01";
inline const std::string PeerAddress = "127.0.0.2";
// A peer recorded by its address alone, as before its announcement.
inline const std::string UnnamedPeerAddress = "127.0.0.3";

// Connection numbers. The TCP connections are never opened (the own node's type activates none);
// the unicast UDP one opens on a rescan, on port 0 of 127.0.0.1. The TCP server shares the
// unicast port, so frames read on it lose a client connection id as unicast ones do.
constexpr int32_t TcpClientId = 1;
constexpr int32_t UdpId = 2;
constexpr int32_t TcpServerId = 3;
inline constexpr std::array<int32_t, 3> ConnectionIds{TcpClientId, UdpId, TcpServerId};

// Source addresses a frame can come from: the peer, the unnamed peer, a stranger, none.
inline const std::array<std::string, 4> SourceAddresses{PeerAddress, UnnamedPeerAddress, "127.0.0.9", ""};
constexpr int32_t SourcePort = 4000;

class FuzzManager {
public:
    explicit FuzzManager(zmt::TZMTProtocolstructure layout);

    zmt::TZMTMessageManager& Manager() { return manager_; }
    zmt::TZMTConnectionInfo& Connection(int32_t id) { return *manager_.Connections().ConnectionById(id); }
    // Every text that reached the error log, in order.
    const std::vector<std::string>& Errors() const { return errors_; }
    // The message framed by the manager and read back on the connection, as from source.
    zmt::TZMTMessageStruc Reframed(const zmt::TZMTMessageStruc& message, int32_t connection, const std::string& source);

private:
    void AddConnection(int32_t id, zmt::TZMTConnectiontype type, const std::string& name, int32_t port);
    void RegisterOwnNode();
    void AddDefinition();

    // Before the manager: its destruction still logs.
    std::vector<std::string> errors_;
    std::unique_ptr<platform::RegistryStore> registry_ = platform::RegistryStore::InMemory();
    zmt::TZMTMessageManager manager_{registry_.get()};
};

} // namespace fuzzing
