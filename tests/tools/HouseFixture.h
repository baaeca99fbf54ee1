#pragma once
// A house on loopback ports the system chooses, with a small buyer list and two clocks, and its
// output, message log and error log kept for the test to read.

#include "tests/tools/TestBuyer.h"

#include "tests/support/ProcessEvents.h"
#include "tools/auction_house/House.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

// A buyer without "login_result" is answered 1 when its password fits; the others carry the result
// they are there to produce.
inline const char* const kHouseBuyers = R"({"buyers": [
    {"network_id": "BUYER1", "password": "S3CRET-ONE", "buyer_id": "101", "name": "Jansen"},
    {"network_id": "BUYER2", "password": "PW-TWO", "buyer_id": "102", "login_result": 2},
    {"network_id": "BUYER3", "password": "PW-THREE", "buyer_id": "103", "login_result": 3},
    {"network_id": "BUYER6", "password": "PW-SIX", "buyer_id": "106", "login_result": 6},
    {"network_id": "BLOCKED", "password": "PW-BLOCKED", "buyer_id": "107", "allowed": false}]})";

// The short pause and intervals keep the tests quick. Lot 1002 has only ten steps from 2400 to
// 2300, against 125 for lot 1001, so it ends soon when nobody presses. Its data text still says
// 900 as the minimum: the loader does not compare the two.
inline const char* const kHouseLots = R"({"pause_ms": 10, "pause_text": "Pause",
  "clocks": [
    {"clock_id": 1, "name": "Hall one", "cluster_id": "GW1", "clock_speed": 2, "sales_type_interval": 20,
     "sales_price_interval": 20,
     "up_speed": 21, "down_speed": 31, "setback_steps": 11, "good_connection": 151, "max_input_time": 1001,
     "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1850#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": 1850,
               "min_price": 600, "step": 10, "sales_type": "D"},
              {"data": "A#KVA#1#S#1002#VESSEL TWO##900#2400#SOLE#3##WHOLE#22#2#CASE#0###A", "start_price": 2400,
               "min_price": 2300, "step": 10, "sales_type": "DM"}]},
    {"clock_id": 2, "name": "Hall two", "cluster_id": "GW2",
     "lots": [{"data": "A#KVA#1#S#2001#VESSEL THREE##80#290#MACKEREL#2##WHOLE#120#10#BOX#0###A", "start_price": 290,
               "min_price": 80, "step": 2, "sales_type": "D"}]}]})";

class HouseFixture : public ::testing::Test {
protected:
    explicit HouseFixture(const auction_house::TLotCycleFactory& Factory = {})
    {
        auction_house::THouseOptions options;
        options.ServerPort = 0;
        options.GatewayPort = 0;
        // The login answers are told apart here, not paced.
        options.LoginDelayMs = 0;
        house = std::make_unique<auction_house::THouse>(
            options, auction_house::TLotCatalogue::FromJson(kHouseLots, "lots"),
            auction_house::TBuyerList::FromJson(kHouseBuyers, "buyers"), out, &log, errors, Factory);
    }

    // A buyer on the links of clock 1.
    std::unique_ptr<TestBuyer> Buyer(const std::string& NetworkId)
    {
        return std::make_unique<TestBuyer>(NetworkId, "2201VE01", house->ServerLink().ListeningPort(), "GW1",
                                           house->GatewayLink(0).Address(), house->GatewayLink(0).ListeningPort());
    }

    // Logs in and waits for the answer; the answer's line.
    std::string LogIn(TestBuyer& buyer, const std::string& Password)
    {
        // Counting the events first keeps an earlier answer from being taken for this one when a
        // buyer logs in twice.
        const std::size_t before = buyer.events.size();
        buyer.LogIn(Password);
        EXPECT_TRUE(ProcessEventsUntil([&] { return AnswerAfter(buyer, before) != nullptr; })) << log.str();
        const std::string* answer = AnswerAfter(buyer, before);
        // After a timeout the result is empty, so the caller's comparison fails as well.
        return answer ? *answer : std::string();
    }

    // The pointer leads into buyer.events and holds only until the next event is added, so copy
    // the text before the event loop runs again.
    static const std::string* AnswerAfter(const TestBuyer& buyer, std::size_t Index)
    {
        for (std::size_t i = Index; i < buyer.events.size(); ++i)
            if (buyer.events[i].find(" LA ") != std::string::npos) return &buyer.events[i];
        return nullptr;
    }

    // The house is handed these streams and keeps writing to them, so they are declared before it:
    // members are destroyed in reverse order, and the house goes first.
    std::ostringstream out;
    std::ostringstream log;
    std::ostringstream errors;
    std::unique_ptr<auction_house::THouse> house;
};
