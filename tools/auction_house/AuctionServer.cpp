#include "tools/auction_house/AuctionServer.h"

namespace auction_house {

namespace {

// The program takes 1 and 2 as a success.
bool Succeeded(int Result) { return Result == 1 || Result == 2; }

} // namespace

TAuctionServer::TAuctionServer(THouseLink& Link, const TBuyerList& Buyers, std::vector<TClockGateway*> Gateways,
                               TServerAnswers Answers)
        : link_(Link), buyers_(Buyers), gateways_(std::move(Gateways)), answers_(std::move(Answers))
{
    protocols::TQLX2VaDoRi& component = link_.Component();
    component.OnRemoteBuyerLogin = [this](const std::string& Sender, const std::string&, bool,
                                          const std::string& ClusterId, int32_t, const std::string& PassWord, bool,
                                          bool, bool, const std::string&) { Login(Sender, ClusterId, PassWord); };
    component.OnCheckAlive = [this](const std::string& Sender, const std::string&, const std::string& MyClusterId) {
        link_.Component().SendCheckAliveAnswer(Sender, MyClusterId);
    };
    component.OnRemoteBuyerLogout = [this](const std::string& Sender, const std::string&, const std::string& ClusterID,
                                           bool, int32_t) {
        if (ClusterID == Sender) Logout(ClusterID);
    };
    link_.OnJoined = [this](const std::string& Buyer, const std::string& Address) { Joined(Buyer, Address); };
}

// The link finds a sender by its address alone: a buyer whose link is gone gives way to the node
// that now announces itself from its address, or it would speak for that node.
void TAuctionServer::Joined(const std::string& Buyer, const std::string& Address)
{
    for (const std::string& other : link_.PeersAt(Address))
        if (other != Buyer && !link_.Linked(other)) {
            Logout(other);
            link_.ForgetPeer(other);
        }
}

void TAuctionServer::Login(const std::string& Sender, const std::string& ClusterId, const std::string& Password)
{
    // A buyer logs in only under the id that its link announced.
    const int result = ClusterId != Sender ? lrWrongClusterId : buyers_.LoginResult(ClusterId, Password);
    link_.Log("intern", "login of " + ClusterId + " answered " + std::to_string(result));
    if (Succeeded(result)) {
        loggedIn_.insert(ClusterId);
        const std::string address = link_.PeerAddress(ClusterId);
        for (TClockGateway* gateway : gateways_) gateway->AdmitBuyer(ClusterId, address);
    }
    link_.Component().SendLoginResponseRemoteBuyer(
        Sender, result, answers_.MulticastMask, answers_.MulticastPort, answers_.AdminMulticastGroup,
        answers_.CurrentVersion, answers_.WorkVersion, answers_.DataServer, answers_.DataServer, "", "", "", "");
    if (Succeeded(result) && LoggedIn(ClusterId)) AnnounceClocks(Sender, *buyers_.Find(ClusterId));
}

// The buyer's data before each clock's announcement, so that the buyer knows its id on the clock
// when the announcement lets it ask for the lot; the settings after it, once the clock is chosen.
void TAuctionServer::AnnounceClocks(const std::string& Buyer, const THouseBuyer& Data)
{
    for (TClockGateway* gateway : gateways_) {
        const THouseClock& clock = gateway->Clock();
        protocols::TQLX2VaDoRi& component = link_.Component();
        component.SendClockBuyerData(Buyer, Data.NetworkId, clock.ClockId, Data.BuyerId, Data.Allowed, Data.Name);
        const std::string& address = gateway->Link().Address();
        component.SendClockInfoUnicast(Buyer, clock.ClockId, clock.Name, clock.ShortName, false, address, address,
                                       false, clock.ClusterId, "");
        component.SendClockSettingsUnicast(Buyer, clock.ClockId, clock.UpSpeed, clock.DownSpeed, clock.SetbackSteps,
                                           clock.GoodConnection, clock.AverageConnection, clock.PoorConnection,
                                           clock.MaxInputTime);
    }
}

void TAuctionServer::Logout(const std::string& ClusterId)
{
    if (loggedIn_.erase(ClusterId) == 0) return;
    link_.Log("intern", ClusterId + " logged out");
    for (TClockGateway* gateway : gateways_) gateway->DismissBuyer(ClusterId);
}

} // namespace auction_house
