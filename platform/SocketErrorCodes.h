#pragma once
// Socket errors as the system numbers them (the Winsock numbers), whatever the platform reports.

#include "platform/SocketResult.h"

#include <QAbstractSocket>

namespace platform {

namespace winsock {
inline constexpr int AccessDenied = 10013;
inline constexpr int InvalidArgument = 10022;
inline constexpr int WouldBlock = 10035;
inline constexpr int InProgress = 10036;
inline constexpr int NotASocket = 10038;
inline constexpr int DestinationRequired = 10039;
inline constexpr int MessageTooLong = 10040;
inline constexpr int ProtocolWrongType = 10041;
inline constexpr int NotSupported = 10045;
inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NoBufferSpace = 10055;
inline constexpr int NotConnected = 10057;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int SystemCallFailure = 10107;
inline constexpr int HostNotFound = 11001;
} // namespace winsock

// The Winsock number of a Qt socket error; errors without a counterpart give SystemCallFailure.
int WinsockErrorCode(QAbstractSocket::SocketError error);

// The Winsock number of a system error (errno), through the socket error it stands for.
int WinsockSystemErrorCode(int error);

// The socket's last error as a failed result.
SocketResult SocketFailure(const QAbstractSocket& socket);
// A failed result with the given number and text.
SocketResult Failure(int errorCode, std::string errorText);

} // namespace platform
