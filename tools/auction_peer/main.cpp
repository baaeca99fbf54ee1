// auction_peer: plays the auction house's server link (TCP server, type VEngine) and a clock's
// gateway link (TCP server, type GEngine) for tests of the remote-buyer client, on our own
// message manager and protocol component.
//
//   auction_peer [--server-address 127.0.0.1] [--server-port 8527] [--server-id DORX01]
//                [--gateway-address 127.0.0.1] [--gateway-port 8528] [--gateway-id 2201GE01]
//                [--script <file>]
//
// A port of 0 lets the system choose; each side prints "<role> listening on <address>:<port>"
// once it listens, then one line per message in or out. See PeerScript.h for the script. On one
// machine the two sides may listen on two loopback addresses, so that a client tells them apart
// by address as it does in the field.

#include "tools/auction_peer/PeerLink.h"
#include "tools/auction_peer/PeerScript.h"

#include <QCoreApplication>

#include <iostream>
#include <map>
#include <string>

namespace {

struct Options {
    std::map<std::string, std::string> values = {
        {"--server-address", "127.0.0.1"}, {"--server-port", "8527"},   {"--server-id", "DORX01"},
        {"--gateway-address", "127.0.0.1"}, {"--gateway-port", "8528"}, {"--gateway-id", "2201GE01"},
        {"--script", ""}};

    // False, with the reason on stderr, for an unknown option or one without its value.
    bool Read(int argc, char** argv)
    {
        for (int i = 1; i < argc; i += 2) {
            const std::string key = argv[i];
            if (!values.count(key) || i + 1 >= argc) {
                std::cerr << "unknown option or missing value: " << key << "\n";
                return false;
            }
            values[key] = argv[i + 1];
        }
        return true;
    }

    uint16_t Port(const std::string& key) const
    {
        const int port = std::stoi(values.at(key));
        if (port < 0 || port > 65535) throw std::out_of_range(key);
        return static_cast<uint16_t>(port);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!options.Read(argc, argv)) return 2;
    try {
        const auto& v = options.values;
        const auction_peer::PeerScript script = v.at("--script").empty()
                                                    ? auction_peer::PeerScript()
                                                    : auction_peer::PeerScript::FromFile(v.at("--script"));
        auction_peer::PeerLink server("server", v.at("--server-id"), protocols::atVEngine, v.at("--server-address"),
                                      options.Port("--server-port"), script, std::cout);
        auction_peer::PeerLink gateway("gateway", v.at("--gateway-id"), protocols::atGEngine,
                                       v.at("--gateway-address"), options.Port("--gateway-port"), script, std::cout);
        for (const auto& [role, link] : {std::pair{"server", &server}, std::pair{"gateway", &gateway}}) {
            if (link->ListeningPort() == 0) {
                std::cerr << role << " cannot listen\n";
                return 1;
            }
            std::cout << role << " listening on " << v.at(std::string("--") + role + "-address") << ":"
                      << link->ListeningPort() << std::endl;
        }
        return QCoreApplication::exec();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
