// Frame layouts: building a frame from a message record and reading one back.

#include "messaging/ZMTCompression.h"
#include "messaging/ZMTLinkPeer.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "messaging/frame/ControlBytes.h"
#include "messaging/frame/Escaping.h"
#include "messaging/frame/OvuceLayout.h"
#include "messaging/frame/TaggedLayout.h"

#include <algorithm>
#include <string_view>

namespace zmt {
namespace {

using frame::CompressedFlag;
using frame::EncryptedFlag;
using frame::OvuceTextWriter;

bool IsInternalCommand(std::string_view Name) { return !Name.empty() && Name.front() == '_'; }

// A decimal number and nothing else; anything else is a conversion failure.
int32_t StrictNumber(std::string_view Field)
{
    int32_t value = 0;
    if (!ReadDecimal(Field, value)) throw EZMTException("'" + std::string(Field) + "' is not a valid integer value");
    return value;
}

// Takes the fields between the name and Rest out of Text, in place: the name and its delimiter stay.
void KeepNameAndRest(std::string& Text, std::string_view Name, const std::string& Delimiter, std::string_view Rest)
{
    const std::size_t kept = Name.size() + Delimiter.size();
    Text.erase(kept, Text.size() - Rest.size() - kept);
}

TZMTConnectionInfo& FrameConnection(TZMTMessageManager& Manager, int32_t ConnectionId)
{
    TZMTConnectionInfo* connection = Manager.Connections().ConnectionById(ConnectionId);
    if (!connection) throw EZMTException("Connection = nil");
    return *connection;
}

// Compression, then encryption, as the sending manager's settings ask.
std::string Pack(TZMTMessageManager& Manager, std::string Text)
{
    if (Manager.UseCompression) Text = CompressText(Text);
    if (Manager.UseEncryption) {
        std::string sealed;
        Manager.Encrypt(Text, Manager.CipherSettings.Key, sealed);
        Text = std::move(sealed);
    }
    return Text;
}

// Decryption, then bounded inflation; false (reported) when the text cannot be inflated.
bool Unpack(TZMTMessageManager& Manager, std::string& Text, bool Encrypted, bool Compressed)
{
    if (Encrypted) {
        std::string plain;
        Manager.Decrypt(Text, Manager.CipherSettings.Key, plain);
        Text = std::move(plain);
    }
    if (!Compressed) return true;
    try {
        Text = InflateText(Text);
        return true;
    } catch (const std::exception& e) {
        Manager.ReportError(e.what(), "TZMTMessageManager.ParseMessage");
        return false;
    }
}

void DropMessage(TZMTMessageStruc& Message)
{
    Message.MessageName.clear();
    Message.Data.clear();
}

// ---- psOvuce ----

std::string OvuceText(const TZMTConnectionInfo& Connection, const TZMTMessageStruc& Message, const std::string& D)
{
    if (Message.MessageName.empty()) throw EZMTException("A message without a name cannot be framed");
    if (IsInternalCommand(Message.MessageName)) return Message.MessageName + D + Message.Data;
    std::string serials =
        std::to_string(Message.GlobalSerialnumber) + D + std::to_string(Message.MessageSerialnumber) + D;
    if (Connection.ConnectionType == TZMTConnectiontype::ctUDPUnicast)
        serials = std::to_string(Connection.OwnClientConnectionId) + D + serials;
    return Message.MessageName + D + serials + Message.Data;
}

// A packed text is arbitrary bytes. It travels as the data of a frame with an empty name, closed by
// the delimiter: none of its bytes lands in the unescaped name position, and the end byte never
// follows an escaped 0x10, so the frame always reads back whole.
bool IsPacking(const TZMTMessageManager& Manager) { return Manager.UseCompression || Manager.UseEncryption; }

std::string BuildOvuceFrame(TZMTMessageManager& Manager, const TZMTMessageStruc& Message)
{
    const std::string& d = Manager.MessageDelimiter();
    const TZMTConnectionInfo& connection = FrameConnection(Manager, Message.ConnectionId);
    const std::string& name = Message.MessageName;
    // Written at once only where the text's first delimiter is surely the one after the name: a
    // longer delimiter could begin inside the name and end in the one after it.
    if (IsPacking(Manager) || d.size() != 1 || name.find(d[0]) != std::string::npos) {
        std::string text = OvuceText(connection, Message, d);
        if (IsPacking(Manager)) text = d + Pack(Manager, std::move(text)) + d;
        std::string frame;
        Manager.AddControlChars(text, frame);
        return frame;
    }
    // The frame of OvuceText's text, written at once: the text is cut at the delimiter after the name.
    if (name.empty()) throw EZMTException("A message without a name cannot be framed");
    const std::string& data = Message.Data;
    if (IsInternalCommand(name)) return frame::WriteOvuce(name, data);
    const bool unicast = connection.ConnectionType == TZMTConnectiontype::ctUDPUnicast;
    const std::size_t room = 3 * (OvuceTextWriter::MaxDigits + frame::EscapedRoom(d)) + frame::EscapedRoom(data);
    return frame::WriteOvuce(name, room, [&](OvuceTextWriter& body) {
        if (unicast) {
            body.Number(connection.OwnClientConnectionId);
            body.Escaped(d);
        }
        body.Number(Message.GlobalSerialnumber);
        body.Escaped(d);
        body.Number(Message.MessageSerialnumber);
        body.Escaped(d);
        body.Escaped(data);
    });
}

bool UnpackOvuceText(TZMTMessageManager& Manager, std::string& Text)
{
    const std::string& d = Manager.MessageDelimiter();
    if (Text.size() < 2 * d.size() || !Text.starts_with(d) || !Text.ends_with(d)) {
        Manager.ReportError("Packed text without its delimiters", "TZMTMessageManager.ParseMessage");
        return false;
    }
    Text = Text.substr(d.size(), Text.size() - 2 * d.size());
    return Unpack(Manager, Text, Manager.UseEncryption, Manager.UseCompression);
}

// The two serial numbers after the name, read into Message; the text after them. An internal
// command carries none, and a field that is no number is logged: Rest comes back as it was.
std::string_view TakeSerialNumbers(TZMTMessageManager& Manager, std::string_view Name, std::string_view Rest,
                                   TZMTMessageStruc& Message)
{
    if (IsInternalCommand(Name)) {
        Message.GlobalSerialnumber = 0;
        Message.MessageSerialnumber = 0;
        return Rest;
    }
    try {
        const std::string& d = Manager.MessageDelimiter();
        std::string_view after = Rest;
        bool done = false;
        const int32_t globalSerial = StrictNumber(CutToken(after, d, done));
        const int32_t messageSerial = StrictNumber(CutToken(after, d, done));
        Message.GlobalSerialnumber = globalSerial;
        Message.MessageSerialnumber = messageSerial;
        return after;
    } catch (const std::exception& e) {
        Manager.ErrorLog("ERROR : " + std::string(e.what()) +
                         " Module : KDVMessageManager!  //  Procedure : TKDVMessageManager.CheckSerialNumbers");
        return Rest;
    }
}

void TakeSenderFromLink(TZMTMessageManager& Manager, const TZMTConnectionInfo& Connection,
                        const std::string& SourceAddress, TZMTMessageStruc& Message)
{
    TZMTNetworkInfo* own = Manager.NetworkInfo().NetworkInfoById(Manager.MasterNetworkId);
    if (!own) return;
    if (TZMTApplicationDataInfo* peer = internal::LinkPeer(Manager, *own, Connection, SourceAddress))
        Message.SenderNetworkId = peer->NetworkID;
}

// An announcement names its sender; a peer known only by its address now gets that name.
void RecordAnnouncer(TZMTMessageManager& Manager, const std::string& SourceAddress, TZMTMessageStruc& Message)
{
    Message.SenderNetworkId = Message.Data;
    TZMTNetworkInfo* own = Manager.NetworkInfo().NetworkInfoById(Manager.MasterNetworkId);
    if (!own || own->ApplicationData.ApplicationDataByIp(SourceAddress)) return;
    if (TZMTApplicationDataInfo* unnamed = own->ApplicationData.ApplicationDataByIpWithoutId(SourceAddress)) {
        unnamed->NetworkID = Message.SenderNetworkId;
        own->ApplicationData.IdsChanged();
    }
}

void ReadOvuceFrame(TZMTMessageManager& Manager, const TZMTConnectionInfo& Connection, std::string_view Frame,
                    const std::string& SourceAddress, int32_t SourcePort, TZMTMessageStruc& Message)
{
    // The frame runs to its end byte and the check byte after it; anything later is not read.
    // An empty data text lends its room to the reading.
    std::string text;
    if (Message.Data.empty()) text.swap(Message.Data);
    Manager.DeleteControlChars(Frame.substr(0, frame::OvuceFrameLength(Frame)), text);
    if (text.empty()) {
        Message.MessageName.clear();
        return;
    }
    if (IsPacking(Manager) && !UnpackOvuceText(Manager, text)) {
        DropMessage(Message);
        return;
    }
    if (Manager.Connections().ConnectionByPortandType(Connection.NetworkPort, TZMTConnectiontype::ctUDPUnicast))
        Manager.GetClientConenctionId(text);
    // CheckSerialNumbers and the cut of the name in one pass over the text.
    std::string_view rest(text);
    bool done = false;
    const std::string_view name = CutToken(rest, Manager.MessageDelimiter(), done);
    const std::string_view data = TakeSerialNumbers(Manager, name, rest, Message);
    Message.Address = SourceAddress;
    Message.Port = SourcePort;
    Message.ClientNetworkId = Manager.MasterNetworkId;
    Message.MessageName = name;
    // The data is what stays of the text: moved, not copied.
    text.erase(0, text.size() - data.size());
    Message.Data = std::move(text);
    TakeSenderFromLink(Manager, Connection, SourceAddress, Message);
}

// An internal command of the compact layout: carried out, and then nothing is left to dispatch.
void CarryOutOvuceCommand(TZMTMessageManager& Manager, TZMTConnectionInfo& Connection, const std::string& SourceAddress,
                          TZMTMessageStruc& Message)
{
    if (Message.MessageName == "_UCI") RecordAnnouncer(Manager, SourceAddress, Message);
    Connection.ProcessInternalProtocol(Message);
    Message.MessageName.clear();
}

// ---- Tagged layouts ----

std::string BuildTaggedFrame(TZMTMessageManager& Manager, const TZMTMessageStruc& Message)
{
    const TZMTControlChars& cc = FrameConnection(Manager, Message.ConnectionId).ControlChars;
    const std::string body = Pack(Manager, Message.MessageName + Manager.MessageDelimiter() + Message.Data);
    // The flags tell the reader what was done to this body, whatever the record came with.
    const auto flags = static_cast<uint8_t>((Message.Flags & ~(CompressedFlag | EncryptedFlag)) |
                                            (Manager.UseCompression ? CompressedFlag : 0) |
                                            (Manager.UseEncryption ? EncryptedFlag : 0));
    return frame::WriteTagged(Message, flags, body, cc);
}

void ReadTaggedFrame(TZMTMessageManager& Manager, const TZMTConnectionInfo& Connection, std::string_view Frame,
                     TZMTMessageStruc& Message)
{
    frame::TaggedRead read = frame::ReadTagged(Frame, Connection.ControlChars, Message);
    using Status = frame::TaggedRead::Status;
    if (read.status == Status::Malformed) {
        if (read.noCheck) throw EZMTProtocolException(read.error);
        throw EZMTException(read.error);
    }
    if (read.status == Status::BadCheck) {
        DropMessage(Message);
        return;
    }
    std::string& body = read.body;
    if (!Unpack(Manager, body, (Message.Flags & EncryptedFlag) != 0, (Message.Flags & CompressedFlag) != 0)) {
        DropMessage(Message);
        return;
    }
    CutFirstToken(body, Manager.MessageDelimiter(), Message.MessageName);
    Message.Data = std::move(body);
}

// An internal command of a tagged layout: judged by where it really came from, never by the
// address its sender wrote into the frame; the receive path goes on with it afterwards.
void CarryOutTaggedCommand(TZMTConnectionInfo& Connection, const std::string& SourceAddress, int32_t SourcePort,
                           TZMTMessageStruc& Message)
{
    Message.Address = SourceAddress;
    Message.Port = SourcePort;
    Connection.ProcessInternalProtocol(Message);
}

// The running key of the payload cipher follows the enciphered bytes, so one routine serves both ways.
std::string Scramble(const std::string& Text, uint16_t Key, const TZMTCipherSettings& Settings, bool Encrypting)
{
    std::string result(Text.size(), '\0');
    uint32_t running = Key;
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto in = static_cast<uint8_t>(Text[i]);
        const auto out = static_cast<uint8_t>(in ^ (running >> 8));
        result[i] = static_cast<char>(out);
        const uint32_t enciphered = Encrypting ? out : in;
        running = ((running + enciphered) * Settings.C1 + Settings.C2) & 0xFFFFu;
    }
    return result;
}

} // namespace

