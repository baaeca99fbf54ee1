#include "platform/AddressText.h"

#include "platform/Latin1.h"

#include <QHostInfo>

namespace platform {

std::string AddressText(const QHostAddress& address)
{
    if (address.isNull()) return {};
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    // Rebuilt from the 32-bit value, because the mapped address would print with its IPv6 prefix.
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

namespace {

// Dotted IPv4 as the platform writes it: four decimal numbers up to 255, without leading zeros.
bool IsPlainDotted(const std::string& text)
{
    int octets = 0;
    std::size_t i = 0;
    while (i < text.size() && octets < 4) {
        const std::size_t start = i;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            value = value * 10 + (text[i++] - '0');
        const std::size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        ++octets;
        if (octets < 4 && (i >= text.size() || text[i++] != '.')) return false;
    }
    return octets == 4 && i == text.size();
}

} // namespace

std::string NormalisedAddress(const std::string& text)
{
    // Most addresses are already in this form; they need no parse on every frame.
    if (IsPlainDotted(text)) return text;
    const QHostAddress address = ParseAddress(text);
    return address.isNull() ? text : AddressText(address);
}

std::string DottedAddress(const std::string& host)
{
    if (host.empty() || !ParseAddress(host).isNull()) return host;
    for (const QHostAddress& address : QHostInfo::fromName(FromLatin1(host)).addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol) return AddressText(address);
    return host;
}

} // namespace platform
