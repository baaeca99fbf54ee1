#include "messaging/ZMTMessageDefinitions.h"

#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "messaging/frame/ControlBytes.h"
#include "platform/Locale.h"

#include <charconv>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace zmt {
namespace {

// A delimiter byte inside a value travels as these two bytes.
constexpr std::string_view kEscapedDelimiter = frame::EscapedDelimiter;
// Highest serial handed out before NextMessageSerial starts again at 1.
constexpr int32_t kLastMessageSerial = 999999;

// The manager's delimiter; none without a manager.
const std::string& DelimiterOf(const TZMTMessageManager* Manager)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string kNoDelimiter;
    return Manager ? Manager->MessageDelimiter() : kNoDelimiter;
}

// Whether an item other than Self already carries Name, ignoring case.
template <class Collection, class Item, class NameOf>
bool NameTaken(const Collection& collection, const Item* Self, const std::string& Name, NameOf nameOf)
{
    // Items are told apart by address, so an item does not clash with its own name. A null Self
    // excludes no item.
    for (const auto& item : collection)
        if (item.get() != Self && SameText(nameOf(*item), Name)) return true;
    return false;
}

// Prefix + n, n from First upwards until no item carries the name.
template <class Collection, class NameOf>
std::string FreeName(const Collection& collection, const std::string& Prefix, int First, NameOf nameOf)
{
    // First is only a starting guess. With two items left, one of them named "Messagepart3", the
    // new part starts at 3, finds it taken and becomes "Messagepart4".
    int n = First;
    while (NameTaken(collection, static_cast<const void*>(nullptr), Prefix + std::to_string(n), nameOf)) ++n;
    return Prefix + std::to_string(n);
}

// The collection editor's rename: same name ignoring case keeps the old spelling; a sibling's name
// is refused without a word.
template <class Collection, class Item, class NameOf>
bool MayRename(const Collection& collection, const Item* Self, const std::string& Current, const std::string& Value,
               NameOf nameOf)
{
    // The first test also refuses a change of case alone: "login" to "Login" leaves "login" in
    // place.
    return !SameText(Current, Value) && !NameTaken(collection, Self, Value, nameOf);
}

// Gives no value for empty text, stray characters or a number outside the 32-bit range, so the
// caller picks the fallback.
std::optional<int32_t> TextToInt32(const std::string& Text)
{
    // Plain decimal only: an optional sign and digits, nothing around them.
    const char* first = Text.data();
    const char* last = Text.data() + Text.size();
    // from_chars takes a minus but no plus, so a leading plus is stepped over: "+5" reads 5. A
    // lone "+" and "+-5" keep the plus and therefore fail.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The end test rejects text that only begins with a number: "12a" stops at the "a", before
    // last.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

void ReplaceFirst(std::string& Text, char From, char To)
{
    // Later occurrences stay as they are, and text without From is left unchanged.
    if (const auto p = Text.find(From); p != std::string::npos) Text[p] = To;
}

// Appends Value with every delimiter byte escaped (only a one-byte delimiter is escaped).
void AppendEscapedDelimiter(std::string& Out, const std::string& Value, const std::string& Delimiter)
{
    // Values go out unchanged when the delimiter is empty or longer than one byte.
    if (Delimiter.size() != 1) {
        Out += Value;
        return;
    }
    const char d = Delimiter[0];
    std::size_t from = 0;
    // Each pass copies the run before a delimiter, then the escape in place of the delimiter. With
    // "|" as delimiter, "ab|c" gives "ab", the escape, and then "c" from the append after the
    // loop.
    for (auto at = Value.find(d); at != std::string::npos; at = Value.find(d, from)) {
        Out.append(Value, from, at - from);
        Out += kEscapedDelimiter;
        from = at + 1;
    }
    // When the value ends in a delimiter, from equals its size and this appends nothing.
    Out.append(Value, from);
}

// Writes the field into Value, reusing what Value holds already: parts keep their room from one
// message to the next.
void AssignUnescaped(std::string_view Field, const std::string& Delimiter, std::string& Value)
{
    Value.clear();
    // Without a delimiter nothing was escaped, so the bytes stay as they came.
    if (Delimiter.empty()) {
        Value.append(Field);
        return;
    }
    // Reverses AppendEscapedDelimiter: the runs between escapes are copied and each escape becomes
    // the delimiter again. from always stands just behind the last escape handled.
    std::size_t from = 0;
    for (auto at = Field.find(kEscapedDelimiter); at != std::string_view::npos;
         at = Field.find(kEscapedDelimiter, from)) {
        Value.append(Field.substr(from, at - from));
        Value += Delimiter;
        from = at + kEscapedDelimiter.size();
    }
    Value.append(Field.substr(from));
}

// Only the exact text "?" asks for a generated name: prefix "Send" and definition "Login" give
// "SendLogin". Anything else, the empty text included, is stored as given.
std::string GeneratedName(const std::string& Value, const std::string& Prefix, const std::string& DefinitionName)
{
    return Value == "?" ? Prefix + DefinitionName : Value;
}

const std::string& PartName(const TZMTMessagePartsCollectionitem& part) { return part.name; }
const std::string& DefinitionName(const TZMTMessagesCollectionItem& item) { return item.name(); }
const std::string& GroupName(const TZMTMessageGroupInfo& group) { return group.Name(); }

} // namespace