void TZMTMessageManager::BuildSendString(const TZMTMessageStruc& MsgStruc, std::string& Frame)
{
    switch (protocolstructure_) {
    case TZMTProtocolstructure::psOvuce: Frame = BuildOvuceFrame(*this, MsgStruc); break;
    case TZMTProtocolstructure::psKRTNormal: Frame = BuildTaggedFrame(*this, MsgStruc); break;
    case TZMTProtocolstructure::psKRTCompact:
        Frame.clear(); // the layout has no writer
        break;
    }
}

bool TZMTMessageManager::ReadMessage(int32_t ConnectionId, std::string_view Frame, const std::string& SourceAddress,
                                     int32_t SourcePort, TZMTMessageStruc& MsgStruc)
{
    const TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection) return false;
    MsgStruc.ConnectionId = ConnectionId;
    if (protocolstructure_ == TZMTProtocolstructure::psOvuce)
        ReadOvuceFrame(*this, *connection, Frame, SourceAddress, SourcePort, MsgStruc);
    else
        ReadTaggedFrame(*this, *connection, Frame, MsgStruc);
    return MsgStruc.MessageName.find('_') != std::string::npos;
}

void TZMTMessageManager::CarryOutInternalCommand(TZMTConnectionInfo& Connection, const std::string& SourceAddress,
                                                 int32_t SourcePort, TZMTMessageStruc& MsgStruc)
{
    if (protocolstructure_ == TZMTProtocolstructure::psOvuce)
        CarryOutOvuceCommand(*this, Connection, SourceAddress, MsgStruc);
    else
        CarryOutTaggedCommand(Connection, SourceAddress, SourcePort, MsgStruc);
}

