#include "ZMTMessageQueue.h"

#include <memory>

namespace zmt {

TZMTCMsgQueueCollection::TZMTCMsgQueueCollection(TZMTCertifiedMessagingSettings& owner) : owner_(owner)
{
    timer_.SetEnabled(false);
}

TZMTCMsgQueueCollection::~TZMTCMsgQueueCollection()
{
    // The timer goes quiet before the entries go, so no tick can see a half-freed queue.
    timer_.SetEnabled(false);
    timer_.OnTimer = nullptr;
    Clear();
}

TZMTCMsgQueueInfo* TZMTCMsgQueueCollection::Add() { return Append(std::make_unique<TZMTCMsgQueueInfo>()); }

} // namespace zmt
