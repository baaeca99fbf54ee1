#include "messaging/ZMTMessageQueue.h"

#include "messaging/ZMTMessageDefinitions.h"
#include "messaging/ZMTSendOutput.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/MonotonicClock.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace zmt {
namespace {

const std::string kNoAck = "NO ACK RECEIVED (After 4 times) !!";
// Times a certified message is queued again by its sender before a missing answer is reported.
constexpr int32_t kNoAckResends = 3;
// The message serial that an automatic resend carries on its last repeat.
constexpr int32_t kLastResendSerial = 2;

struct EntryKey {
    std::string clientNetworkId;
    int32_t globalSerial;
    int32_t messageSerial;
};

EntryKey KeyOf(const TZMTMessageStruc& m) { return {m.ClientNetworkId, m.GlobalSerialnumber, m.MessageSerialnumber}; }

void Report(TZMTCertifiedMessagingSettings& owner, const std::exception& e, const std::string& procedure)
{
    if (TZMTMessageManager* manager = owner.Manager()) manager->ReportError(e.what(), procedure);
}

} // namespace

TZMTCMsgQueueCollection::TZMTCMsgQueueCollection(TZMTCertifiedMessagingSettings& owner) : owner_(owner)
{
    timer_.SetEnabled(false);
    timer_.OnTimer = [this] { ResendTimer(); };
}

TZMTCMsgQueueCollection::~TZMTCMsgQueueCollection()
{
    // The timer goes quiet before the entries go, so no tick can see a half-freed queue.
    timer_.SetEnabled(false);
    timer_.OnTimer = nullptr;
    Clear();
}

TZMTCMsgQueueInfo* TZMTCMsgQueueCollection::Add()
{
    return LookUpOr<TZMTCMsgQueueInfo*>(nullptr, [this] { return Append(std::make_unique<TZMTCMsgQueueInfo>()); });
}

TZMTCMsgQueueInfo* TZMTCMsgQueueCollection::FindEntry(const std::string& ClientNetworkId, int32_t GlobalSerialnumber,
                                                      int32_t MessageSerialnumber) const
{
    for (const auto& entry : *this) {
        const TZMTMessageStruc& m = entry->queuedMessage;
        if (m.ClientNetworkId == ClientNetworkId && m.GlobalSerialnumber == GlobalSerialnumber &&
            m.MessageSerialnumber == MessageSerialnumber)
            return entry.get();
    }
    return nullptr;
}

void TZMTCMsgQueueCollection::AddMessage(const TZMTMessageStruc& MsgStruc, bool DeleteAfterResend)
{
    try {
        TZMTCMsgQueueInfo* entry =
            FindEntry(MsgStruc.ClientNetworkId, MsgStruc.GlobalSerialnumber, MsgStruc.MessageSerialnumber);
        if (entry) {
            ++entry->ResendCount;
        } else {
            if (RefusedAtCapacity(MsgStruc)) return;
            entry = Add();
            if (!entry) return;
        }
        entry->queuedMessage = MsgStruc;
        entry->DeleteafterResend = DeleteAfterResend;
        entry->ExpirationTime =
            platform::MonotonicMilliseconds() + (DeleteAfterResend ? owner_.ResendInterval : owner_.TTL);
        StartOrStopTimer();
        ApplyCapacity(owner_.QueueCapacityType);
    } catch (const std::exception& e) {
        Report(owner_, e, "TZMTCMsgQueueCollection.AddMessage");
    }
}

// Under ctDeleteNew the queue drops nothing of what it holds, so a full queue takes no new
// message: otherwise it would grow without bound.
bool TZMTCMsgQueueCollection::RefusedAtCapacity(const TZMTMessageStruc& MsgStruc)
{
    if (owner_.QueueCapacityType != TZMTQueueCapacityType::ctDeleteNew || Count() < owner_.QueueCapacity())
        return false;
    if (TZMTMessageManager* manager = owner_.Manager())
        manager->ReportError("Resend queue full (" + std::to_string(Count()) + " entries), " + MsgStruc.MessageName +
                                 " not queued",
                             "TZMTCMsgQueueCollection.AddMessage");
    return true;
}

void TZMTCMsgQueueCollection::ApplyCapacity(TZMTQueueCapacityType Policy)
{
    try {
        if (Count() > owner_.QueueCapacity() && Policy != TZMTQueueCapacityType::ctDeleteNew) {
            // Both policies drop the oldest entries. At least one goes: a delta of 0 or below
            // would let the queue grow without bound.
            const int n = std::clamp(owner_.QueueCapacityDelta, 1, Count());
            for (int i = n - 1; i >= 0; --i) Delete(i);
        }
        StartOrStopTimer();
    } catch (const std::exception& e) {
        Report(owner_, e, "TZMTCMsgQueueCollection.ApplyCapacity");
    }
}

