/*
 * Builds a message manager over an in-memory registry and drives its connections, clients and
 * remote hosts directly, with no test opening a connection. The fixture's hooks collect log texts
 * and connection problems in two vectors, which the tests compare with expected lists. Timer ticks
 * are called by hand, so no result depends on a clock. A tick calls OnConnectionProblem, and the
 * handler's answer travels back through the tryAgain reference and decides what the tick does
 * next.
 */
#include "messaging/ZMT_Messagemanager.h"
#include "platform/RegistryStore.h"
#include "platform/ZMTTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zmt;

namespace {

// One recorded call of the problem handler. The defaulted comparison lets whole vectors be
// compared, so a missing, extra or reordered question fails a test as surely as a wrong value.
struct Problem {
    int32_t connectionId;
    std::string networkId;
    bool tryAgainAsked;
    bool operator==(const Problem&) const = default;
};

class ConnectionsTest : public ::testing::Test {
protected:
    ConnectionsTest()
    {
        manager.LeaveWaitMs = 0;
        manager.OnErrorlog = [this](TZMTDataDirection, const std::string&, int32_t, const std::string& m) {
            errors.push_back(m);
        };
    }

    // Writes the name straight to the field, past the duplicate check in SetDisplayName, and
    // accepts an id already in use. The look-up test needs both, as it adds two connections with
    // id 3 whose names differ only in case. The reference points at an entry of the collection, so
    // don't use it once that entry has been removed.
    TZMTConnectionInfo& AddConnection(int32_t id, const std::string& name)
    {
        TZMTConnectionInfo& connection = *manager.Connections().Add();
        connection.SetConnectionID(id);
        connection.Name = name;
        return connection;
    }

    // Answers every connection problem with the given value and records what was asked.
    void AnswerProblems(bool answer)
    {
        manager.OnConnectionProblem = [this, answer](int32_t id, const std::string& peer, bool& tryAgain) {
            // The flag is stored before it is overwritten; the other way round, the record would
            // show the test's own answer instead of the value the manager passed in.
            problems.push_back({id, peer, tryAgain});
            tryAgain = answer;
        };
    }

    // Must stay above the manager, which receives the raw pointer: members are built in
    // declaration order and destroyed in reverse, so the registry exists for the manager's whole
    // life.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    std::vector<std::string> errors;
    std::vector<Problem> problems;
};

} // namespace

// The two counters have different upper limits: from 99998 NextSerial goes back to 1, while the
// global serial still moves on to 99999 and wraps one step later.
TEST_F(ConnectionsTest, CountersWrapAtTheirLimits)
{
    struct Case {
        const char* counter;
        int32_t start;
        int32_t next;
    };
    // Values outside the range (set from outside) start again instead of running on to overflow.
    const Case cases[] = {
        {"NextSerial", 0, 1},          {"NextSerial", 99997, 99998},
        {"NextSerial", 99998, 1},      {"NextSerial", 99999, 1},
        {"NextSerial", 2147483647, 1}, {"NextSerial", -4, 1},
        {"GlobalSerial", 0, 1},        {"GlobalSerial", 99998, 99999},
        {"GlobalSerial", 99999, 1},    {"GlobalSerial", 2147483647, 1},
        {"GlobalSerial", -4, 1},
    };
    TZMTConnectionInfo& connection = AddConnection(1, "Mc");
    TZMTRemoteHostInfo& host = *connection.RemoteHosts.Add();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.counter) + " from " + std::to_string(c.start));
        if (std::string(c.counter) == "NextSerial") {
            connection.MulticastSerial = c.start;
            EXPECT_EQ(connection.NextSerial(), c.next);
            // Checks the stored value as well as the returned one, since a counter that returned
            // the right number without keeping it would repeat it on the next call.
            EXPECT_EQ(connection.MulticastSerial, c.next);
        } else {
            host.GlobalSerialnumber = c.start;
            EXPECT_EQ(host.GetNextGlobalSerialnumber(), c.next);
            EXPECT_EQ(host.GlobalSerialnumber, c.next);
        }
    }
}

