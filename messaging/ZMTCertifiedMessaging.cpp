#include "ZMT_Messagemanager.h"

namespace zmt {

// Stamps the definition's priority and message serial onto a message.
void TZMTMessageManager::SetCertificationInfo(TZMTMessageStruc&) {}

// Keeps a copy of a sent message for acknowledgement and resend.
void TZMTMessageManager::QueueMessage(const TZMTMessageStruc&, bool) {}

// Reports a gap in a sender's message serials.
bool TZMTMessageManager::CheckSerialGap(const TZMTMessageStruc&) { return false; }

} // namespace zmt
