#pragma once
// The engine's one-byte types and its copy of one clock status.

#include <cstdint>
#include <string>

namespace engine {

enum class TEngineRole : uint8_t { erClock = 0, erGateway = 1, erRemoteBuyer = 2 };

// Clock mode: 1 stopped, 2 running, 3 waiting for a press; the gateway also uses 0 (no lot).
using TKlokStatus = uint8_t;
inline constexpr TKlokStatus ksStopped = 1;
inline constexpr TKlokStatus ksRunning = 2;
inline constexpr TKlokStatus ksWaitForPress = 3;

// 0 none, 1 down, 2 up.
using TSpinDirection = uint8_t;
inline constexpr TSpinDirection sdNone = 0;
inline constexpr TSpinDirection sdDown = 1;
inline constexpr TSpinDirection sdUp = 2;

// The number of lit balls, 0 to 3.
using TBolIdentificatie = uint8_t;

struct TAuctionParameters {
    std::string Auction;
    std::string LotNumber;
    int32_t Price = 0;
    int32_t PriceDecimals = 0;
    int32_t Currency = 0;
    TKlokStatus Mode = 0;
    std::string SalesType;
    int32_t StepSize = 0;
    TSpinDirection Direction = sdNone;
    int32_t ClockSpeed = 0;
    TBolIdentificatie MinimumIndication = 0;
    int32_t SnapProtection = 0;
    int32_t SnapProtectionReceived = 0;
    int32_t SalesPriceInterval = 0;
    int32_t SalesTypeInterval = 0;
    std::string MsgIdentification;
    std::string BuyerNo;
    std::string BuyerCluster;
    int32_t MinPrice = 0;
    int32_t BuyerDisplayType = 0;
    int32_t AfnameAantal = 0;
    int64_t TimeStamp = 0;
};

} // namespace engine
