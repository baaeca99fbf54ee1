/*
 * Ties each measured message to a typed send and to a handler that counts its arrival, and runs
 * one such exchange over a connected pair. The table's direction flag decides which end sends. The
 * sender's hook copies the outgoing message and frame, and the event loop then runs until the
 * receiver's handler has counted.
 */
#include "bench/Samples.h"

#include "platform/EventLoop.h"

#include <stdexcept>

namespace bench {
namespace {

using protocols::TQLX2VaDoRi;

constexpr int kArrivalWaitMs = 5000;

void SendLoginResponse(TQLX2VaDoRi& sender)
{
    sender.SendLoginResponseRemoteBuyer(kBuyerId, 1, "255.255.255.0", "8002", "239.192.10.1", 2002, 2001, "81.82.83.84",
                                        "10.10.0.1", "http://update.kva.example/RemoteBuyer/setup.exe", "buyer0815",
                                        "Fr1sch;Vis", "");
}

void CountLoginResponse(TQLX2VaDoRi& receiver, int64_t& events)
{
    receiver.OnLoginResponseRemoteBuyer = [&events](const auto&...) { ++events; };
}

void SendClockInfo(TQLX2VaDoRi& sender)
{
    sender.SendClockInfoUnicast(kBuyerId, 2, "Vismijn Oostende", "VMO", true, "10.10.2.20", "192.168.20.5", true,
                                "KVA00002", "");
}

void CountClockInfo(TQLX2VaDoRi& receiver, int64_t& events)
{
    receiver.OnClockInfoUnicast = [&events](const auto&...) { ++events; };
}

void SendCheckAlive(TQLX2VaDoRi& sender) { sender.SendCheckAlive(kServerId, "KVA00123"); }

void CountCheckAlive(TQLX2VaDoRi& receiver, int64_t& events)
{
    receiver.OnCheckAlive = [&events](const auto&...) { ++events; };
}

} // namespace

const std::vector<Sample>& Samples()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::vector<Sample> samples{
        {"LA", true, SendLoginResponse, CountLoginResponse},
        {"LgU", true, SendClockInfo, CountClockInfo},
        {"CA", false, SendCheckAlive, CountCheckAlive},
    };
    return samples;
}

SentFrame SendOnce(ComponentPair& pair, const Sample& sample, int64_t& events)
{
    TQLX2VaDoRi& sender = sample.fromServer ? pair.Server() : pair.Buyer();
    TQLX2VaDoRi& receiver = sample.fromServer ? pair.Buyer() : pair.Server();
    SentFrame sent;
    sender.OnBeforeDataOut = [&sent](int32_t, zmt::TZMTMessageStruc message, std::string& frame) {
        sent.message = std::move(message);
        sent.frame = frame;
    };
    // The handler keeps a reference to the caller's counter and stays set after the return, so the
    // counter must outlive it or the handler must be replaced first.
    sample.count(receiver, events);
    // Zeroed just before the send, so that counts from an earlier run on the same counter do not
    // end the wait at once.
    events = 0;
    sample.send(sender);
    // The hook refers to the local result, so it must be gone before this function returns; the
    // frame has to be captured within the send call.
    sender.OnBeforeDataOut = nullptr;
    platform::ProcessEventsWhile([&events] { return events == 0; }, kArrivalWaitMs);
    // A count of 0 means the wait ran out; 2 means a second arrival was handled before the wait
    // ended.
    if (events != 1 || sent.frame.empty())
        throw std::runtime_error(std::string("the sample ") + sample.trigger + " did not arrive once");
    // The link hands the bytes over as they come: the frame and its line end in one piece.
    sent.pieces = {{sent.frame + '\r', false}};
    return sent;
}

} // namespace bench