TEST_F(ConnectionsTest, ClientConnectionIdsRunFromOneTo9998)
{
    TZMTClientConnectionCollection& clients = AddConnection(1, "Tcp").TcpClients;
    EXPECT_EQ(clients.NextClientConnectionId(), 1);
    // Covers 2 to 9997; with the calls around it, 9998 calls give each id once and the next call
    // starts at 1 again. ASSERT stops at the first wrong id, so one slip doesn't report thousands
    // of failures.
    for (int expected = 2; expected < 9998; ++expected) ASSERT_EQ(clients.NextClientConnectionId(), expected);
    EXPECT_EQ(clients.NextClientConnectionId(), 9998);
    EXPECT_EQ(clients.NextClientConnectionId(), 1);
}

TEST_F(ConnectionsTest, LookUpsFollowTheirCaseRulesAndTakeTheFirstMatch)
{
    TZMTConnectionInfo& first = AddConnection(3, "UnicastGeneral");
    first.ConnectionType = TZMTConnectiontype::ctTCPClient;
    first.NetworkPort = 8527;
    // A second entry with the same id, port and type, and the same name but for case. Expecting
    // the first one below shows that the search ends at the earliest match.
    TZMTConnectionInfo& second = AddConnection(3, "UNICASTGENERAL");
    second.ConnectionType = TZMTConnectiontype::ctTCPClient;
    second.NetworkPort = 8527;
    TZMTConnectionCollection& connections = manager.Connections();

    TZMTClientConnectionInfo& client = *first.ClientConnections.Add();
    client.ClientConnectionID = 12;
    client.NetworkID = "Buyer1";
    client.Networkaddress = "host.example";
    client.NetworkPort = 4000;
    TZMTClientConnectionInfo& later = *first.ClientConnections.Add();
    // This entry matches "BUYER1" exactly, while the earlier one matches only when case is
    // ignored. The look-up must still return the earlier one, so an exact match gets no
    // preference.
    later.NetworkID = "BUYER1";
    later.Networkaddress = "HOST.EXAMPLE";
    later.NetworkPort = 4000;
    const TZMTClientConnectionCollection& clients = first.ClientConnections;

    TZMTRemoteHostInfo& host = *first.RemoteHosts.Add();
    host.RemoteHostNetworkID = "Engine";
    host.RemoteHostAddress = "peer.example";
    host.RemoteHostPort = 8001;
    const TZMTRemoteHostCollection& hosts = first.RemoteHosts;

    struct Case {
        const char* what;
        // Returning a plain const void* lets look-ups with different result types share one table,
        // and makes the check one of identity: an equal entry elsewhere doesn't pass.
        std::function<const void*()> find;
        const void* expected;
    };
    // The unknown names are near misses: "Unicast" and "Buyer" are beginnings of stored names and
    // "Engine2" extends one, so a prefix comparison would fail here. Index 2 is the first past the
    // end, as there are two connections.
    const Case cases[] = {
        {"connection by id", [&] { return connections.ConnectionById(3); }, &first},
        {"connection by unknown id", [&] { return connections.ConnectionById(4); }, nullptr},
        {"connection by name", [&] { return connections.ConnectionByName("unicastgeneral"); }, &first},
        {"connection by unknown name", [&] { return connections.ConnectionByName("Unicast"); }, nullptr},
        {"connection by port and type",
         [&] { return connections.ConnectionByPortandType(8527, TZMTConnectiontype::ctTCPClient); }, &first},
        {"connection by port, other type",
         [&] { return connections.ConnectionByPortandType(8527, TZMTConnectiontype::ctTCPServer); }, nullptr},
        {"connection by bad index", [&] { return connections.getConnectionInfo(2); }, nullptr},
        {"client by id", [&] { return clients.ClientByConnectionId(12); }, &client},
        {"client by network id", [&] { return clients.ClientByNetworkId("BUYER1"); }, &client},
        {"client by unknown network id", [&] { return clients.ClientByNetworkId("Buyer"); }, nullptr},
        {"client by address", [&] { return clients.ClientByAddress("Host.Example"); }, &client},
        {"client by address and port", [&] { return clients.ClientByAddressAndPort("HOST.example", 4000); }, &client},
        {"client by address, other port", [&] { return clients.ClientByAddressAndPort("host.example", 4001); },
         nullptr},
        {"host by network id", [&] { return hosts.RemoteHostByNetworkId("ENGINE"); }, &host},
        {"host by unknown network id", [&] { return hosts.RemoteHostByNetworkId("Engine2"); }, nullptr},
        {"host by address and port", [&] { return hosts.RemoteHostByAddressAndPort("PEER.EXAMPLE", 8001); }, &host},
        {"host by address, other port", [&] { return hosts.RemoteHostByAddressAndPort("peer.example", 8002); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.find(), c.expected);
    }
    // A look-up that finds nothing reports it by nullptr alone and logs no error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConnectionsTest, RenamingRefusesAnotherConnectionsNameInAnyCase)
{
    struct Case {
        std::string newName;
        std::string nameAfter;
        bool refused;
    };
    const Case cases[] = {
        {"multicastgeneral", "Gateway", true},
        {"MulticastGeneral", "Gateway", true},
        {"GATEWAY", "GATEWAY", false},
        {"GatewayCon", "GatewayCon", false},
    };
    AddConnection(1, "MulticastGeneral");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        errors.clear();
        // Added afresh and removed again in each round, so that each case starts from "Gateway". A
        // leftover from an earlier round would itself clash with "GATEWAY".
        TZMTConnectionInfo& renamed = AddConnection(2, "Gateway");
        renamed.SetDisplayName(c.newName);
        EXPECT_EQ(renamed.Name, c.nameAfter);
        EXPECT_EQ(renamed.GetDisplayName(), c.nameAfter);
        const std::vector<std::string> expected{"ERROR : Error: Duplicate Connection Name Module : ZMTMessageManager!  "
                                                "//  Procedure : TZMTConnectionInfo.SetDisplayName"};
        EXPECT_EQ(errors, c.refused ? expected : std::vector<std::string>{});
        manager.Connections().Remove(&renamed);
    }
}

TEST_F(ConnectionsTest, NewConnectionsHaveTheirTimersStoppedAndBound)
{
    TZMTConnectionInfo& connection = AddConnection(5, "Udp");
    connection.HostNetworkId = "ENGINE";
    TZMTRemoteHostInfo& host = *connection.RemoteHosts.Add();
    host.RemoteHostNetworkID = "PEER";

    EXPECT_EQ(connection.RetryTimerObject().Interval(), 10000);
    EXPECT_FALSE(connection.RetryTimerObject().Enabled());
    EXPECT_EQ(connection.CheckAliveTimerObject().Interval(), 0);
    EXPECT_FALSE(connection.CheckAliveTimerObject().Enabled());
    EXPECT_EQ(host.AnswerTimer().Interval(), 10);
    EXPECT_FALSE(host.AnswerTimer().Enabled());

    AnswerProblems(true);
    // Fires the bound callbacks without starting the timers. The recorded problems show where each
    // leads: the retry timer reports the connection's HostNetworkId, the answer timer the host's
    // own id, both under connection number 5.
    connection.RetryTimerObject().OnTimer();
    host.AnswerTimer().OnTimer();
    EXPECT_EQ(problems, (std::vector<Problem>{{5, "ENGINE", false}, {5, "PEER", false}}));
}

// The question is put for the TCP client too; the type decides only whether a yes leaves the timer
// running. Without a handler nobody can say yes, so the result is the same as for a no.
TEST_F(ConnectionsTest, TheRetryTickAsksAndAnnouncesAgainOnlyOnUnicastUdp)
{
    struct Case {
        TZMTConnectiontype type;
        bool handler;
        bool answer;
        bool runningAfter;
    };
    const Case cases[] = {
        {TZMTConnectiontype::ctUDPUnicast, true, true, true},
        {TZMTConnectiontype::ctUDPUnicast, true, false, false},
        {TZMTConnectiontype::ctUDPUnicast, false, false, false},
        {TZMTConnectiontype::ctTCPClient, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.answer);
        problems.clear();
        manager.OnConnectionProblem = nullptr;
        if (c.handler) AnswerProblems(c.answer);
        TZMTConnectionInfo& connection = AddConnection(9, "Link");
        connection.ConnectionType = c.type;
        connection.HostNetworkId = "VENGINE";
        // Started first, so that a stopped timer afterwards is the tick's doing and not just its
        // initial state.
        connection.RetryTimerObject().Start();

        connection.RetryTimer();

        EXPECT_EQ(connection.RetryTimerObject().Enabled(), c.runningAfter);
        EXPECT_EQ(problems, (c.handler ? std::vector<Problem>{{9, "VENGINE", false}} : std::vector<Problem>{}));
        manager.Connections().Remove(&connection);
    }
}

TEST_F(ConnectionsTest, TheAnswerTickGivesTheHostUpUnlessTheOwnerTriesAgain)
{
    struct Case {
        bool handler;
        bool answer;
        bool dead;
    };
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, false, true}};
    TZMTConnectionInfo& connection = AddConnection(4, "Udp");
    TZMTClientConnectionInfo& client = *connection.ClientConnections.Add();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.handler) + std::to_string(c.answer));
        manager.OnConnectionProblem = nullptr;
        // Each round adds fresh hosts, because IsDead left from an earlier case would blur the
        // next one.
        if (c.handler) AnswerProblems(c.answer);
        // A connection's host names the connection; a client entry's host names connection 0.
        TZMTRemoteHostInfo& host = *connection.RemoteHosts.Add();
        host.RemoteHostNetworkID = "PEER";
        TZMTRemoteHostInfo& joined = *client.JoinedRemoteHosts.Add();
        joined.RemoteHostNetworkID = "JOINED";
        problems.clear();
        host.AnswerTimer().Start();

        host.AliveTimer();
        joined.AliveTimer();

        // The answer timer stops in every case, even when the owner wants another try; only IsDead
        // depends on the answer.
        EXPECT_FALSE(host.AnswerTimer().Enabled());
        EXPECT_EQ(host.IsDead, c.dead);
        EXPECT_EQ(joined.IsDead, c.dead);
        const std::vector<Problem> asked{{4, "PEER", false}, {0, "JOINED", false}};
        EXPECT_EQ(problems, c.handler ? asked : std::vector<Problem>{});
    }
}

