#pragma once
// The engine's own message group: a wire format shared with the hall clock and the gateway
// engine, so names, triggers, part order and part types are fixed. One table holds it; the
// definitions in the manager and the senders' part lists both come from it.

#include "messaging/ZMTTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zmt {
class TZMTMessageManager;
}

namespace engine {

inline constexpr std::string_view OmhoogDraaiGroupName = "OmhoogDraaiGroup";

struct TGroupPart {
    std::string_view Name;
    zmt::TFieldType FieldType;
};

struct TGroupDefinition {
    std::string_view Trigger;
    std::string_view Name;
    std::span<const TGroupPart> Parts;
};

// The 17 definitions in definition order.
std::span<const TGroupDefinition> OmhoogDraaiDefinitions();

// The definition of a trigger, matched exactly; nullptr when the group has none.
const TGroupDefinition* DefinitionOf(std::string_view Trigger);

// The trigger's position in the dispatch table, 1 to 17, compared exactly; 0 when it is not there.
int TriggerIndex(std::string_view Trigger);

// Adds the group with its definitions to the manager's groups; every definition's Ontrigger is
// OnTrigger.
void DefineOmhoogDraaiGroup(zmt::TZMTMessageManager& Manager, const zmt::TZMTTriggerEvent& OnTrigger);

// The step key: the direction letter ("-", "D", "U"), the lot number, and the price right-aligned
// in eight characters with every blank turned into "0" (a longer price keeps all its digits).
std::string MakeMsgIdentification(uint8_t Direction, std::string_view LotNumber, int32_t Price);

} // namespace engine
