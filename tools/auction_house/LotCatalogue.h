#pragma once
// The clocks of the house and the lots each one sells, read from a JSON file:
//
//   {"pause_ms": 4000, "pause_text": "...",
//    "clocks": [{"clock_id": 1, "name": "...", "short_name": "...", "cluster_id": "2201GE01", "auction": "KVA",
//                "clock_speed": 100, "price_decimals": 2, "currency": 978,
//                "sales_type_interval": 600, "sales_price_interval": 600, "snap_protection": 0,
//                "up_speed": 20, "down_speed": 30, "setback_steps": 10, "good_connection": 150,
//                "average_connection": 300, "poor_connection": 600, "max_input_time": 1000,
//                "lots": [{"data": "<the lot's \"#\" fields>", "start_price": 1500,
//                          "min_price": 200, "step": 10, "sales_type": "D"}]}]}
//
// A lot's data is the text the remote-buyer program shows, in its "#"-field layout (field 4 the
// lot number, 5 vessel, 9 species, 10 size, 12 presentation, 13 weight, 14 box count, 19
// quality); prices are in units of 10 to the minus price_decimals. The next lots are the lots
// that follow in the clock's cycle.

#include <cstdint>
#include <string>
#include <vector>

namespace auction_house {

struct THouseLot {
    std::string Data;
    std::string LotNumber;
    int32_t StartPrice = 0;
    int32_t MinPrice = 0;
    int32_t StepSize = 1;
    std::string SalesType;

    // Field N of Data (counted from 0); empty past its end.
    std::string Field(std::size_t N) const;
    // Data as the lot's message carries it: the program drops the last two characters.
    std::string Text() const { return Data + "##"; }
};

struct THouseClock {
    int32_t ClockId = 1;
    std::string Name;
    std::string ShortName;
    // The gateway's network id.
    std::string ClusterId;
    // The auction code of the engine's messages.
    std::string Auction = "KVA";
    int32_t ClockSpeed = 100;
    int32_t PriceDecimals = 2;
    int32_t Currency = 978;
    int32_t SalesTypeInterval = 600;
    int32_t SalesPriceInterval = 600;
    int32_t SnapProtection = 0;
    // The clock settings announced to a buyer.
    int32_t UpSpeed = 20;
    int32_t DownSpeed = 30;
    int32_t SetbackSteps = 10;
    int32_t GoodConnection = 150;
    int32_t AverageConnection = 300;
    int32_t PoorConnection = 600;
    int32_t MaxInputTime = 1000;
    std::vector<THouseLot> Lots;

    // The next-lots text after lot Index: up to 15 "|"-separated rows of the lots that follow in
    // the cycle, each row's 8 "#" fields in the order the program reads them.
    std::string NextLotsText(std::size_t Index) const;
    // A price as text with the clock's decimals ("12.50").
    std::string PriceText(int32_t Price) const;
};

struct TLotCatalogue {
    int32_t PauseMs = 4000;
    std::string PauseText;
    std::vector<THouseClock> Clocks;

    // Throw std::runtime_error naming the file (or Source), the entry and what is wrong.
    static TLotCatalogue FromFile(const std::string& Path);
    static TLotCatalogue FromJson(const std::string& Json, const std::string& Source);
};

} // namespace auction_house