void TZMTMessageManager::ParseMessage(int32_t ConnectionId, std::string_view Frame, const std::string& SourceAddress,
                                      int32_t SourcePort, TZMTMessageStruc& MsgStruc)
{
    if (!ReadMessage(ConnectionId, Frame, SourceAddress, SourcePort, MsgStruc)) return;
    if (TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId))
        CarryOutInternalCommand(*connection, SourceAddress, SourcePort, MsgStruc);
}

void TZMTMessageManager::AddDLE(const std::string& Text, std::string& Result)
{
    try {
        Result.clear();
        Result.reserve(frame::EscapedRoom(Text));
        frame::AppendEscaped(Text, Result);
    } catch (const std::exception& e) {
        ErrorLog("ERROR : " + std::string(e.what()) + " Module : AddDLE");
        Result.clear();
    }
}

void TZMTMessageManager::AddControlChars(const std::string& Text, std::string& Result)
{
    try {
        // The name runs to the first delimiter; without one (or without a delimiter) it is all.
        const std::string_view text(Text);
        const auto cut = messageDelimiter_.empty() ? std::string_view::npos : text.find(messageDelimiter_);
        const std::string_view name = text.substr(0, cut);
        const std::string_view rest =
            cut == std::string_view::npos ? std::string_view() : text.substr(cut + messageDelimiter_.size());
        Result = frame::WriteOvuce(name, rest);
    } catch (const std::exception& e) {
        ErrorLog("ERROR : " + std::string(e.what()) + " Module : AddControlChars");
        Result.clear();
    }
}

