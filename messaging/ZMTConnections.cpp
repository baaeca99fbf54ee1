/*
 * Holds the peer and connection records under a message manager: finds them, hands out their
 * serial and client numbers, and acts when a wait for a peer runs out. Records reach the manager
 * through their collection, and it may be null. Look-ups return raw pointers that are valid only
 * while the entry stays in its collection. A timer tick asks the manager whether to try again. Its
 * handlers may free the ticking object, so a guard scope is opened before the call and tested
 * before members are used again.
 */
#include "messaging/ZMTConnections.h"

#include "messaging/ZMTTopology.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/ZMTTimer.h"

#include <chrono>
#include <exception>
#include <thread>

namespace zmt {

namespace {

// A collection built without a manager wraps by the manager's usual limit.
int32_t WrapLimitOf(const TZMTMessageManager* manager)
{
    constexpr int32_t usualLimit = 99999;
    return manager ? manager->SerialWrapLimit() : usualLimit;
}

// Without a manager the error is dropped silently.
void Report(TZMTMessageManager* manager, const std::exception& e, const char* procedure)
{
    if (manager) manager->ReportError(e.what(), procedure);
}

} // namespace

// ---- Remote hosts ----
// The peer look-ups of hosts and client entries swallow their failures and find nothing.

TZMTRemoteHostInfo::TZMTRemoteHostInfo(TZMTRemoteHostCollection& owner) : owner_(owner) {}

// Defined here because the header only forward-declares the timer, and destroying the unique_ptr
// needs the complete type.
TZMTRemoteHostInfo::~TZMTRemoteHostInfo() = default;

TZMTMessageManager* TZMTRemoteHostInfo::Manager() const { return owner_.Manager(); }

// The limit itself is given out: with 99999, a counter at 99998 yields 99999, and the next call
// resets to 0 and yields 1. NextSerial of a connection stops one earlier.
int32_t TZMTRemoteHostInfo::GetNextGlobalSerialnumber()
{
    // Any value outside the range starts again, so the counter can never overflow.
    if (GlobalSerialnumber >= WrapLimitOf(Manager()) || GlobalSerialnumber < 0) GlobalSerialnumber = 0;
    return ++GlobalSerialnumber;
}

platform::ZMTTimer& TZMTRemoteHostInfo::AnswerTimer()
{
    if (!answerTimer_) {
        answerTimer_ = std::make_unique<platform::ZMTTimer>();
        answerTimer_->SetInterval(10);
        answerTimer_->OnTimer = [this] { AliveTimer(); };
    }
    return *answerTimer_;
}

void TZMTRemoteHostInfo::AliveTimer()
{
    // Stopped first, so each start gives a single tick and the handler cannot be entered again by
    // this timer.
    AnswerTimer().Stop();
    bool tryAgain = false;
    const auto scope = guard_.Enter();
    if (TZMTMessageManager* manager = Manager())
        manager->DoConnectionProblem(owner_.ConnectionID, RemoteHostNetworkID, tryAgain);
    // Alive() must be tested first, because IsDead belongs to a host the handler may have freed.
    // With no manager tryAgain stays false, so the host counts as dead at once.
    if (scope.Alive() && !tryAgain) IsDead = true;
}

TZMTRemoteHostInfo* TZMTRemoteHostCollection::Add() { return Append(std::make_unique<TZMTRemoteHostInfo>(*this)); }

TZMTRemoteHostInfo* TZMTRemoteHostCollection::RemoteHostByNetworkId(const std::string& NetworkId) const
{
    return LookUpOr<TZMTRemoteHostInfo*>(nullptr, [&]() -> TZMTRemoteHostInfo* {
        for (const auto& host : *this)
            if (SameText(host->RemoteHostNetworkID, NetworkId)) return host.get();
        return nullptr;
    });
}

// Both parts must match, so two peers behind one address are told apart by their ports. The cheap
// port test runs before the text comparison.
TZMTRemoteHostInfo* TZMTRemoteHostCollection::RemoteHostByAddressAndPort(const std::string& Address, int32_t Port) const
{
    return LookUpOr<TZMTRemoteHostInfo*>(nullptr, [&]() -> TZMTRemoteHostInfo* {
        for (const auto& host : *this)
            if (host->RemoteHostPort == Port && SameText(host->RemoteHostAddress, Address)) return host.get();
        return nullptr;
    });
}

// ---- Client connections ----

TZMTClientConnectionInfo::TZMTClientConnectionInfo(TZMTClientConnectionCollection& owner)
        : JoinedRemoteHosts(owner.Manager())
{
}

TZMTClientConnectionInfo* TZMTClientConnectionCollection::Add()
{
    return Append(std::make_unique<TZMTClientConnectionInfo>(*this));
}

TZMTClientConnectionInfo* TZMTClientConnectionCollection::ClientByConnectionId(int32_t Id) const
{
    for (const auto& client : *this)
        if (client->ClientConnectionID == Id) return client.get();
    return nullptr;
}

TZMTClientConnectionInfo* TZMTClientConnectionCollection::ClientByNetworkId(const std::string& NetworkId) const
{
    return LookUpOr<TZMTClientConnectionInfo*>(nullptr, [&]() -> TZMTClientConnectionInfo* {
        for (const auto& client : *this)
            if (SameText(client->NetworkID, NetworkId)) return client.get();
        return nullptr;
    });
}

TZMTClientConnectionInfo* TZMTClientConnectionCollection::ClientByAddress(const std::string& Address) const
{
    return LookUpOr<TZMTClientConnectionInfo*>(nullptr, [&]() -> TZMTClientConnectionInfo* {
        for (const auto& client : *this)
            if (SameText(client->Networkaddress, Address)) return client.get();
        return nullptr;
    });
}

TZMTClientConnectionInfo* TZMTClientConnectionCollection::ClientByAddressAndPort(const std::string& Address,
                                                                                 int32_t Port) const
{
    return LookUpOr<TZMTClientConnectionInfo*>(nullptr, [&]() -> TZMTClientConnectionInfo* {
        for (const auto& client : *this)
            if (client->NetworkPort == Port && SameText(client->Networkaddress, Address)) return client.get();
        return nullptr;
    });
}

// The counter starts at 0, so the first number is 1; after 9998 comes 1 again, and 0 is never
// handed out.
int32_t TZMTClientConnectionCollection::NextClientConnectionId()
{
    constexpr int32_t highestId = 9998;
    nextId_ = nextId_ >= highestId ? 1 : nextId_ + 1;
    return nextId_;
}

// ---- Connections ----

TZMTConnectionInfo::TZMTConnectionInfo(TZMTConnectionCollection& owner)
        : UdpServerSettings(std::make_unique<TZMTConnectionServerSettingsCollection>()),
          ClientConnections(owner.Manager()), TcpClients(owner.Manager()), RemoteHosts(owner.Manager()), owner_(owner),
          retryTimer_(std::make_unique<platform::ZMTTimer>()), checkAliveTimer_(std::make_unique<platform::ZMTTimer>())
{
    retryTimer_->SetInterval(10000);
    retryTimer_->OnTimer = [this] { RetryTimer(); };
    checkAliveTimer_->SetInterval(0);
    checkAliveTimer_->OnTimer = [this] { CheckAliveTimer(); };
}

void TZMTConnectionInfo::LeaveJoinedHosts()
{
    try {
        // Read once for all hosts. The waits add up on the calling thread: three joined hosts at
        // 50 ms block it for 150 ms.
        const int waitMs = Manager() ? Manager()->LeaveWaitMs : 0;
        for (int i = 0; i < RemoteHosts.Count(); ++i) {
            if (!RemoteHosts.GetItem(i)->IsJoined) continue;
            // A copy, because the host it came from may be gone once SendUCO returns. For the same
            // reason the loop asks for the count and the item afresh on each pass.
            const std::string networkId = RemoteHosts.GetItem(i)->RemoteHostNetworkID;
            SendUCO(networkId);
            // A plain sleep: no events may run inside the destructor.
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            // Looked up again: sending may have changed the hosts.
            if (TZMTRemoteHostInfo* same = RemoteHosts.RemoteHostByNetworkId(networkId)) same->IsJoined = false;
        }
    } catch (const std::exception& e) {
        // The try block surrounds the whole loop, so one failed send ends the farewells and the
        // remaining hosts get none.
        Report(Manager(), e, "TZMTConnectionInfo.Destroy");
    }
}

TZMTConnectionInfo::~TZMTConnectionInfo()
{
    // The timer callbacks hold a bare this, so the timers go first, then the transport, while the
    // other members still exist.
    retryTimer_.reset();
    checkAliveTimer_.reset();
    transport_.reset();
}

TZMTMessageManager* TZMTConnectionInfo::Manager() const { return owner_.Manager(); }

void TZMTConnectionInfo::SetConnectionID(int32_t Value)
{
    connectionId_ = Value;
    // AliveTimer reports a host's problem under this copy, so the two numbers must stay equal.
    RemoteHosts.ConnectionID = Value;
}

// A refused name is thrown and caught in here: Name stays as it was, the manager gets the report,
// and the caller sees no result. The connection itself is skipped, so changing only the case of
// its own name works.
void TZMTConnectionInfo::SetDisplayName(const std::string& Value)
{
    try {
        for (const auto& other : owner_)
            if (other.get() != this && SameText(other->Name, Value))
                throw EZMTException("Error: Duplicate Connection Name");
        Name = Value;
    } catch (const std::exception& e) {
        Report(Manager(), e, "TZMTConnectionInfo.SetDisplayName");
    }
}

// With a limit of 99999, 99997 gives 99998, and 99998 gives 1.
int32_t TZMTConnectionInfo::NextSerial()
{
    // A value set from outside that lies out of range starts again, so the counter never overflows.
    if (MulticastSerial < 0 || MulticastSerial >= WrapLimitOf(Manager()) - 1)
        MulticastSerial = 1;
    else
        ++MulticastSerial;
    return MulticastSerial;
}

bool TZMTConnectionInfo::TakeSendConnect(int64_t NowMs)
{
    // With a timeout of 5000 and a start at 1000, a send at 5999 is refused and one at 6000 may
    // connect. A refusal leaves the mark alone, so frequent sends cannot push the next try back. A
    // timeout of 0 or less allows every try.
    if (sendConnectMs_ && ConnectionTimeout > 0 && NowMs - *sendConnectMs_ < ConnectionTimeout) return false;
    sendConnectMs_ = NowMs;
    return true;
}

void TZMTConnectionInfo::RetryTimer()
{
    retryTimer_->Stop();
    bool tryAgain = false;
    const auto scope = guard_.Enter();
    if (TZMTMessageManager* manager = Manager()) manager->DoConnectionProblem(connectionId_, HostNetworkId, tryAgain);
    // Only a unicast UDP connection announces itself again; for other types the timer stays
    // stopped even if the handler asks for another try.
    if (!scope.Alive() || !tryAgain || ConnectionType != TZMTConnectiontype::ctUDPUnicast) return;
    SendUCI(HostNetworkId);
    // Sending may also end in the connection being freed, hence the second test before the timer
    // is touched.
    if (scope.Alive()) retryTimer_->Start();
}

// Takes ownership; a transport held before is destroyed by the assignment.
void TZMTConnectionInfo::SetTransport(std::unique_ptr<TZMTTransport> transport) { transport_ = std::move(transport); }

// ---- The connection collection ----

TZMTConnectionCollection::~TZMTConnectionCollection() { Clear(); }

// The farewell goes out while the connection can still be found by its number.
void TZMTConnectionCollection::BeforeDelete(TZMTConnectionInfo& connection) { connection.LeaveJoinedHosts(); }

// Returns null after reporting when creation fails, whereas the Add of hosts and clients lets the
// exception through.
TZMTConnectionInfo* TZMTConnectionCollection::Add()
{
    return LookUpOr<TZMTConnectionInfo*>(
        nullptr, [this] { return Append(std::make_unique<TZMTConnectionInfo>(*this)); },
        [this](const std::exception& e) { Report(manager_, e, "TZMTConnectionCollection.Add"); });
}

// A connection has number 0 until SetConnectionID is called, so looking for 0 finds the first one
// not yet numbered.
TZMTConnectionInfo* TZMTConnectionCollection::ConnectionById(int32_t ConnectionId) const
{
    for (const auto& connection : *this)
        if (connection->ConnectionID() == ConnectionId) return connection.get();
    return nullptr;
}

TZMTConnectionInfo* TZMTConnectionCollection::ConnectionByName(const std::string& Name) const
{
    return LookUpOr<TZMTConnectionInfo*>(
        nullptr,
        [&]() -> TZMTConnectionInfo* {
            for (const auto& connection : *this)
                if (SameText(connection->Name, Name)) return connection.get();
            return nullptr;
        },
        [this](const std::exception& e) { Report(manager_, e, "TZMTConnectionCollection.ConnectionByName"); });
}

// The port alone is not enough, since connections of different types may use the same number. If
// several match, the first in the collection is returned.
TZMTConnectionInfo* TZMTConnectionCollection::ConnectionByPortandType(int32_t Port,
                                                                      TZMTConnectiontype ConnectionType) const
{
    for (const auto& connection : *this)
        if (connection->NetworkPort == Port && connection->ConnectionType == ConnectionType) return connection.get();
    return nullptr;
}

} // namespace zmt
