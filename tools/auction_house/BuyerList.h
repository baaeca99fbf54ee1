#pragma once
// The buyers the house accepts, read from a JSON file:
//
//   {"buyers": [{"network_id": "DEMO", "password": "DEMO", "buyer_id": "101", "name": "Demo",
//                "allowed": true, "login_result": 0}]}
//
// network_id is what the remote-buyer program logs in with (it sends it in upper case); buyer_id
// and name are what the clocks show for it; allowed false lets it log in but not buy; a
// login_result other than 0 is answered to every login of that buyer with the right password
// (to try the program's other answers). The password is a setting of this file only: it never
// reaches a log.

#include <string>
#include <vector>

namespace auction_house {

struct THouseBuyer {
    std::string NetworkId;
    std::string Password;
    std::string BuyerId;
    std::string Name;
    bool Allowed = true;
    int LoginResult = 0;
};

// Login answers as the remote-buyer program reads them (2 succeeds too, 3 says already logged
// in and 6 refuses without a reason; a buyer's login_result gives those).
enum TLoginResult : int {
    lrOk = 1,
    lrWrongClusterId = 4,
    lrWrongPassword = 5,
};

class TBuyerList {
public:
    // Throw std::runtime_error naming the file (or Source) and what is wrong with it.
    static TBuyerList FromFile(const std::string& Path);
    static TBuyerList FromJson(const std::string& Json, const std::string& Source);

    const THouseBuyer* Find(const std::string& NetworkId) const;
    // The answer to a login: an unknown id, then a wrong password are refused; then the buyer's
    // own answer, if it has one, is given.
    int LoginResult(const std::string& NetworkId, const std::string& Password) const;

private:
    std::vector<THouseBuyer> buyers_;
};

} // namespace auction_house
