// Frames built and read per second on one core for the representative messages, in the layout the
// components use on their TCP link, with the allocations each costs. Reading starts at the TCP
// data-in handler, with the bytes as the port hands them over, and ends in the typed event. LA is
// also read, in turns, by receivers with 1 000 definitions more and with 1 000 registered peers
// more: what a message costs must not grow with the catalogue or the peers.

#include "bench/Benchmarks.h"
#include "bench/ComponentPair.h"
#include "bench/InstructionCounter.h"
#include "bench/PerMessage.h"
#include "bench/Samples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

using protocols::TQLX2VaDoRi;

void Build(benchmark::State& state, const Sample* sample)
{
    try {
        // Before the pair: the receiver's event counts into it until the pair is gone.
        int64_t events = 0;
        ComponentPair pair;
        const SentFrame sent = SendOnce(pair, *sample, events);
        TQLX2VaDoRi& sender = sample->fromServer ? pair.Server() : pair.Buyer();
        std::string frame;
        const LoopMeasure measure;
        for (auto _ : state) {
            sender.BuildSendString(sent.message, frame);
            benchmark::DoNotOptimize(frame.data());
        }
        measure.Report(state);
        if (frame != sent.frame) state.SkipWithError("the frame built differs from the frame sent");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

template <class Feed>
void ParseLoop(benchmark::State& state, const SentFrame& sent, const int64_t& events, Feed feed)
{
    const int64_t before = events;
    const LoopMeasure measure;
    for (auto _ : state)
        for (const platform::LineSplitter::Piece& piece : sent.pieces) feed(piece);
    measure.Report(state);
    if (events - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("not every frame read reached its typed event");
}

// What the receiver carries besides its catalogue.
enum class Load { None, Definitions, Peers };
constexpr int kLoadCount = 1000;

void AddLoad(TQLX2VaDoRi& receiver, Load load)
{
    if (load == Load::Definitions) {
        // A group of its own, searched first: the later group wins a trigger.
        zmt::TZMTMessageGroupInfo& group = *receiver.MessageGroups().Add();
        group.SetName("Padding");
        for (int i = 0; i < kLoadCount; ++i) {
            zmt::TZMTMessagesCollectionItem& item = *group.Messages.Add();
            item.Trigger = "Padding" + std::to_string(i);
            item.messageparts.Add()->name = "Value";
        }
    } else if (load == Load::Peers) {
        // Registered before the sender: a look-up that walks the peers meets them all first.
        zmt::TZMTNetworkInfo* own = receiver.NetworkInfo().NetworkInfoById(receiver.MasterNetworkId);
        if (!own) throw std::runtime_error("the receiver has no own node");
        std::vector<zmt::TZMTApplicationDataInfo> registered;
        for (const auto& peer : own->ApplicationData) registered.push_back(*peer);
        own->ApplicationData.Clear();
        for (int i = 0; i < kLoadCount; ++i)
            receiver.NetworkInfo().SetApplicationData(
                receiver.MasterNetworkId, "GEngine", "PEER" + std::to_string(i),
                "10.8." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), "", 0, 0);
        for (const zmt::TZMTApplicationDataInfo& peer : registered) *own->ApplicationData.Add() = peer;
    }
}

void Parse(benchmark::State& state, const Sample* sample)
{
    try {
        // Before the pair: the receiver's event counts into it until the pair is gone.
        int64_t events = 0;
        ComponentPair pair;
        const SentFrame sent = SendOnce(pair, *sample, events);
        if (sample->fromServer) {
            zmt::TZMTConnectionInfo& link = pair.BuyerLink();
            ParseLoop(state, sent, events, [&link](const platform::LineSplitter::Piece& piece) {
                link.TCPClientDataIn(piece.text, piece.lineEnd);
            });
        } else {
            zmt::TZMTConnectionInfo& link = pair.ServerLink();
            const int socket = pair.ServerSocketId();
            ParseLoop(state, sent, events, [&link, socket](const platform::LineSplitter::Piece& piece) {
                link.TCPServerDataIn(socket, piece.text, piece.lineEnd);
            });
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// One receiver of LA per load, read in turns of a batch each, so that all three see the same
// machine at the same time: the median time per message of each ("plain_ns", "defs1000_ns",
// "peers1000_ns") and, where counted, its instructions.
class LoadedReceiver {
public:
    LoadedReceiver(const Sample& sample, Load load)
    {
        AddLoad(pair_.Buyer(), load);
        sent_ = SendOnce(pair_, sample, events_);
    }
    // Reads the frame Count times; false when not every one reached its typed event.
    bool Read(int Count)
    {
        const int64_t before = events_;
        zmt::TZMTConnectionInfo& link = pair_.BuyerLink();
        for (int i = 0; i < Count; ++i)
            for (const platform::LineSplitter::Piece& piece : sent_.pieces)
                link.TCPClientDataIn(piece.text, piece.lineEnd);
        return events_ - before == Count;
    }

private:
    // Before the pair: the receiver's event counts into it until the pair is gone.
    int64_t events_ = 0;
    ComponentPair pair_;
    SentFrame sent_;
};

constexpr int kBatch = 200;

void ParseUnderLoad(benchmark::State& state, const Sample* sample)
{
    try {
        const Load loads[] = {Load::None, Load::Definitions, Load::Peers};
        const char* names[] = {"plain", "defs1000", "peers1000"};
        std::vector<std::unique_ptr<LoadedReceiver>> receivers;
        for (const Load load : loads) receivers.push_back(std::make_unique<LoadedReceiver>(*sample, load));
        std::vector<double> nanoseconds[3];
        double instructions[3] = {};
        bool counted = true;
        int turn = 0;
        for (auto _ : state) {
            for (int i = 0; i < 3; ++i) {
                const int k = (turn + i) % 3;
                const InstructionCounter counter;
                const auto begin = std::chrono::steady_clock::now();
                if (!receivers[k]->Read(kBatch)) {
                    state.SkipWithError("not every frame read reached its typed event");
                    return;
                }
                const auto elapsed = std::chrono::steady_clock::now() - begin;
                nanoseconds[k].push_back(
                    static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
                    kBatch);
                if (const std::optional<uint64_t> read = counter.Read())
                    instructions[k] += static_cast<double>(*read) / kBatch;
                else
                    counted = false;
            }
            ++turn;
        }
        for (int k = 0; k < 3; ++k) {
            std::sort(nanoseconds[k].begin(), nanoseconds[k].end());
            if (!nanoseconds[k].empty())
                state.counters[std::string(names[k]) + "_ns"] = nanoseconds[k][nanoseconds[k].size() / 2];
            if (counted && state.iterations() > 0)
                state.counters[std::string(names[k]) + "_instr"] =
                    instructions[k] / static_cast<double>(state.iterations());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

void RegisterCodecBenchmarks()
{
    for (const Sample& sample : Samples()) {
        const std::string trigger = sample.trigger;
        benchmark::RegisterBenchmark(("codec.build." + trigger).c_str(), Build, &sample);
        benchmark::RegisterBenchmark(("codec.parse." + trigger).c_str(), Parse, &sample);
        if (trigger == "LA") benchmark::RegisterBenchmark("codec.load.LA", ParseUnderLoad, &sample)->Iterations(500);
    }
}

} // namespace bench