void TZMTCMsgQueueCollection::RemoveAcknowledged(const std::string& ClientNetworkId, int32_t GlobalSerialnumber,
                                                 int32_t MessageSerialnumber)
{
    try {
        for (int i = Count() - 1; i >= 0; --i) {
            const TZMTMessageStruc& m = GetItem(i)->queuedMessage;
            if (m.ClientNetworkId == ClientNetworkId && m.GlobalSerialnumber == GlobalSerialnumber &&
                m.MessageSerialnumber == MessageSerialnumber)
                Delete(i);
        }
        StartOrStopTimer();
    } catch (const std::exception& e) {
        Report(owner_, e, "TZMTCMsgQueueCollection.RemoveAcknowledged");
    }
}

void TZMTCMsgQueueCollection::ResendTimer()
{
    // A send may process pending events, among them this timer's next tick: the running tick
    // already covers what is due.
    if (guard_.Busy()) return;
    const auto scope = guard_.Enter();
    try {
        timer_.Stop();
        const int64_t now = platform::MonotonicMilliseconds();
        // The due entries are noted first: a resend queues its message again and may drop entries,
        // so each one is looked up again by its destination and serials when its turn comes.
        std::vector<EntryKey> due;
        for (const auto& entry : *this)
            if (entry->ExpirationTime <= now) due.push_back(KeyOf(entry->queuedMessage));
        for (const EntryKey& key : due) {
            const TZMTCMsgQueueInfo* entry = FindEntry(key.clientNetworkId, key.globalSerial, key.messageSerial);
            if (entry && entry->ExpirationTime <= now && !ExpireEntry(*entry, now, scope)) return;
        }
    } catch (const std::exception& e) {
        if (!scope.Alive()) return;
        Report(owner_, e, "TZMTCMsgQueueCollection.ResendTimer");
    }
    StartOrStopTimer();
}

bool TZMTCMsgQueueCollection::ExpireEntry(const TZMTCMsgQueueInfo& Entry, int64_t Now,
                                          const platform::CallbackGuard::Scope& Scope)
{
    const TZMTMessageStruc message = Entry.queuedMessage;
    if (!owner_.IsCertified) return Resend(message, Now, Scope);
    // A certified message is repeated by its sender only; the queue just notices when no answer came.
    if (Entry.ResendCount < kNoAckResends) return true;
    Remove(&Entry);
    ReportNoAck(message);
    return Scope.Alive();
}

void TZMTCMsgQueueCollection::ReportNoAck(const TZMTMessageStruc& Message)
{
    TZMTMessageManager* manager = owner_.Manager();
    if (!manager || !manager->OnErrorlog) return;
    if (const TZMTMessagesCollectionItem* definition = manager->MessageGroups().MessageByTrigger(Message.MessageName))
        manager->OnErrorlog(TZMTDataDirection::ddOut, Message.SenderNetworkId, Message.Port,
                            kNoAck + definition->UserLevelLogMessage());
    else
        manager->OnErrorlog(TZMTDataDirection::ddOut, kNoAck + Message.SenderNetworkId, Message.Port,
                            Message.MessageName + ";" + LoggableData(*manager, Message));
}

bool TZMTCMsgQueueCollection::Resend(const TZMTMessageStruc& Message, int64_t Now,
                                     const platform::CallbackGuard::Scope& Scope)
{
    // The sender id it carries makes the send a resend that keeps every stamp.
    if (TZMTMessageManager* manager = owner_.Manager()) {
        manager->Send(Message.ConnectionId, Message.SenderNetworkId, Message);
        if (!Scope.Alive()) return false;
    }
    TZMTCMsgQueueInfo* entry =
        FindEntry(Message.ClientNetworkId, Message.GlobalSerialnumber, Message.MessageSerialnumber);
    if (!entry) return true;
    if (entry->DeleteafterResend && entry->queuedMessage.MessageSerialnumber == kLastResendSerial) {
        Remove(entry);
        return true;
    }
    entry->queuedMessage.MessageSerialnumber = kLastResendSerial;
    entry->ExpirationTime = Now + 2 * int64_t{owner_.ResendInterval};
    return true;
}

void TZMTCMsgQueueCollection::StartOrStopTimer()
{
    if (Count() == 0) {
        timer_.Stop();
    } else if (!timer_.Enabled()) {
        timer_.SetInterval(owner_.ResendInterval);
        timer_.Start();
    }
}

} // namespace zmt
