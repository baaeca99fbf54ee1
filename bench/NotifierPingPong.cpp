#include "bench/NotifierPingPong.h"

#include "bench/TcpPair.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace bench {
namespace {

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// What one recv() gives, added to have; false when nothing came. A link that ended or failed is
// watched no more, so that its notice cannot keep the loop busy.
bool ReceiveSome(QSocketNotifier& notifier, std::size_t& have)
{
    char buffer[4096];
    const ssize_t got = recv(static_cast<int>(notifier.socket()), buffer, sizeof buffer, 0);
    if (got > 0) {
        have += static_cast<std::size_t>(got);
        return true;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) notifier.setEnabled(false);
    return false;
}

} // namespace

NotifierPingPong::NotifierPingPong(std::string request, std::string answer)
        : request_(std::move(request)), answer_(std::move(answer))
{
    const TcpPair pair = ConnectedLoopbackPair("the notifier baseline");
    client_ = pair.client;
    accepted_ = pair.accepted;
    NonBlocking(client_);
    NonBlocking(accepted_);
    serverNotifier_ = std::make_unique<QSocketNotifier>(accepted_, QSocketNotifier::Read);
    clientNotifier_ = std::make_unique<QSocketNotifier>(client_, QSocketNotifier::Read);
    QObject::connect(serverNotifier_.get(), &QSocketNotifier::activated, [this] { ServerRead(); });
    QObject::connect(clientNotifier_.get(), &QSocketNotifier::activated, [this] { ClientRead(); });
}

NotifierPingPong::~NotifierPingPong()
{
    // The notifiers go before the descriptors they watch.
    serverNotifier_.reset();
    clientNotifier_.reset();
    close(client_);
    close(accepted_);
}

void NotifierPingPong::Ping()
{
    answered_ = false;
    SendAll(client_, request_);
}

void NotifierPingPong::ServerRead()
{
    if (!ReceiveSome(*serverNotifier_, serverHas_)) return;
    for (; serverHas_ >= request_.size(); serverHas_ -= request_.size())
        if (!SendAll(accepted_, answer_)) return;
}

void NotifierPingPong::ClientRead()
{
    if (!ReceiveSome(*clientNotifier_, clientHas_) || clientHas_ < answer_.size()) return;
    clientHas_ -= answer_.size();
    answered_ = true;
}

} // namespace bench
