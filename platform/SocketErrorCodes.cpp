#include "platform/SocketErrorCodes.h"

#include "platform/Latin1.h"

#include <cerrno>

namespace platform {

int WinsockErrorCode(QAbstractSocket::SocketError error)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError:
    // A proxy's refusal shares the number of the server's own, so both give 10061 and the caller
    // cannot tell them apart by number.
    case E::ProxyConnectionRefusedError: return winsock::ConnectionRefused;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError: return winsock::ConnectionReset;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError: return winsock::HostNotFound;
    case E::SocketAccessError:
    case E::ProxyAuthenticationRequiredError: return winsock::AccessDenied;
    case E::SocketResourceError: return winsock::NoBufferSpace;
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError: return winsock::TimedOut;
    case E::DatagramTooLargeError: return winsock::MessageTooLong;
    case E::NetworkError: return winsock::NetworkUnreachable;
    case E::AddressInUseError: return winsock::AddressInUse;
    case E::SocketAddressNotAvailableError: return winsock::AddressNotAvailable;
    case E::UnsupportedSocketOperationError: return winsock::NotSupported;
    case E::UnfinishedSocketOperationError: return winsock::InProgress;
    case E::ProxyProtocolError: return winsock::ProtocolWrongType;
    case E::OperationError: return winsock::InvalidArgument;
    case E::TemporaryError: return winsock::WouldBlock;
    // Also takes unknown and TLS errors. The number is 10107 and not 0, since 0 in a SocketResult
    // would read as success.
    default: return winsock::SystemCallFailure;
    }
}

int WinsockSystemErrorCode(int error)
{
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case ECONNREFUSED: return WinsockErrorCode(E::ConnectionRefusedError);
    case ETIMEDOUT: return WinsockErrorCode(E::SocketTimeoutError);
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return WinsockErrorCode(E::NetworkError);
    case EADDRINUSE: return WinsockErrorCode(E::AddressInUseError);
    case EADDRNOTAVAIL: return WinsockErrorCode(E::SocketAddressNotAvailableError);
    case EACCES:
    case EPERM: return WinsockErrorCode(E::SocketAccessError);
    case ENOBUFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE: return WinsockErrorCode(E::SocketResourceError);
    default: return winsock::SystemCallFailure;
    }
}

SocketResult SocketFailure(const QAbstractSocket& socket)
{
    return Failure(WinsockErrorCode(socket.error()), ToLatin1(socket.errorString()));
}

SocketResult Failure(int errorCode, std::string errorText)
{
    SocketResult result;
    result.errorCode = errorCode;
    result.errorText = std::move(errorText);
    return result;
}

} // namespace platform
