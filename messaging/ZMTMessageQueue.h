#pragma once
// The resend queue of one message definition: the sent messages that wait for an acknowledgement
// or a resend, in the order in which they were first queued.

#include "messaging/ZMTCollection.h"
#include "messaging/ZMTTypes.h"
#include "platform/CallbackGuard.h"
#include "platform/ZMTTimer.h"

#include <cstdint>
#include <string>

namespace zmt {

class TZMTCertifiedMessagingSettings;

// One queued message.
class TZMTCMsgQueueInfo {
public:
    // A full copy of the message as sent.
    TZMTMessageStruc queuedMessage;
    // When the entry is due, in monotonic milliseconds (platform::MonotonicMilliseconds).
    int64_t ExpirationTime = 0;
    int32_t ResendCount = 0;
    // The entry belongs to an automatic resend and leaves the queue after its resends.
    bool DeleteafterResend = false;
};

class TZMTCMsgQueueCollection : public TZMTOwnedCollection<TZMTCMsgQueueInfo> {
public:
    explicit TZMTCMsgQueueCollection(TZMTCertifiedMessagingSettings& owner);
    ~TZMTCMsgQueueCollection() override;

    // A new entry at the end; nullptr on failure.
    TZMTCMsgQueueInfo* Add();
    // The first entry whose message has exactly this destination and these serials; nullptr when none.
    TZMTCMsgQueueInfo* FindEntry(const std::string& ClientNetworkId, int32_t GlobalSerialnumber,
                                 int32_t MessageSerialnumber) const;
    // Queues a copy of the message, or counts one more send of a message already queued.
    void AddMessage(const TZMTMessageStruc& MsgStruc, bool DeleteAfterResend);
    // Drops the oldest entries when the queue holds more than its capacity.
    void ApplyCapacity(TZMTQueueCapacityType Policy);
    // Deletes every entry that an acknowledgement of the node ClientNetworkId names.
    void RemoveAcknowledged(const std::string& ClientNetworkId, int32_t GlobalSerialnumber,
                            int32_t MessageSerialnumber);
    // The timer's tick: resends what is due and drops what has run out.
    void ResendTimer();

    TZMTCertifiedMessagingSettings& Owner() const { return owner_; }
    // Runs exactly while the queue holds entries, at the owner's resend interval.
    platform::ZMTTimer& Timer() { return timer_; }

private:
    void StartOrStopTimer();
    bool RefusedAtCapacity(const TZMTMessageStruc& MsgStruc);
    // False once a handler that the step ran has freed the queue (both).
    bool ExpireEntry(const TZMTCMsgQueueInfo& Entry, int64_t Now, const platform::CallbackGuard::Scope& Scope);
    void ReportNoAck(const TZMTMessageStruc& Message);
    bool Resend(const TZMTMessageStruc& Message, int64_t Now, const platform::CallbackGuard::Scope& Scope);

    TZMTCertifiedMessagingSettings& owner_;
    platform::ZMTTimer timer_;
    // A resend or a report runs handlers of the owner, which may free the queue.
    platform::CallbackGuard guard_;
};

} // namespace zmt
