#pragma once
// Two clock-system components linked over TCP on 127.0.0.1 as the program meets the auction's
// server: the buyer's component a TCP client, the server's a TCP server that knows the buyer
// beforehand. Both run on the calling thread's event loop.

#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"

#include <memory>
#include <string>

namespace bench {

inline const std::string kBuyerId = "BUYER1";
inline const std::string kServerId = "DORX01";

class ComponentPair {
public:
    // Returns once the buyer has announced itself and the server has confirmed it; throws
    // std::runtime_error when the link does not come up.
    ComponentPair();
    ~ComponentPair();
    ComponentPair(const ComponentPair&) = delete;
    ComponentPair& operator=(const ComponentPair&) = delete;

    protocols::TQLX2VaDoRi& Buyer() { return *buyer_; }
    protocols::TQLX2VaDoRi& Server() { return *server_; }
    // Both sides' "UnicastGeneral", turned into the TCP link.
    zmt::TZMTConnectionInfo& BuyerLink();
    zmt::TZMTConnectionInfo& ServerLink();
    // The server's connection id of the buyer's socket.
    int ServerSocketId();

private:
    void Listen();
    void Connect();
    bool Linked();

    std::unique_ptr<platform::RegistryStore> registry_;
    std::unique_ptr<protocols::TQLX2VaDoRi> server_;
    std::unique_ptr<protocols::TQLX2VaDoRi> buyer_;
};

} // namespace bench
