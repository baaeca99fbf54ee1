#pragma once
// The auction server link as a remote buyer meets it: the login answer by the buyer list, then
// per clock the buyer's data, the clock's announcement with its gateway and the clock settings;
// the keep-alive answers; the log-out. A buyer that logs in is admitted at every gateway, and
// dismissed there when it logs out or its link is gone.
//
// An id belongs to the socket that logged in with it: an announcement alone claims nothing, and
// while the id is logged in any other socket that claims it is refused ("already logged in") and
// closed. A failed login is answered later the more often its address failed, and the socket's
// next messages wait for that answer.

#include "tools/auction_house/BuyerList.h"
#include "tools/auction_house/ClockGateway.h"
#include "tools/auction_house/HouseLink.h"

#include <cstdint>
#include <map>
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
    // LoginDelayMs: the pause before the answer to an address's second failed login in a row;
    // it doubles with every further one, up to a minute.
    TAuctionServer(THouseLink& Link, const TBuyerList& Buyers, std::vector<TClockGateway*> Gateways,
                   TServerAnswers Answers = {}, int64_t LoginDelayMs = 1000);
    // The link outlives the server: its sockets close after the server has gone.
    ~TAuctionServer();
    TAuctionServer(const TAuctionServer&) = delete;
    TAuctionServer& operator=(const TAuctionServer&) = delete;

    bool LoggedIn(const std::string& NetworkId) const { return loggedIn_.count(NetworkId) > 0; }

private:
    void Login(const std::string& Sender, const std::string& ClusterId, const std::string& Password);
    void AnnounceClocks(const std::string& Buyer, const THouseBuyer& Data);
    void Logout(const std::string& ClusterId);
    void Joined(const std::string& Buyer, const std::string& Address);
    bool Claimed(const std::string& NetworkId, int Socket) const;
    bool Announcement(int Socket, const std::string& NetworkId);
    void Refuse(int Socket);
    void AnswerFailed(int Socket, int Result);
    std::string AnswerText(int Result) const;

    THouseLink& link_;
    const TBuyerList& buyers_;
    std::vector<TClockGateway*> gateways_;
    TServerAnswers answers_;
    std::set<std::string> loggedIn_;
    int64_t loginDelayMs_;
    // The socket each logged-in id belongs to, and the id each socket announced.
    std::map<std::string, int> claims_;
    std::map<int, std::string> announced_;
    // Failed logins in a row per address, and when the address may next be answered.
    std::map<std::string, int> failures_;
    std::map<std::string, int64_t> nextAnswer_;
};

} // namespace auction_house