// ---- Part ----

TZMTMessagePartsCollectionitem::TZMTMessagePartsCollectionitem(TZMTMessagePartsCollection& owner)
        // Created before it joins the collection, so the count after the add is Count() + 1.
        : name(FreeName(owner, "Messagepart", owner.Count() + 1, PartName)), owner_(owner)
{
}

std::string TZMTMessagePartsCollectionitem::GetAsString() const { return Value; }

// Text that is not a plain 32-bit integer reads 0, so "12.5", "abc" and an empty value cannot be
// told from a real "0".
int32_t TZMTMessagePartsCollectionitem::GetAsInteger() const { return TextToInt32(Value).value_or(0); }

bool TZMTMessagePartsCollectionitem::GetAsBoolean() const
{
    // Only the first character counts: "True", "yes" and "1" are true, "0" and "No" are false. The
    // empty test must come first, since front() on an empty string is undefined.
    return !Value.empty() && std::string("1JOTYjoty").find(Value.front()) != std::string::npos;
}

double TZMTMessagePartsCollectionitem::GetAsFloat() const
{
    // Either mark reads as decimal mark; a text with both has two marks and reads 0.
    std::string text = Value;
    const char separator = platform::DecimalSeparator();
    // Both marks are turned into the one the platform expects: where that is a comma, "1.5"
    // becomes "1,5" and the second call changes nothing.
    ReplaceFirst(text, '.', separator);
    ReplaceFirst(text, ',', separator);
    return platform::TextToFloat(text).value_or(0.0);
}

void TZMTMessagePartsCollectionitem::SetAsString(const std::string& v) { Value = v; }

void TZMTMessagePartsCollectionitem::SetAsInteger(int32_t v) { Value = std::to_string(v); }

// GetAsBoolean reads these back: "T" is among its true characters and "F" is not.
void TZMTMessagePartsCollectionitem::SetAsBoolean(bool v) { Value = v ? "T" : "F"; }

// A number the platform cannot put into text is stored as "0".
void TZMTMessagePartsCollectionitem::SetAsFloat(double v) { Value = platform::FloatToText(v).value_or("0"); }

void TZMTMessagePartsCollectionitem::SetDisplayName(const std::string& NewName)
{
    if (MayRename(owner_, this, name, NewName, PartName)) name = NewName;
}

// ---- Parts collection ----

TZMTMessagePartsCollectionitem* TZMTMessagePartsCollection::Add()
{
    return LookUpOr<TZMTMessagePartsCollectionitem*>(
        nullptr, [this] { return Append(std::make_unique<TZMTMessagePartsCollectionitem>(*this)); });
}

TZMTMessagePartsCollectionitem* TZMTMessagePartsCollection::FindPart(std::string_view Name) const
{
    // Names can be set directly on a part, so duplicates are possible; the first in collection
    // order wins.
    for (const auto& part : *this)
        if (SameText(part->name, Name)) return part.get();
    return nullptr;
}

