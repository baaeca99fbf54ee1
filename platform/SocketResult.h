#pragma once
// The outcome of a socket operation, numbered as the rest of the system numbers socket errors.

#include <cstddef>
#include <string>
#include <utility>

namespace platform {

struct SocketResult {
    // 0: success; otherwise a Winsock error number (SocketErrorCodes.h).
    int errorCode = 0;
    // The platform's own description of the failure (single-byte text); empty on success.
    std::string errorText;

    explicit operator bool() const { return errorCode == 0; }
};

// A send: how many bytes, from the front of the data, the socket took.
// errorCode winsock::WouldBlock means the socket is full for now: send again after the pending
// events have been processed. A TCP socket then took nothing, so a frame never goes in part.
// Any other failure leaves bytesSent at what went before it.
struct SendResult : SocketResult {
    std::size_t bytesSent = 0;

    void SetFailure(SocketResult failure) { static_cast<SocketResult&>(*this) = std::move(failure); }
};

} // namespace platform
