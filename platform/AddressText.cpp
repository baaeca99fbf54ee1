#include "AddressText.h"

#include "Latin1.h"

namespace platform {

std::string AddressText(const QHostAddress& address)
{
    if (address.isNull()) return {};
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4) return ToLatin1(QHostAddress(ipv4).toString());
    return ToLatin1(address.toString());
}

QHostAddress ParseAddress(const std::string& text)
{
    QHostAddress address;
    if (!address.setAddress(FromLatin1(text))) return {};
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

std::string NormalisedAddress(const std::string& text)
{
    const QHostAddress address = ParseAddress(text);
    return address.isNull() ? text : AddressText(address);
}

} // namespace platform
