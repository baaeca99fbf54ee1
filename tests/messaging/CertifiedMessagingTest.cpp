// Certified messaging: stamping, the resend queue with its capacity and timer, acknowledgements,
// the serial-gap check and the duplicate tests of the receive path.
#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMT_Messagemanager.h"

#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"
#include "platform/UdpPort.h"
#include "tests/support/LogLine.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace zmt;

namespace {

// The no-answer report puts this prefix in one of two places: before the text when the
// definition's user-level log message is used, or before the sender's id in the second field, with
// the raw message as text.
const std::string kNoAck = "NO ACK RECEIVED (After 4 times) !!";
// Both are in milliseconds of nowMs. They lie far apart so that an expiry shows its source: 10
// after an automatic queueing, 20 after a resend, 200 after a queueing that waits for an answer.
constexpr int32_t kInterval = 10;
constexpr int32_t kTtl = 200;

// The sender matches the manager's MasterNetworkId, and the data holds one value for the single
// part that Define adds. Client, global and serial together identify a queue entry, so tests vary
// these to get separate entries.
TZMTMessageStruc Message(const std::string& name, const std::string& client, int32_t global, int32_t serial = 0)
{
    TZMTMessageStruc m;
    m.MessageName = name;
    m.ClientNetworkId = client;
    m.SenderNetworkId = "OWN";
    m.GlobalSerialnumber = global;
    m.MessageSerialnumber = serial;
    m.Data = "12;";
    m.Port = 8527;
    return m;
}

// Runs a message manager on a clock that moves when a test changes nowMs. Tests queue messages,
// advance nowMs and call ResendTimer themselves, so each expiry is checked to the millisecond;
// what the manager reports collects in errors.
class CertifiedMessagingTest : public ::testing::Test {
protected:
    CertifiedMessagingTest()
    {
        // The counter runs at 1,000,000 counts to the millisecond, so expiry times come out on the
        // scale of nowMs: 5,000,000 plus an interval of 10 is 5,000,010.
        platform::SetPerformanceCounterSource([this] { return nowMs * 1'000'000; });
        manager.SetMessageDelimiter(";");
        // The gap check looks for a sender under the node with this id, so it has to equal the
        // Networkid that RegisterSender uses.
        manager.MasterNetworkId = "OWN";
        manager.OnErrorlog = RecordInto(errors);
        group = manager.MessageGroups().Add();
        group->SetName("Bids");
        bid = &Define("Bid");
    }
    // The clock source holds a pointer to this fixture. It is taken out here, before nowMs is
    // gone, or a later reading of the clock would go through a destroyed object.
    ~CertifiedMessagingTest() override { platform::SetPerformanceCounterSource(nullptr); }

    // The collection owns the item and the caller gets a reference to it. The fixture keeps bid
    // across later calls, so it relies on existing items staying where they are when more are
    // added.
    TZMTMessagesCollectionItem& Define(const std::string& trigger)
    {
        TZMTMessagesCollectionItem& item = *group->Messages.Add();
        item.Setname(trigger);
        // Messages find their definition by the trigger, with case significant; the name set above
        // plays no part in that.
        item.Trigger = trigger;
        item.messageparts.Add()->name = "Price";
        return item;
    }

    // These two reach the queue of "Bid" alone. Each definition has its own settings and queue, so
    // a test that defines another message must go through that item.
    TZMTCertifiedMessagingSettings& Settings() { return bid->CertifiedMessagingSettings; }
    TZMTCMsgQueueCollection& Queue() { return Settings().Queue(); }

    // Lists the entries in queue order, oldest first, which shows from which end a capacity policy
    // removed messages.
    std::vector<int32_t> QueuedGlobals()
    {
        std::vector<int32_t> globals;
        for (const auto& entry : Queue()) globals.push_back(entry->queuedMessage.GlobalSerialnumber);
        return globals;
    }

    // A peer registered under the own node, as the receive path records it.
    TZMTApplicationDataInfo& RegisterSender(const std::string& networkId)
    {
        // The node is made on the first call and again after a NetworkInfo().Clear(). The peer
        // below is added without a search for an existing one, so a test clears first when it
        // wants a fresh sender, and must then take the new reference.
        TZMTNetworkInfo* node = manager.NetworkInfo().NetworkInfoById("OWN");
        if (!node) {
            node = manager.NetworkInfo().Add();
            node->Networkid = "OWN";
        }
        TZMTApplicationDataInfo& peer = *node->ApplicationData.Add();
        peer.NetworkID = networkId;
        peer.IpAddress = "10.0.0.7";
        return peer;
    }

