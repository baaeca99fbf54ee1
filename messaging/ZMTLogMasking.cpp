// Secrets in logs: the values of secret parts are masked in every log text built from message data.

#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "messaging/frame/ControlBytes.h"
#include "messaging/frame/Escaping.h"
#include "messaging/frame/OvuceLayout.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace zmt {
namespace {

const std::string kMasked = "*****";

// The pieces of Text between the delimiters; the piece after the last delimiter is the last one.
std::vector<std::string> SplitFields(std::string_view Text, const std::string& Delimiter)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (auto at = Text.find(Delimiter); at != std::string_view::npos; at = Text.find(Delimiter, start)) {
        fields.emplace_back(Text.substr(start, at - start));
        start = at + Delimiter.size();
    }
    fields.emplace_back(Text.substr(start));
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
void MaskAt(std::vector<std::string>& Fields, const std::vector<int>& Secret,
            const std::set<std::size_t>& FirstValueFields)
{
    for (std::size_t first : FirstValueFields)
        for (int index : Secret) {
            const std::size_t at = first + static_cast<std::size_t>(index);
            if (index >= 0 && at < Fields.size() && !Fields[at].empty()) Fields[at] = kMasked;
        }
}

void MaskAll(std::vector<std::string>& Fields)
{
    for (std::string& field : Fields)
        if (!field.empty()) field = kMasked;
}

// A field the frame reader takes as a serial or a client id.
bool IsNumber(const std::string& Field)
{
    int32_t value = 0;
    return ReadDecimal(Field, value);
}

// Where the values of a frame's text start, for each way the reader may take it: after the two
// serials, and after a client id and the two serials when the manager has a unicast UDP
// connection (which one received the frame is not known here). Empty when a way finds fields
// that are not numbers: the reader would then shift the values, so they cannot be placed.
std::set<std::size_t> ValueStarts(const std::vector<std::string>& Fields, bool Unicast)
{
    const auto numbers = [&Fields](std::size_t count) {
        if (Fields.size() <= count) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!IsNumber(Fields[i])) return false;
        return true;
    };
    if (!numbers(2) || (Unicast && !numbers(3))) return {};
    if (Unicast) return {2, 3};
    return {2};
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

    if (!d.empty() && !text.empty() && text.front() == frame::SOH && text.find(frame::STX) != std::string::npos) {
        // A frame: the trigger between the start bytes, then the serial fields and the values.
        const frame::OvucePieces pieces = frame::SplitOvuce(text);
        const std::vector<int>* secret = pieces.valid ? secretOf(std::string(pieces.name)) : nullptr;
        if (secret && pieces.ended) {
            bool unicast = false;
            for (const auto& connection : *connections_)
                if (connection->ConnectionType == TZMTConnectiontype::ctUDPUnicast) unicast = true;
            std::vector<std::string> fields = SplitFields(pieces.escapedText, d);
            const std::set<std::size_t> starts = ValueStarts(fields, unicast);
            if (starts.empty())
                MaskAll(fields);
            else
                MaskAt(fields, *secret, starts);
            const std::string escaped = JoinFields(fields, d) + frame::ETX;
            const std::size_t checkAt = pieces.escapedText.size() + 1;
            const std::string_view afterCheck =
                checkAt < pieces.afterName.size() ? pieces.afterName.substr(checkAt + 1) : std::string_view();
            const std::size_t head = static_cast<std::size_t>(pieces.afterName.data() - text.data());
            text =
                text.substr(0, head) + escaped + static_cast<char>(frame::Checksum(escaped)) + std::string(afterCheck);
        }
    } else if (!d.empty()) {
        const auto cut = text.find(d);
        if (const std::vector<int>* secret = cut == std::string::npos ? nullptr : secretOf(text.substr(0, cut))) {
            std::vector<std::string> fields = SplitFields(std::string_view(text).substr(cut + d.size()), d);
            MaskAt(fields, *secret, {0});
            text = text.substr(0, cut + d.size()) + JoinFields(fields, d);
        }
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