TEST_F(ConnectionsTest, AHandlerMayFreeTheHostOrConnectionWhoseTickAsks)
{
    TZMTConnectionInfo& connection = AddConnection(1, "Udp");
    connection.ConnectionType = TZMTConnectiontype::ctUDPUnicast;
    connection.RemoteHosts.Add()->RemoteHostNetworkID = "PEER";
    manager.OnConnectionProblem = [this](int32_t id, const std::string&, bool& tryAgain) {
        // Empties RemoteHosts while AliveTimer of one of those hosts is still on the stack.
        // Answering false picks the path that marks a host dead, so the tick must not write to the
        // host once it is gone.
        manager.CloseConnection(id);
        tryAgain = false;
    };
    connection.RemoteHosts.GetItem(0)->AliveTimer();
    EXPECT_EQ(connection.RemoteHosts.Count(), 0);

    manager.OnConnectionProblem = [this](int32_t, const std::string&, bool& tryAgain) {
        // Removes the connection from inside its own RetryTimer. Answering true on unicast UDP
        // picks the path that would carry on with the connection, so the tick has to notice that
        // it no longer exists.
        manager.Connections().Delete(0);
        tryAgain = true;
    };
    connection.RetryTimer();
    EXPECT_EQ(manager.Connections().Count(), 0);
}

// A connection taken out of the middle of the collection still says goodbye to its joined
// peers: the farewell finds it by its number, and the connections after it stay whole.
TEST_F(ConnectionsTest, DeletingAConnectionTellsItsJoinedPeersWhileItCanStillBeFound)
{
    for (int id : {0, 1, 2}) {
        TZMTConnectionInfo& connection = AddConnection(id, "Link" + std::to_string(id));
        TZMTRemoteHostInfo& host = *connection.RemoteHosts.Add();
        host.RemoteHostNetworkID = "PEER" + std::to_string(id);
        host.IsJoined = true;
    }
    // Delete takes an index, which here equals the id. Link1 goes first from between its
    // neighbours, then Clear takes the other two, giving the three log entries expected below.
    manager.Connections().Delete(1);
    manager.Connections().Clear();

    for (const std::string& error : errors) EXPECT_EQ(error.find("Connection = nil"), std::string::npos) << error;
    EXPECT_EQ(manager.Connections().Count(), 0);
    // None of them was opened, so nothing reaches a wire, but each farewell was asked for on its
    // own connection and in the order the connections went.
    EXPECT_EQ(errors.size(), 3u);
    for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_NE(errors[i].find("_UCO"), std::string::npos) << errors[i];
}
