#pragma once
// The update's HTTP GET: blocking for its caller while the event loop runs (user input aside),
// with the request settings the update server expects. It succeeds only with an HTTP success,
// the whole body (of the announced size, when one is announced) and no redirect away from the
// address's own server.

#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>

class QIODevice;
class QNetworkAccessManager;

namespace client {

struct TGetProgress {
    // The body begins, with the size the server announced (-1 without one).
    std::function<void(int64_t Size)> OnWorkBegin;
    // Bytes of the body received so far.
    std::function<void(int64_t Count)> OnWork;
    // The body has ended, whole or not; only after OnWorkBegin.
    std::function<void()> OnWorkEnd;
};

struct TGetResult {
    bool Ok = false;
    // Why it failed, as the user reads it (a system text).
    std::string Problem;
};

// Writes the body of Url into Sink; fails once it would pass MaxBytes, or when no byte arrives for
// TransferTimeoutMs. Cookies persist in Manager between calls.
TGetResult UpdateHttpGet(QNetworkAccessManager& Manager, const QUrl& Url, QIODevice& Sink, int64_t MaxBytes,
                         int TransferTimeoutMs, const TGetProgress& Progress = {});

// Whether a redirect from From to To stays with the same server (scheme, host and port).
bool SameServer(const QUrl& From, const QUrl& To);

} // namespace client
