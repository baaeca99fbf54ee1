// Frames built and read per second on one core for the representative messages, in the layout the
// components use on their TCP link, with the allocations each costs. Reading starts at the TCP
// data-in handler, with the bytes as the port hands them over, and ends in the typed event. LA is
// also read by a receiver with 1 000 definitions more, and by one with 1 000 registered peers
// more: what a message costs must not grow with the catalogue or the peers.

#include "bench/Benchmarks.h"
#include "bench/ComponentPair.h"
#include "bench/PerMessage.h"
#include "bench/Samples.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <stdexcept>
#include <vector>
#include <string>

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
            receiver.NetworkInfo().SetApplicationData(receiver.MasterNetworkId, "GEngine", "PEER" + std::to_string(i),
                                                      "10.8." + std::to_string(i / 250) + "." +
                                                          std::to_string(i % 250 + 1),
                                                      "", 0, 0);
        for (const zmt::TZMTApplicationDataInfo& peer : registered) *own->ApplicationData.Add() = peer;
    }
}

void Parse(benchmark::State& state, const Sample* sample, Load load)
{
    try {
        // Before the pair: the receiver's event counts into it until the pair is gone.
        int64_t events = 0;
        ComponentPair pair;
        AddLoad(sample->fromServer ? pair.Buyer() : pair.Server(), load);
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

} // namespace

void RegisterCodecBenchmarks()
{
    for (const Sample& sample : Samples()) {
        const std::string trigger = sample.trigger;
        benchmark::RegisterBenchmark(("codec.build." + trigger).c_str(), Build, &sample);
        benchmark::RegisterBenchmark(("codec.parse." + trigger).c_str(), Parse, &sample, Load::None);
        if (trigger != "LA") continue;
        benchmark::RegisterBenchmark(("codec.parse." + trigger + ".defs1000").c_str(), Parse, &sample,
                                     Load::Definitions);
        benchmark::RegisterBenchmark(("codec.parse." + trigger + ".peers1000").c_str(), Parse, &sample, Load::Peers);
    }
}

} // namespace bench