TZMTMessagePartsCollectionitem* TZMTMessagePartsCollection::PartByName(std::string_view Name) const
{
    return FindPart(Name);
}

void TZMTMessagePartsCollection::SetItem(int Index, const TZMTMessagePartsCollectionitem& Value)
{
    TZMTMessagePartsCollectionitem* part = GetItem(Index);
    // No part at that index, or a part copied onto itself, leaves everything as it is.
    if (!part || part == &Value) return;
    // Assigned directly and not through SetDisplayName, so the copy takes the name even if a
    // sibling carries it.
    part->name = Value.name;
    part->Description = Value.Description;
    part->FieldType = Value.FieldType;
    part->Value = Value.Value;
}

// ---- Certified-messaging settings ----

TZMTCertifiedMessagingSettings::TZMTCertifiedMessagingSettings(TZMTMessageManager* manager)
        : manager_(manager), queue_(std::make_unique<TZMTCMsgQueueCollection>(*this))
{
}

// Defined here because the header only forward-declares the queue collection, and unique_ptr needs
// the complete type to delete it.
TZMTCertifiedMessagingSettings::~TZMTCertifiedMessagingSettings() = default;

void TZMTCertifiedMessagingSettings::SetQueueCapacity(int32_t Value)
{
    queueCapacity_ = Value;
    // A limit below the present fill takes effect at once: with 150 entries queued and a new limit
    // of 100, the capacity rule in QueueCapacityType is applied now.
    if (queue_->Count() > Value) queue_->ApplyCapacity(QueueCapacityType);
}

int32_t TZMTCertifiedMessagingSettings::NextMessageSerial()
{
    // The counter does not move on this path, so after serial 7 and a spell without certification
    // the next serial is 8.
    if (CertificationLevel == TZMTCertificationLevel::clnone && !AckOnUniCastSend) return 0;
    // The counter starts at 0, so the first serial is 1, and 999999 is followed by 1. The value 0
    // is never issued and keeps its meaning of "no serial".
    messageSerial_ = messageSerial_ >= kLastMessageSerial ? 1 : messageSerial_ + 1;
    return messageSerial_;
}

// ---- Source-creator settings ----

void TZMTSourceCreatorSettings::Setsendprocedurename(const std::string& v)
{
    // The name is built from DefinitionName as it stands now. A later rename of the definition
    // does not build it again: "SendLogin" stays until this setter is called once more.
    send_ = GeneratedName(v, "Send", DefinitionName);
}

void TZMTSourceCreatorSettings::SetEventname(const std::string& v) { event_ = GeneratedName(v, "On", DefinitionName); }

void TZMTSourceCreatorSettings::SetBeforeSendProcedureName(const std::string& v)
{
    beforeSend_ = GeneratedName(v, "DoBeforeSend", DefinitionName);
}

void TZMTSourceCreatorSettings::SetAfterSendProcedureName(const std::string& v)
{
    afterSend_ = GeneratedName(v, "DoAfterSend", DefinitionName);
}

void TZMTSourceCreatorSettings::SetBeforeProcessProcedureName(const std::string& v)
{
    beforeProcess_ = GeneratedName(v, "DoBeforeProcess", DefinitionName);
}

void TZMTSourceCreatorSettings::SetAfterProcessProcedureName(const std::string& v)
{
    afterProcess_ = GeneratedName(v, "DoAfterProcess", DefinitionName);
}

// ---- Definition ----

TZMTMessagesCollectionItem::TZMTMessagesCollectionItem(TZMTMessagesCollection& owner)
        : CertifiedMessagingSettings(owner.Manager()),
          SourceCreatorSettings(FreeName(owner, "Messages", owner.Count() + 1, DefinitionName)), owner_(owner),
          name_(SourceCreatorSettings.DefinitionName)
{
    messageparts.CollectionName = "Messages[" + name_ + "]";
}

TZMTMessagesCollectionItem::~TZMTMessagesCollectionItem() { messageparts.Clear(); }

