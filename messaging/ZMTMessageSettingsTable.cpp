/*
 * Writes the certified-messaging settings of every definition as one text table and reads such a
 * table back into a manager. Both directions share the field order, the field end byte and codes
 * that are one above the enumeration value. When reading, a line is converted completely before
 * its definition is looked up and changed.
 */
#include "messaging/ZMTMessageSettingsTable.h"

#include "messaging/ZMTProtocolSteps.h"
#include "messaging/ZMTUtil.h"

#include <algorithm>

namespace zmt {
namespace {

constexpr char kFieldEnd = '\xC9';
const std::string kLineEnd = "\r\n";
constexpr size_t kFields = 8;
// FromCode refuses anything higher, so a value added to the enumeration needs this raised too, or
// a table written here could not be read back.
constexpr int32_t kHighestLevelCode = 5;
constexpr int32_t kHighestCapacityTypeCode = 3;

// A code of the table ("1" for the first value) as the enumeration value it names.
template <class Enum>
Enum FromCode(const std::string& Field, int32_t HighestCode)
{
    const int32_t code = internal::Number(Field);
    // With a highest code of 5, "3" becomes value 2, while "0" and "6" throw before the cast.
    if (code < 1 || code > HighestCode) throw EZMTException("'" + Field + "' is not a valid code");
    return static_cast<Enum>(code - 1);
}

template <class Enum>
std::string CodeOf(Enum Value)
{
    return std::to_string(static_cast<int>(Value) + 1);
}

// The members stand in field order because ReadLine fills them by position; a move here needs the
// same move there and in MessageSettingsTable.
struct SettingsLine {
    std::string trigger;
    TZMTCertificationLevel level;
    // Only the number 1 gives true; any other number reads as false.
    bool certified;
    int32_t priority;
    int32_t capacity;
    int32_t capacityDelta;
    TZMTQueueCapacityType capacityType;
    int32_t ttl;
};

SettingsLine ReadLine(const std::string& Line)
{
    std::vector<std::string> f = internal::SplitFields(Line, std::string(1, kFieldEnd));
    // A short line is filled up with empty fields, so the indexing below stays in range and the
    // gap is reported as a bad number. Fields past the eighth are kept but not read.
    f.resize(std::max(f.size(), kFields));
    // Braced initialisation reads the fields in order, so the first bad one is the one reported.
    return {f[0],
            FromCode<TZMTCertificationLevel>(f[1], kHighestLevelCode),
            internal::Number(f[2]) == 1,
            internal::Number(f[3]),
            internal::Number(f[4]),
            internal::Number(f[5]),
            FromCode<TZMTQueueCapacityType>(f[6], kHighestCapacityTypeCode),
            internal::Number(f[7])};
}

void ApplyLine(TZMTMessageManager& Manager, const std::string& Text)
{
    // Converted before any setting is touched, so a bad field leaves this definition as it was; it
    // throws even when the trigger is unknown.
    const SettingsLine line = ReadLine(Text);
    TZMTMessagesCollectionItem* definition = Manager.MessageGroups().MessageByTrigger(line.trigger);
    if (!definition) return;
    TZMTCertifiedMessagingSettings& settings = definition->CertifiedMessagingSettings;
    settings.CertificationLevel = line.level;
    settings.IsCertified = line.certified;
    settings.Priority = line.priority;
    settings.SetQueueCapacity(line.capacity);
    settings.QueueCapacityDelta = line.capacityDelta;
    settings.QueueCapacityType = line.capacityType;
    settings.TTL = line.ttl;
}

} // namespace

std::string MessageSettingsTable(const TZMTMessageGroupCollection& Groups)
{
    std::string table;
    const auto field = [&table](const std::string& text) {
        table += text;
        table += kFieldEnd;
    };
    for (const auto& group : Groups)
        for (const auto& definition : group->Messages) {
            const TZMTCertifiedMessagingSettings& settings = definition->CertifiedMessagingSettings;
            field(definition->Trigger);
            field(CodeOf(settings.CertificationLevel));
            field(settings.IsCertified ? "1" : "0");
            field(std::to_string(settings.Priority));
            field(std::to_string(settings.QueueCapacity()));
            field(std::to_string(settings.QueueCapacityDelta));
            field(CodeOf(settings.QueueCapacityType));
            field(std::to_string(settings.TTL));
            table += kLineEnd;
        }
    return table;
}

void ApplyMessageSettings(TZMTMessageManager& Manager, const std::string& Table)
{
    // A TCP link takes every CR for a line end and drops it, so lines may end in LF alone.
    std::string rest = Table;
    while (!rest.empty()) {
        std::string line;
        CutFirstToken(rest, "\n", line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank line is empty once its CR is gone. Passed on, it would become eight empty fields
        // and throw at the level code.
        if (!line.empty()) ApplyLine(Manager, line);
    }
}

} // namespace zmt
