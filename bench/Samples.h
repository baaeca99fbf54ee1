#pragma once
// The representative messages that the benchmarks measure, each with values as the clock system
// sends them, and the frame that one of them becomes on the TCP link.

#include "bench/ComponentPair.h"

#include "platform/LineSplitter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Sample {
    // The trigger, which also names the figures.
    const char* trigger;
    // The server sends it to the buyer; otherwise the buyer to the server.
    bool fromServer;
    // The typed send with the sample's values.
    void (*send)(protocols::TQLX2VaDoRi& sender);
    // Sets the receiver's typed event of the message to count its calls.
    void (*count)(protocols::TQLX2VaDoRi& receiver, int64_t& events);
};

// "LoginResponseRemoteBuyer", "ClockInfoUnicast" and "CheckAlive".
const std::vector<Sample>& Samples();

// One sent copy of a sample as the sending side framed it.
struct SentFrame {
    // The stamped message as Send framed it.
    zmt::TZMTMessageStruc message;
    // The frame without the line end that follows it on the link.
    std::string frame;
    // The bytes on the wire as the receiving port hands them over.
    std::vector<platform::LineSplitter::Piece> pieces;
};

// Sends the sample once over the pair's link and waits until the receiver's event has counted
// it; throws std::runtime_error when it does not arrive. Leaves the counting event set.
SentFrame SendOnce(ComponentPair& pair, const Sample& sample, int64_t& events);

} // namespace bench
