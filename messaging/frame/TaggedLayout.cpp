/*
 * Writes a message record as tagged fields in one fixed order and reads such a frame back in the
 * same order. A tag stands before its field, so the reader finds the end of a field by the tag of
 * the one that follows. Field texts and the body go in as given, without escaping, and the check
 * byte covers the body alone.
 */
#include "messaging/frame/TaggedLayout.h"

#include "messaging/ZMTUtil.h"
#include "messaging/frame/ControlBytes.h"
#include "messaging/frame/Escaping.h"

#include <optional>

namespace zmt::frame {
namespace {

void AppendTag(std::string& Out, char TagByte)
{
    Out += DLE;
    Out += TagByte;
}

// Reads the fields off the front of the rest, in order; the first failure is kept.
class FieldReader {
public:
    explicit FieldReader(std::string_view Rest) : rest_(Rest) {}

    // The text up to the next tag; a missing tag takes the whole rest.
    std::string_view Text(char TagByte)
    {
        const char tag[2] = {DLE, TagByte};
        // Both bytes must match, so a DLE alone or the tag byte alone stays part of the field.
        const auto at = rest_.find(std::string_view(tag, 2));
        const std::string_view field = rest_.substr(0, at);
        // The tag goes with its field: "12", DLE, tag, "80" returns "12" and leaves "80".
        rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 2);
        return field;
    }
    // A field that does not read still uses up its tag, so the fields after it keep their places.
    int32_t Number(char TagByte)
    {
        const std::string_view field = Text(TagByte);
        int32_t value = 0;
        if (!ReadDecimal(field, value)) Fail("'" + std::string(field) + "' is not a valid integer value");
        return value;
    }
    uint8_t Byte(char TagByte)
    {
        // Number moves past the field, so its text is copied first for the error message.
        const std::string field(Peek(TagByte));
        const int32_t value = Number(TagByte);
        // This looks at earlier fields too: after one failure each later Byte gives 0.
        if (failed()) return 0;
        // "256" reads as a number but does not fit the byte, and the cast below would turn it into
        // 0.
        if (value < 0 || value > 255) {
            Fail("'" + field + "' is not a valid byte value");
            return 0;
        }
        return static_cast<uint8_t>(value);
    }
    std::string_view Rest() const { return rest_; }
    bool failed() const { return error_.has_value(); }
    // Call only when failed() is true; without an error there is nothing to refer to.
    const std::string& Error() const { return *error_; }

private:
    std::string_view Peek(char TagByte) const
    {
        const char tag[2] = {DLE, TagByte};
        return rest_.substr(0, rest_.find(std::string_view(tag, 2)));
    }
    void Fail(std::string Why)
    {
        if (!error_) error_ = std::move(Why);
    }
    // A view into the caller's frame, as are the fields returned from it, so the frame must
    // outlive them.
    std::string_view rest_;
    std::optional<std::string> error_;
};

} // namespace

std::string WriteTagged(const TZMTMessageStruc& Message, uint8_t Flags, std::string_view Body,
                        const TZMTControlChars& Settings)
{
    std::string frame;
    // An estimate that saves reallocations, with 64 bytes towards tags and numbers; the string
    // still grows if they take more.
    frame.reserve(64 + Message.Address.size() + Message.SenderNetworkId.size() + Message.ClientNetworkId.size() +
                  Body.size());
    if (Settings.UseStartofHeader) AppendTag(frame, Settings.StartOfHeader);
    const auto number = [&frame](char TagByte, int32_t Value) {
        AppendTag(frame, TagByte);
        frame += std::to_string(Value);
    };
    const auto text = [&frame](char TagByte, std::string_view Value) {
        AppendTag(frame, TagByte);
        frame += Value;
    };
    number(FlagsTag, Flags);
    number(RemoteConnectionTag, Message.RemoteConnectionId);
    text(AddressTag, Message.Address);
    number(PortTag, Message.Port);
    text(SenderTag, Message.SenderNetworkId);
    text(ClientTag, Message.ClientNetworkId);
    number(GlobalSerialTag, Message.GlobalSerialnumber);
    number(PriorityTag, Message.Priority);
    number(MessageSerialTag, Message.MessageSerialnumber);
    if (Settings.UseStartOfText) AppendTag(frame, Settings.StartOfText);
    text(BodyTag, Body);
    if (Settings.UseEndOfText) AppendTag(frame, Settings.EndOfText);
    AppendTag(frame, CheckTag);
    // The check byte is raw and can have any value, so the reader takes it by its place after the
    // tag.
    frame += static_cast<char>(Checksum(Body));
    return frame;
}

TaggedRead ReadTagged(std::string_view Frame, const TZMTControlChars& Settings, TZMTMessageStruc& Header)
{
    TaggedRead read;
    const auto flagsAt = Frame.find(FlagsTag);
    FieldReader fields(flagsAt == std::string_view::npos ? std::string_view() : Frame.substr(flagsAt + 1));
    TZMTMessageStruc& m = Header;
    m.Flags = fields.Byte(RemoteConnectionTag);
    m.RemoteConnectionId = fields.Number(AddressTag);
    m.Address = fields.Text(PortTag);
    m.Port = fields.Number(SenderTag);
    m.SenderNetworkId = fields.Text(ClientTag);
    m.ClientNetworkId = fields.Text(GlobalSerialTag);
    m.GlobalSerialnumber = fields.Number(PriorityTag);
    m.Priority = fields.Byte(MessageSerialTag);
    m.MessageSerialnumber = fields.Number(Settings.UseStartOfText ? Settings.StartOfText : BodyTag);
    // Fields are stored as they are read, so on this return Header may already hold some of the
    // failed frame's values.
    if (fields.failed()) {
        read.error = fields.Error();
        return read;
    }
    // The serial number ended at the start-of-text pair; this passes the body tag, which
    // WriteTagged puts directly behind it.
    if (Settings.UseStartOfText) fields.Text(BodyTag);
    read.body = fields.Text(Settings.UseEndOfText ? Settings.EndOfText : CheckTag);
    if (Settings.UseEndOfText) fields.Text(CheckTag);
    const std::string_view rest = fields.Rest();
    // The rest begins with the check byte: a 50-byte input with 10 bytes left gives 50 - 10 + 1 =
    // 41, and the other 9 are not part of this frame.
    read.used = Frame.size() - rest.size() + (rest.empty() ? 0 : 1);
    // WriteTagged appends a check byte whatever this setting says, so it is counted above even
    // when it is not compared here.
    if (!Settings.UseCheckSum) {
        read.status = TaggedRead::Status::Complete;
        return read;
    }
    // The status keeps its default, Malformed; noCheck tells this case from a field that did not
    // read.
    if (rest.empty()) {
        read.noCheck = true;
        read.error = "The frame has no check byte";
        return read;
    }
    read.status = static_cast<uint8_t>(rest.front()) == Checksum(read.body) ? TaggedRead::Status::Complete
                                                                            : TaggedRead::Status::BadCheck;
    return read;
}

} // namespace zmt::frame
