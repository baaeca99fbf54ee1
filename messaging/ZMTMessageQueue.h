#pragma once
// The resend queue of one message definition: the sent messages that wait for an acknowledgement
// or a resend, in the order in which they were first queued.

#include "ZMTCollection.h"
#include "ZMTTypes.h"
#include "platform/ZMTTimer.h"

#include <cstdint>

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

    TZMTCMsgQueueInfo* Add();

    TZMTCertifiedMessagingSettings& Owner() const { return owner_; }
    // Disabled until the queue starts it.
    platform::ZMTTimer& Timer() { return timer_; }

private:
    TZMTCertifiedMessagingSettings& owner_;
    platform::ZMTTimer timer_;
};

} // namespace zmt
