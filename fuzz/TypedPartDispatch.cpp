// Fuzzes the dispatch of a received message text to a definition with a part of every type, whose
// handler reads each part through its typed getter. What a getter reads must survive being
// written back by the matching setter.
//
// Input: a choice byte (bit 0 decimal comma, bits 1-2 delimiter, bit 3 user-level log), then the
// message text.

#include "fuzz/FuzzManager.h"
#include "fuzz/FuzzTarget.h"

#include "platform/Locale.h"

#include <array>
#include <cmath>

using namespace fuzzing;
using zmt::TFieldType;
using zmt::TZMTMessagePartsCollection;
using zmt::TZMTMessagePartsCollectionitem;

namespace {

// ";" is this program's; the others try an empty one, a longer one and the template's own mark.
const std::array<std::string, 4> Delimiters{";", "", ";;", "#"};

struct PartShape {
    const char* name;
    TFieldType type;
};
constexpr std::array<PartShape, 4> Parts{{{"Text", TFieldType::ftString},
                                          {"Count", TFieldType::ftInteger},
                                          {"Flag", TFieldType::ftBoolean},
                                          {"Price", TFieldType::ftFloat}}};

void CheckInteger(const TZMTMessagePartsCollectionitem& part, TZMTMessagePartsCollectionitem& scratch)
{
    const int32_t value = part.GetAsInteger();
    scratch.SetAsInteger(value);
    if (scratch.GetAsInteger() != value) Fail("an integer read from a part reads the same once written back");
}

void CheckBoolean(const TZMTMessagePartsCollectionitem& part, TZMTMessagePartsCollectionitem& scratch)
{
    const bool value = part.GetAsBoolean();
    scratch.SetAsBoolean(value);
    if (scratch.GetAsBoolean() != value) Fail("a Boolean read from a part reads the same once written back");
}

void CheckFloat(const TZMTMessagePartsCollectionitem& part, TZMTMessagePartsCollectionitem& scratch)
{
    const double value = part.GetAsFloat();
    if (!std::isfinite(value)) Fail("a float read from a part is finite");
    scratch.SetAsFloat(value);
    // Written with 15 significant digits; the tail allows for the few digits of subnormal numbers.
    const double error = std::abs(scratch.GetAsFloat() - value);
    if (error > 1e-14 * std::abs(value) + 1e-320) Fail("a float read from a part reads the same once written back");
}

void ReadEveryPart(TZMTMessagePartsCollection& parts)
{
    TZMTMessagePartsCollection scratchParts;
    TZMTMessagePartsCollectionitem& scratch = *scratchParts.Add();
    for (const PartShape& shape : Parts) {
        const TZMTMessagePartsCollectionitem* part = parts.PartByName(shape.name);
        if (!part) Fail("every part of the definition is found by its name");
        switch (shape.type) {
        case TFieldType::ftString:
            if (part->GetAsString() != part->Value) Fail("a part reads as its text");
            break;
        case TFieldType::ftInteger: CheckInteger(*part, scratch); break;
        case TFieldType::ftBoolean: CheckBoolean(*part, scratch); break;
        case TFieldType::ftFloat: CheckFloat(*part, scratch); break;
        }
    }
}

zmt::TZMTMessageGroupInfo& AddTypedDefinition(zmt::TZMTMessageManager& manager)
{
    zmt::TZMTMessageGroupInfo& group = *manager.MessageGroups().Add();
    group.SetName("Typed");
    zmt::TZMTMessagesCollectionItem& item = *group.Messages.Add();
    item.Setname("TypedParts");
    item.Trigger = "Tr";
    for (const PartShape& shape : Parts) {
        TZMTMessagePartsCollectionitem& part = *item.messageparts.Add();
        part.name = shape.name;
        part.FieldType = shape.type;
    }
    item.SetUserLevelLogMessage("?");
    item.OnUserLevelLog = [](const std::string&, zmt::TZMTDataDirection, const std::string&) {};
    item.Ontrigger = [](int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection& parts,
                        const std::string&, const std::string&, int32_t) { ReadEveryPart(parts); };
    return group;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    const uint8_t choice = input.Byte();
    platform::SetDecimalSeparator((choice & 1u) != 0 ? ',' : '.');
    {
        FuzzManager fuzz(zmt::TZMTProtocolstructure::psOvuce);
        zmt::TZMTMessageManager& manager = fuzz.Manager();
        zmt::TZMTMessageGroupInfo& group = AddTypedDefinition(manager);
        manager.SetMessageDelimiter(Delimiters[(choice >> 1) & 3u]);
        manager.SetUseUserLevelLogEvent((choice & 8u) != 0);
        group.DispatchMessage(UdpId, PeerNetworkId, OwnNetworkId, PeerAddress, 4000, input.Rest());
    }
    FreeDeferredObjects();
    return 0;
}
