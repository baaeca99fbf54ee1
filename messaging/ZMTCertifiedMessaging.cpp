#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMTSendOutput.h"
#include "messaging/ZMT_Messagemanager.h"

#include <algorithm>
#include <optional>

namespace zmt {
namespace {

// Below this a sender's serial counts as in order whatever came before: it has restarted or wrapped.
constexpr int64_t kRestartedSerialBelow = 5;
constexpr int32_t kLowestPriority = 0;
constexpr int32_t kHighestPriority = 255;
// A late message of a definition with this priority is still delivered.
constexpr int32_t kDeliverLatePriority = 1;

struct SerialGap {
    bool older = false;
    // The "_RSD" report of a gap or a late message.
    std::optional<TZMTMessageStruc> report;
};

TZMTMessageStruc GapReport(const TZMTMessageManager& manager, const TZMTMessageStruc& message, int64_t expected)
{
    TZMTMessageStruc report;
    report.MessageName = "_RSD";
    report.Address = message.Address;
    report.Port = message.Port;
    report.Data = message.SenderNetworkId + "->" + manager.MasterNetworkId + " CONN " +
                  std::to_string(message.ConnectionId) + " RCV " + std::to_string(message.GlobalSerialnumber) +
                  " EXP " + std::to_string(expected) + " MSGDATA " + message.MessageName + ":" +
                  LoggableData(manager, message);
    return report;
}

// Checks the message's global serial against the last one of its sender on its connection and
// records it; the report is left to the caller.
SerialGap CheckGap(TZMTMessageManager& manager, const TZMTMessageStruc& message)
{
    TZMTNetworkInfo* node = manager.NetworkInfo().NetworkInfoById(manager.MasterNetworkId);
    TZMTApplicationDataInfo* sender =
        node ? node->ApplicationData.ApplicationDataById(message.SenderNetworkId) : nullptr;
    if (!sender) return {};
    const int32_t connection = message.ConnectionId;
    // 64 bits, so that no serial a peer sends can overflow "last + 1".
    const int64_t received = message.GlobalSerialnumber;
    int64_t last = sender->LastSerial(connection);
    if (last == 0 || received < kRestartedSerialBelow) last = received - 1;
    if (received == 0) {
        sender->SetLastSerial(connection, 0);
        return {};
    }
    if (received == last + 1) {
        sender->SetLastSerial(connection, message.GlobalSerialnumber);
        return {};
    }
    SerialGap gap{received < last + 1, GapReport(manager, message, last + 1)};
    if (last < received) sender->SetLastSerial(connection, message.GlobalSerialnumber);
    return gap;
}

// Whether the definition asks for the duplicate test on messages that arrive on this connection.
bool TestsDuplicates(const TZMTCertifiedMessagingSettings& settings, TZMTConnectiontype type)
{
    return (settings.AutoResendOnMultiCast && type == TZMTConnectiontype::ctMultiCast) ||
           (settings.AutoResendonUniCast && type == TZMTConnectiontype::ctUDPUnicast);
}

} // namespace

void TZMTMessageManager::SetCertificationInfo(TZMTMessageStruc& MsgStruc)
{
    TZMTMessagesCollectionItem* definition = MessageGroups().MessageByTrigger(MsgStruc.MessageName);
    if (!definition) return;
    TZMTCertifiedMessagingSettings& settings = definition->CertifiedMessagingSettings;
    if (!settings.IsCertified || !settings.AckOnUniCastSend) return;
    MsgStruc.MessageSerialnumber = settings.NextMessageSerial();
    // The frame carries the priority in one byte.
    MsgStruc.Priority = static_cast<uint8_t>(std::clamp(settings.Priority, kLowestPriority, kHighestPriority));
}

void TZMTMessageManager::QueueMessage(const TZMTMessageStruc& MsgStruc, bool DeleteAfterResend)
{
    if (TZMTMessagesCollectionItem* definition = MessageGroups().MessageByTrigger(MsgStruc.MessageName))
        definition->CertifiedMessagingSettings.Queue().AddMessage(MsgStruc, DeleteAfterResend);
}

bool TZMTMessageManager::CheckSerialGap(const TZMTMessageStruc& MsgStruc)
{
    const SerialGap gap = CheckGap(*this, MsgStruc);
    if (gap.report) SendToLogNetwork(*gap.report);
    return gap.older;
}

bool TZMTMessageManager::IsDuplicateReceipt(const TZMTConnectionInfo& connection, TZMTApplicationDataInfo* sender,
                                            const TZMTMessagesCollectionItem* definition,
                                            const TZMTMessageStruc& message)
{
    if (!sender || message.SenderNetworkId.empty()) return false;
    const bool unicast = connection.ConnectionType == TZMTConnectiontype::ctUDPUnicast;
    const bool tested =
        definition && TestsDuplicates(definition->CertifiedMessagingSettings, connection.ConnectionType);
    TZmtglobalserialnumberlist& received = sender->lastGlobalSerialnumbers;
    // The list trims itself only in its duplicate test, so a message that will be recorded runs it
    // too: a sender whose messages are never tested would otherwise grow the list without bound.
    const bool seen = (tested || unicast) && received.IsDuplicateSerial(message);
    bool duplicate = tested && seen;
    SerialGap gap;
    if (tested && unicast && !duplicate) {
        gap = CheckGap(*this, message);
        duplicate = gap.older && definition->CertifiedMessagingSettings.Priority != kDeliverLatePriority;
    }
    if (unicast && !duplicate) received.AddReceivedSerial(message);
    // Reported last: the report runs the owner's handlers, which may change the sender's entry.
    if (gap.report) SendToLogNetwork(*gap.report);
    return duplicate;
}

} // namespace zmt
