#pragma once
// Reading a received message's parts by name, ignoring case; a part the message lacks reads
// empty, 0 or false.

#include "messaging/ZMTMessageDefinitions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The length to which the handlers cut ids and short texts.
inline constexpr std::size_t kShortText = 255;

inline std::string PartText(const zmt::TZMTMessagePartsCollection& Parts, std::string_view Name,
                            std::size_t MaxLength = std::string::npos)
{
    const zmt::TZMTMessagePartsCollectionitem* part = Parts.PartByName(Name);
    return part ? part->GetAsString().substr(0, MaxLength) : std::string();
}

inline int32_t PartInteger(const zmt::TZMTMessagePartsCollection& Parts, std::string_view Name)
{
    const zmt::TZMTMessagePartsCollectionitem* part = Parts.PartByName(Name);
    return part ? part->GetAsInteger() : 0;
}

inline bool PartBoolean(const zmt::TZMTMessagePartsCollection& Parts, std::string_view Name)
{
    const zmt::TZMTMessagePartsCollectionitem* part = Parts.PartByName(Name);
    return part && part->GetAsBoolean();
}

} // namespace engine