// Unlike SetDisplayName, this does not look at siblings, so two definitions can end up with one
// name; ItemByName then finds the first.
void TZMTMessagesCollectionItem::Setname(const std::string& Value)
{
    name_ = Value;
    messageparts.CollectionName = "Protocol[" + Value + "]";
    SourceCreatorSettings.DefinitionName = Value;
}

void TZMTMessagesCollectionItem::SetUserLevelLogMessage(const std::string& Value)
{
    if (Value != "?") {
        userLevelLogMessage_ = Value;
        return;
    }
    // A definition "Login" with parts User and Pin gives "Login User : #User# Pin : #Pin# ". Parts
    // added or renamed later do not change the stored template.
    std::string generated = name_ + " ";
    for (const auto& part : messageparts) generated += part->name + " : #" + part->name + "# ";
    userLevelLogMessage_ = generated;
}

TZMTMessagePartsCollectionitem* TZMTMessagesCollectionItem::PartByName(std::string_view Name) const
{
    return messageparts.PartByName(Name);
}

TZMTMessagePartsCollectionitem* TZMTMessagesCollectionItem::FindPart(std::string_view Name) const
{
    return messageparts.FindPart(Name);
}

void TZMTMessagesCollectionItem::FillMessage(TZMTMessageStruc& MsgStruc) const
{
    const std::string& delimiter = owner_.MessageDelimiter;
    // The trigger travels in MessageName and not in Data, which holds the parts alone.
    MsgStruc.MessageName = Trigger;
    MsgStruc.Data.clear();
    // The delimiter closes each part, the last one too: values "a" and "b" with "|" give "a|b|". A
    // definition without parts leaves Data empty.
    for (const auto& part : messageparts) {
        AppendEscapedDelimiter(MsgStruc.Data, part->Value, delimiter);
        MsgStruc.Data += delimiter;
    }
}

std::string TZMTMessagesCollectionItem::ExpandUserLevelLog() const
{
    std::string rest = userLevelLogMessage_;
    std::string result;
    bool done = false;
    // The template is cut at each "#" and a piece that names a part is replaced by its value;
    // other pieces are kept and the marks vanish. With User holding "Bob", "Login User : #User# "
    // becomes "Login User : Bob ". Marks are not paired, so a piece outside a pair is replaced too
    // if it equals a part name.
    while (!rest.empty()) {
        std::string piece;
        CutToken(rest, "#", done, piece);
        const TZMTMessagePartsCollectionitem* part = FindPart(piece);
        result += part ? part->Value : piece;
    }
    return result;
}

void TZMTMessagesCollectionItem::SetDisplayName(const std::string& Value)
{
    if (MayRename(owner_, this, name_, Value, DefinitionName)) name_ = Value;
}

// ---- Messages collection ----

TZMTMessagesCollectionItem* TZMTMessagesCollection::Add()
{
    return LookUpOr<TZMTMessagesCollectionItem*>(
        nullptr, [this] { return Append(std::make_unique<TZMTMessagesCollectionItem>(*this)); });
}

TZMTMessagesCollectionItem* TZMTMessagesCollection::ItemByName(const std::string& Name) const
{
    for (const auto& item : *this)
        if (SameText(item->name(), Name)) return item.get();
    return nullptr;
}

TZMTMessagesCollectionItem* TZMTMessagesCollection::ItemByTrigger(const std::string& Trigger) const
{
    // Ignores case, unlike the look-ups through FindTrigger, which compare exactly: "login" finds
    // a definition with trigger "LOGIN" here but not there.
    for (const auto& item : *this)
        if (SameText(item->Trigger, Trigger)) return item.get();
    return nullptr;
}

