/*
 * Keeps the module reachable through a global pointer while it lives; its message and limit calls
 * do nothing and allow everything.
 */
#include "client/clock/DataModReportAsta.h"

namespace client {

TdmAsta* dmAsta = nullptr;

void TAstaClientSocket::SendCodedMessage(int, const std::string&) {}

TdmAsta::TdmAsta(QObject* Owner) : QObject(Owner)
{
    setObjectName("dmAsta");
    dmAsta = this;
}

TdmAsta::~TdmAsta()
{
    // A later module may have taken the pointer over; that one stays.
    if (dmAsta == this) dmAsta = nullptr;
}

bool TdmAsta::CheckPurchaseLimit(const std::string&, const std::string&, int) { return true; }

void TdmAsta::LoadBuyerLimits(const std::string&) {}

} // namespace client