void TZMTMessageManager::DeleteControlChars(std::string_view Frame, std::string& Result)
{
    try {
        Result.clear();
        const frame::OvucePieces pieces = frame::SplitOvuce(Frame);
        if (!pieces.valid) return;
        Result.reserve(pieces.name.size() + messageDelimiter_.size() + pieces.escapedText.size());
        Result.append(pieces.name);
        Result += messageDelimiter_;
        frame::AppendUnescaped(pieces.escapedText, Result);
    } catch (const std::exception& e) {
        ErrorLog("ERROR : " + std::string(e.what()) +
                 " Module : KDVMessageManager!  //  Procedure : TKDVMessageManager.DeleteControlChars");
        Result.clear();
    }
}

int TZMTMessageManager::GetRealPos(char Character, const std::string& Text)
{
    // An escaped 0x10 right before the byte still counts as an escape; the data-in cutting does the same.
    return static_cast<int>(frame::UnescapedPosition(Character, Text));
}

void TZMTMessageManager::CheckSerialNumbers(std::string& Text, TZMTMessageStruc& MsgStruc)
{
    std::string_view rest(Text);
    bool done = false;
    const std::string_view name = CutToken(rest, messageDelimiter_, done);
    const std::string_view after = TakeSerialNumbers(*this, name, rest, MsgStruc);
    if (after.size() != rest.size()) KeepNameAndRest(Text, name, messageDelimiter_, after);
}

int32_t TZMTMessageManager::GetClientConenctionId(std::string& Text)
{
    try {
        std::string_view rest(Text);
        bool done = false;
        const std::string_view name = CutToken(rest, messageDelimiter_, done);
        if (IsInternalCommand(name)) return 0;
        const int32_t id = StrictNumber(CutToken(rest, messageDelimiter_, done));
        KeepNameAndRest(Text, name, messageDelimiter_, rest);
        return id;
    } catch (const std::exception& e) {
        ErrorLog("ERROR : " + std::string(e.what()) + " Module : GetClientConenctionId");
        return 0;
    }
}

uint8_t TZMTMessageManager::Checksum(const std::string& Text) { return frame::Checksum(Text); }

void TZMTMessageManager::Encrypt(const std::string& Text, uint16_t Key, std::string& Result)
{
    try {
        Result = Scramble(Text, Key, CipherSettings, true);
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.Encrypt");
    }
}

void TZMTMessageManager::Decrypt(const std::string& Text, uint16_t Key, std::string& Result)
{
    try {
        Result = Scramble(Text, Key, CipherSettings, false);
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.Decrypt");
    }
}

} // namespace zmt