void TZMTMessagesCollection::SetItem(int Index, const TZMTMessagesCollectionItem& Value)
{
    TZMTMessagesCollectionItem* item = GetItem(Index);
    // A bad index throws here, while the parts collection's SetItem returns quietly.
    if (!item) throw EZMTException("List index out of bounds (" + std::to_string(Index) + ")");
    // Must stand before the parts are cleared: copying a definition onto itself would otherwise
    // delete the parts it is about to read.
    if (item == &Value) return;
    item->Setname(Value.name());
    item->Description = Value.Description;
    item->Trigger = Value.Trigger;
    item->Ontrigger = Value.Ontrigger;
    item->messageparts.Clear();
    // Parts are rebuilt in the source's order. Add gives each a generated name, which SetItem then
    // overwrites; a part that could not be created is left out.
    for (const auto& part : Value.messageparts)
        if (TZMTMessagePartsCollectionitem* copy = item->messageparts.Add())
            item->messageparts.SetItem(item->messageparts.IndexOf(copy), *part);
    // The settings' queue and serial counter belong to the item; only the settings themselves move.
    TZMTCertifiedMessagingSettings& settings = item->CertifiedMessagingSettings;
    const TZMTCertifiedMessagingSettings& source = Value.CertifiedMessagingSettings;
    settings.IsCertified = source.IsCertified;
    settings.TTL = source.TTL;
    settings.SetQueueCapacity(source.QueueCapacity());
    settings.QueueCapacityType = source.QueueCapacityType;
    settings.QueueCapacityDelta = source.QueueCapacityDelta;
    settings.CertificationLevel = source.CertificationLevel;
    settings.AckOnUniCastSend = source.AckOnUniCastSend;
    settings.AutoResendOnMultiCast = source.AutoResendOnMultiCast;
    settings.AutoResendonUniCast = source.AutoResendonUniCast;
    settings.Priority = source.Priority;
    settings.ResendInterval = source.ResendInterval;
    TZMTSourceCreatorSettings& names = item->SourceCreatorSettings;
    const TZMTSourceCreatorSettings& sourceNames = Value.SourceCreatorSettings;
    // Stored names are never "?" because a generated one starts with its prefix, so these setters
    // copy the source's names and generate nothing.
    names.Setsendprocedurename(sourceNames.sendprocedurename());
    names.SetEventname(sourceNames.Eventname());
    names.SetBeforeSendProcedureName(sourceNames.BeforeSendProcedureName());
    names.SetAfterSendProcedureName(sourceNames.AfterSendProcedureName());
    names.SetBeforeProcessProcedureName(sourceNames.BeforeProcessProcedureName());
    names.SetAfterProcessProcedureName(sourceNames.AfterProcessProcedureName());
    names.useDefaultClientnetworkid = sourceNames.useDefaultClientnetworkid;
    names.UseMasterNetworkidasDefaultSenderNetworkid = sourceNames.UseMasterNetworkidasDefaultSenderNetworkid;
    // A stored template is never "?", so the setter keeps it as it is.
    item->SetUserLevelLogMessage(Value.UserLevelLogMessage());
    item->OnUserLevelLog = Value.OnUserLevelLog;
}

// ---- Group ----

TZMTMessageGroupInfo::TZMTMessageGroupInfo(TZMTMessageGroupCollection& owner)
        : Messages(owner.Manager(), owner.Manager() ? owner.Manager()->MessageDelimiter() : std::string(),
                   "MessageGroups[]"),
          owner_(owner)
{
}

TZMTMessageManager* TZMTMessageGroupInfo::Manager() const { return owner_.Manager(); }

void TZMTMessageGroupInfo::SetName(const std::string& Value)
{
    name_ = Value;
    Messages.CollectionName = "MessageGroups[" + Value + "]";
}

void TZMTMessageGroupInfo::SetDisplayName(const std::string& Value)
{
    if (MayRename(owner_, this, name_, Value, GroupName)) name_ = Value;
}

TZMTMessagesCollectionItem* TZMTMessageGroupInfo::MessageByTrigger(std::string_view Trigger) const
{
    // The index names the definition that wins over all groups: this group's first one with the
    // trigger when the group is the winner's.
    if (const auto found = owner_.FindTrigger(Trigger); found.group == this) return found.item;
    // Reached when another group holds the winning definition or none does. If groups A and B both
    // define "LOGIN" and B comes later, the index names B's, and A still finds its own here.
    for (const auto& item : Messages)
        if (item->Trigger == Trigger) return item.get();
    return nullptr;
}

void TZMTMessageGroupInfo::FillMessage(const std::string& Trigger, TZMTMessageStruc& MsgStruc) const
{
    // Cleared before the look-up, so an unknown trigger leaves Data empty; MessageName then keeps
    // what the caller had in it.
    MsgStruc.Data.clear();
    if (const TZMTMessagesCollectionItem* item = Messages.ItemByTrigger(Trigger)) item->FillMessage(MsgStruc);
}

