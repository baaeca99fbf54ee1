// Fuzzes the reader of the start/text/end layout: one frame from any source on any connection of
// the manager, with or without packing. A plain message it reads must read back the same once it
// is framed again.
//
// Input: one choice byte (bits 0-1 connection, 2-3 source address, 4 compression, 5 encryption),
// then the frame.

#include "fuzz/FuzzManager.h"
#include "fuzz/FuzzTarget.h"

#include <exception>

using namespace fuzzing;
using zmt::TZMTMessageStruc;

namespace {

bool SameMessage(const TZMTMessageStruc& a, const TZMTMessageStruc& b)
{
    return a.MessageName == b.MessageName && a.Data == b.Data && a.GlobalSerialnumber == b.GlobalSerialnumber &&
           a.MessageSerialnumber == b.MessageSerialnumber && a.SenderNetworkId == b.SenderNetworkId;
}

// Limits of the layout itself, which the writer cannot help: the name position is not escaped, so
// an end byte there ends the frame early; a trailing 0x10 of the data, escaped, makes the end byte
// after it look escaped; and the TCP server writes no client connection id that its port's
// unicast twin makes the reader expect.
bool LayoutCanCarry(const TZMTMessageStruc& message, int32_t connection)
{
    return !message.MessageName.empty() && message.MessageName.find('\x03') == std::string::npos &&
           (message.Data.empty() || message.Data.back() != '\x10') && connection != TcpServerId;
}

void CheckReadsBackTheSame(FuzzManager& fuzz, const TZMTMessageStruc& first, int32_t connection,
                           const std::string& source)
{
    if (!LayoutCanCarry(first, connection)) return;
    if (!SameMessage(first, fuzz.Reframed(first, connection, source)))
        Fail("a message read from a frame reads back the same when framed again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    const uint8_t choice = input.Byte();
    {
        FuzzManager fuzz(zmt::TZMTProtocolstructure::psOvuce);
        zmt::TZMTMessageManager& manager = fuzz.Manager();
        const int32_t connection = ConnectionIds[(choice & 3u) % ConnectionIds.size()];
        const std::string& source = SourceAddresses[(choice >> 2) & 3u];
        manager.UseCompression = (choice & 0x10u) != 0;
        manager.UseEncryption = (choice & 0x20u) != 0;
        TZMTMessageStruc message;
        try {
            manager.ParseMessage(connection, input.Rest(), source, SourcePort, message);
            CheckReadsBackTheSame(fuzz, message, connection, source);
        } catch (const std::exception&) {
            // The receive path reports these and drops the frame.
        }
    }
    FreeDeferredObjects();
    return 0;
}
