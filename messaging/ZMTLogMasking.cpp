// Secrets in logs: the values of secret parts are masked in every log text built from message data.

#include "ZMT_Messagemanager.h"
#include "ZMTUtil.h"

#include <algorithm>
#include <set>

namespace zmt {
namespace {

const std::string kMasked = "*****";
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char DLE = 0x10;

// The pieces of Text between the delimiters; the piece after the last delimiter is the last one.
std::vector<std::string> SplitFields(const std::string& Text, const std::string& Delimiter)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (auto at = Text.find(Delimiter); at != std::string::npos; at = Text.find(Delimiter, start)) {
        fields.push_back(Text.substr(start, at - start));
        start = at + Delimiter.size();
    }
    fields.push_back(Text.substr(start));
    return fields;
}

std::string JoinFields(const std::vector<std::string>& Fields, const std::string& Delimiter)
{
    std::string text;
    for (std::size_t i = 0; i < Fields.size(); ++i) text += (i ? Delimiter : std::string()) + Fields[i];
    return text;
}

// Masks the values at the secret positions, counted from each of the given first value fields.
// An empty value stays empty: there is nothing to hide, and the field after the last delimiter
// is no value at all.
std::string MaskValues(const std::string& Values, const std::string& Delimiter, const std::vector<int>& Secret,
                       const std::set<std::size_t>& FirstValueFields)
{
    std::vector<std::string> fields = SplitFields(Values, Delimiter);
    for (std::size_t first : FirstValueFields)
        for (int index : Secret) {
            const std::size_t at = first + static_cast<std::size_t>(index);
            if (index >= 0 && at < fields.size() && !fields[at].empty()) fields[at] = kMasked;
        }
    return JoinFields(fields, Delimiter);
}

// The end byte of a frame body by the frame code's rule: the first one that no 0x10 precedes,
// or the last one tried.
std::size_t FrameEnd(const std::string& Body)
{
    auto at = Body.find(ETX);
    while (at != std::string::npos && at > 0 && Body[at - 1] == DLE) {
        const auto next = Body.find(ETX, at + 1);
        if (next == std::string::npos) break;
        at = next;
    }
    return at;
}

void ReplaceAll(std::string& Text, const std::string& Value)
{
    for (auto at = Text.find(Value); at != std::string::npos; at = Text.find(Value, at + kMasked.size()))
        Text.replace(at, Value.size(), kMasked);
}

} // namespace

std::string TZMTMessageManager::MaskForLog(const std::string& messageText) const
{
    std::string text = messageText;
    const std::string& d = messageDelimiter_;
    const auto secretOf = [this](const std::string& Trigger) -> const std::vector<int>* {
        const auto found = SecretParts.find(Trigger);
        return found == SecretParts.end() ? nullptr : &found->second;
    };

    const auto stx = text.find(STX);
    if (!d.empty() && !text.empty() && text.front() == SOH && stx != std::string::npos) {
        // A frame: the trigger between the start bytes, then the serial fields and the values.
        // Unicast UDP frames carry one serial field more; without the connection at hand both
        // positions are masked then.
        if (const std::vector<int>* secret = secretOf(text.substr(1, stx - 1))) {
            std::set<std::size_t> firstValue = {2};
            for (const auto& connection : *connections_)
                if (connection->ConnectionType == TZMTConnectiontype::ctUDPUnicast) firstValue.insert(3);
            const std::string body = text.substr(stx + 1);
            const std::size_t end = FrameEnd(body);
            if (end != std::string::npos) {
                const std::string escaped = MaskValues(body.substr(0, end), d, *secret, firstValue) + ETX;
                const std::string afterCheck = end + 2 <= body.size() ? body.substr(end + 2) : std::string();
                text = text.substr(0, stx + 1) + escaped + static_cast<char>(Checksum(escaped)) + afterCheck;
            }
        }
    } else if (!d.empty()) {
        const auto cut = text.find(d);
        if (const std::vector<int>* secret = cut == std::string::npos ? nullptr : secretOf(text.substr(0, cut)))
            text = text.substr(0, cut + d.size()) + MaskValues(text.substr(cut + d.size()), d, *secret, {0});
    }

    // Free texts (user-level lines, reports) show values as they are: mask what the secret parts
    // hold now, longest first so that a value inside another does not leave a piece behind.
    std::vector<std::string> values;
    for (const auto& [trigger, positions] : SecretParts) {
        const TZMTMessagesCollectionItem* definition = messageGroups_->MessageByTrigger(trigger);
        if (!definition) continue;
        for (int index : positions)
            if (const TZMTMessagePartsCollectionitem* part = definition->messageparts.GetItem(index);
                part && !part->Value.empty()) {
                values.push_back(part->Value);
                values.push_back(PrintableText(part->Value));
            }
    }
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& value : values) ReplaceAll(text, value);
    return text;
}

} // namespace zmt
