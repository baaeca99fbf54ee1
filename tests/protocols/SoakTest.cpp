// A long exchange between two clock-system components over TCP on 127.0.0.1: a hundred thousand
// catalogue messages of mixed kinds in both directions, with values full of delimiters and
// control bytes, sent in bursts and passed on by a relay in cuts of random size. Every message
// must arrive once, in order and intact, and neither the components' held state nor the heap in
// use may grow with the number of messages.
#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "tests/protocols/CuttingRelay.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RB_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RB_SOAK_ASAN 1
#endif
#endif

#ifdef RB_SOAK_ASAN
// The sanitizer runtime's count of the bytes its allocator has handed out and not taken back.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime provides it by this name
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace protocols;
using namespace zmt;

namespace {

const std::string kLocal = "127.0.0.1";
const std::string kBuyer = "BUYER1";
const std::string kServer = "DORX01";

constexpr int kMessages = 100000;
// Where the memory is first measured: every buffer has seen its largest bursts by then.
constexpr int kCheckpoint = 10000;
constexpr int kLongestBurst = 200;
// What the heap in use may grow by from the checkpoint to the end: some buffers still reach a new
// largest burst (tens of KiB), while keeping as little as 12 bytes per message would pass it.
constexpr std::size_t kHeapGrowthBound = 1u << 20;
// Only keeps a lost message from hanging the test; nothing is measured with it.
constexpr int kBurstWaitMs = 30000;

// Bytes of the heap in use: the allocator's own count, which (unlike the resident size) the
// sanitizer's quarantine of freed blocks does not inflate.
std::size_t HeapInUse()
{
#ifdef RB_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// ---- Values ----

// Bytes that the framing, the delimiter's escape and the TCP line ends treat specially.
const std::string kSpecialBytes{";\x00\x01\x02\x03\x04\x05\x10\r\n#|\xC9\xFF", 14};
const std::string kPlainBytes = "abcdefghijKLMNOPQRST0123456789 .-_/";

// Draws the values of the messages from one seeded generator, so that a failure repeats.
class ValueSource {
public:
    explicit ValueSource(uint64_t seed) : random_(seed) {}

    template <class Value>
    Value Next()
    {
        if constexpr (std::is_same_v<Value, std::string>)
            return Text();
        else if constexpr (std::is_same_v<Value, bool>)
            return Between(0, 1) == 1;
        else
            return Number();
    }

    std::size_t Between(std::size_t low, std::size_t high)
    {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }

private:
    int32_t Number()
    {
        constexpr int32_t kEdges[] = {0, -1, 1, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max()};
        if (Between(0, 9) == 0) return kEdges[Between(0, std::size(kEdges) - 1)];
        return std::uniform_int_distribution<int32_t>(std::numeric_limits<int32_t>::min())(random_);
    }

    // Mostly short, now and then long enough to span many reads. The pair 0x10 0xC9 never
    // occurs: it is how the wire writes the delimiter, so no value can carry it.
    std::string Text()
    {
        const std::size_t kind = Between(0, 99);
        const std::size_t length = kind < 85 ? Between(0, 16) : kind < 99 ? Between(17, 200) : Between(201, 2000);
        std::string text;
        while (text.size() < length) {
            // One draw per byte: about three bytes in ten are special.
            const uint64_t draw = random_();
            const std::string& bytes = draw % 10 < 3 ? kSpecialBytes : kPlainBytes;
            const char next = bytes[(draw >> 8) % bytes.size()];
            if (next == '\xC9' && !text.empty() && text.back() == '\x10') continue;
            text += next;
        }
        return text;
    }

    std::mt19937_64 random_;
};

// The values of one message as one text, each with its kind and length, so that two records are
// equal only when every value is.
class Record {
public:
    void Add(const std::string& value) { text_ += "s" + std::to_string(value.size()) + ":" + value; }
    void Add(int32_t value) { text_ += "i" + std::to_string(value) + ";"; }
    void Add(bool value) { text_ += value ? "bT" : "bF"; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// ---- Message kinds ----

// Takes each received message: its kind, its sender and the record of its values.
using Sink = std::function<void(const std::string& kind, const std::string& sender, const std::string& record)>;

struct Kind {
    std::string trigger;
    // The buyer sends it to the server; otherwise the server to the buyer.
    bool toServer;
    // Sends one message with fresh values through the typed send method; gives their record.
    std::function<std::string(TQLX2VaDoRi& sender, const std::string& to, ValueSource& values)> send;
    // Sets the receiver's typed event of the kind to hand every message to the sink.
    std::function<void(TQLX2VaDoRi& receiver, const Sink& sink)> listen;
};

template <class... Params>
Kind MakeKind(const std::string& trigger, bool toServer,
              void (TQLX2VaDoRiMessages::*send)(const std::string&, Params...),
              std::function<void(const std::string&, const std::string&, Params...)> TQLX2VaDoRiMessages::*event)
{
    Kind kind{trigger, toServer, {}, {}};
    kind.send = [send](TQLX2VaDoRi& sender, const std::string& to, ValueSource& source) {
        // Braces: the values are drawn in part order.
        const std::tuple<std::decay_t<Params>...> values{source.Next<std::decay_t<Params>>()...};
        Record record;
        std::apply(
            [&](const auto&... value) {
                (record.Add(value), ...);
                (sender.*send)(to, value...);
            },
            values);
        return record.Text();
    };
    kind.listen = [trigger, event](TQLX2VaDoRi& receiver, const Sink& sink) {
        receiver.*event = [trigger, sink](const std::string& sender, const std::string&, Params... value) {
            Record record;
            (record.Add(value), ...);
            sink(trigger, sender, record.Text());
        };
    };
    return kind;
}

// Kinds of every group the two sides exchange over the link, with text, number and Boolean
// parts, one part up to seventeen.
std::vector<Kind> Kinds()
{
    using M = TQLX2VaDoRiMessages;
    return {
        MakeKind("LgU", false, &M::SendClockInfoUnicast, &M::OnClockInfoUnicast),
        MakeKind("LA", false, &M::SendLoginResponseRemoteBuyer, &M::OnLoginResponseRemoteBuyer),
        MakeKind("LE", false, &M::SendClockBuyerData, &M::OnClockBuyerData),
        MakeKind("PAM", false, &M::SendPauseMessage, &M::OnPauseMessage),
        MakeKind("BL", false, &M::SendCreditLimit, &M::OnCreditLimit),
        MakeKind("ACI", false, &M::SendAdditionalCurrentLotInformation, &M::OnAdditionalCurrentLotInformation),
        MakeKind("AC", false, &M::SendCheckAliveAnswer, &M::OnCheckAliveAnswer),
        MakeKind("LI", true, &M::SendRemoteBuyerLogin, &M::OnRemoteBuyerLogin),
        MakeKind("KW", true, &M::SendClockChange, &M::OnClockChange),
        MakeKind("LU", true, &M::SendRemoteBuyerLogout, &M::OnRemoteBuyerLogout),
        MakeKind("CA", true, &M::SendCheckAlive, &M::OnCheckAlive),
    };
}

// ---- The exchange ----

// What one side still expects, in the order it was sent, and the first thing that went wrong.
class Expectations {
public:
    explicit Expectations(std::string sender) : sender_(std::move(sender)) {}

    void Expect(std::string kind, std::string record) { pending_.push_back({std::move(kind), std::move(record)}); }

    void Take(const std::string& kind, const std::string& sender, const std::string& record)
    {
        ++arrived_;
        if (!failure_.empty()) return;
        if (pending_.empty()) {
            failure_ = "message " + std::to_string(arrived_) + " (" + kind + ") came when none was expected";
            return;
        }
        const auto [expectedKind, expectedRecord] = pending_.front();
        pending_.pop_front();
        if (kind != expectedKind || sender != sender_ || record != expectedRecord)
            failure_ = "message " + std::to_string(arrived_) + ": expected " + expectedKind + " from " + sender_ +
                       " with " + PrintableText(expectedRecord) + ", got " + kind + " from " + sender + " with " +
                       PrintableText(record);
    }

    std::size_t Pending() const { return pending_.size(); }
    const std::string& Failure() const { return failure_; }

private:
    struct Expected {
        std::string kind;
        std::string record;
    };
    const std::string sender_;
    std::deque<Expected> pending_;
    std::size_t arrived_ = 0;
    std::string failure_;
};

class SoakTest : public ::testing::Test {
protected:
    SoakTest()
    {
        for (TQLX2VaDoRi* side : {server.get(), buyer.get()}) {
            side->LeaveWaitMs = 0;
            side->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
            side->OnErrorlog = [this](TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
                if (errors.size() < 20) errors.push_back(text);
            };
        }
        TZMTConnectionInfo& listening = ServerLink();
        listening.ConnectionType = TZMTConnectiontype::ctTCPServer;
        listening.NetworkAddress = kLocal;
        listening.NetworkPort = 0;
        server->MasterNetworkId = kServer;
        server->AddNetworkId(kServer, atVEngine);
        server->OpenConnection(listening.ConnectionID());
        listening.NetworkPort = listening.Transport()->TcpServer()->LocalPort();
        server->SetApplicationData(kServer, atInternetBuyer, kBuyer, kLocal, "", 0, 0);
        server->SetPresence(0, kServer, atInternetBuyer, kBuyer);

        // The buyer reaches the server through the relay.
        relay = std::make_unique<CuttingRelay>(static_cast<uint16_t>(listening.NetworkPort), 7);
        TZMTConnectionInfo& link = BuyerLink();
        link.ConnectionType = TZMTConnectiontype::ctTCPClient;
        link.NetworkAddress = kLocal;
        link.NetworkPort = relay->Port();
        buyer->MasterNetworkId = kBuyer;
        buyer->AddNetworkId(kBuyer, atInternetBuyer);
        buyer->SetApplicationData(kBuyer, atVEngine, kServer, kLocal, "", 0, 0);
        buyer->SetPresence(0, kBuyer, atVEngine, kServer);
    }

    TZMTConnectionInfo& ServerLink() { return *server->Connections().ConnectionByName("UnicastGeneral"); }
    TZMTConnectionInfo& BuyerLink() { return *buyer->Connections().ConnectionByName("UnicastGeneral"); }

    // The server has the buyer's announcement and the buyer the confirmation.
    bool Linked()
    {
        const TZMTRemoteHostInfo* host = ServerLink().RemoteHosts.RemoteHostByNetworkId(kBuyer);
        return host && host->IsJoined && BuyerLink().OwnClientConnectionId != 0;
    }

    // What the components hold on to between messages: none of it may grow with their number.
    std::map<std::string, std::size_t> HeldState()
    {
        std::map<std::string, std::size_t> held{
            {"buyer leftover", BuyerLink().Leftover.size()},
            {"server leftovers", ServerLink().SocketLeftovers.size()},
            {"server remote hosts", static_cast<std::size_t>(ServerLink().RemoteHosts.Count())},
            {"server sockets", static_cast<std::size_t>(ServerLink().TcpClients.Count())},
            {"server client entries", static_cast<std::size_t>(ServerLink().ClientConnections.Count())},
            {"buyer remote hosts", static_cast<std::size_t>(BuyerLink().RemoteHosts.Count())},
            {"buyer client entries", static_cast<std::size_t>(BuyerLink().ClientConnections.Count())},
            {"relay", relay->Held()},
        };
        for (TQLX2VaDoRi* side : {server.get(), buyer.get()})
            for (const auto& node : side->NetworkInfo())
                for (const auto& peer : node->ApplicationData) {
                    const std::string name = node->Networkid + " peer " + peer->NetworkID;
                    held[name] = 1;
                    held[name + " serials"] = static_cast<std::size_t>(peer->lastGlobalSerialnumbers.Count());
                }
        return held;
    }

    // Before the components: they still log while they close their links, and their events
    // point at the expectations.
    std::vector<std::string> errors;
    Expectations atServer{kBuyer};
    Expectations atBuyer{kServer};
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<TQLX2VaDoRi> server = CreateLoaded<TQLX2VaDoRi>(registry.get());
    std::unique_ptr<CuttingRelay> relay;
    std::unique_ptr<TQLX2VaDoRi> buyer = CreateLoaded<TQLX2VaDoRi>(registry.get());
};

TEST_F(SoakTest, AHundredThousandMessagesArriveOnceInOrderAndIntactWithoutGrowingMemory)
{
    ASSERT_TRUE(ProcessEventsUntil([this] { return Linked(); }));
    const std::vector<Kind> kinds = Kinds();
    for (const Kind& kind : kinds) {
        Expectations& expectations = kind.toServer ? atServer : atBuyer;
        kind.listen(kind.toServer ? *server : *buyer,
                    [&expectations](const std::string& trigger, const std::string& sender, const std::string& record) {
                        expectations.Take(trigger, sender, record);
                    });
    }
    const auto settled = [&] {
        const bool failed = !atServer.Failure().empty() || !atBuyer.Failure().empty();
        return failed || (atServer.Pending() == 0 && atBuyer.Pending() == 0 && relay->Held() == 0);
    };

    ValueSource values(20240611);
    int sent = 0;
    const auto send = [&](const Kind& kind) {
        std::string record = kind.send(kind.toServer ? *buyer : *server, kind.toServer ? kServer : kBuyer, values);
        (kind.toServer ? atServer : atBuyer).Expect(kind.trigger, std::move(record));
        ++sent;
    };
    // Waits until every message sent has been taken.
    const auto settle = [&]() -> ::testing::AssertionResult {
        if (!ProcessEventsUntil(settled, kBurstWaitMs))
            return ::testing::AssertionFailure() << atServer.Pending() << " messages to the server and "
                                                 << atBuyer.Pending() << " to the buyer did not arrive of " << sent;
        if (!atServer.Failure().empty())
            return ::testing::AssertionFailure() << "at the server: " << atServer.Failure();
        if (!atBuyer.Failure().empty()) return ::testing::AssertionFailure() << "at the buyer: " << atBuyer.Failure();
        return ::testing::AssertionSuccess();
    };

    std::map<std::string, std::size_t> heldAtCheckpoint;
    std::size_t heapAtCheckpoint = 0;
    std::size_t heapPeak = 0;
    while (sent < kMessages) {
        const int burst = std::min(static_cast<int>(values.Between(1, kLongestBurst)), kMessages - sent);
        for (int i = 0; i < burst; ++i) send(kinds[values.Between(0, kinds.size() - 1)]);
        ASSERT_TRUE(settle());
        if (heldAtCheckpoint.empty() && sent >= kCheckpoint) {
            heldAtCheckpoint = HeldState();
            heapAtCheckpoint = heapPeak = HeapInUse();
        } else if (!heldAtCheckpoint.empty()) {
            heapPeak = std::max(heapPeak, HeapInUse());
        }
    }
    // One more each way (the first kind goes to the buyer, the last to the server): a message that
    // came twice would be in their way.
    send(kinds.front());
    send(kinds.back());
    ASSERT_TRUE(settle());

    EXPECT_EQ(HeldState(), heldAtCheckpoint);
    EXPECT_EQ(BuyerLink().Leftover, "");
    EXPECT_TRUE(ServerLink().SocketLeftovers.empty());
    EXPECT_LT(heapPeak - heapAtCheckpoint, kHeapGrowthBound)
        << "the heap in use grew from " << heapAtCheckpoint << " to " << heapPeak << " bytes";
    EXPECT_EQ(errors, std::vector<std::string>());
}

} // namespace
