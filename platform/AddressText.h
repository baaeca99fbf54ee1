#pragma once
// Addresses travel through the system as dotted IPv4 text; an IPv4 address that the platform
// reports in its IPv6-mapped form ("::ffff:127.0.0.1") is handed over as "127.0.0.1".

#include <QHostAddress>

#include <string>

namespace platform {

// Dotted text of an IPv4 (or IPv6-mapped IPv4) address; other IPv6 addresses in their own
// text; empty for a null address.
std::string AddressText(const QHostAddress& address);
// The same rule for an address given as text; a text that is no address is returned unchanged.
std::string NormalisedAddress(const std::string& text);
// The address a text names, IPv6-mapped IPv4 turned into IPv4; a null address for anything else
// (host names included).
QHostAddress ParseAddress(const std::string& text);
// The first IPv4 address that a host name resolves to, as dotted text; an address or empty
// text as it is, and the name itself when it resolves to none. Blocks while the name resolves.
std::string DottedAddress(const std::string& host);

} // namespace platform
