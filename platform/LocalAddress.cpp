/*
 * Takes the first match in the order Qt lists the addresses, so with several interfaces that order
 * decides.
 */
#include "platform/LocalAddress.h"

#include "platform/AddressText.h"

#include <QNetworkInterface>

namespace platform {

std::string LocalIPv4Address()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) return AddressText(address);
    return "127.0.0.1";
}

} // namespace platform