    int64_t nowMs = 5'000'000;
    // Declared ahead of the manager, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the store outlives its user.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    std::vector<LogLine> errors;
    // Owned by the manager's collections; these pointers are just shortcuts into them.
    TZMTMessageGroupInfo* group = nullptr;
    TZMTMessagesCollectionItem* bid = nullptr;
};

// ---- Stamping ----

TEST_F(CertifiedMessagingTest, StampsOnlyCertifiedAcknowledgedMessagesAndKeepsThePriorityInOneByte)
{
    // The stamp needs both flags, certified and acknowledged. The priority is limited to what one
    // byte holds: 300 becomes 255 and -4 becomes 0.
    struct Case {
        const char* what;
        bool certified;
        bool ack;
        int32_t priority;
        std::vector<int32_t> serials; // stamped by three sends in a row
        uint8_t stampedPriority;
    };
    const Case cases[] = {
        {"neither", false, false, 7, {0, 0, 0}, 0},
        {"acknowledged only", false, true, 7, {0, 0, 0}, 0},
        {"certified only", true, false, 7, {0, 0, 0}, 0},
        {"certified and acknowledged", true, true, 7, {1, 2, 3}, 7},
        {"priority above a byte", true, true, 300, {1, 2, 3}, 255},
        {"negative priority", true, true, -4, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A definition of its own for each case, because the serial counter belongs to the
        // definition: every stamped case starts at 1 again although the destination stays "PEER".
        TZMTMessagesCollectionItem& item = Define(std::string("Stamp") + c.what);
        item.CertifiedMessagingSettings.IsCertified = c.certified;
        item.CertifiedMessagingSettings.AckOnUniCastSend = c.ack;
        item.CertifiedMessagingSettings.Priority = c.priority;
        for (int32_t expected : c.serials) {
            TZMTMessageStruc m = Message(item.Trigger, "PEER", 4);
            manager.SetCertificationInfo(m);
            EXPECT_EQ(m.MessageSerialnumber, expected);
            // An unstamped message keeps priority 0 even though its definition asks for 7:
            // priority and serial are set together or not at all.
            EXPECT_EQ(m.Priority, expected ? c.stampedPriority : 0);
        }
    }
    // A name that no definition has as its exact trigger stamps nothing.
    Settings().IsCertified = Settings().AckOnUniCastSend = true;
    TZMTMessageStruc other = Message("BID", "PEER", 4);
    manager.SetCertificationInfo(other);
    EXPECT_EQ(other, Message("BID", "PEER", 4));
}

// ---- Queueing and capacity ----

TEST_F(CertifiedMessagingTest, AMessageQueuedAgainCountsOneMoreSendInsteadOfAddingAnEntry)
{
    // With both set, the second argument of QueueMessage decides the first expiry: true takes the
    // resend interval, false the TTL.
    Settings().ResendInterval = kInterval;
    Settings().TTL = kTtl;
    manager.QueueMessage(Message("Bid", "PEER", 5, 1), true);
    ASSERT_EQ(Queue().Count(), 1);
    EXPECT_EQ(Queue().GetItem(0)->ExpirationTime, nowMs + kInterval);
    EXPECT_TRUE(Queue().Timer().Enabled());
    EXPECT_EQ(Queue().Timer().Interval(), kInterval);

    // Moving the clock shows that a repeat computes the expiry afresh: 5,000,003 + 200 =
    // 5,000,203, not 200 after the first send.
    nowMs += 3;
    TZMTMessageStruc again = Message("Bid", "PEER", 5, 1);
    again.Data = "13;";
    manager.QueueMessage(again, false);
    ASSERT_EQ(Queue().Count(), 1);
    const TZMTCMsgQueueInfo& entry = *Queue().GetItem(0);
    // The count starts at 0 on the first queueing, so it is one less than the number of sends. The
    // newer message, its delete flag and its expiry replace the old ones in the same entry.
    EXPECT_EQ(entry.ResendCount, 1);
    EXPECT_EQ(entry.queuedMessage, again);
    EXPECT_FALSE(entry.DeleteafterResend);
    EXPECT_EQ(entry.ExpirationTime, nowMs + kTtl);

    // Destination (exact) and both serials tell messages apart; a name no definition has queues nothing.
    manager.QueueMessage(Message("Bid", "peer", 5, 1), false);
    manager.QueueMessage(Message("Bid", "PEER", 6, 1), false);
    manager.QueueMessage(Message("Bid", "PEER", 5, 2), false);
    manager.QueueMessage(Message("bid", "PEER", 9, 1), false);
    // The first entry plus the three that differ in destination, global serial or message serial;
    // "bid" added none. New entries go to the end, hence index 3 for the last one.
    EXPECT_EQ(Queue().Count(), 4);
    EXPECT_EQ(Queue().FindEntry("PEER", 5, 2), Queue().GetItem(3));
    EXPECT_EQ(Queue().FindEntry("PEER", 9, 1), nullptr);
}

// When an added message takes the count above the capacity, the two dropping policies remove the
// delta from the old end, at least one entry. With capacity 2 and delta 1, messages 1, 2, 3 leave
// 2, 3; with delta 5 the new message goes as well. Delete-new leaves the queue as it was and logs
// the refusal.
TEST_F(CertifiedMessagingTest, AQueueOverItsCapacityDropsItsOldestOrRefusesTheNewMessage)
{
    struct Case {
        const char* what;
        TZMTQueueCapacityType policy;
        int32_t delta;
        std::vector<int32_t> kept;
        bool refusalLogged;
    };
    using enum TZMTQueueCapacityType;
    const Case cases[] = {
        {"delete first", ctDeleteFirst, 1, {2, 3}, false},
        {"delete last drops the oldest too", ctDeleteLast, 1, {2, 3}, false},
        {"delete new refuses the third message", ctDeleteNew, 1, {1, 2}, true},
        {"a delta of 0 still drops one", ctDeleteFirst, 0, {2, 3}, false},
        {"a delta beyond the count empties the queue", ctDeleteLast, 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one queue. It has to be empty before the capacity is set, because
        // setting a capacity below the count applies the policy at once.
        Queue().Clear();
        errors.clear();
        Settings().SetQueueCapacity(2);
        Settings().QueueCapacityDelta = c.delta;
        Settings().QueueCapacityType = c.policy;
        for (int32_t global = 1; global <= 3; ++global) manager.QueueMessage(Message("Bid", "PEER", global), false);
        EXPECT_EQ(QueuedGlobals(), c.kept);
        // The timer runs exactly while there is something queued, so a queue emptied by its own
        // policy stops it too.
        EXPECT_EQ(Queue().Timer().Enabled(), !c.kept.empty());
        ASSERT_EQ(errors.size(), c.refusalLogged ? 1u : 0u);
        if (c.refusalLogged) {
            EXPECT_NE(errors[0].text.find("Bid not queued"), std::string::npos) << errors[0].text;
        }
    }
}

TEST_F(CertifiedMessagingTest, AFullQueueUnderDeleteNewStillCountsAMessageQueuedAgain)
{
    Settings().SetQueueCapacity(1);
    Settings().QueueCapacityType = TZMTQueueCapacityType::ctDeleteNew;
    manager.QueueMessage(Message("Bid", "PEER", 1), false);
    // The repeat is matched to its entry before the capacity counts: it needs no room, so it is
    // neither refused nor logged.
    manager.QueueMessage(Message("Bid", "PEER", 1), false);
    ASSERT_EQ(Queue().Count(), 1);
    EXPECT_EQ(Queue().GetItem(0)->ResendCount, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CertifiedMessagingTest, LoweringTheCapacityBelowTheCountAppliesThePolicy)
{
    Settings().QueueCapacityDelta = 2;
    for (int32_t global = 1; global <= 5; ++global) manager.QueueMessage(Message("Bid", "PEER", global), false);
    // A count equal to the capacity is not over it, so nothing is dropped here.
    Settings().SetQueueCapacity(5);
    EXPECT_EQ(QueuedGlobals(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    Settings().SetQueueCapacity(1);
    // The policy runs once and takes the delta, not the excess: 5 entries less 2 leaves 3, still
    // above the capacity of 1.
    EXPECT_EQ(QueuedGlobals(), (std::vector<int32_t>{3, 4, 5}));
}

// ---- Acknowledgements ----

TEST_F(CertifiedMessagingTest, AnAcknowledgementRemovesEveryMatchingEntryAndTheLastOneStopsTheTimer)
{
    manager.QueueMessage(Message("Bid", "PEER", 5, 1), false);
    manager.QueueMessage(Message("Bid", "PEER", 6, 1), false);
    Queue().RemoveAcknowledged("PEER", 5, 1);
    EXPECT_EQ(QueuedGlobals(), std::vector<int32_t>{6});
    EXPECT_TRUE(Queue().Timer().Enabled());

    // Not queued (any value off, the node id in another case): nothing changes.
    Queue().RemoveAcknowledged("PEER", 5, 1);
    Queue().RemoveAcknowledged("peer", 6, 1);
    // A serial of 0 is compared like any other value; it does not stand for every serial of
    // message 6.
    Queue().RemoveAcknowledged("PEER", 6, 0);
    EXPECT_EQ(QueuedGlobals(), std::vector<int32_t>{6});
    EXPECT_TRUE(Queue().Timer().Enabled());

    Queue().RemoveAcknowledged("PEER", 6, 1);
    EXPECT_EQ(Queue().Count(), 0);
    EXPECT_FALSE(Queue().Timer().Enabled());
}

// ---- The resend tick ----

TEST_F(CertifiedMessagingTest, AnAutomaticResendGoesTwiceAndLeavesAfterThreeIntervals)
{
    Settings().ResendInterval = kInterval;
    manager.QueueMessage(Message("Bid", "PEER", 5, 1), true);

    nowMs += kInterval - 1;
    Queue().ResendTimer();
    EXPECT_EQ(Queue().GetItem(0)->queuedMessage.MessageSerialnumber, 1);

    nowMs += 1;
    Queue().ResendTimer();
    ASSERT_EQ(Queue().Count(), 1);
    EXPECT_EQ(Queue().GetItem(0)->queuedMessage.MessageSerialnumber, 2);
    EXPECT_EQ(Queue().GetItem(0)->ExpirationTime, nowMs + 2 * int64_t{kInterval});
    EXPECT_TRUE(Queue().Timer().Enabled());

    nowMs += 2 * int64_t{kInterval};
    Queue().ResendTimer();
    EXPECT_EQ(Queue().Count(), 0);
    EXPECT_FALSE(Queue().Timer().Enabled());
}

TEST_F(CertifiedMessagingTest, AnAcknowledgedUnicastEntryIsRepeatedUntilAnswered)
{
    Settings().ResendInterval = kInterval;
    Settings().TTL = kTtl;
    manager.QueueMessage(Message("Bid", "PEER", 5, 7), false);
    for (int round = 0; round < 3; ++round) {
        nowMs += round == 0 ? kTtl : 2 * kInterval;
        Queue().ResendTimer();
        ASSERT_EQ(Queue().Count(), 1);
        EXPECT_EQ(Queue().GetItem(0)->queuedMessage.MessageSerialnumber, 2);
        EXPECT_EQ(Queue().GetItem(0)->ExpirationTime, nowMs + 2 * int64_t{kInterval});
    }
    Queue().RemoveAcknowledged("PEER", 5, 2);
    EXPECT_EQ(Queue().Count(), 0);
}

// For a certified definition, an expired entry is not resent. It is reported and removed once its
// ResendCount has reached 3, which takes four queueings; below that it stays as it is.
TEST_F(CertifiedMessagingTest, AnUnansweredCertifiedMessageIsReportedOnceQueuedFourTimes)
{
    Settings().IsCertified = true;
    Settings().TTL = kTtl;
    bid->SetUserLevelLogMessage("Bid #Price#");
    for (int send = 0; send < 3; ++send) manager.QueueMessage(Message("Bid", "PEER", 1), false); // ResendCount 2
    for (int send = 0; send < 4; ++send) manager.QueueMessage(Message("Bid", "PEER", 2), false); // ResendCount 3
    TZMTMessageStruc foreign = Message("Ask", "PEER", 3);
    foreign.SenderNetworkId = "OTHER";
    // Put straight into the queue, since QueueMessage looks the definition up by name and none is
    // called "Ask".
    for (int send = 0; send < 4; ++send) Queue().AddMessage(foreign, false);

    // The clock stood still while all three entries were queued, so they share one expiry: nothing
    // happens at 199 ms, and all are due at 200.
    nowMs += kTtl - 1;
    Queue().ResendTimer();
    EXPECT_EQ(Queue().Count(), 3);
    EXPECT_TRUE(errors.empty());

    nowMs += 1;
    Queue().ResendTimer();
    // The entry at ResendCount 2 stays untouched; the tick goes on past it.
    ASSERT_EQ(QueuedGlobals(), std::vector<int32_t>{1});
    EXPECT_EQ(Queue().GetItem(0)->ResendCount, 2);
    // Still the serial it was queued with, which shows that the tick did not resend it.
    EXPECT_EQ(Queue().GetItem(0)->queuedMessage.MessageSerialnumber, 0);
    EXPECT_TRUE(Queue().Timer().Enabled());
    // Reports come in queue order. The first carries the definition's log message with its #Price#
    // placeholder as written; the foreign one has the sender's own id and the message's name and
    // data.
    const std::vector<LogLine> expected = {
        {TZMTDataDirection::ddOut, "OWN", 8527, kNoAck + "Bid #Price#"},
        {TZMTDataDirection::ddOut, kNoAck + "OTHER", 8527, "Ask;12;"},
    };
    EXPECT_EQ(errors, expected);

    // Without a handler the entry goes silently.
    manager.OnErrorlog = nullptr;
    // This fourth queueing takes the remaining entry from ResendCount 2 to 3, so after another TTL
    // it is due for removal.
    manager.QueueMessage(Message("Bid", "PEER", 1), false);
    nowMs += kTtl;
    Queue().ResendTimer();
    EXPECT_EQ(Queue().Count(), 0);
    EXPECT_FALSE(Queue().Timer().Enabled());
}

// The no-answer report and a resend (to a connection that does not exist, which the error log
// reports) both run the error-log handler, which here frees the definition with its queue.
TEST_F(CertifiedMessagingTest, AHandlerThatFreesTheQueueDuringATickEndsTheTickSafely)
{
    for (const bool certified : {true, false}) {
        // The certified pass reaches the handler through the no-answer report, the other through
        // the failed resend.
        SCOPED_TRACE(certified);
        TZMTMessagesCollectionItem& item = Define("Freed");
        item.CertifiedMessagingSettings.IsCertified = certified;
        // Two entries, so that one is still waiting when the handler runs. A tick that went on to
        // it would read a freed queue.
        for (int32_t global = 1; global <= 2; ++global)
            for (int send = 0; send < 4; ++send) manager.QueueMessage(Message("Freed", "PEER", global), false);
        int reports = 0;
        manager.OnErrorlog = [&](TZMTDataDirection, const std::string&, int32_t, const std::string&) {
            ++reports;
            // Destroys the queue whose ResendTimer is still on the call stack. From here on item
            // is a dangling reference, which is why the check after the tick looks the definition
            // up by trigger.
            group->Messages.Remove(&item);
        };
        nowMs += kTtl;
        item.CertifiedMessagingSettings.Queue().ResendTimer();
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(group->Messages.ItemByTrigger("Freed"), nullptr);
    }
}

// A sender and a receiver on unicast UDP over 127.0.0.1: the definition resends automatically on
// both sides, so the receiver tests every copy.
class AutomaticResendTest : public CertifiedMessagingTest {
protected:
    // Sets up both managers but opens nothing; Open adds the connections. The sender knows "PEER"
    // and its IP address in advance, while the receiver starts with just its own node and no entry
    // for the sender.
    AutomaticResendTest()
    {
        Settings().ResendInterval = kInterval;
        Settings().AutoResendonUniCast = true;
        TZMTNetworkInfo& own = *manager.NetworkInfo().Add();
        own.Networkid = "OWN";
        own.Applicationtype = "InternetBuyer";
        TZMTApplicationDataInfo& peer = *own.ApplicationData.Add();
        peer.NetworkID = "PEER";
        peer.IpAddress = "127.0.0.1";
        manager.OnRawdataLog = [this](TZMTDataDirection d, const std::string&, int32_t, const std::string& frame) {
            if (d == TZMTDataDirection::ddOut) sentFrames.push_back(frame);
        };

        receiver.SetMessageDelimiter(";");
        receiver.MasterNetworkId = "PEER";
        TZMTNetworkInfo& peerNode = *receiver.NetworkInfo().Add();
        peerNode.Networkid = "PEER";
        peerNode.Applicationtype = "VEngine";
        TZMTMessagesCollectionItem& received = *receiver.MessageGroups().Add()->Messages.Add();
        received.Trigger = "Bid";
        received.messageparts.Add();
        received.CertifiedMessagingSettings.AutoResendonUniCast = true;
        // Counts what gets past the duplicate test, whereas framesIn below counts each frame that
        // arrives, copies included.
        received.Ontrigger = [this](int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection&,
                                    const std::string&, const std::string&, int32_t) { ++delivered; };
        receiver.OnRawdataLog = [this](TZMTDataDirection d, const std::string&, int32_t, const std::string&) {
            if (d == TZMTDataDirection::ddIn) ++framesIn;
        };
    }

    // Both ends on a port that was free a moment ago; the sender searches a port of its own.
    bool Open()
    {
        platform::UdpPort probe;
        if (!probe.SetActive(true)) return false;
        const int32_t port = probe.LocalPort();
        // The probe has to give the port up before the receiver can bind it.
        probe.SetActive(false);
        TZMTConnectionInfo& in = *receiver.Connections().Add();
        in.SetConnectionID(1);
        in.ConnectionType = TZMTConnectiontype::ctUDPUnicast;
        in.NetworkPort = port;
        TZMTConnectionInfo& out = *manager.Connections().Add();
        out.SetConnectionID(1);
        out.ConnectionType = TZMTConnectiontype::ctUDPUnicast;
        out.NetworkPort = port;
        TZMTConnectionServerSettingsInfo& client = *out.UdpServerSettings->Add();
        // Carries the same application type as the sender's own node, and marks that side as the
        // client of the connection.
        client.ApplicationType = "InternetBuyer";
        client.IsServer = false;
        client.MinLocalport = 0;
        return receiver.OpenConnection(1) && manager.OpenConnection(1);
    }

    // The global and message serials of a frame as the sender's connection would read it.
    std::pair<int32_t, int32_t> Serials(const std::string& frame)
    {
        TZMTMessageStruc m;
        receiver.ParseMessage(1, frame, "127.0.0.1", 0, m);
        return {m.GlobalSerialnumber, m.MessageSerialnumber};
    }

    std::unique_ptr<platform::RegistryStore> receiverRegistry = platform::RegistryStore::InMemory();
    TZMTMessageManager receiver{receiverRegistry.get()};
    std::vector<std::string> sentFrames;
    int framesIn = 0;
    int delivered = 0;
};

TEST_F(AutomaticResendTest, AMessageGoesOutThreeTimesWithOneGlobalSerialAndArrivesOnce)
{
    ASSERT_TRUE(Open()) << (errors.empty() ? "" : errors.back().text);
    TZMTMessageStruc bidMessage;
    bidMessage.MessageName = "Bid";
    bidMessage.ClientNetworkId = "PEER";
    bidMessage.Data = "12;";
    manager.Send(1, "OWN", bidMessage);
    ASSERT_EQ(Queue().Count(), 1);

    const int64_t firstSend = nowMs;
    nowMs = firstSend + kInterval - 1;
    Queue().ResendTimer();
    nowMs = firstSend + kInterval;
    Queue().ResendTimer();
    nowMs = firstSend + 3 * int64_t{kInterval} - 1;
    Queue().ResendTimer();
    EXPECT_EQ(Queue().Count(), 1);
    nowMs = firstSend + 3 * int64_t{kInterval};
    Queue().ResendTimer();
    EXPECT_EQ(Queue().Count(), 0);
    EXPECT_FALSE(Queue().Timer().Enabled());

    ASSERT_EQ(sentFrames.size(), 3u);
    const std::vector<std::pair<int32_t, int32_t>> serials = {Serials(sentFrames[0]), Serials(sentFrames[1]),
                                                              Serials(sentFrames[2])};
    EXPECT_EQ(serials, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}, {1, 2}}));
    ASSERT_TRUE(ProcessEventsUntil([this] { return framesIn == 3; }));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(errors.empty()) << errors.front().text;
}

// ---- Serial-gap check ----

TEST_F(CertifiedMessagingTest, TheGapCheckReportsGapsAndLateMessagesAndTakesLowSerialsAsInOrder)
{
    struct Step {
        int32_t connection;
        int32_t serial;
        bool older;
        std::string report; // "" when none; else from " RCV " on
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a gap, then the late message",
         {{1, 7, false, ""}, {1, 10, false, " RCV 10 EXP 8"}, {1, 9, true, " RCV 9 EXP 11"}, {1, 11, false, ""}}},
        {"a sender's first message", {{1, 500, false, ""}, {1, 501, false, ""}}},
        {"serials 1 to 4 are in order",
         {{1, 100, false, ""}, {1, 3, false, ""}, {1, 1, false, ""}, {1, 4, false, ""}, {1, 9, false, " RCV 9 EXP 5"}}},
        {"serial 0 resets", {{1, 100, false, ""}, {1, 0, false, ""}, {1, 50, false, ""}}},
        {"repeated serial", {{1, 20, false, ""}, {1, 20, true, " RCV 20 EXP 21"}}},
        {"per connection", {{1, 7, false, ""}, {2, 30, false, ""}, {1, 8, false, ""}, {2, 31, false, ""}}},
        {"extreme serials",
         {{1, INT32_MAX, false, ""},
          {1, INT32_MAX, true, " RCV 2147483647 EXP 2147483648"},
          {1, INT32_MIN, false, ""},
          {1, 10, false, " RCV 10 EXP -2147483647"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.NetworkInfo().Clear();
        RegisterSender("PEER");
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.serial);
            errors.clear();
            TZMTMessageStruc m = Message("Bid", "OWN", step.serial);
            m.SenderNetworkId = "PEER";
            m.ConnectionId = step.connection;
            m.Address = "10.0.0.7";
            m.Port = 4711;
            EXPECT_EQ(manager.CheckSerialGap(m), step.older);
            if (step.report.empty()) {
                EXPECT_TRUE(errors.empty());
                continue;
            }
            const std::string text =
                "PEER->OWN CONN " + std::to_string(step.connection) + step.report + " MSGDATA Bid:12;";
            EXPECT_EQ(errors, (std::vector<LogLine>{{TZMTDataDirection::ddIntern, "10.0.0.7", 4711, text}}));
        }
    }
}

// The peer stays registered under "OWN" while the manager's own id changes, so the lookup fails.
// Serial 10 after 7 would otherwise be a gap; here it is not reported and the stored 7 is not
// replaced.
TEST_F(CertifiedMessagingTest, TheGapCheckIgnoresASenderThatIsNotRegisteredUnderTheOwnNode)
{
    TZMTApplicationDataInfo& peer = RegisterSender("PEER");
    manager.MasterNetworkId = "ELSEWHERE";
    TZMTMessageStruc m = Message("Bid", "OWN", 10);
    m.SenderNetworkId = "PEER";
    m.ConnectionId = 1;
    peer.SetLastSerial(1, 7);
    EXPECT_FALSE(manager.CheckSerialGap(m));
    EXPECT_EQ(peer.LastSerial(1), 7);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CertifiedMessagingTest, TheGapReportMasksTheValuesOfSecretParts)
{
    RegisterSender("PEER");
    // Part positions count from 0, so this marks the single value of a Bid as secret.
    manager.SecretParts["Bid"] = {0};
    TZMTMessageStruc m = Message("Bid", "OWN", 7);
    m.SenderNetworkId = "PEER";
    m.ConnectionId = 1;
    manager.CheckSerialGap(m);
    m.GlobalSerialnumber = 10;
    m.Data = "s3cret;";
    manager.CheckSerialGap(m);
    ASSERT_EQ(errors.size(), 1u);
    // The mask is five asterisks for a value of six characters, so it does not give the length
    // away; the delimiter stays.
    EXPECT_EQ(errors[0].text, "PEER->OWN CONN 1 RCV 10 EXP 8 MSGDATA Bid:*****;");
}

// ---- Duplicate tests of the receive path ----

class DuplicateReceiptTest : public CertifiedMessagingTest {
protected:
    // The connections are never opened: the duplicate test is called directly and needs just their
    // type and id.
    DuplicateReceiptTest()
    {
        unicast.ConnectionType = TZMTConnectiontype::ctUDPUnicast;
        unicast.SetConnectionID(1);
        multicast.ConnectionType = TZMTConnectiontype::ctMultiCast;
        multicast.SetConnectionID(2);
        tcp.ConnectionType = TZMTConnectiontype::ctTCPClient;
        tcp.SetConnectionID(3);
    }

    TZMTMessageStruc From(const std::string& sender, int32_t global, const TZMTConnectionInfo& connection)
    {
        TZMTMessageStruc m = Message("Bid", "OWN", global);
        m.SenderNetworkId = sender;
        // Last serials are kept per connection, so the message has to name the one it is said to
        // come from.
        m.ConnectionId = connection.ConnectionID();
        return m;
    }

    // These initializers use the manager of the base class, which is complete before the members
    // of a derived class are set up.
    TZMTConnectionInfo& unicast = *manager.Connections().Add();
    TZMTConnectionInfo& multicast = *manager.Connections().Add();
    TZMTConnectionInfo& tcp = *manager.Connections().Add();
};

TEST_F(DuplicateReceiptTest, ACopyIsDroppedOnlyWhereTheDefinitionAsksForTheTest)
{
    struct Case {
        const char* what;
        bool autoUnicast;
        bool autoMulticast;
        bool knownSender;
        bool withDefinition;
        TZMTConnectiontype type;
        bool copyDropped;
        int recorded; // serials in the sender's list afterwards
    };
    using enum TZMTConnectiontype;
    const Case cases[] = {
        {"unicast with the test", true, false, true, true, ctUDPUnicast, true, 1},
        {"unicast without the test: recorded all the same", false, true, true, true, ctUDPUnicast, false, 2},
        {"unicast without a definition: recorded", true, true, true, false, ctUDPUnicast, false, 2},
        {"unicast from an unknown sender", true, false, false, true, ctUDPUnicast, false, 0},
        {"multicast with the test: nothing is recorded there", false, true, true, true, ctMultiCast, false, 0},
        {"TCP", true, true, true, true, ctTCPClient, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.NetworkInfo().Clear();
        TZMTApplicationDataInfo& sender = RegisterSender("PEER");
        Settings().AutoResendonUniCast = c.autoUnicast;
        Settings().AutoResendOnMultiCast = c.autoMulticast;
        const TZMTConnectionInfo& connection = c.type == ctUDPUnicast  ? unicast
                                               : c.type == ctMultiCast ? multicast
                                                                       : tcp;
        const TZMTMessageStruc m = From(c.knownSender ? "PEER" : "", 8, connection);
        TZMTApplicationDataInfo* known = c.knownSender ? &sender : nullptr;
        const TZMTMessagesCollectionItem* definition = c.withDefinition ? bid : nullptr;
        EXPECT_FALSE(manager.IsDuplicateReceipt(connection, known, definition, m));
        EXPECT_EQ(manager.IsDuplicateReceipt(connection, known, definition, m), c.copyDropped);
        EXPECT_EQ(sender.lastGlobalSerialnumbers.Count(), c.recorded);
        EXPECT_TRUE(errors.empty());
    }
}

// Serial 9 after 10 is no copy, since 9 was not received before; it is refused for being late.
// Priority 1 lets it through, though the lateness is logged either way.
TEST_F(DuplicateReceiptTest, ALateMessageIsDroppedUnlessItsDefinitionHasPriorityOne)
{
    for (const int32_t priority : {0, 1}) {
        SCOPED_TRACE(priority);
        manager.NetworkInfo().Clear();
        TZMTApplicationDataInfo& sender = RegisterSender("PEER");
        Settings().AutoResendonUniCast = true;
        Settings().Priority = priority;
        errors.clear();
        EXPECT_FALSE(manager.IsDuplicateReceipt(unicast, &sender, bid, From("PEER", 7, unicast)));
        EXPECT_FALSE(manager.IsDuplicateReceipt(unicast, &sender, bid, From("PEER", 10, unicast)));
        EXPECT_EQ(manager.IsDuplicateReceipt(unicast, &sender, bid, From("PEER", 9, unicast)), priority != 1);
        // One line for the gap at 10, which is accepted all the same, and one for the late 9.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[1].text.find(" RCV 9 EXP 11 "), std::string::npos) << errors[1].text;
        // An accepted late message joins the recorded serials, making 7, 10 and 9; a refused one
        // leaves two.
        EXPECT_EQ(sender.lastGlobalSerialnumbers.Count(), priority == 1 ? 3 : 2);
    }
}

// Serials are recorded even when the definition does not ask for the test, so the list has to be
// trimmed as it is filled. After 500 messages at most 51 may remain.
TEST_F(DuplicateReceiptTest, ASenderWhoseMessagesAreNeverTestedKeepsABoundedList)
{
    TZMTApplicationDataInfo& sender = RegisterSender("PEER");
    for (int32_t global = 1; global <= 500; ++global)
        manager.IsDuplicateReceipt(unicast, &sender, bid, From("PEER", global, unicast));
    EXPECT_LE(sender.lastGlobalSerialnumbers.Count(), 51);
}

} // namespace
