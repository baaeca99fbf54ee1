#pragma once
// The tagged layouts: every field of the message record after its own two-byte tag, the body
// (name, delimiter, data; packed as the writer's settings ask) and a check byte over the body.

#include "messaging/ZMTTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zmt {

// Frame control characters of one connection (tagged layouts only).
struct TZMTControlChars {
    char StartOfHeader = 0x01;
    char StartOfText = 0x02;
    char EndOfText = 0x03;
    bool UseStartofHeader = true;
    bool UseStartOfText = true;
    bool UseEndOfText = true;
    bool UseCheckSum = true;
};

namespace frame {

// The frame of Message's fields with Flags and Body as sent.
std::string WriteTagged(const TZMTMessageStruc& Message, uint8_t Flags, std::string_view Body,
                        const TZMTControlChars& Settings);

struct TaggedRead {
    enum class Status {
        Complete,
        // The check byte does not fit the body: the frame is dropped.
        BadCheck,
        // A field does not read (Error says which) or the check byte is missing (NoCheck).
        Malformed,
    } status = Status::Malformed;
    // The body as sent: still packed when the flags say so.
    std::string body;
    std::string error;
    bool noCheck = false;
    // Bytes the frame takes, through the check byte.
    std::size_t used = 0;
};
// Everything before the first byte 0xBD is ignored (the start-of-header pair with it); a missing
// tag takes the whole rest into the field before it. The header fields (Flags to
// MessageSerialnumber, Address, Port, the network ids) go into Header as they are read; its other
// fields stay.
TaggedRead ReadTagged(std::string_view Frame, const TZMTControlChars& Settings, TZMTMessageStruc& Header);

} // namespace frame
} // namespace zmt
