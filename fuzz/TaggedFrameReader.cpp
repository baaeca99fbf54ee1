// Fuzzes the reader of the tagged layout under any control-character settings of the receiving
// connection. A message it reads must read back the same once it is framed again.
//
// Input: a settings byte (bit 0 start of header, 1 start of text, 2 end of text, 3 check byte,
// bits 4-5 connection, 6-7 source address), the three control characters (header, start of text,
// end of text), then the frame.

#include "fuzz/FuzzManager.h"
#include "fuzz/FuzzTarget.h"

#include <exception>

using namespace fuzzing;
using zmt::TZMTMessageStruc;

namespace {

// What the reader does to a body follows these flag bits, not the record; the writer sets them anew.
constexpr uint8_t PackingFlags = 0x03;

zmt::TZMTControlChars ControlChars(InputReader& input)
{
    const uint8_t settings = input.Byte();
    zmt::TZMTControlChars cc;
    cc.UseStartofHeader = (settings & 1u) != 0;
    cc.UseStartOfText = (settings & 2u) != 0;
    cc.UseEndOfText = (settings & 4u) != 0;
    cc.UseCheckSum = (settings & 8u) != 0;
    cc.StartOfHeader = static_cast<char>(input.Byte());
    cc.StartOfText = static_cast<char>(input.Byte());
    cc.EndOfText = static_cast<char>(input.Byte());
    return cc;
}

bool SameMessage(TZMTMessageStruc a, TZMTMessageStruc b)
{
    a.Flags &= static_cast<uint8_t>(~PackingFlags);
    b.Flags &= static_cast<uint8_t>(~PackingFlags);
    return a == b;
}

// Limits of the layout itself: fields are not escaped, so a body holding the tag that ends it is
// cut there, and a header byte 0xBD is taken for the flags tag. Internal commands are carried out
// on reading, so reading one twice is not the same.
bool LayoutCanCarry(const TZMTMessageStruc& message, const zmt::TZMTControlChars& cc, const std::string& delimiter)
{
    const std::string body = message.MessageName + delimiter + message.Data;
    const std::string end{'\x10', cc.UseEndOfText ? cc.EndOfText : '\xC6'};
    return message.MessageName.find('_') == std::string::npos && (body + end).find(end) == body.size() &&
           !(cc.UseStartofHeader && cc.StartOfHeader == '\xBD');
}

void CheckReadsBackTheSame(FuzzManager& fuzz, const TZMTMessageStruc& first, int32_t connection,
                           const std::string& source)
{
    if (!LayoutCanCarry(first, fuzz.Connection(connection).ControlChars, fuzz.Manager().MessageDelimiter())) return;
    if (!SameMessage(first, fuzz.Reframed(first, connection, source)))
        Fail("a message read from a frame reads back the same when framed again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    const uint8_t choice = size > 0 ? data[0] : 0;
    const zmt::TZMTControlChars cc = ControlChars(input);
    {
        FuzzManager fuzz(zmt::TZMTProtocolstructure::psKRTNormal);
        zmt::TZMTMessageManager& manager = fuzz.Manager();
        const int32_t connection = ConnectionIds[((choice >> 4) & 3u) % ConnectionIds.size()];
        const std::string& source = SourceAddresses[(choice >> 6) & 3u];
        fuzz.Connection(connection).ControlChars = cc;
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
