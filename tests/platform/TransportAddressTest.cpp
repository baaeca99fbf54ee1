/*
 * Checks that an IPv4 address mapped into IPv6 comes out in dotted form while other text keeps its
 * spelling, and that Qt's socket errors become Winsock numbers. One table drives both the text and
 * the QHostAddress conversions, so the two cannot drift apart.
 */
#include "platform/AddressText.h"
#include "platform/SocketErrorCodes.h"

#include <gtest/gtest.h>

#include <string>

TEST(TransportAddressTest, IPv4IsAlwaysHandedOverDotted)
{
    struct Case {
        std::string given;
        std::string handedOver;
        // False for text that is no address: NormalisedAddress passes it on as given, while
        // AddressText, handed a null QHostAddress, gives an empty string.
        bool address = true;
    };
    // In ::ffff:7f00:1 the last two groups are the bytes 7f 00 00 01, hence 127.0.0.1.
    const Case cases[] = {
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"::FFFF:10.1.2.3", "10.1.2.3"},
        {"::ffff:7f00:1", "127.0.0.1"},
        {"192.168.0.20", "192.168.0.20"},
        {"0.0.0.0", "0.0.0.0"},
        {"10.0.0.256", "10.0.0.256", false},
        {"::1", "::1"},
        {"host.example", "host.example", false},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::NormalisedAddress(c.given), c.handedOver) << c.given;
        EXPECT_EQ(platform::AddressText(QHostAddress(QString::fromLatin1(c.given.c_str()))),
                  c.address ? c.handedOver : "")
            << c.given;
    }
    EXPECT_EQ(platform::ParseAddress("::ffff:1.2.3.4").protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_TRUE(platform::ParseAddress("localhost").isNull());
}

// Only names this machine answers itself: a test asks no name server.
TEST(TransportAddressTest, AHostNameIsHandedOverAsItsDottedAddress)
{
    EXPECT_EQ(platform::DottedAddress("localhost"), "127.0.0.1");
    // The IPv6 loopback stays ::1 and is not turned into 127.0.0.1.
    for (const std::string given : {"127.0.0.2", "::1", ""}) EXPECT_EQ(platform::DottedAddress(given), given);
}

TEST(TransportAddressTest, QtSocketErrorsCarryTheSystemsNumbers)
{
    using E = QAbstractSocket::SocketError;
    // Literals pin the numbers themselves; the last row alone goes through a named constant.
    const std::pair<E, int> cases[] = {
        {E::ConnectionRefusedError, 10061},
        {E::SocketTimeoutError, 10060},
        {E::HostNotFoundError, 11001},
        {E::AddressInUseError, 10048},
        {E::NetworkError, 10051},
        {E::RemoteHostClosedError, 10054},
        {E::SocketAccessError, 10013},
        {E::DatagramTooLargeError, 10040},
        {E::UnsupportedSocketOperationError, 10045},
        {E::TemporaryError, 10035},
        {E::UnknownSocketError, platform::winsock::SystemCallFailure},
    };
    for (const auto& [error, code] : cases) EXPECT_EQ(platform::WinsockErrorCode(error), code) << int(error);
}
