#pragma once
// What the clock screen uses of the upward-auction engine; the clock data module binds it to its
// engine.

#include <cstdint>
#include <string>

namespace client {

class IKlokSchermEngine {
public:
    // The buy key's virtual-key code; 0 takes the buy key away.
    virtual void SetDrukToets(uint16_t Key) = 0;
    // The buyer text of the press reports.
    virtual void SetKoperID(const std::string& Text) = 0;
    // The buyer display type of the latest clock status.
    virtual int32_t BuyerDisplayType() const = 0;

protected:
    ~IKlokSchermEngine() = default;
};

} // namespace client