void TZMTMessageGroupInfo::ProcessMessage(int32_t ConnectionId, const std::string& SenderNetworkId,
                                          const std::string& ClientNetworkId, const std::string& Datagram,
                                          const std::string& SourceAddress, uint16_t SourcePort)
{
    // A failing handler costs only the rest of this message; the receive path goes on.
    try {
        TZMTMessageManager* manager = Manager();
        // An empty datagram has no trigger to look up: it goes to the manager's error log, if
        // there is one, and ends here without reaching OnLog or OnDataIn.
        if (Datagram.empty()) {
            if (manager && manager->OnErrorlog)
                manager->OnErrorlog(TZMTDataDirection::ddIn, SourceAddress, SourcePort, "POSSIBLE WRONG CC IN : ");
            return;
        }
        // Logged before any handler sees the data, and passed through the manager's MaskForLog
        // when there is a manager.
        if (OnLog)
            OnLog(TZMTDataDirection::ddIn, SenderNetworkId + " (" + SourceAddress + ")", SourcePort,
                  manager ? manager->MaskForLog(Datagram) : Datagram);
        // Starts false, so without an OnDataIn handler the message goes on to its definition. A
        // handler that sets it takes the message over and no parts are filled.
        bool handled = false;
        if (OnDataIn)
            OnDataIn(ConnectionId, SenderNetworkId, ClientNetworkId, Datagram, SourceAddress, SourcePort, handled);
        if (!handled)
            DispatchMessage(ConnectionId, SenderNetworkId, ClientNetworkId, SourceAddress, SourcePort, Datagram);
    } catch (const std::exception&) {
    }
}

void TZMTMessageGroupInfo::DispatchMessage(int32_t ConnectionId, const std::string& SenderNetworkId,
                                           const std::string& ClientNetworkId, const std::string& SourceAddress,
                                           uint16_t SourcePort, const std::string& Datagram)
{
    const std::string& delimiter = DelimiterOf(Manager());
    std::string_view rest(Datagram);
    bool done = false;
    // With "|" as delimiter, "LOGIN|Bob|1234|" gives the trigger "LOGIN" and leaves "Bob|1234|" in
    // rest. Both are views into Datagram, which has to outlive the dispatch.
    const std::string_view trigger = CutToken(rest, delimiter, done);
    DispatchParts(ConnectionId, SenderNetworkId, ClientNetworkId, SourceAddress, SourcePort, trigger, rest);
}

void TZMTMessageGroupInfo::DispatchParts(int32_t ConnectionId, const std::string& SenderNetworkId,
                                         const std::string& ClientNetworkId, const std::string& SourceAddress,
                                         uint16_t SourcePort, std::string_view Trigger, std::string_view Data)
{
    try {
        TZMTMessageManager* manager = Manager();
        const std::string& delimiter = DelimiterOf(manager);
        TZMTMessagesCollectionItem* item = MessageByTrigger(Trigger);
        if (!item) return;
        // Only a field that holds the next escape byte needs unescaping: the others are copied.
        const char* const last = Data.data() + Data.size();
        const auto nextEscape = [&Data, last] {
            const auto at = Data.find(kEscapedDelimiter.front());
            return at == std::string_view::npos ? last : Data.data() + at;
        };
        const char* escape = nextEscape();
        // Nothing after the trigger: the first part still gets the empty field.
        bool done = Data.empty();
        // Fields run out before the parts: the later parts keep what they held.
        for (const auto& part : item->messageparts) {
            const std::string_view field = CutToken(Data, delimiter, done);
            if (!std::less<>()(escape, field.data() + field.size())) {
                // Cleared and appended: cheaper than assign, which guards against overlap.
                part->Value.clear();
                part->Value.append(field);
            } else {
                AssignUnescaped(field, delimiter, part->Value);
                escape = nextEscape();
            }
            if (done) break;
        }
        if (manager && manager->UseUserLevelLogEvent() && item->OnUserLevelLog && !item->UserLevelLogMessage().empty())
            item->OnUserLevelLog(SourceAddress, TZMTDataDirection::ddIn,
                                 manager->MaskForLog(item->ExpandUserLevelLog()));
        if (item->Ontrigger)
            item->Ontrigger(ConnectionId, SenderNetworkId, ClientNetworkId, item->messageparts, item->Trigger,
                            SourceAddress, SourcePort);
    } catch (const std::exception&) {
    }
}

