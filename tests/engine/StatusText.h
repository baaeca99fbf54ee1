#pragma once
// The text of a clock status ("ODS") as it arrives, for the tests to send.

#include <string>

namespace enginetest {

// A clock status as the gateway sends it; the defaults are a downward clock from 1000 to 900
// in steps of 10 at 100 ms a step.
struct Status {
    std::string sender = "2201GE01";
    std::string lot = "L1";
    int price = 1000;
    int currency = 978;
    int mode = 2;
    int direction = 1;
    std::string salesType;
    int minPrice = 900;
    int stepSize = 10;
    int clockSpeed = 100;
    int minimumIndication = 0;
    int salesTypeInterval = 0;
    int snapProtection = 0;
    int salesPriceInterval = 0;
    std::string buyerNo;
    std::string buyerCluster;
    std::string timeStamp;

    std::string Text() const
    {
        const auto n = [](int v) { return std::to_string(v) + ";"; };
        return "ODS;" + sender + ";;KVA;" + lot + ";" + n(price) + "0;" + n(currency) + n(mode) + n(direction) +
               salesType + ";" + n(minPrice) + n(stepSize) + n(clockSpeed) + n(minimumIndication) +
               n(salesTypeInterval) + n(snapProtection) + n(salesPriceInterval) + buyerNo + ";" + buyerCluster +
               ";0;0;" + timeStamp + ";";
    }
};

} // namespace enginetest
