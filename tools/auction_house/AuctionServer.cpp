#include "tools/auction_house/AuctionServer.h"

#include <algorithm>

namespace auction_house {

namespace {

// The program takes 1 and 2 as a success.
bool Succeeded(int Result) { return Result == 1 || Result == 2; }

// The refusal of a second claim of an id that is logged in.
constexpr int kAlreadyLoggedIn = 3;
constexpr int64_t kLongestDelayMs = 60000;

} // namespace

TAuctionServer::TAuctionServer(THouseLink& Link, const TBuyerList& Buyers, std::vector<TClockGateway*> Gateways,
                               TServerAnswers Answers, int64_t LoginDelayMs)
        : link_(Link), buyers_(Buyers), gateways_(std::move(Gateways)), answers_(std::move(Answers)),
          loginDelayMs_(LoginDelayMs)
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
        // Only the socket that logged the id in logs it out.
        const int socket = link_.Guard() ? link_.Guard()->Current() : 0;
        if (ClusterID == Sender && !Claimed(ClusterID, socket)) Logout(ClusterID);
    };
    link_.OnJoined = [this](const std::string& Buyer, const std::string& Address) { Joined(Buyer, Address); };
    link_.OnFrame = [this](int Socket, const std::string& Name, const std::string& Text) {
        return Name != "_UCI" || Announcement(Socket, Text);
    };
    link_.OnSocketGone = [this](int Socket) {
        announced_.erase(Socket);
        std::erase_if(claims_, [Socket](const auto& claim) { return claim.second == Socket; });
    };
}

TAuctionServer::~TAuctionServer()
{
    link_.OnFrame = nullptr;
    link_.OnSocketGone = nullptr;
    link_.OnJoined = nullptr;
}

bool TAuctionServer::Claimed(const std::string& NetworkId, int Socket) const
{
    const auto found = claims_.find(NetworkId);
    return found != claims_.end() && found->second != Socket;
}

// False: the socket claims an id that another socket logged in with, and is refused.
bool TAuctionServer::Announcement(int Socket, const std::string& NetworkId)
{
    announced_[Socket] = NetworkId;
    if (!Claimed(NetworkId, Socket)) return true;
    Refuse(Socket);
    return false;
}

void TAuctionServer::Refuse(int Socket)
{
    TGuardedServer* guard = link_.Guard();
    if (!guard) return;
    link_.Log("intern", "a second claim of " + announced_[Socket] + " from " + guard->PeerText(Socket) + " refused");
    link_.SendTextOn(Socket, AnswerText(kAlreadyLoggedIn));
    link_.Disown(Socket);
    announced_.erase(Socket);
    guard->Close(Socket);
}

// The first failure of an address in a row is answered at once, so that a mistyped password
// shows its reason; each further one waits twice as long, and so does the socket's next message.
void TAuctionServer::AnswerFailed(int Socket, int Result)
{
    TGuardedServer* guard = link_.Guard();
    if (!guard) return;
    const std::string address = guard->RemoteAddress(Socket);
    const int failures = ++failures_[address];
    const int64_t delay = failures <= 1 ? 0 : std::min(loginDelayMs_ << std::min(failures - 2, 16), kLongestDelayMs);
    THouseTime& time = link_.Time();
    const int64_t at = std::max(time.Now(), nextAnswer_[address]) + delay;
    nextAnswer_[address] = at;
    const std::string text = AnswerText(Result);
    if (at <= time.Now()) return link_.SendTextOn(Socket, text);
    guard->HoldUntil(Socket, at);
    time.At(at, [this, Socket, text] { link_.SendTextOn(Socket, text); });
}

std::string TAuctionServer::AnswerText(int Result) const
{
    return "LA;" + std::to_string(Result) + ";" + answers_.MulticastMask + ";" + answers_.MulticastPort + ";" +
           answers_.AdminMulticastGroup + ";" + std::to_string(answers_.CurrentVersion) + ";" +
           std::to_string(answers_.WorkVersion) + ";" + answers_.DataServer + ";" + answers_.DataServer + ";;;;;";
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
    const int socket = link_.Guard() ? link_.Guard()->Current() : 0;
    if (Claimed(ClusterId, socket)) {
        announced_[socket] = ClusterId;
        return Refuse(socket);
    }
    // A buyer logs in only under the id that its link announced.
    const int result = ClusterId != Sender ? lrWrongClusterId : buyers_.LoginResult(ClusterId, Password);
    link_.Log("intern", "login of " + ClusterId + " answered " + std::to_string(result));
    if (result == lrWrongClusterId || result == lrWrongPassword) return AnswerFailed(socket, result);
    if (Succeeded(result)) {
        if (link_.Guard()) failures_.erase(link_.Guard()->RemoteAddress(socket));
        claims_[ClusterId] = socket;
        // Every other socket that announced the id gives way, before anything goes to the id.
        std::vector<int> others;
        for (const auto& [other, id] : announced_)
            if (id == ClusterId && other != socket) others.push_back(other);
        for (const int other : others) Refuse(other);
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
    claims_.erase(ClusterId);
    if (loggedIn_.erase(ClusterId) == 0) return;
    link_.Log("intern", ClusterId + " logged out");
    for (TClockGateway* gateway : gateways_) gateway->DismissBuyer(ClusterId);
}

} // namespace auction_house