// ---- Group collection ----

TZMTMessageGroupInfo* TZMTMessageGroupCollection::Add()
{
    return LookUpOr<TZMTMessageGroupInfo*>(nullptr,
                                           [this] { return Append(std::make_unique<TZMTMessageGroupInfo>(*this)); });
}

TZMTMessageGroupInfo* TZMTMessageGroupCollection::GroupByName(std::string_view Name) const
{
    for (const auto& group : *this)
        if (SameText(group->Name(), Name)) return group.get();
    return nullptr;
}

namespace {
// Bumped whenever a group or a definition comes or goes anywhere: the trigger indexes rebuild.
uint64_t definitionsGeneration = 1;
} // namespace

// The counter is shared by all collections, so a change in one tree also makes the indexes of
// others stale. That costs them a rebuild, not a wrong result.
void TZMTMessagesCollection::Changed() { ++definitionsGeneration; }
void TZMTMessageGroupCollection::Changed() { ++definitionsGeneration; }

void TZMTMessageGroupCollection::IndexTriggers() const
{
    triggers_.clear();
    // Groups go from last to first and try_emplace keeps an entry that is already there. If groups
    // A and B both define "LOGIN", B's is entered first and A's is passed over; within a group the
    // first definition stays.
    for (int i = Count() - 1; i >= 0; --i) {
        TZMTMessageGroupInfo* group = GetItem(i);
        for (const auto& item : group->Messages) triggers_.try_emplace(item->Trigger, TriggerEntry{group, item.get()});
    }
    indexedGeneration_ = definitionsGeneration;
    // The remembered entry may point to a definition that has been removed, so it goes together
    // with the old index.
    last_ = {};
}

TZMTMessageGroupCollection::TriggerEntry TZMTMessageGroupCollection::ScanTrigger(std::string_view Trigger) const
{
    // Walks in the same order as IndexTriggers, so the scan and a fresh index name the same
    // winner.
    for (int i = Count() - 1; i >= 0; --i) {
        TZMTMessageGroupInfo* group = GetItem(i);
        for (const auto& item : group->Messages)
            if (item->Trigger == Trigger) return {group, item.get()};
    }
    return {};
}

TZMTMessageGroupCollection::TriggerEntry TZMTMessageGroupCollection::FindTrigger(std::string_view Trigger) const
{
    // Must come before last_ and the index are read, as their pointers may belong to removed
    // definitions. The counter starts at 1 and indexedGeneration_ at 0, so the first look-up
    // builds the index.
    if (indexedGeneration_ != definitionsGeneration) IndexTriggers();
    // The receive path asks for one trigger several times in a row.
    if (last_.item && last_.item->Trigger == Trigger) return last_;
    // The definition's own trigger is compared as well as the key. If one indexed as "A" has since
    // been given "B", a look-up of "A" finds the entry, sees "B" and goes on to the scan.
    if (const auto found = triggers_.find(Trigger); found != triggers_.end() && found->second.item->Trigger == Trigger)
        return last_ = found->second;
    const TriggerEntry scanned = ScanTrigger(Trigger);
    // Rebuilt only when the scan finds something, which shows the index was out of date. An
    // unknown trigger costs a scan each time but no rebuild.
    if (scanned.item) IndexTriggers();
    return scanned;
}

TZMTMessageGroupInfo* TZMTMessageGroupCollection::GroupByTrigger(const std::string& Trigger) const
{
    // Null when no group defines the trigger.
    return FindTrigger(Trigger).group;
}

TZMTMessagesCollectionItem* TZMTMessageGroupCollection::MessageByTrigger(const std::string& Trigger) const
{
    return FindTrigger(Trigger).item;
}

} // namespace zmt
