#pragma once
// The auction server link as a remote buyer meets it: the login answer by the buyer list, then
// per clock the buyer's data, the clock's announcement with its gateway and the clock settings;
// the keep-alive answers; the log-out. A buyer that logs in is admitted at every gateway, and
// dismissed there when it logs out or its link is gone.

#include "tools/auction_house/BuyerList.h"
#include "tools/auction_house/ClockGateway.h"
#include "tools/auction_house/HouseLink.h"

#include <set>
#include <string>
#include <vector>

namespace auction_house {

// What the login answer tells every buyer besides its result.
struct TServerAnswers {
    std::string MulticastMask = "255.255.255.0";
    std::string MulticastPort = "8002";
    std::string AdminMulticastGroup;
    // No newer version: the program never updates itself against the house.
    int32_t CurrentVersion = 0;
    int32_t WorkVersion = 0;
    // The data server's address; the house plays none, and names this machine.
    std::string DataServer = "127.0.0.1";
};

class TAuctionServer {
public:
    TAuctionServer(THouseLink& Link, const TBuyerList& Buyers, std::vector<TClockGateway*> Gateways,
                   TServerAnswers Answers = {});
    TAuctionServer(const TAuctionServer&) = delete;
    TAuctionServer& operator=(const TAuctionServer&) = delete;

    bool LoggedIn(const std::string& NetworkId) const { return loggedIn_.count(NetworkId) > 0; }

private:
    void Login(const std::string& Sender, const std::string& ClusterId, const std::string& Password);
    void AnnounceClocks(const std::string& Buyer, const THouseBuyer& Data);
    void Logout(const std::string& ClusterId);
    void Joined(const std::string& Buyer, const std::string& Address);

    THouseLink& link_;
    const TBuyerList& buyers_;
    std::vector<TClockGateway*> gateways_;
    TServerAnswers answers_;
    std::set<std::string> loggedIn_;
};

} // namespace auction_house
